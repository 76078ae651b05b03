/*
 * Walks a relative path one name at a time from an open folder, opening each folder relative to
 * the one before with O_NOFOLLOW. reachParent then returns a descriptor for the last name's
 * parent, or says where and why the walk stopped. isPlainRelative is the check its callers must
 * pass first. kindAt, syncFolderAt and syncFileAt act on names and folders reached this way.
 */
#include "platform/webupdate/InsideFolder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "platform/rtl/RegularFiles.h"
#include "platform/webupdate/DurableFiles.h"

namespace webupdate {

namespace {

std::vector<std::string> namesOf(const std::string& path) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        // Splits at every slash and keeps empty names: "a//b" gives a, "" and b, and "a/" gives a
        // and "", which isPlainRelative then rejects.
        names.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) return names;
        start = slash + 1;
    }
}

// O_PATH: a folder that may be searched but not read still leads on.
constexpr int FolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

}  // namespace

bool isPlainRelative(const std::string& path) {
    if (path.empty() || path.front() == '/') return false;
    for (const std::string& name : namesOf(path))
        if (name.empty() || name == "." || name == "..") return false;
    return true;
}

TFd openFolder(const std::string& path) { return TFd(::open(path.c_str(), FolderFlags)); }

TPlace reachParent(int folder, const std::string& relative) {
    TPlace place;
    std::vector<std::string> names = namesOf(relative);
    place.name = names.back();
    names.pop_back();
    // A duplicate, so the walk can replace and close its current folder without ever closing the
    // caller's.
    TFd current(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (!current) {
        place.error = errno;
        return place;
    }
    std::string reached;
    for (const std::string& name : names) {
        // reached grows into the path walked so far, so stop names the folder that failed and
        // parentPath names the last one opened.
        reached += (reached.empty() ? "" : "/") + name;
        TFd next(::openat(current.get(), name.c_str(), FolderFlags | O_NOFOLLOW));
        if (!next) {
            place.error = errno;
            place.stop = reached;
            // O_PATH with O_NOFOLLOW opens a link itself rather than
            // failing on it; whichever the kernel does, the kind decides.
            const int kind = kindAt(current.get(), name);
            if (kind > 0 && S_ISLNK(kind)) place.error = ELOOP;
            else if (kind > 0 && !S_ISDIR(kind)) place.error = ENOTDIR;
            return place;
        }
        struct stat info {};
        // Even a successful open may have opened a link itself, so fstat checks that a folder was
        // really reached.
        if (::fstat(next.get(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            place.error = S_ISLNK(info.st_mode) ? ELOOP : ENOTDIR;
            place.stop = reached;
            return place;
        }
        current = std::move(next);
    }
    place.parent = std::move(current);
    place.parentPath = reached;
    return place;
}

std::string stopReason(const std::string& folderPath, const TPlace& place) {
    const std::string path = folderPath + "/" + place.stop;
    if (place.error == ELOOP) return path + " is a link";
    if (place.error == ENOTDIR) return path + " is not a folder";
    return failedStep(path, place.error);
}

int kindAt(int folder, const std::string& name) {
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return int(info.st_mode);
    return errno == ENOENT ? 0 : -1;
}

bool syncFolderAt(int folder) {
    // An O_PATH descriptor cannot be fsynced, so the folder is opened again, readable, through
    // ".".
    const TFd readable(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return readable && ::fsync(readable.get()) == 0;
}

bool syncFileAt(int folder, const std::string& name) {
    const TFd file = rtl::openRegularFileAt(folder, name, O_RDONLY);
    // Nothing there, a link or no file: nothing of its own to sync.
    if (!file) return errno == ENOENT || errno == ELOOP || errno == rtl::NotARegularFile;
    return ::fsync(file.get()) == 0;
}

}  // namespace webupdate
