/*
 * Ends every process of this user whose executable, as /proc shows it, is exactly the canonical
 * folder plus name. processIds scans /proc, and each match is checked again after its pidfd is
 * opened. All held processes get SIGTERM at once and share one grace deadline; waitGone polls each
 * pidfd, and one still running at its turn gets SIGKILL. The pidfds are closed before the count is
 * returned or the error is thrown.
 */
#include "platform/webupdate/ProcessEnding.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/webupdate/WebUpdateError.h"

namespace webupdate {

namespace {

constexpr std::string_view DeletedSuffix = " (deleted)";
// The wait after SIGKILL, per process, on top of the shared grace time.
constexpr auto KillWait = std::chrono::seconds(10);

// Debian 12's glibc declares the pidfd calls without C linkage for C++:
// the system calls directly.
int openPidfd(int pid) { return int(::syscall(SYS_pidfd_open, pid, 0)); }
void signalPidfd(int pidfd, int signal) { ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0); }

struct DirClose {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

std::vector<int> processIds() {
    std::vector<int> pids;
    std::unique_ptr<DIR, DirClose> proc(::opendir("/proc"));
    if (!proc) return pids;
    while (const dirent* entry = ::readdir(proc.get())) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Only names made wholly of digits count: "self" or "12a" leave end on a non-NUL character
        // and are skipped.
        if (end != entry->d_name && *end == '\0' && pid > 0) pids.push_back(int(pid));
    }
    return pids;
}

bool ownedByUs(int pid) {
    struct stat info {};
    // Compares the owner /proc shows for the process's folder with this process's effective user.
    return ::stat(("/proc/" + std::to_string(pid)).c_str(), &info) == 0 && info.st_uid == ::geteuid();
}

std::string canonicalFolder(const std::string& folder) {
    char resolved[PATH_MAX];
    // /proc shows resolved paths, so a folder given as "/opt/app/" or through a link must be
    // resolved to match; if it cannot be, it is compared as given.
    return ::realpath(folder.c_str(), resolved) ? std::string(resolved) : folder;
}

// A process held by its pidfd; the caller closes the pidfd when done.
struct HeldProcess {
    int pid = 0;
    int pidfd = -1;
};

bool waitGone(int pidfd, std::chrono::milliseconds timeout) {
    pollfd watch{pidfd, POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // A pidfd turns readable once its process has ended. The remaining time is clamped at 0 so
        // a passed deadline only checks, and an EINTR retry waits only for what is left.
        const int ready = ::poll(&watch, 1, int(std::max<long long>(left.count(), 0)));
        if (ready > 0) return true;
        if (ready == 0) return false;
        if (errno != EINTR) return false;
    }
}

}  // namespace

std::string processExecutable(int pid) {
    // readlink does not end the text with NUL, so only length bytes are taken; the room covers a
    // full path plus " (deleted)".
    char buffer[PATH_MAX + DeletedSuffix.size() + 1];
    const ssize_t length = ::readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), buffer, sizeof buffer - 1);
    if (length <= 0) return "";
    std::string exe(buffer, std::size_t(length));
    if (exe.ends_with(DeletedSuffix)) exe.resize(exe.size() - DeletedSuffix.size());
    return exe;
}

int endProgramProcesses(const std::string& folder, const std::string& name, std::chrono::milliseconds grace) {
    const std::string wanted = canonicalFolder(folder) + "/" + name;
    std::vector<HeldProcess> held;
    for (const int pid : processIds()) {
        if (pid == ::getpid() || !ownedByUs(pid) || processExecutable(pid) != wanted) continue;
        const int pidfd = openPidfd(pid);
        if (pidfd < 0) continue;  // already gone
        // Looked at again through the pidfd's process: the id may have been
        // reused between the scan and the open.
        if (processExecutable(pid) != wanted || !ownedByUs(pid)) {
            ::close(pidfd);
            continue;
        }
        held.push_back({pid, pidfd});
    }

    // Every process is signalled before any is waited on, so they end side by side within one
    // grace period.
    for (const HeldProcess& process : held) signalPidfd(process.pidfd, SIGTERM);
    const auto graceEnd = std::chrono::steady_clock::now() + grace;
    bool allGone = true;
    for (const HeldProcess& process : held) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(graceEnd - std::chrono::steady_clock::now());
        // With a grace of 5 s, if the first process takes 3 s the second gets 2 s. Later ones get
        // 0 and are only checked.
        if (waitGone(process.pidfd, std::max(left, std::chrono::milliseconds(0)))) continue;
        signalPidfd(process.pidfd, SIGKILL);
        if (!waitGone(process.pidfd, KillWait)) allGone = false;
    }
    for (const HeldProcess& process : held) ::close(process.pidfd);
    // The count includes processes that ended on their own after the scan.
    if (!allGone) throw EWebUpdateError("Cannot end the running " + name);
    return int(held.size());
}

}  // namespace webupdate
