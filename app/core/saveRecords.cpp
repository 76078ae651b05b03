#include "app/core/saveRecords.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>

#include "app/core/workFiles.h"
#include "helpers/HelperFunctions.h"
#include "platform/rtl/Exceptions.h"

namespace glimora {

namespace {

constexpr const char* LockName = "lock";
// A record holds its device and inode in decimal on the first line, then
// the path; no path is longer.
constexpr std::size_t MaxRecordSize = 64 + PATH_MAX;
constexpr std::string_view PartSuffix = ".part";

// An flock no other open description holds: taken, and kept by fd.
bool tryLock(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

bool sameIdentity(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The name in folder still leads to the object open as fd.
bool stillNamesAt(int folder, const std::string& name, int fd) {
    struct stat byName {}, byFd {};
    return ::fstatat(folder, name.c_str(), &byName, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &byFd) == 0 &&
           sameIdentity(byName, byFd);
}

// The names in the folder open as fd (no "." or ".."), read from a
// description of their own so that fd keeps its place.
std::vector<std::string> namesIn(int fd) {
    std::vector<std::string> names;
    const int listingFd = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listingFd < 0) return names;
    DIR* listing = ::fdopendir(listingFd);
    if (!listing) {
        ::close(listingFd);
        return names;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(listing);
    return names;
}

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

bool isRecord(const struct stat& info, const Trecord& record) {
    return info.st_dev == record.device && info.st_ino == record.inode;
}

// The recorded file goes only when it still is that file: a save's work
// file by its name, reached from its folder without following a link, a
// regular file of this user with the recorded identity, held by no writer.
// After a reboot a device may have another number: its files stay.
void removeRecordedWorkFile(const Trecord& record) {
    const std::size_t slash = record.path.rfind('/');
    const std::string name = record.path.substr(slash + 1);
    // The name is one more condition, never a proof on its own.
    if (!isSaveWorkFileName(name)) return;
    const std::string folderPath = slash == 0 ? "/" : record.path.substr(0, slash);
    const int folder = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return;
    struct stat byName {};
    if (::fstatat(folder, name.c_str(), &byName, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(byName.st_mode) &&
        byName.st_uid == ::geteuid() && isRecord(byName, record)) {
        const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat byFd {};
        if (fd >= 0 && ::fstat(fd, &byFd) == 0 && isRecord(byFd, record) && tryLock(fd) &&
            ::fstatat(folder, name.c_str(), &byName, AT_SYMLINK_NOFOLLOW) == 0 && isRecord(byName, record))
            ::unlinkat(folder, name.c_str(), 0);
        if (fd >= 0) ::close(fd);
    }
    ::close(folder);
}

// A whole record: "<digits>-<digits>" (one cut short ends in ".part").
bool isRecordName(std::string_view name) {
    const std::size_t dash = name.find('-');
    const auto digits = [](std::string_view text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    return dash != std::string_view::npos && digits(name.substr(0, dash)) && digits(name.substr(dash + 1));
}

// The work files a dead run recorded in its folder (open as run).
void removeRecordedWorkFiles(int run) {
    for (const std::string& name : namesIn(run))
        if (isRecordName(name))
            if (const auto record = readRecord(run, name.c_str())) removeRecordedWorkFile(*record);
}

// A run's record folder (open as run, named name in folders): its records,
// then its lock file, then the folder. Whoever calls holds the lock.
void removeRunFolder(int folders, const std::string& name, int run) {
    for (const std::string& entry : namesIn(run))
        if (entry != LockName) ::unlinkat(run, entry.c_str(), 0);
    ::unlinkat(run, LockName, 0);
    if (stillNamesAt(folders, name, run)) ::unlinkat(folders, name.c_str(), AT_REMOVEDIR);
}

}  // namespace

std::string saveRecordsFolder() {
    std::string folder = helpers::GetUserStateFolder();
    if (folder.empty()) return "";
    // The state folder is private; these are made so as well.
    for (const char* level : {"/Vantorell", "/Glimora", "/SaveRecords"}) {
        folder += level;
        ::mkdir(folder.c_str(), 0700);
    }
    return folder + "/";
}

TsaveRecords::TsaveRecords(const std::string& folder)
    : folder_(folder.ends_with('/') ? folder : folder + "/"), name_(helpers::NewGuidText()), path_(folder_ + name_ + "/") {
    const auto fail = [&](const std::string& what) {
        const int error = errno;
        if (lock_ >= 0) ::close(lock_);
        if (runFd_ >= 0) ::close(runFd_);
        if (folderFd_ >= 0) ::close(folderFd_);
        throw rtl::EInOutError(what + ": " + std::strerror(error));
    };
    folderFd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0) fail("Cannot open the folder " + folder_);
    // Made under a hidden name and renamed once locked: no start ever
    // sees this run's folder without its lock held.
    const std::string making = "." + name_ + ".new";
    if (::mkdirat(folderFd_, making.c_str(), 0700) != 0) fail("Cannot create the folder " + folder_ + making);
    runFd_ = ::openat(folderFd_, making.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Opened for writing: file systems that emulate flock with record
    // locks (NFS) give an exclusive lock only on such a descriptor.
    if (runFd_ >= 0) lock_ = ::openat(runFd_, LockName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    struct stat info {};
    if (lock_ < 0 || !tryLock(lock_) || ::renameat(folderFd_, making.c_str(), folderFd_, name_.c_str()) != 0 ||
        ::fstat(runFd_, &info) != 0) {
        const int error = errno;
        if (runFd_ >= 0) ::unlinkat(runFd_, LockName, 0);
        ::unlinkat(folderFd_, making.c_str(), AT_REMOVEDIR);
        errno = error;
        fail("Cannot make and lock the folder " + path_);
    }
    owner_ = info.st_uid;
    // The run's folder is there after a power cut.
    ::fsync(folderFd_);
}

TsaveRecords::~TsaveRecords() {
    rtl::ClearWorkFileRecorder(this);
    removeRunFolder(folderFd_, name_, runFd_);
    ::close(lock_);
    ::close(runFd_);
    ::close(folderFd_);
}

void TsaveRecords::recordWorkFiles(const std::string& unrecorded) {
    unrecorded_.clear();
    if (char* real = ::realpath(unrecorded.c_str(), nullptr)) {
        unrecorded_ = std::string(real) + "/";
        ::free(real);
    }
    rtl::SetWorkFileRecorder(this);
}

std::vector<std::string> TsaveRecords::clearDeadRuns() const {
    std::vector<std::string> cleared;
    for (const std::string& name : namesIn(folderFd_)) {
        if (!helpers::IsGuidText(name) || name == name_) continue;
        const int run = ::openat(folderFd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (run < 0) continue;
        // On a file system without owners every folder shows the same
        // owner as this run's own: there the lock and the checks on each
        // work file are what tell.
        struct stat info {};
        const int lock = ::fstat(run, &info) == 0 && info.st_uid == owner_
                             ? ::openat(run, LockName, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)
                             : -1;
        if (lock >= 0 && ::fstat(lock, &info) == 0 && S_ISREG(info.st_mode) && tryLock(lock) &&
            stillNamesAt(folderFd_, name, run)) {
            removeRecordedWorkFiles(run);
            removeRunFolder(folderFd_, name, run);
            cleared.push_back(folder_ + name);
        }
        if (lock >= 0) ::close(lock);
        ::close(run);
    }
    return cleared;
}

void TsaveRecords::workFileCreated(const std::string& path, int fd) noexcept {
    try {
        struct stat info {};
        std::optional<std::string> real = pathOfOpenFile(fd);
        if (!real && path.starts_with('/')) real = path;
        if (!real || (!unrecorded_.empty() && real->starts_with(unrecorded_)) || ::fstat(fd, &info) != 0) return;
        // A record appears whole or not at all, and stays through a power
        // cut for as long as the work file may.
        const std::string record = recordName(info);
        const std::string part = record + std::string(PartSuffix);
        const int out = ::openat(runFd_, part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (out < 0) return;
        const std::string text = std::to_string(info.st_dev) + " " + std::to_string(info.st_ino) + "\n" + *real;
        const bool written = writeAll(out, text) && ::fsync(out) == 0;
        if (::close(out) == 0 && written && ::renameat(runFd_, part.c_str(), runFd_, record.c_str()) == 0) {
            ::fsync(runFd_);
            return;
        }
        ::unlinkat(runFd_, part.c_str(), 0);
    } catch (...) {
        // Without a record the file stays should the run be killed: never
        // a reason to fail the save.
    }
}

void TsaveRecords::workFileFinished(int fd) noexcept {
    try {
        struct stat info {};
        if (::fstat(fd, &info) == 0) ::unlinkat(runFd_, recordName(info).c_str(), 0);
    } catch (...) {
    }
}

}  // namespace glimora
