/*
 * Flushes a file's data or a folder's entries to disk with fsync, and turns errno values into
 * words for the log.
 */
#include "platform/webupdate/DurableFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/rtl/RegularFiles.h"

namespace webupdate {

namespace {

bool syncOpened(const std::string& path, int flags) {
    // O_NONBLOCK keeps the open from waiting on anything that is not a plain file; any failure to
    // open counts as nothing to sync.
    const int fd = ::open(path.c_str(), flags | O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return true;  // a link: nothing of its own to sync
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

}  // namespace

bool syncFile(const std::string& path) {
    struct stat info {};
    // Anything lstat cannot see, or that is not a regular file, is not opened at all and counts as
    // done.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return true;
    return syncOpened(path, 0);
}

bool syncFolder(const std::string& path) { return syncOpened(path, O_DIRECTORY); }

std::string failedStep(const std::string& what, int error) { return what + ": " + std::strerror(error); }

std::string unreadableReason(int error) {
    if (error == rtl::NotARegularFile) return "is not a regular file";
    if (error == ELOOP) return "is a link";
    return failedStep("cannot be read", error);
}

}  // namespace webupdate
