/*
 * Starts a program through a double fork. The child starts a new session, forks the grandchild
 * that execs, then exits at once so the starter can reap it, leaving the grandchild to run on its
 * own. A close-on-exec pipe carries the grandchild's errno back if execve fails. An empty read
 * after the child is reaped means the exec happened.
 */
#include "platform/webupdate/DetachedStart.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace webupdate {

namespace {

// Only async-signal-safe calls from here on: the starter may have threads.
[[noreturn]] void runGrandchild(const char* path, char* const* argv, int reportFd) {
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
    }
    // Everything else closes, the report pipe at exec (it is close-on-exec).
    if (reportFd > 3) ::close_range(3, unsigned(reportFd) - 1, 0);
    ::close_range(unsigned(reportFd) + 1, ~0U, 0);
    ::execve(path, argv, environ);
    // Taken before anything else can change it; these bytes are what the starter reads as the
    // exec's failure.
    const int error = errno;
    [[maybe_unused]] const ssize_t ignored = ::write(reportFd, &error, sizeof error);
    ::_exit(127);
}

}  // namespace

bool startDetached(const std::vector<std::string>& argv) {
    if (argv.empty() || argv.front().empty()) return false;
    // Copied so that non-const char pointers can be taken for execve; the pointer array ends with
    // the null it needs.
    std::vector<std::string> args(argv);
    std::vector<char*> pointers;
    for (std::string& arg : args) pointers.push_back(arg.data());
    pointers.push_back(nullptr);

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return false;

    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        ::close(report[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0) runGrandchild(pointers[0], pointers.data(), report[1]);
        ::_exit(grandchild < 0 ? 1 : 0);
    }

    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The pipe closes at a successful exec; an error number means it failed.
    int error = 0;
    ssize_t got;
    do {
        got = ::read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    // Zero bytes read means every write end closed without a report, so the exec succeeded; a
    // child whose second fork failed exits with 1.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
}

}  // namespace webupdate
