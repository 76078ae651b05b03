#pragma once
// A program must not go on as another release than the files beside it:
// when the rollback of an interrupted update puts the previous release's
// file in place of the program that is starting, the program starts again
// from that file.
#include <sys/types.h>

#include <optional>
#include <string>

namespace webupdate {

// The file the running program was started from, by its path and identity.
struct TRunningProgramFile {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
};

// The running program's file while it still lies at its path; nothing when
// another file (or none) lies there already.
std::optional<TRunningProgramFile> runningProgramFile();

// True when another file lies at the running program's path now.
bool replacedSince(const TRunningProgramFile& running);

// Runs the file now at the running program's path in place of this
// process (same process, arguments and environment). Returns only when
// that failed, with the reason. Descriptors the program opened itself are
// all close-on-exec, so nothing it holds (its single-instance lock) stays
// with the new image.
std::string restartFrom(const TRunningProgramFile& running, char* const argv[]);

}  // namespace webupdate
