/*
 * Implements text functions for '/'-delimited paths and queries on the file system. The Extract
 * functions, ChangeFileExt and the delimiter pair only cut and join strings. ExpandFileName and
 * GetCurrentDir share currentFolder, which grows its buffer until getcwd fits. ResolvedFileName
 * builds on ExpandFileName and realpath and follows dangling links by hand, and SameFile falls
 * back to it when a path does not exist. An unreadable current folder becomes EInOutError, while
 * the stat-based checks return false instead of throwing.
 */
#include "FileNames.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <filesystem>
#include <system_error>

#include "Exceptions.h"

namespace rtl {

namespace {

// Position of the character that starts the extension, or npos.
std::size_t extensionStart(std::string_view path) {
    // Searching for both '.' and '/' keeps a dot in a folder name from counting: for "/a.d/b" the
    // last hit is '/', so there is no extension; for ".jpg" pos is 0 and the whole name is the
    // extension.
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
    // A file directly under the root keeps "/" rather than getting an empty folder: "/b.jpg" gives
    // "/".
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
    // Without an extension the new one is appended: ("a", ".txt") gives "a.txt", and "a.b.jpg"
    // becomes "a.b.txt".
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
    // Stops at one character, so "/" and "///" both end as "/" rather than empty.
    std::string out(path);
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

namespace {

// The current folder as the kernel tells it, or the reason it cannot: a
// folder that was removed (ENOENT) has no path any more.
std::optional<std::string> currentFolder(std::string& reason) {
    // Starts at PATH_MAX; on ERANGE the buffer doubles and getcwd is called again, so a deeper
    // path still fits.
    std::string buffer(std::size_t(PATH_MAX), '\0');
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size())) {
            // getcwd writes a NUL-terminated string into the larger buffer; the resize drops the
            // padding after it.
            buffer.resize(std::strlen(buffer.c_str()));
            // Not a path the kernel could open: a folder outside this
            // process's root shows as "(unreachable)/...".
            if (buffer.empty() || buffer.front() != '/') {
                reason = std::strerror(ENOENT);
                return std::nullopt;
            }
            return ExcludeTrailingPathDelimiter(buffer);
        }
        if (errno != ERANGE) {
            reason = std::strerror(errno);
            return std::nullopt;
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

std::string ExpandFileName(std::string_view path) {
    // An empty path comes back empty and an absolute one unchanged, so the current folder is read
    // only for a relative path.
    if (path.empty() || path.front() == '/') return std::string(path);
    std::string reason;
    const auto folder = currentFolder(reason);
    if (!folder)
        throw EInOutError("Cannot use the relative path \"" + std::string(path) +
                          "\": the current folder cannot be read (" + reason + ")");
    return IncludeTrailingPathDelimiter(*folder) + std::string(path);
}

namespace {

std::optional<std::string> realPath(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return std::nullopt;
    std::string out(resolved);
    std::free(resolved);
    return out;
}

// As many hops as the kernel follows before it gives up with ELOOP.
constexpr int MaxLinkHops = 40;

}  // namespace

std::string ResolvedFileName(std::string_view path) {
    if (path.empty()) return {};
    const std::string absolute = ExpandFileName(path);
    std::string current = absolute;
    // Each pass follows one dangling link; after MaxLinkHops passes the loop stops and returns the
    // absolute text unresolved, as the kernel gives up on such a chain.
    for (int hop = 0; hop < MaxLinkHops; ++hop) {
        if (const auto whole = realPath(current)) return *whole;
        // The name does not exist: resolve its folder and keep the name,
        // which must then be a plain name the folder can hold.
        const std::size_t slash = current.rfind('/');
        // current always holds a '/': absolute starts with one, and each later value is an
        // absolute target or a real folder plus a name, so slash + 1 is in range.
        const std::string name = current.substr(slash + 1);
        // A trailing "/", "." or ".." names a folder, not a new file in one, so the path comes
        // back only made absolute.
        if (name.empty() || name == "." || name == "..") return absolute;
        const auto folder = realPath(slash == 0 ? std::string("/") : current.substr(0, slash));
        if (!folder) return absolute;
        const std::string inFolder = IncludeTrailingPathDelimiter(*folder) + name;
        // A dangling link: a file made through it appears where it leads.
        struct stat info {};
        // A missing name that is no link is an output still to be made: "/tmp/x/../new" with
        // /tmp/x existing resolves the folder "/tmp/x/.." to "/tmp" and gives "/tmp/new".
        if (::lstat(inFolder.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return inFolder;
        std::string target(std::size_t(PATH_MAX), '\0');
        const ssize_t n = ::readlink(inFolder.c_str(), target.data(), target.size());
        // A failed readlink, or a target that fills the whole buffer and may be cut off, stops the
        // following and keeps the link's own path.
        if (n <= 0 || std::size_t(n) >= target.size()) return inFolder;
        target.resize(std::size_t(n));
        // A relative target is read from the link's folder, the way the kernel reads it.
        current = target.front() == '/' ? target : IncludeTrailingPathDelimiter(*folder) + target;
    }
    return absolute;
}

bool SameFile(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    struct stat infoA {}, infoB {};
    // When both exist, device and inode decide, so two hard links count as one file; otherwise the
    // resolved names are compared.
    if (::stat(a.c_str(), &infoA) == 0 && ::stat(b.c_str(), &infoB) == 0)
        return infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino;
    return ResolvedFileName(a) == ResolvedFileName(b);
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
    // The error code is ignored: the DirectoryExists check afterwards is the result, so a folder
    // that already existed also counts as success.
    std::filesystem::create_directories(path, error);
    return DirectoryExists(path);
}

bool DeleteFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

std::string GetCurrentDir() {
    std::string reason;
    const auto folder = currentFolder(reason);
    if (!folder) throw EInOutError("The current folder cannot be read (" + reason + ")");
    return *folder;
}

void SetCurrentDir(const std::string& path) {
    if (::chdir(path.c_str()) != 0)
        throw EInOutError("Cannot change to folder \"" + path + "\". " + std::strerror(errno));
}

}  // namespace rtl
