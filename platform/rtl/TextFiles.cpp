#include "TextFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "Exceptions.h"
#include "FileNames.h"
#include "SysUtils.h"

namespace rtl {

namespace {

std::string errorText() { return std::strerror(errno); }

[[noreturn]] void throwCannotCreate(const std::string& path, const std::string& reason) {
    throw EFCreateError("Cannot create file \"" + path + "\". " + reason);
}

// A name beside the target that no other writer in this or another
// process picks: process id, a counter and the clock.
std::string siblingTempName(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return ExtractFilePath(target) + "." + ExtractFileName(target) + ".tmp-" +
           IntToStr(::getpid()) + "-" + IntToStr(counter++) + "-" + IntToStr(ticks % 1000000007);
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(std::size_t(n));
    }
    return true;
}

}  // namespace

std::string ReadFileBytes(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw EFOpenError("Cannot open file \"" + path + "\". " + errorText());
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        throw EFOpenError("Cannot open file \"" + path + "\". It is a folder.");
    }
    std::string bytes;
    if (info.st_size > 0) bytes.reserve(std::size_t(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            const std::string reason = errorText();
            ::close(fd);
            throw EInOutError("Cannot read file \"" + path + "\". " + reason);
        }
        if (n == 0) break;
        bytes.append(buffer, std::size_t(n));
    }
    ::close(fd);
    return bytes;
}

TAtomicFile::TAtomicFile(std::string target) : target_(std::move(target)), temp_(siblingTempName(target_)) {}

TAtomicFile::~TAtomicFile() {
    if (!committed_) ::unlink(temp_.c_str());
}

void TAtomicFile::commit() {
    const int fd = ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throwCannotCreate(target_, "The temporary file is missing.");
    ::fsync(fd);
    ::close(fd);
    // A replaced file keeps its permissions.
    struct stat old {};
    if (::stat(target_.c_str(), &old) == 0) ::chmod(temp_.c_str(), old.st_mode & 07777);
    if (::rename(temp_.c_str(), target_.c_str()) != 0) throwCannotCreate(target_, errorText());
    committed_ = true;
}

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
    TAtomicFile file(path);
    const int fd = ::open(file.tempPath().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) throwCannotCreate(path, errorText());
    const bool written = writeAll(fd, bytes);
    const std::string reason = written ? std::string() : errorText();
    if (::close(fd) != 0 || !written) throwCannotCreate(path, reason.empty() ? errorText() : reason);
    file.commit();
}

void SaveLinesCRLF(const std::string& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    WriteFileAtomically(path, text);
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.emplace_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

}  // namespace rtl
