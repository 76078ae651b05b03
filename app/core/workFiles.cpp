#include "app/core/workFiles.h"

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <string_view>

#include "helpers/HelperFunctions.h"
#include "platform/rtl/Exceptions.h"

namespace glimora {

namespace {

constexpr std::string_view WorkFolderPrefix = "glimora-";
constexpr std::size_t GuidLength = 32;

bool isUpperHex(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

bool isDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "." + a name of at least one character + "." + what follows.
bool hasHiddenTargetPart(std::string_view name, std::size_t tailLength) {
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
    return ::lstat(path.c_str(), &byPath) == 0 && ::fstat(fd, &byFd) == 0 && byPath.st_dev == byFd.st_dev &&
           byPath.st_ino == byFd.st_ino;
}

constexpr const char* RecordsFolder = "saves";
// A record holds its device and inode in decimal on the first line, then
// the path; no path is longer.
constexpr std::size_t MaxRecordSize = 64 + PATH_MAX;

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(std::size_t(n));
    }
    return true;
}

// The path by which the kernel knows an open file: absolute, no link on the
// way. Nothing when it cannot tell (or the file is no longer there).
std::optional<std::string> pathOfOpenFile(int fd) {
    std::string path(std::size_t(PATH_MAX), '\0');
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), path.data(), path.size());
    if (n <= 0 || std::size_t(n) >= path.size() || path.front() != '/') return std::nullopt;
    path.resize(std::size_t(n));
    if (path.ends_with(" (deleted)")) return std::nullopt;
    return path;
}

// One file has one record while it exists.
std::string recordName(const struct stat& info) {
    return std::to_string(info.st_dev) + "-" + std::to_string(info.st_ino);
}

struct Trecord {
    dev_t device = 0;
    ino_t inode = 0;
    std::string path;
};

template <typename T>
bool parseNumber(std::string_view text, T& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

std::optional<Trecord> readRecord(int folder, const char* name) {
    const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && std::size_t(info.st_size) <= MaxRecordSize) {
        text.resize(MaxRecordSize + 1);
        std::size_t got = 0;
        for (ssize_t n; got < text.size() && (n = ::read(fd, text.data() + got, text.size() - got)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                got = text.size();
                break;
            }
            got += std::size_t(n);
        }
        text.resize(got <= MaxRecordSize ? got : 0);
    }
    ::close(fd);
    const std::size_t lineEnd = text.find('\n');
    if (lineEnd == std::string::npos) return std::nullopt;
    const std::string_view line = std::string_view(text).substr(0, lineEnd);
    const std::size_t blank = line.find(' ');
    Trecord record;
    record.path = text.substr(lineEnd + 1);
    if (blank == std::string_view::npos || !parseNumber(line.substr(0, blank), record.device) ||
        !parseNumber(line.substr(blank + 1), record.inode) || !record.path.starts_with('/') ||
        record.path.find('\0') != std::string::npos)
        return std::nullopt;
    return record;
}

bool sameFile(const struct stat& info, const Trecord& record) {
    return info.st_dev == record.device && info.st_ino == record.inode;
}

// The recorded file goes only when it still is that file: reached from its
// folder without following a link, a regular file of this user with the
// recorded identity, held by no writer.
void removeRecordedWorkFile(const Trecord& record) {
    const std::size_t slash = record.path.rfind('/');
    const std::string name = record.path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return;
    const std::string folderPath = slash == 0 ? "/" : record.path.substr(0, slash);
    const int folder = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return;
    struct stat byName {};
    if (::fstatat(folder, name.c_str(), &byName, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(byName.st_mode) &&
        byName.st_uid == ::geteuid() && sameFile(byName, record)) {
        const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat byFd {};
        if (fd >= 0 && ::fstat(fd, &byFd) == 0 && sameFile(byFd, record) && tryLock(fd) &&
            ::fstatat(folder, name.c_str(), &byName, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(byName, record))
            ::unlinkat(folder, name.c_str(), 0);
        if (fd >= 0) ::close(fd);
    }
    ::close(folder);
}

// The work files a dead run recorded in its work folder (open as folder).
void removeRecordedWorkFiles(int folder) {
    const int records = ::openat(folder, RecordsFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (records < 0) return;
    DIR* listing = ::fdopendir(records);
    if (!listing) {
        ::close(records);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        // A record cut short is no record.
        if (name != "." && name != ".." && !name.ends_with(".part")) names.emplace_back(name);
    }
    for (const std::string& name : names)
        if (const auto record = readRecord(::dirfd(listing), name.c_str())) removeRecordedWorkFile(*record);
    ::closedir(listing);
}

}  // namespace

bool isHiddenName(const std::string& name) { return !name.empty() && name.front() == '.'; }

bool isSaveWorkFileName(const std::string& name) {
    // ".<name>." + 32 hex digits + ".tmp"
    constexpr std::size_t tail = 1 + GuidLength + 4;
    if (hasHiddenTargetPart(name, tail) && name.ends_with(".tmp") && name[name.size() - tail] == '.' &&
        isUpperHex(std::string_view(name).substr(name.size() - 4 - GuidLength, GuidLength)))
        return true;
    // ".<name>.tmp-<pid>-<counter>-<ticks>"
    const std::size_t at = name.rfind(".tmp-");
    if (at == std::string::npos || at < 2 || name.front() != '.') return false;
    std::string_view numbers = std::string_view(name).substr(at + 5);
    for (int part = 0; part < 3; ++part) {
        const std::size_t dash = numbers.find('-');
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
    if (guid.size() != GuidLength || !isUpperHex(guid)) return 0;
    long pid = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + dash, pid);
    return error == std::errc() && end == rest.data() + dash ? pid : 0;
}

TworkFolder::TworkFolder(const std::string& base) {
    const std::string folder = withSlash(base) + workFolderName(long(::getpid()), helpers::NewGuidText());
    if (::mkdir(folder.c_str(), 0700) != 0)
        throw rtl::EInOutError("Cannot create the folder " + folder + ": " + std::strerror(errno));
    lock_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (lock_ < 0 || ::flock(lock_, LOCK_EX) != 0) {
        const int error = errno;
        if (lock_ >= 0) ::close(lock_);
        ::rmdir(folder.c_str());
        throw rtl::EInOutError("Cannot lock the folder " + folder + ": " + std::strerror(error));
    }
    path_ = folder + "/";
    realPath_ = withSlash(pathOfOpenFile(lock_).value_or(path_));
}

TworkFolder::~TworkFolder() {
    rtl::ClearWorkFileRecorder(this);
    helpers::DeleteFolderRecursive(path_);
    ::close(lock_);
}

void TworkFolder::recordWorkFiles() { rtl::SetWorkFileRecorder(this); }

void TworkFolder::workFileCreated(const std::string& path, int fd) noexcept {
    try {
        struct stat info {};
        std::optional<std::string> real = pathOfOpenFile(fd);
        if (!real && path.starts_with('/')) real = path;
        // The editor's own work files go with its folder.
        if (!real || real->starts_with(realPath_) || ::fstat(fd, &info) != 0) return;
        const std::string folder = path_ + RecordsFolder;
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return;
        // A record appears whole or not at all.
        const std::string record = folder + "/" + recordName(info);
        const std::string part = record + ".part";
        const int out = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (out < 0) return;
        const std::string text = std::to_string(info.st_dev) + " " + std::to_string(info.st_ino) + "\n" + *real;
        const bool written = writeAll(out, text);
        if (::close(out) == 0 && written && ::rename(part.c_str(), record.c_str()) == 0) return;
        ::unlink(part.c_str());
    } catch (...) {
        // Without a record the file stays should the run be killed: never
        // a reason to fail the save.
    }
}

void TworkFolder::workFileFinished(int fd) noexcept {
    try {
        struct stat info {};
        if (::fstat(fd, &info) == 0) ::unlink((path_ + RecordsFolder + "/" + recordName(info)).c_str());
    } catch (...) {
    }
}

std::vector<std::string> clearStaleWorkFolders(const std::string& base) {
    std::vector<std::string> removed;
    for (const std::string& name : entryNames(base)) {
        const long owner = workFolderOwner(name);
        if (owner == 0 || !processIsGone(owner)) continue;
        const std::string path = withSlash(base) + name;
        // A link under that name is not followed, and is not ours.
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() && tryLock(fd) && stillNames(path, fd)) {
            removeRecordedWorkFiles(fd);
            helpers::DeleteFolderRecursive(path);
            removed.push_back(path);
        }
        ::close(fd);
    }
    return removed;
}

}  // namespace glimora
