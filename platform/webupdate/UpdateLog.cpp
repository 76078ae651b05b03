#include "platform/webupdate/UpdateLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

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

bool appendTo(const std::string& path, const std::string& line) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool written = ::write(fd, line.data(), line.size()) == ssize_t(line.size());
    ::close(fd);
    return written;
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
        if (appendTo(path_, line)) return path_;
        if (fallbackPath_.empty()) return "";
        makeFoldersOf(fallbackPath_);
        if (appendTo(fallbackPath_, line)) return fallbackPath_;
    } catch (...) {
        // A log line that cannot be written is lost; the update goes on.
    }
    return "";
}

}  // namespace webupdate
