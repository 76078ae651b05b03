#include "FileNames.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "Exceptions.h"

namespace rtl {

namespace {

// Position of the character that starts the extension, or npos.
std::size_t extensionStart(std::string_view path) {
    const std::size_t pos = path.find_last_of("./");
    if (pos == std::string_view::npos || path[pos] != '.') return std::string_view::npos;
    return pos;
}

}  // namespace

std::string ExtractFilePath(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string ExtractFileDir(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

std::string ExtractFileName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string ExtractFileExt(std::string_view path) {
    const std::size_t dot = extensionStart(path);
    return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot));
}

std::string ChangeFileExt(std::string_view path, std::string_view newExt) {
    const std::size_t dot = extensionStart(path);
    std::string out(dot == std::string_view::npos ? path : path.substr(0, dot));
    out += newExt;
    return out;
}

std::string IncludeTrailingPathDelimiter(std::string_view path) {
    std::string out(path);
    if (out.empty() || out.back() != '/') out += '/';
    return out;
}

std::string ExcludeTrailingPathDelimiter(std::string_view path) {
    std::string out(path);
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

std::string ExpandFileName(std::string_view path) {
    namespace fs = std::filesystem;
    if (path.empty()) return {};
    fs::path p{std::string(path)};
    if (p.is_relative()) p = fs::path(GetCurrentDir()) / p;
    std::string out = p.lexically_normal().string();
    // A folder given with its trailing "/" keeps it; a file never gets one.
    if (out.size() > 1 && out.back() == '/' && path.back() != '/') out.pop_back();
    return out;
}

bool FileExists(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsSpecialFile(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

bool ForceDirectories(const std::string& path) {
    if (path.empty()) return false;
    std::error_code error;
    std::filesystem::create_directories(path, error);
    return DirectoryExists(path);
}

bool DeleteFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

std::string GetCurrentDir() {
    std::error_code error;
    std::string dir = std::filesystem::current_path(error).string();
    return ExcludeTrailingPathDelimiter(dir);
}

void SetCurrentDir(const std::string& path) {
    if (::chdir(path.c_str()) != 0)
        throw EInOutError("Cannot change to folder \"" + path + "\". " + std::strerror(errno));
}

}  // namespace rtl
