#include "platform/rtl/RegularFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rtl {

namespace {

// Why an open failed: some kinds refuse the open itself (a socket, a FIFO
// opened for writing with no reader, a device on a mount without
// devices), and the failure then says what is there.
int openFailure(int folder, const std::string& name, int error) {
    if (error == ENOENT || error == ELOOP || error == EEXIST) return error;
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(info.st_mode) &&
        !S_ISLNK(info.st_mode))
        return NotARegularFile;
    return error;
}

TFd openWithoutWaiting(int folder, const std::string& name, int flags, mode_t mode) {
    TFd fd(::openat(folder, name.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode));
    if (!fd) {
        errno = openFailure(folder, name, errno);
        return fd;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return TFd();
    if (!S_ISREG(info.st_mode)) {
        errno = NotARegularFile;
        return TFd();
    }
    const int status = ::fcntl(fd.get(), F_GETFL);
    if (status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) return TFd();
    return fd;
}

}  // namespace

TFd openRegularFileAt(int folder, const std::string& name, int flags, mode_t mode) {
    return openWithoutWaiting(folder, name, flags | O_NOFOLLOW, mode);
}

TFd openRegularFile(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        errno = NotARegularFile;
        return TFd();
    }
    return openWithoutWaiting(AT_FDCWD, path, O_RDONLY, 0);
}

std::optional<std::string> readRegularFileAt(int folder, const std::string& name, std::size_t maxBytes) {
    const TFd fd = openRegularFileAt(folder, name, O_RDONLY);
    if (!fd) return std::nullopt;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return std::nullopt;
    if (std::size_t(info.st_size) > maxBytes) {
        errno = EFBIG;
        return std::nullopt;
    }
    std::string bytes;
    char buffer[65536];
    while (true) {
        // One byte past maxBytes tells a file that grew too large.
        const std::size_t room = maxBytes - bytes.size();
        const ssize_t count = ::read(fd.get(), buffer, room < sizeof buffer ? room + 1 : sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return std::nullopt;
        if (count == 0) return bytes;
        if (std::size_t(count) > room) {
            errno = EFBIG;
            return std::nullopt;
        }
        bytes.append(buffer, std::size_t(count));
    }
}

}  // namespace rtl
