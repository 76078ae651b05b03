#include "helpers/WinExecAndWaitU.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "helpers/HelperFunctions.h"
#include "helpers/Lifeline.h"
#include "platform/rtl/StopRequest.h"

extern char** environ;

namespace helpers {

namespace {

constexpr std::string_view MagickConfigureVariable = "MAGICK_CONFIGURE_PATH=";

// The parent's environment with MAGICK_CONFIGURE_PATH pointing at the
// program folder's policy, and the lifeline's entry as the handover gives
// it. Built per call: nothing is shared between launching threads.
std::vector<std::string> childEnvironment() {
    std::vector<std::string> env;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view text(*entry);
        if (text.starts_with(MagickConfigureVariable)) continue;
        env.emplace_back(text);
    }
    env = environmentForChild(std::move(env), ChildStart::Spawned);
    try {
        env.push_back(std::string(MagickConfigureVariable) + programFolder() + "/magick/");
    } catch (const std::exception&) {
        // Without a program folder the child runs with its own defaults;
        // the launcher itself never fails for that.
    }
    return env;
}

std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Owns the spawn attribute objects so every exit path releases them.
class SpawnSetup {
public:
    SpawnSetup() {
        okActions_ = posix_spawn_file_actions_init(&actions_) == 0;
        okAttributes_ = posix_spawnattr_init(&attributes_) == 0;
    }
    ~SpawnSetup() {
        if (okActions_) posix_spawn_file_actions_destroy(&actions_);
        if (okAttributes_) posix_spawnattr_destroy(&attributes_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // Standard input and error on /dev/null, standard output on the given
    // descriptor or /dev/null, this process's lifeline (when it holds one)
    // as descriptor 3, every other descriptor closed; signals as a
    // fresh program expects them, whatever this thread blocks or ignores.
    // The child leads a process group of its own: ending the group ends
    // whatever it started there, and a terminal's interrupt reaches only
    // the program started from it, which ends its children itself.
    bool prepare(int stdoutFd) {
        if (!okActions_ || !okAttributes_) return false;
        bool ok = posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0) == 0;
        if (stdoutFd >= 0)
            ok = ok && posix_spawn_file_actions_adddup2(&actions_, stdoutFd, 1) == 0;
        else
            ok = ok && posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0) == 0;
        ok = ok && posix_spawn_file_actions_addopen(&actions_, 2, "/dev/null", O_WRONLY, 0) == 0;
        ok = ok && addLifelineSpawnActions(&actions_);

        sigset_t empty, defaults;
        sigemptyset(&empty);
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        // A child must end when its parent's stop asks it to.
        sigaddset(&defaults, SIGTERM);
        ok = ok && posix_spawnattr_setsigmask(&attributes_, &empty) == 0;
        ok = ok && posix_spawnattr_setsigdefault(&attributes_, &defaults) == 0;
        ok = ok && posix_spawnattr_setpgroup(&attributes_, 0) == 0;
        ok = ok && posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                                              POSIX_SPAWN_SETPGROUP) == 0;
        return ok;
    }

    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attributes() const { return &attributes_; }

private:
    posix_spawn_file_actions_t actions_{};
    posix_spawnattr_t attributes_{};
    bool okActions_ = false;
    bool okAttributes_ = false;
};

class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    ~UniqueFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Creates or empties the output file: mode 0600 for a new file, never
// through a link, and not inherited by children of other threads. A FIFO
// without a reader is refused rather than waited for.
int openOutputFile(const std::string& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // dup2 onto itself would keep close-on-exec set: keep the file off 0..2.
    if (fd <= 2) {
        int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        ::close(fd);
        fd = moved;
    }
    return fd;
}

int reap(pid_t pid) {
    int status = 0;
    pid_t result;
    do {
        result = ::waitpid(pid, &status, 0);
    } while (result < 0 && errno == EINTR);
    if (result < 0) return -1;  // reaped elsewhere (SIGCHLD ignored)
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Blocks until the child has ended, leaving it unreaped: while it is a
// zombie its process-group number cannot be given to anyone else.
void waitForEndUnreaped(pid_t pid) {
    siginfo_t info{};
    while (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
}

// The stop of this process reaches the child's whole group: SIGTERM, then,
// once the child itself has ended, SIGKILL for anything it left running
// in its group. The child has put its own children in groups of theirs
// and ends them on that SIGTERM.
int endChildOnStop(pid_t pid) {
    if (::kill(-pid, SIGTERM) != 0) ::kill(pid, SIGTERM);
    // A stopped child would never see the SIGTERM.
    if (::kill(-pid, SIGCONT) != 0) ::kill(pid, SIGCONT);
    waitForEndUnreaped(pid);
    ::kill(-pid, SIGKILL);
    return reap(pid);
}

// A descriptor that becomes readable once the process has ended.
int openPidFd(pid_t pid) { return int(::syscall(SYS_pidfd_open, pid, 0)); }

// Waits for the child's end or this process's stop request, whichever
// comes first. Returns true when the child ended (unreaped).
bool childEndsBeforeStop(pid_t pid, int stopFd) {
    const UniqueFd child(openPidFd(pid));
    for (;;) {
        pollfd fds[2] = {{stopFd, POLLIN, 0}, {child.get(), POLLIN, 0}};
        // Without a process descriptor (a kernel before 5.3) the child is
        // looked at between short waits for the stop instead.
        const int timeout = child.get() >= 0 ? -1 : 50;
        const int ready = ::poll(fds, child.get() >= 0 ? 2 : 1, timeout);
        if (ready < 0 && errno != EINTR) {
            waitForEndUnreaped(pid);
            return true;
        }
        if (rtl::StopRequested()) return false;
        if (child.get() >= 0) {
            if (ready > 0 && fds[1].revents != 0) return true;
        } else {
            siginfo_t info{};
            info.si_pid = 0;
            if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
                return true;
        }
    }
}

int waitForExit(pid_t pid) {
    const int stopFd = rtl::StopRequestFd();
    // A program that never takes stop requests simply waits.
    if (stopFd < 0) return reap(pid);
    if (childEndsBeforeStop(pid, stopFd)) return reap(pid);
    endChildOnStop(pid);
    throw rtl::EStopped(rtl::StopMessage());
}

}  // namespace

TProcessResult runAndWait(const TCommandLine& command, const std::optional<std::string>& stdoutFile) {
    TProcessResult result;
    // A stopped program starts nothing more.
    rtl::CheckStopRequest();
    if (command.argv.empty() || command.argv.front().empty() || !command.fitsLimit()) return result;

    UniqueFd output(stdoutFile ? openOutputFile(*stdoutFile) : -1);
    if (stdoutFile && output.get() < 0) return result;

    SpawnSetup setup;
    if (!setup.prepare(stdoutFile ? output.get() : -1)) return result;

    std::vector<std::string> args(command.argv);
    std::vector<char*> argPointers = pointersTo(args);
    std::vector<std::string> env = childEnvironment();
    std::vector<char*> envPointers = pointersTo(env);

    // posix_spawn, not posix_spawnp: the program is taken as given and
    // never looked up on the PATH.
    pid_t pid = -1;
    if (::posix_spawn(&pid, args.front().c_str(), setup.actions(), setup.attributes(),
                      argPointers.data(), envPointers.data()) != 0)
        return result;

    result.started = true;
    result.exitStatus = waitForExit(pid);
    return result;
}

bool WinExecAndWait(const TCommandLine& command) {
    return runAndWait(command).started;
}

}  // namespace helpers
