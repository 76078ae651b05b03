/*
 * Builds and recognises the names of the editor's work files and work folders, and runs the work
 * folder's life. TworkFolder makes "glimora-<pid>-<GUID>" in the temporary folder and holds an
 * flock on it until it deletes it. clearStaleWorkFolders, run at start, removes folders of that
 * shape whose owner pid is gone and whose lock it can take at once. workFolderOwner turns a name
 * back into the pid that both sides test.
 */
#include "app/core/workFiles.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <string_view>

#include "helpers/HelperFunctions.h"
#include "platform/rtl/Exceptions.h"

namespace glimora {

namespace {

constexpr std::string_view WorkFolderPrefix = "glimora-";
constexpr std::size_t GuidLength = 32;

// Empty text is not digits, so "glimora--" followed by a GUID has no owner.
bool isDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "." + a name of at least one character + "." + what follows.
bool hasHiddenTargetPart(std::string_view name, std::size_t tailLength) {
    // The 2 counts the leading "." and at least one character of the target's name; with the image
    // writer's tail of 37, a name needs at least 39 characters.
    return name.size() >= 2 + tailLength && name.front() == '.';
}

// ESRCH is the one answer that says the process is gone: EPERM means
// another user's process holds that number.
bool processIsGone(long pid) { return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH; }

// An flock no other open description holds: taken, and kept by fd.
bool tryLock(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

// The entry's names in folder (no "." or ".."); nothing when it cannot be read.
std::vector<std::string> entryNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // An error on opening or on any step ends the loop and keeps the names gathered so far.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    return names;
}

std::string withSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// The path still names the object open as fd (nothing took its place).
bool stillNames(const std::string& path, int fd) {
    struct stat byPath {}, byFd {};
    // lstat, not stat: a link now standing at the path is compared as the link itself, so it never
    // matches the folder open as fd.
    return ::lstat(path.c_str(), &byPath) == 0 && ::fstat(fd, &byFd) == 0 && byPath.st_dev == byFd.st_dev &&
           byPath.st_ino == byFd.st_ino;
}

}  // namespace

bool isHiddenName(const std::string& name) { return !name.empty() && name.front() == '.'; }

bool isSaveWorkFileName(const std::string& name) {
    // ".<name>." + 32 hex digits + ".tmp"
    constexpr std::size_t tail = 1 + GuidLength + 4;
    // tail is 37 ("." + 32 digits + ".tmp"), so name[size - 37] is the dot before the GUID.
    if (hasHiddenTargetPart(name, tail) && name.ends_with(".tmp") && name[name.size() - tail] == '.' &&
        helpers::IsGuidText(std::string_view(name).substr(name.size() - 4 - GuidLength, GuidLength)))
        return true;
    // ".<name>.tmp-<pid>-<counter>-<ticks>"
    const std::size_t at = name.rfind(".tmp-");
    // at < 2 demands "." and at least one name character before ".tmp-".
    if (at == std::string::npos || at < 2 || name.front() != '.') return false;
    std::string_view numbers = std::string_view(name).substr(at + 5);
    for (int part = 0; part < 3; ++part) {
        const std::size_t dash = numbers.find('-');
        // The first two numbers must end in a dash and the third must not: "1-2-3" passes, while
        // "1-2" and "1-2-3-4" fail on the dash rule.
        if ((part < 2) != (dash != std::string_view::npos)) return false;
        if (!isDigits(numbers.substr(0, dash))) return false;
        if (dash != std::string_view::npos) numbers.remove_prefix(dash + 1);
    }
    return true;
}

std::string workFolderName(long pid, const std::string& guid) {
    return std::string(WorkFolderPrefix) + std::to_string(pid) + "-" + guid;
}

long workFolderOwner(const std::string& name) {
    if (!name.starts_with(WorkFolderPrefix)) return 0;
    const std::string_view rest = std::string_view(name).substr(WorkFolderPrefix.size());
    const std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos || !isDigits(rest.substr(0, dash))) return 0;
    const std::string_view guid = rest.substr(dash + 1);
    if (!helpers::IsGuidText(guid)) return 0;
    long pid = 0;
    // A pid too large for long fails here and gives 0, the same answer as for a name that is no
    // work folder.
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + dash, pid);
    return error == std::errc() && end == rest.data() + dash ? pid : 0;
}

TworkFolder::TworkFolder(const std::string& base) {
    const std::string folder = withSlash(base) + workFolderName(long(::getpid()), helpers::NewGuidText());
    // mkdir fails when the name exists, so an existing folder is never adopted; the umask can
    // narrow the 0700.
    if (::mkdir(folder.c_str(), 0700) != 0)
        throw rtl::EInOutError("Cannot create the folder " + folder + ": " + std::strerror(errno));
    lock_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (lock_ < 0 || ::flock(lock_, LOCK_EX) != 0) {
        // errno is saved first because close and rmdir can change it.
        const int error = errno;
        if (lock_ >= 0) ::close(lock_);
        ::rmdir(folder.c_str());
        throw rtl::EInOutError("Cannot lock the folder " + folder + ": " + std::strerror(error));
    }
    path_ = folder + "/";
}

TworkFolder::~TworkFolder() {
    // Deleting before closing keeps the lock held until the folder is gone.
    helpers::DeleteFolderRecursive(path_);
    ::close(lock_);
}

std::vector<std::string> clearStaleWorkFolders(const std::string& base) {
    std::vector<std::string> removed;
    for (const std::string& name : entryNames(base)) {
        const long owner = workFolderOwner(name);
        // owner 0 means the name is no work folder; an owner that still exists, or cannot be
        // probed, keeps the folder.
        if (owner == 0 || !processIsGone(owner)) continue;
        const std::string path = withSlash(base) + name;
        // A link under that name is not followed, and is not ours.
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat info {};
        // The order matters. The folder must belong to this user. Its lock must be free right now:
        // with LOCK_NB a held folder is skipped, not waited on. After locking, the path must still
        // name the folder that was opened before anything is deleted.
        if (::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() && tryLock(fd) && stillNames(path, fd)) {
            helpers::DeleteFolderRecursive(path);
            removed.push_back(path);
        }
        ::close(fd);
    }
    return removed;
}

}  // namespace glimora
