/*
 * Decides whether this process is the single instance for a key by holding an exclusive flock on a
 * file named after the key. privateLockFolder picks a folder only the user can write, and the
 * constructor builds the file name from a digest of the key before calling acquire. acquire loops
 * until the lock it holds is on the file currently at the path. The descriptor stays open in fd_
 * for the object's life, and the destructor unlinks the file before closing it; failure_ and
 * state_ carry the outcome, with state_ left at Failed whenever a step fails.
 */
#include "platform/instancecontrol/InstanceControl.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace instancecontrol {

namespace {

// FNV-1a: a stable short name for a key of any length and content.
std::string keyDigest(const std::string& key) {
    uint64_t hash = 14695981039346656037ull;
    // Each byte is mixed in by xor then multiply; the multiply wraps as unsigned 64-bit arithmetic
    // does, so keys of any length and content work.
    for (unsigned char c : key) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    // Sixteen hex digits, most significant nibble first (shift 60 down to 0), so the name length
    // never depends on the key: an empty key and a kilobyte key both give 16 characters.
    for (int shift = 60; shift >= 0; shift -= 4) text += Digits[(hash >> shift) & 15];
    return text;
}

std::string errorText() { return std::strerror(errno); }

// A real folder (no link) of ours that no one else may write.
bool isPrivateFolder(const std::string& path) {
    struct stat info {};
    // lstat rather than stat, so a symbolic link to a folder fails S_ISDIR; the permission bits
    // must be exactly 0700, so 0750 or 0500 are refused too.
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
           (info.st_mode & 0777) == 0700;
}

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir && entry->pw_dir[0] == '/')
        return entry->pw_dir;
    return "";
}

}  // namespace

std::string privateLockFolder(std::string& failure) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // XDG_RUNTIME_DIR is used only when it is absolute and passes the private-folder check;
    // otherwise the folder under the home folder is tried.
    if (runtime && runtime[0] == '/' && isPrivateFolder(runtime)) return runtime;

    const std::string home = homeFolder();
    if (home.empty()) {
        failure = "No private folder for the lock file: neither XDG_RUNTIME_DIR nor a home folder can be used";
        return "";
    }
    const std::string cache = home + "/.cache";
    const std::string folder = cache + "/vantorell-locks";
    // EEXIST is accepted because the folders usually exist already; mkdir's mode is not applied to
    // an existing folder, so the isPrivateFolder check below decides whether it may be used.
    if (::mkdir(cache.c_str(), 0700) != 0 && errno != EEXIST) {
        failure = "The folder " + cache + " cannot be made: " + errorText();
        return "";
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        failure = "The folder " + folder + " cannot be made: " + errorText();
        return "";
    }
    if (!isPrivateFolder(folder)) {
        failure = "The folder " + folder + " is not a private folder of this user";
        return "";
    }
    return folder;
}

TInstanceControl::TInstanceControl(const std::string& key) {
    const std::string folder = privateLockFolder(failure_);
    // With no folder, path_ stays empty, state_ stays Failed and failure_ holds the reason
    // privateLockFolder gave.
    if (folder.empty()) return;
    path_ = folder + "/" + lockFileName(key);
    acquire();
}

std::string TInstanceControl::lockFileName(const std::string& key) {
    return "vantorell-instance-" + keyDigest(key) + ".lock";
}

void TInstanceControl::acquire() {
    // The last instance removes the file; one that locked a file already
    // removed that way tries again with the file now at the path.
    while (true) {
        const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            failure_ = "The lock file " + path_ + " cannot be made: " + errorText();
            return;
        }
        // LOCK_NB makes a held lock return at once with EWOULDBLOCK instead of waiting for the
        // other instance to end.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK) {
                state_ = State::AnotherInstance;
            } else {
                // errno is put back because close may have changed it before errorText reads it.
                errno = error;
                failure_ = "The lock file " + path_ + " cannot be locked: " + errorText();
            }
            return;
        }
        struct stat locked {}, named{};
        // Compares the locked descriptor's device and inode with whatever the path names now; a
        // mismatch, or a path that is gone, means an ending instance unlinked this file after the
        // open, so the lock guards nothing and the loop opens again.
        if (::fstat(fd, &locked) == 0 && ::stat(path_.c_str(), &named) == 0 && locked.st_dev == named.st_dev &&
            locked.st_ino == named.st_ino) {
            fd_ = fd;
            state_ = State::First;
            return;
        }
        ::close(fd);
    }
}

TInstanceControl::~TInstanceControl() {
    // Only an object that reached State::First has fd_ set, so other and failed objects leave the
    // file alone.
    if (fd_ < 0) return;
    ::unlink(path_.c_str());  // while still locked, so no one else holds this file
    ::close(fd_);
}

}  // namespace instancecontrol
