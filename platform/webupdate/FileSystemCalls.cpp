#include "platform/webupdate/FileSystemCalls.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace webupdate {

TFileSystemCalls& fileSystemCalls() {
    static TFileSystemCalls calls{::linkat, ::renameat2, ::fchmod, ::fstatat};
    return calls;
}

bool linksNotSupported(int error) {
    // EPERM: FAT, protected hard links, a FUSE mount without links;
    // EMLINK: no more names for that file here.
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK;
}

bool exchangeNotSupported(int error) { return error == EINVAL || error == EOPNOTSUPP || error == ENOSYS; }

bool setModeOfOwn(int fd, mode_t mode) {
    if (fileSystemCalls().fchmod(fd, mode) == 0) return true;
    // The update made the file, so it is the owner: EPERM comes from the
    // file system, not from a right this user lacks.
    return errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS;
}

}  // namespace webupdate
