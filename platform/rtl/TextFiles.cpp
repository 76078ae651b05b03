/*
 * Reads whole files only when they are regular, decodes text by its byte-order mark, and replaces
 * files atomically. Reading goes through openForReading, which keeps a descriptor only for a
 * regular file; ReadFileBytes then enforces the size limit both before and while it reads. Writing
 * resolves the target's links by hand in WritableTarget, creates an exclusive, locked temporary
 * file beside it through TLockedWorkFile, and renames that over the resolved name in commit. Until
 * a commit succeeds, the TAtomicFile destructor removes the temporary file, and the stop check in
 * commit is the last step before the rename.
 */
#include "TextFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "Exceptions.h"
#include "FileNames.h"
#include "RegularFiles.h"
#include "StopRequest.h"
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
    // Shared by all threads of the process, so two writers in the same process and clock tick
    // still get different names.
    static std::atomic<unsigned> counter{0};
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    // A dot, the target's file name, then process id, counter and clock separated by "-".
    return ExtractFilePath(target) + "." + ExtractFileName(target) + ".tmp-" +
           IntToStr(::getpid()) + "-" + IntToStr(counter++) + "-" + IntToStr(ticks % 1000000007);
}

// Loops because write may store fewer bytes than asked; an interrupted call is retried, and any
// other failure returns false with errno left for the caller's message.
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

namespace {

[[noreturn]] void throwCannotOpen(const std::string& path, const std::string& reason) {
    throw EFOpenError("Cannot open file \"" + path + "\". " + reason);
}

// Keeps a descriptor only for a regular file (rtl::openRegularFile), and
// names what is there instead.
int openForReading(const std::string& path, struct stat& info) {
    TFd fd = rtl::openRegularFile(path);
    if (!fd) {
        // Any failure other than a non-regular file (missing, no permission, a link loop) is
        // reported with the system's own text.
        if (errno != NotARegularFile) throwCannotOpen(path, errorText());
        // stat follows links, so a link to a folder is also named as a folder.
        const bool folder = ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        throwCannotOpen(path, folder ? "It is a folder." : "It is not a regular file.");
    }
    // fstat on the open descriptor, so the size the caller checks belongs to the very file that
    // will be read.
    if (::fstat(fd.get(), &info) != 0) throwCannotOpen(path, errorText());
    // The caller now owns the raw descriptor and must close it on every path.
    return fd.release();
}

// The limit shown is in whole megabytes, rounded down: MaxTextFileBytes gives "64 MB".
[[noreturn]] void throwTooLarge(const std::string& path, std::size_t maxBytes) {
    throw EInOutError("Cannot read file \"" + path + "\". It is larger than " +
                      IntToStr(int64_t(maxBytes >> 20)) + " MB.");
}

constexpr char32_t ReplacementCharacter = 0xFFFD;

// Below 0x80 one byte, below 0x800 two, below 0x10000 three, otherwise four: U+00E9 gives C3 A9,
// U+FFFD gives EF BF BD.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool isHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// A broken sequence (lone surrogate, odd trailing byte) becomes U+FFFD
// rather than ending the text: the lines keep the count the writer meant.
std::string utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    auto unitAt = [&](std::size_t i) -> char16_t {
        const auto b0 = static_cast<uint8_t>(bytes[i]);
        const auto b1 = static_cast<uint8_t>(bytes[i + 1]);
        return static_cast<char16_t>(bigEndian ? (b0 << 8) | b1 : (b1 << 8) | b0);
    };
    const std::size_t units = bytes.size() / 2;
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t u = 0; u < units; ++u) {
        const char16_t unit = unitAt(2 * u);
        // A high surrogate counts as a pair only when a low one follows: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600.
        if (isHighSurrogate(unit) && u + 1 < units && isLowSurrogate(unitAt(2 * (u + 1)))) {
            const char16_t low = unitAt(2 * (u + 1));
            appendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(low) - 0xDC00));
            // Skips the low surrogate just consumed.
            ++u;
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            appendUtf8(out, ReplacementCharacter);
        } else {
            appendUtf8(out, unit);
        }
    }
    // A last odd byte has no partner and becomes one U+FFFD.
    if (bytes.size() % 2 != 0) appendUtf8(out, ReplacementCharacter);
    return out;
}

bool startsWith(std::string_view bytes, std::string_view mark) { return bytes.substr(0, mark.size()) == mark; }

}  // namespace

std::string ReadFileBytes(const std::string& path, std::size_t maxBytes) {
    struct stat info {};
    // A plain int: each exit below closes it before it returns or throws.
    const int fd = openForReading(path, info);
    // Checked before any byte is read, from the size fstat reported.
    if (std::size_t(info.st_size) > maxBytes) {
        ::close(fd);
        throwTooLarge(path, maxBytes);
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
        // The file may grow while it is read.
        if (bytes.size() + std::size_t(n) > maxBytes) {
            ::close(fd);
            // The total never passes maxBytes, so at most one buffer beyond the limit is ever
            // read.
            throwTooLarge(path, maxBytes);
        }
        bytes.append(buffer, std::size_t(n));
    }
    ::close(fd);
    return bytes;
}

void CheckInputFile(const std::string& path, std::size_t maxBytes) {
    struct stat info {};
    // stat follows links; an empty path, a missing name or a folder returns without any check.
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return;
    if (!S_ISREG(info.st_mode)) throwCannotOpen(path, "It is not a regular file.");
    if (uintmax_t(info.st_size) > maxBytes) throwTooLarge(path, maxBytes);
}

bool HasUtf16ByteOrderMark(std::string_view bytes) {
    return startsWith(bytes, "\xFF\xFE") || startsWith(bytes, "\xFE\xFF");
}

// UTF-16 text of ASCII characters has a NUL in every other byte, so a byte-order mark is what lets
// such bytes count as text.
bool HoldsBinaryData(std::string_view bytes) {
    return !HasUtf16ByteOrderMark(bytes) && bytes.find('\0') != std::string_view::npos;
}

std::string TextAsUtf8(std::string_view bytes) {
    // The UTF-8 mark is dropped and the rest returned unchanged, without checking that it is valid
    // UTF-8.
    if (startsWith(bytes, "\xEF\xBB\xBF")) return std::string(bytes.substr(3));
    if (startsWith(bytes, "\xFF\xFE")) return utf16ToUtf8(bytes.substr(2), false);
    if (startsWith(bytes, "\xFE\xFF")) return utf16ToUtf8(bytes.substr(2), true);
    return std::string(bytes);
}

namespace {

// Links are followed by hand, so a link to a file that does not exist yet
// still names where the new file belongs.
constexpr int MaxLinkHops = 40;

std::string followLinks(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop < MaxLinkHops; ++hop) {
        struct stat info {};
        // A name that does not exist, or is no link, ends the walk: a link to a missing file
        // yields the missing file's name.
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        std::string target(std::size_t(PATH_MAX), '\0');
        const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        // readlink returns a count without a terminating NUL; a count that fills the buffer may be
        // cut short, so it is refused like an error.
        if (n <= 0 || std::size_t(n) >= target.size()) throwCannotCreate(path, errorText());
        target.resize(std::size_t(n));
        // A relative target is read against the folder of the link itself, not the current folder.
        current = target.front() == '/' ? target : ExtractFilePath(current) + target;
    }
    // After 40 links without reaching a non-link, the path is refused with the ELOOP text.
    throwCannotCreate(path, std::strerror(ELOOP));
}

// An existing file that a rename must not replace.
void refuseSpecialTarget(const std::string& resolved, const std::string& named) {
    struct stat info {};
    // lstat, so a missing target or a regular file passes; anything else at the resolved name, a
    // link included, is refused.
    if (::lstat(resolved.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return;
    throwCannotCreate(named, S_ISDIR(info.st_mode) ? "It is a folder." : "It is not a regular file.");
}

}  // namespace

std::string WritableTarget(const std::string& path) {
    const std::string resolved = followLinks(path);
    refuseSpecialTarget(resolved, path);
    return resolved;
}

// The initialisers run in declaration order, each using the one before: resolved_ from target_,
// temp_ beside resolved_, and work_ creating temp_ exclusively.
TAtomicFile::TAtomicFile(std::string target)
    : target_(std::move(target)),
      resolved_(WritableTarget(target_)),
      temp_(siblingTempName(resolved_)),
      work_(std::make_unique<TLockedWorkFile>(temp_)) {
    // Throwing here means the destructor never runs for this object.
    if (!work_->created()) throwCannotCreate(target_, std::strerror(work_->error()));
}

TAtomicFile::~TAtomicFile() {
    // committed_ is tested first, so the work_ cleared by commit is never touched; a name
    // TLockedWorkFile did not create itself is never removed.
    if (!committed_ && work_->created()) ::unlink(temp_.c_str());
}

void TAtomicFile::commit() {
    const int fd = ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throwCannotCreate(target_, "The temporary file is missing.");
    ::fsync(fd);
    ::close(fd);
    // Something may have taken the target's place since construction.
    refuseSpecialTarget(resolved_, target_);
    // A replaced file keeps its permissions.
    struct stat old {};
    // Only permission bits are copied; with no file at the target the temporary file keeps the
    // mode it was created with.
    if (::stat(resolved_.c_str(), &old) == 0) ::chmod(temp_.c_str(), old.st_mode & 07777);
    // The last point at which a stopped run can still leave the target as
    // it was; the destructor removes the temporary file.
    CheckStopRequest();
    // A failed rename leaves committed_ false, so the destructor still removes the temporary file.
    if (::rename(temp_.c_str(), resolved_.c_str()) != 0) throwCannotCreate(target_, errorText());
    committed_ = true;
    // Closes the descriptor, which releases its lock, and reports the file as finished to the
    // recorder installed, if any.
    work_.reset();
}

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
    TAtomicFile file(path);
    // O_TRUNC writes over whatever the temporary file holds; O_NOFOLLOW refuses a link put in its
    // place.
    const int fd = ::open(file.tempPath().c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) throwCannotCreate(path, errorText());
    const bool written = writeAll(fd, bytes);
    // Taken now, since close may change errno.
    const std::string reason = written ? std::string() : errorText();
    // A failing close counts as a failed write too; either way the TAtomicFile destructor removes
    // the temporary file.
    if (::close(fd) != 0 || !written) throwCannotCreate(path, reason.empty() ? errorText() : reason);
    file.commit();
}

// An empty list writes an empty file.
void SaveLinesCRLF(const std::string& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    WriteFileAtomically(path, text);
}

// "a\r\nb\n" gives "a" and "b"; "a\n\nb" gives "a", "" and "b"; an empty text gives no lines.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.emplace_back(text.substr(start, i - start));
        // A CR directly followed by LF is one break, not two.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

}  // namespace rtl
