#pragma once
// A process number that names no process: for the rules that tell a dead
// owner's leftovers from a live one's.
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// The number of a process that has ended (and been reaped).
inline long goneProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return long(child);
}

}  // namespace testsupport
