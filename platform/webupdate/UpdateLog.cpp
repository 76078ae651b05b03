#include "platform/webupdate/UpdateLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/rtl/RegularFiles.h"
#include "platform/webupdate/SharedModes.h"

namespace webupdate {

namespace {

std::string twoDigits(int value) {
    const char text[] = {char('0' + value / 10 % 10), char('0' + value % 10), '\0'};
    return text;
}

std::string fourDigits(int value) { return twoDigits(value / 100) + twoDigits(value % 100); }

// Replaces the tokens (longest first) and the separator placeholder.
std::string expand(std::string_view form, char placeholder, const std::string& separator, const std::tm& when,
                   bool isDate) {
    std::string text;
    for (std::size_t i = 0; i < form.size();) {
        const std::string_view rest = form.substr(i);
        if (isDate && rest.starts_with("yyyy")) {
            text += fourDigits(when.tm_year + 1900);
            i += 4;
        } else if (isDate && rest.starts_with("dd")) {
            text += twoDigits(when.tm_mday);
            i += 2;
        } else if (isDate && rest.starts_with("mm")) {
            text += twoDigits(when.tm_mon + 1);
            i += 2;
        } else if (!isDate && rest.starts_with("hh")) {
            text += twoDigits(when.tm_hour);
            i += 2;
        } else if (!isDate && rest.starts_with("nn")) {
            text += twoDigits(when.tm_min);
            i += 2;
        } else if (form[i] == placeholder) {
            text += separator;
            ++i;
        } else {
            text += form[i++];
        }
    }
    return text;
}

// The log's mode: readable by everyone, and writable by the group where
// the folder it is in is the group's to write (a shared installation,
// whose every member's lines belong in one log), as the update's made
// files and folders are.
mode_t logModeIn(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat info {};
    return modeInFolder(0644, ::stat(folder.c_str(), &info) == 0 ? info.st_mode : 0);
}

// A log that is no regular file (a FIFO a member put in its place would
// hold every start that logs) takes no line: the line goes elsewhere and
// the file stays as it is.
bool appendTo(const std::string& path, const std::string& line, bool shared) {
    constexpr int Flags = O_WRONLY | O_APPEND;
    rtl::TFd fd = rtl::openRegularFileAt(AT_FDCWD, path, Flags);
    if (!fd && errno == ENOENT) {
        fd = rtl::openRegularFileAt(AT_FDCWD, path, Flags | O_CREAT | O_EXCL, 0600);
        if (fd) {
            ::fchmod(fd.get(), shared ? logModeIn(path) : 0644);  // whatever the umask
        } else if (errno == EEXIST) {
            fd = rtl::openRegularFileAt(AT_FDCWD, path, Flags);
        }
    } else if (fd && shared) {
        // A log an earlier release made 0644 in a shared folder: its owner
        // lets the group in (a file of its own, known by one name only).
        struct stat info {};
        if (::fstat(fd.get(), &info) == 0 && info.st_uid == ::geteuid() && info.st_nlink == 1 &&
            !(info.st_mode & S_IWGRP) && (logModeIn(path) & S_IWGRP))
            ::fchmod(fd.get(), (info.st_mode & 0777) | S_IRGRP | S_IWGRP);
    }
    return fd && ::write(fd.get(), line.data(), line.size()) == ssize_t(line.size());
}

void makeFoldersOf(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0700);
}

}  // namespace

std::string formatStamp(const std::tm& when, const TStampFormat& format) {
    return expand(format.dateFormat, '/', format.dateSeparator, when, true) + " " +
           expand(format.timeFormat, ':', format.timeSeparator, when, false);
}

std::string TUpdateLog::add(std::string_view text) const noexcept {
    try {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        ::localtime_r(&now, &local);
        const std::string line = formatStamp(local, format_) + " " + std::string(text) + "\r\n";
        if (appendTo(path_, line, true)) return path_;
        if (fallbackPath_.empty()) return "";
        makeFoldersOf(fallbackPath_);
        if (appendTo(fallbackPath_, line, false)) return fallbackPath_;
    } catch (...) {
        // A log line that cannot be written is lost; the update goes on.
    }
    return "";
}

}  // namespace webupdate
