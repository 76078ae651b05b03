#include "helpers/Lifeline.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

namespace helpers {

namespace {

// Set once before any thread starts; read in forked children.
std::atomic<int> readEnd{-1};
std::atomic<int> writeEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

std::once_flag watching;

bool isPipe(int fd, ino_t inode) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode) && info.st_ino == inode;
}

// The descriptor the environment entry names, when it is the pipe the
// entry describes; -1 otherwise (no entry, or one left over from another
// program that the descriptor no longer matches).
int receivedLifeline() {
    const char* text = std::getenv(LifelineVariable);
    if (!text) return -1;
    const std::string_view value(text);
    const auto colon = value.find(':');
    if (colon == std::string_view::npos) return -1;
    int fd = -1;
    unsigned long long inode = 0;
    const auto fdText = value.substr(0, colon);
    const auto inodeText = value.substr(colon + 1);
    if (std::from_chars(fdText.data(), fdText.data() + fdText.size(), fd).ptr != fdText.data() + fdText.size() ||
        std::from_chars(inodeText.data(), inodeText.data() + inodeText.size(), inode).ptr !=
            inodeText.data() + inodeText.size())
        return -1;
    if (fd < 3 || !isPipe(fd, ino_t(inode))) return -1;
    return fd;
}

// Waits until the parent is gone: nothing is ever written, so the pipe
// reports a hang-up (a read returns 0) only once no write end is left.
// False when it cannot be watched any more: the child then runs to its own
// end, as it would without a lifeline, and is never ended on a guess.
bool parentEnded(int fd) {
    for (;;) {
        pollfd entry{fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (entry.revents & POLLHUP) return true;
        if (entry.revents & (POLLERR | POLLNVAL)) return false;
        if (entry.revents & POLLIN) {
            char bytes[64];
            const ssize_t got = ::read(fd, bytes, sizeof bytes);
            if (got == 0) return true;
            if (got < 0 && errno != EINTR && errno != EAGAIN) return false;
        }
    }
}

}  // namespace

void holdLifeline() {
    if (readEnd.load() >= 0) return;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    // Above the standard descriptors, should one of them be closed at start:
    // a child's /dev/null would take its place.
    for (int& end : ends) {
        if (end > 2) continue;
        const int moved = ::fcntl(end, F_DUPFD_CLOEXEC, 3);
        ::close(end);
        end = moved;
    }
    if (ends[0] < 0 || ends[1] < 0) {
        for (const int end : ends)
            if (end >= 0) ::close(end);
        return;
    }
    readEnd.store(ends[0]);
    writeEnd.store(ends[1]);
}

int lifelineForChildren() noexcept { return readEnd.load(); }

std::vector<std::string> environmentForChild(std::vector<std::string> entries, ChildStart start) {
    const std::string prefix = std::string(LifelineVariable) + "=";
    std::erase_if(entries, [&prefix](const std::string& entry) { return entry.starts_with(prefix); });
    const int fd = readEnd.load();
    struct stat info {};
    if (fd >= 0 && ::fstat(fd, &info) == 0) {
        const int childFd = start == ChildStart::Spawned ? SpawnedChildLifelineFd : fd;
        entries.push_back(prefix + std::to_string(childFd) + ":" + std::to_string(info.st_ino));
    }
    return entries;
}

bool addLifelineSpawnActions(posix_spawn_file_actions_t* actions) {
    const int fd = readEnd.load();
    if (fd < 0) return posix_spawn_file_actions_addclosefrom_np(actions, 3) == 0;
    // Onto itself, the close-on-exec flag is cleared.
    return posix_spawn_file_actions_adddup2(actions, fd, SpawnedChildLifelineFd) == 0 &&
           posix_spawn_file_actions_addclosefrom_np(actions, SpawnedChildLifelineFd + 1) == 0;
}

void closeOnExecAllButLifeline() noexcept {
    if (::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        const long limit = std::min(::sysconf(_SC_OPEN_MAX), 65536L);
        for (int fd = 3; fd < limit; ++fd) {
            const int flags = ::fcntl(fd, F_GETFD);
            if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
        }
    }
    const int fd = readEnd.load();
    if (fd >= 0) ::fcntl(fd, F_SETFD, 0);
}

void watchLifeline(void (*onParentGone)()) {
    std::call_once(watching, [onParentGone] {
        const int fd = receivedLifeline();
        if (fd < 0) return;
        // This program's own children get none of its parent's.
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        try {
            std::thread([fd, onParentGone] {
                if (parentEnded(fd)) onParentGone();
            }).detach();
        } catch (const std::system_error&) {
            // No thread to watch with: the program runs as it did before
            // lifelines, to its own end.
        }
    });
}

}  // namespace helpers
