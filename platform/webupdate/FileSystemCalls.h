#pragma once
// The calls of an update whose support differs from one file system to
// another: a second name for a file (none on FAT; refused for another
// user's file under the kernel's protected hard links, and on some network
// and FUSE mounts), two names exchanged in one step (none on FAT, NFS and
// most FUSE mounts), a file's mode (FAT holds none), and who owns a file
// (FAT mounted with uid=, NFS with all_squash and bindfs --force-user show
// one owner for every file). The update goes through each of them here, so
// that tests can stand in a file system that lacks them.
#include <sys/stat.h>
#include <sys/types.h>

namespace webupdate {

struct TFileSystemCalls {
    int (*linkat)(int fromFolder, const char* from, int toFolder, const char* to, int flags);
    int (*renameat2)(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags);
    int (*fchmod)(int fd, mode_t mode);
    // Where an owner decides what may be done to a file (fstatat with
    // AT_EMPTY_PATH for a descriptor).
    int (*fstatat)(int folder, const char* name, struct stat* info, int flags);
};

// The calls in use: the system's own unless a test put others in place.
TFileSystemCalls& fileSystemCalls();

// Whether a failed link says that this file system (or this user, for a
// file that is not theirs) gives no second names, rather than that this
// one step failed.
bool linksNotSupported(int error);
// The same for a failed exchange of two names.
bool exchangeNotSupported(int error);

// Gives a file or folder this update made the mode. A file system that
// holds no modes (FAT gives every file the mount's) refuses the change:
// that is no failure, the file keeps what the file system gives it. False
// with errno set when the change failed otherwise.
bool setModeOfOwn(int fd, mode_t mode);

}  // namespace webupdate
