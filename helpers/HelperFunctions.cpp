#include "helpers/HelperFunctions.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/SysUtils.h"

namespace helpers {

namespace {

std::string errnoText(int error) {
    return std::generic_category().message(error);
}

bool pathExists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// ---- program folder ----------------------------------------------------

std::string executablePath() {
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            throw rtl::EInOutError("Cannot find the running program: /proc/self/exe: " + errnoText(errno));
        if (static_cast<std::size_t>(length) < buffer.size()) return std::string(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

// ---- GUIDs -------------------------------------------------------------

using GuidBytes = std::array<unsigned char, 16>;

bool readFully(int fd, unsigned char* data, std::size_t size) {
    while (size > 0) {
        ssize_t got = ::read(fd, data, size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

bool fillFromUrandom(unsigned char* data, std::size_t size) {
    int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = readFully(fd, data, size);
    ::close(fd);
    return ok;
}

void fillRandom(unsigned char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t got = ::getrandom(data + done, size - done, 0);
        if (got > 0) {
            done += static_cast<std::size_t>(got);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else if (got < 0 && errno == ENOSYS) {
            if (fillFromUrandom(data + done, size - done)) return;
            throw rtl::EInOutError("Cannot create a GUID: /dev/urandom cannot be read");
        } else {
            throw rtl::EInOutError("Cannot create a GUID: " + errnoText(errno));
        }
    }
}

GuidBytes newGuid() {
    GuidBytes bytes{};
    fillRandom(bytes.data(), bytes.size());
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return bytes;
}

std::string hexOf(const GuidBytes& bytes, std::size_t from, std::size_t to) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = from; i < to; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

// ---- text --------------------------------------------------------------

// The length by which a colour text is judged: UTF-16 units, so a
// character beyond the basic plane (four UTF-8 bytes) counts twice and any
// other character once, whatever its number of bytes.
std::size_t utf16Length(std::string_view utf8) {
    std::size_t count = 0;
    for (char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) count += byte >= 0xF0 ? 2 : 1;
    }
    return count;
}

// ---- folders -----------------------------------------------------------

// mkdir -p with the given mode for the folders it makes; true when the
// path is a folder afterwards.
bool makeFolders(const std::string& path, mode_t mode) {
    struct stat info;
    if (::stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        std::string parent = path.substr(0, slash);
        if (::mkdir(parent.c_str(), mode) != 0 && errno != EEXIST) return false;
    }
    if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST) return false;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// $<variable> when set and absolute, else $HOME/<underHome>; created
// private when missing; no trailing "/"; "" when it cannot be had.
std::string userFolder(const char* variable, const char* underHome) {
    std::string folder;
    const char* set = std::getenv(variable);
    if (set && set[0] == '/') {
        folder = set;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') return "";
        std::string homeFolder = withoutTrailingSlashes(home);
        folder = (homeFolder == "/" ? "" : homeFolder) + "/" + underHome;
    }
    folder = withoutTrailingSlashes(folder);
    // Settings and state may hold personal paths: folders made here are private.
    return makeFolders(folder, 0700) ? folder : "";
}


// Empties the folder open at dirFd, deepest entries first. Entries are
// collected before any is removed so removal cannot upset the listing.
void deleteFolderContents(int dirFd) {
    // A copy for the listing, close-on-exec from the start so children
    // started meanwhile by other threads never inherit it.
    int listingFd = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (listingFd < 0) return;
    DIR* dir = ::fdopendir(listingFd);
    if (!dir) {
        ::close(listingFd);
        return;
    }
    struct Entry {
        std::string name;
        bool maybeFolder;
    };
    std::vector<Entry> entries;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        entries.push_back({std::string(name), entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN});
    }
    ::closedir(dir);

    for (const Entry& entry : entries) {
        if (entry.maybeFolder) {
            // O_NOFOLLOW: a link, even one swapped in since the listing,
            // is never entered; it fails here and is unlinked below.
            int childFd = ::openat(dirFd, entry.name.c_str(),
                                   O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
            if (childFd >= 0) {
                deleteFolderContents(childFd);
                ::close(childFd);
                ::unlinkat(dirFd, entry.name.c_str(), AT_REMOVEDIR);
                continue;
            }
            if (errno != ENOTDIR && errno != ELOOP) continue;
        }
        ::unlinkat(dirFd, entry.name.c_str(), 0);
    }
}

// ImageMagick and GraphicsMagick read these in a file name as frame
// patterns, ranges, coder prefixes, globs or the home folder: work files
// handed to them must not live under such a path.
bool holdsMagickPatternCharacters(std::string_view path) {
    return path.find_first_of("%[]:@*?~") != std::string_view::npos;
}

}  // namespace

std::string programFolder() {
    std::string path = executablePath();
    // A program file replaced while it runs (an update) reads as
    // "<path> (deleted)"; its folder is still the program folder.
    constexpr std::string_view deletedMark = " (deleted)";
    if (path.ends_with(deletedMark) && !pathExists(path)) path.resize(path.size() - deletedMark.size());
    return rtl::ExtractFileDir(path);
}

std::string programPath(std::string_view name) {
    return programFolder() + "/" + std::string(name);
}

namespace {
std::string& workFolder() {
    static std::string folder;
    return folder;
}
}  // namespace

void UseWorkFolder(std::string folder) { workFolder() = std::move(folder); }

std::string GetTempFolder() {
    if (!workFolder().empty()) return workFolder();
    const char* variable = std::getenv("TMPDIR");
    std::string folder = variable ? rtl::Trim(variable) : std::string();
    if (folder.empty() || folder.front() != '/' || holdsMagickPatternCharacters(folder)) folder = "/tmp";
    if (folder.back() != '/') folder += '/';
    return folder;
}

std::string NewGuidText() {
    return hexOf(newGuid(), 0, 16);
}

bool IsGuidText(std::string_view text) {
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
           });
}

std::string NewGuidRegistryText() {
    GuidBytes guid = newGuid();
    return "{" + hexOf(guid, 0, 4) + "-" + hexOf(guid, 4, 6) + "-" + hexOf(guid, 6, 8) + "-" +
           hexOf(guid, 8, 10) + "-" + hexOf(guid, 10, 16) + "}";
}

std::string GetUniqueTempFileName() {
    return GetUniqueTempFileNameExt("");
}

std::string GetUniqueTempFileNameExt(std::string_view ext) {
    std::string folder = GetTempFolder();
    std::string name = folder + NewGuidText() + std::string(ext);
    if (pathExists(name)) name = folder + NewGuidText() + std::string(ext);
    return name;
}

std::string GetTemp8bimFileName() {
    return GetTempFolder() + NewGuidText() + ".8bim";
}

int64_t FileSizeByName(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return -1;
    // A folder or device has no size of its own worth reporting.
    return S_ISREG(info.st_mode) ? static_cast<int64_t>(info.st_size) : 0;
}

std::string FileNameWithNewExt(std::string_view path, std::string_view newExt) {
    return rtl::ChangeFileExt(rtl::ExtractFileName(path), newExt);
}

std::string QuoteIfContainsSpace(std::string_view text) {
    if (text.find(' ') == std::string_view::npos) return std::string(text);
    return "\"" + std::string(text) + "\"";
}

uint32_t ColorTextToColor(std::string_view text) {
    // "#FF" in any case marks an opaque colour and becomes the "$" of a
    // hexadecimal number; replaced left to right, replacements not rescanned.
    std::string converted;
    for (std::size_t i = 0; i < text.size();) {
        if (i + 3 <= text.size() && text[i] == '#' && (text[i + 1] == 'F' || text[i + 1] == 'f') &&
            (text[i + 2] == 'F' || text[i + 2] == 'f')) {
            converted += '$';
            i += 3;
        } else {
            converted += text[i++];
        }
    }
    // Seven characters, not bytes: a text holding a letter beyond ASCII is
    // judged by its length in characters like any other.
    if (utf16Length(converted) != 7 || converted.front() != '$') return 0;
    if (converted.size() != 7) throw rtl::EConvertError("'" + converted + "' is not a valid integer value");

    // "$" + blue + green + red, read as one hexadecimal number.
    std::string swapped = "$" + converted.substr(5, 2) + converted.substr(3, 2) + converted.substr(1, 2);
    uint32_t value = 0;
    for (std::size_t i = 1; i < swapped.size(); ++i) {
        char c = swapped[i];
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<uint32_t>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<uint32_t>(c - 'a' + 10);
        else
            throw rtl::EConvertError("'" + swapped + "' is not a valid integer value");
        value = value * 16 + digit;
    }
    return value;
}

std::string GetUserAppDataFolder() { return userFolder("XDG_CONFIG_HOME", ".config"); }

std::string GetUserStateFolder() { return userFolder("XDG_STATE_HOME", ".local/state"); }

std::string GetCommonAppDataFolder() {
    const std::string folder = "/var/lib";
    return makeFolders(folder, 0755) ? folder : "";
}

std::string CreateTempFolder() {
    std::string tempFolder = GetTempFolder();
    std::string path = tempFolder + NewGuidRegistryText();
    if (pathExists(path)) path = tempFolder + NewGuidRegistryText();

    makeFolders(withoutTrailingSlashes(tempFolder), 0700);
    if (::mkdir(path.c_str(), 0700) != 0) {
        int error = errno;
        // A path that can never be a folder is reported; other failures
        // (rights, space) show in the caller's next step.
        if (error == ENOTDIR || error == ENAMETOOLONG || error == ELOOP || error == ENOENT || error == EINVAL)
            throw rtl::EInOutError("Cannot create the folder " + path + ": " + errnoText(error));
    }
    return path;
}

void DeleteFolderRecursive(const std::string& path) {
    // A trailing "/" would make open() follow a link named by the path.
    const std::string folder = withoutTrailingSlashes(path);
    if (folder.empty() || folder == "/") return;
    // The folder itself is not entered through a link either.
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (dirFd < 0) return;
    deleteFolderContents(dirFd);
    ::close(dirFd);
    ::rmdir(folder.c_str());
}

}  // namespace helpers
