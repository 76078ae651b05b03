#include "platform/instancecontrol/InstanceControl.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace instancecontrol {

namespace {

// FNV-1a: a stable short name for a key of any length and content.
std::string keyDigest(const std::string& key) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : key) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    for (int shift = 60; shift >= 0; shift -= 4) text += Digits[(hash >> shift) & 15];
    return text;
}

std::string lockFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && runtime[0] == '/' ? runtime : "/tmp";
}

}  // namespace

TInstanceControl::TInstanceControl(const std::string& key)
    : path_(lockFolder() + "/vantorell-instance-" + std::to_string(::getuid()) + "-" + keyDigest(key) + ".lock") {
    // The last instance removes the file; one that locked a file already
    // removed that way tries again with the file now at the path.
    while (true) {
        const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return;
        }
        struct stat locked {
        }, named{};
        if (::fstat(fd, &locked) == 0 && ::stat(path_.c_str(), &named) == 0 && locked.st_dev == named.st_dev &&
            locked.st_ino == named.st_ino) {
            fd_ = fd;
            return;
        }
        ::close(fd);
    }
}

TInstanceControl::~TInstanceControl() {
    if (fd_ < 0) return;
    ::unlink(path_.c_str());  // while still locked, so no one else holds this file
    ::close(fd_);
}

}  // namespace instancecontrol
