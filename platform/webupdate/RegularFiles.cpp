/*
 * Opens a file by name that must be a regular file, without waiting or following a final link, and
 * checks the open descriptor itself before handing it back; readRegularFileAt reads through it up
 * to a byte cap, and unreadableReason turns the errno it leaves into log text.
 */
#include "platform/webupdate/RegularFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/webupdate/DurableFiles.h"

namespace webupdate {

namespace {

// Why an open failed: some kinds refuse the open itself (a socket, a FIFO
// opened for writing with no reader, a device on a mount without
// devices), and the failure then says what is there.
int openFailure(int folder, const std::string& name, int error) {
    // These errors already say what is at the name (nothing, a link, a name taken), so it is not
    // examined again.
    if (error == ENOENT || error == ELOOP || error == EEXIST) return error;
    struct stat info {};
    // Looked at without following; only a kind other than a file or a link becomes
    // NotARegularFile, otherwise the open's own error stands.
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(info.st_mode) &&
        !S_ISLNK(info.st_mode))
        return NotARegularFile;
    return error;
}

}  // namespace

TFd openRegularFileAt(int folder, const std::string& name, int flags, mode_t mode) {
    // O_NONBLOCK keeps a FIFO with no writer from holding the open for ever.
    TFd fd(::openat(folder, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode));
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
    // Blocking comes back here, so later reads and writes wait as usual.
    if (status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) return TFd();
    return fd;
}

std::optional<std::string> readRegularFileAt(int folder, const std::string& name, std::size_t maxBytes) {
    const TFd fd = openRegularFileAt(folder, name, O_RDONLY);
    if (!fd) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    while (true) {
        const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return std::nullopt;
        if (count == 0) return bytes;
        // Checked before appending: a file of exactly maxBytes is read whole, one byte more fails.
        if (bytes.size() + std::size_t(count) > maxBytes) {
            errno = EFBIG;
            return std::nullopt;
        }
        bytes.append(buffer, std::size_t(count));
    }
}

std::string unreadableReason(int error) {
    if (error == NotARegularFile) return "is not a regular file";
    if (error == ELOOP) return "is a link";
    return failedStep("cannot be read", error);
}

}  // namespace webupdate
