#include "platform/instancecontrol/InstanceControl.h"

#include <fcntl.h>
#include <sys/file.h>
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

TInstanceControl::TInstanceControl(const std::string& key) {
    const std::string path =
        lockFolder() + "/vantorell-instance-" + std::to_string(::getuid()) + "-" + keyDigest(key) + ".lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

TInstanceControl::~TInstanceControl() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

}  // namespace instancecontrol
