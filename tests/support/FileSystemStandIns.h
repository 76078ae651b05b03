#pragma once
// File systems that lack what the update would like to use, stood in for
// by the update's own file-system calls (platform/webupdate/FileSystemCalls.h):
//
//   fat      no second name for any file (link: EPERM), no exchange of two
//            names (EINVAL), no modes (chmod: EPERM), and one owner for
//            every file (OneOwnerId), as FAT mounted with uid=.
//   one-owner   one owner for every file and nothing else missing, as NFS
//            with all_squash or bindfs --force-user.
//   shared   a second name only for one's own new files, those in a staging
//            folder (link of an installed file: EPERM), and no exchange,
//            as on NFS or a bindfs mount where the installed files are
//            another member's.
//   no-mode-io   chmod fails with EIO: a step that fails for a reason other
//            than the file system's lack.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>

#include "platform/webupdate/FileSystemCalls.h"

namespace testsupport {

// The owner every file shows on the "fat" and "one-owner" stand-ins: a
// user no test runs as.
inline constexpr unsigned OneOwnerId = 4321;

namespace fsstandin {

inline int statWithOneOwner(int folder, const char* name, struct stat* info, int flags) {
    if (::fstatat(folder, name, info, flags) != 0) return -1;
    info->st_uid = OneOwnerId;
    info->st_gid = OneOwnerId;
    return 0;
}

inline int refuseLink(int, const char*, int, const char*, int) {
    errno = EPERM;
    return -1;
}

inline std::string folderPath(int folder) {
    char target[4096] = {};
    const ssize_t length = ::readlink(("/proc/self/fd/" + std::to_string(folder)).c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, std::size_t(length)) : std::string();
}

inline int linkOwnNewFilesOnly(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    if (folderPath(fromFolder).find("/.wupdate-") == std::string::npos) return refuseLink(fromFolder, from, toFolder, to, flags);
    return ::linkat(fromFolder, from, toFolder, to, flags);
}

inline int renameWithoutExchange(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
    if (flags & RENAME_EXCHANGE) {
        errno = EINVAL;
        return -1;
    }
    return ::renameat2(fromFolder, from, toFolder, to, flags);
}

inline int refuseMode(int, mode_t) {
    errno = EPERM;
    return -1;
}

inline int failMode(int, mode_t) {
    errno = EIO;
    return -1;
}

}  // namespace fsstandin

// Puts the stand-in for a file system (see above) in place; "" or
// "ordinary" for the system's own calls.
inline void standInFileSystem(const std::string& kind) {
    webupdate::TFileSystemCalls& calls = webupdate::fileSystemCalls();
    calls = {::linkat, ::renameat2, ::fchmod, ::fstatat};
    if (kind.empty() || kind == "ordinary") return;
    if (kind == "fat") {
        calls = {fsstandin::refuseLink, fsstandin::renameWithoutExchange, fsstandin::refuseMode,
                 fsstandin::statWithOneOwner};
    } else if (kind == "one-owner") {
        calls.fstatat = fsstandin::statWithOneOwner;
    } else if (kind == "shared") {
        calls = {fsstandin::linkOwnNewFilesOnly, fsstandin::renameWithoutExchange, ::fchmod, ::fstatat};
    } else if (kind == "no-mode-io") {
        calls.fchmod = fsstandin::failMode;
    } else {
        throw std::invalid_argument("no stand-in for the file system " + kind);
    }
}

// The stand-in while the object lives.
class FileSystemStandIn {
public:
    explicit FileSystemStandIn(const std::string& kind) { standInFileSystem(kind); }
    ~FileSystemStandIn() { standInFileSystem(""); }
    FileSystemStandIn(const FileSystemStandIn&) = delete;
    FileSystemStandIn& operator=(const FileSystemStandIn&) = delete;
};

}  // namespace testsupport
