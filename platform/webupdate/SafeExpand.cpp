/*
 * Expands a tar archive through libarchive into a folder reached only by its descriptor, refusing
 * any entry that could land outside it. expandArchiveSafely reads from the archive's start, opens
 * a reader and hands each header in turn to one Expander. The Expander keeps a private duplicate
 * of the folder's descriptor and a byte count that runs across all entries. For each entry the
 * path is cleaned, the parent folder is opened part by part from that descriptor with links
 * refused, and the entry is made relative to the parent's descriptor. The first refused or failed
 * entry throws and ends the expansion.
 */
#include "platform/webupdate/SafeExpand.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/webupdate/FileSystemCalls.h"
#include "platform/webupdate/WebUpdateError.h"

namespace webupdate {

namespace {

// Lets unique_ptr release the reader with archive_read_free on every exit from
// expandArchiveSafely, a throw included.
struct ArchiveFree {
    void operator()(archive* a) const { archive_read_free(a); }
};

// Owns one descriptor and closes it when destroyed or reset; -1 means none. Declaring the move
// constructor deletes the copy operations, so each descriptor has one owner and is closed once.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// Splits on every '/' and keeps empty parts: "a//b/" gives "a", "", "b", "", and "" gives one
// empty part. Callers drop or refuse the parts they must.
std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

std::string errorText(archive* reader) {
    const char* text = archive_error_string(reader);
    return text ? text : "unknown error";
}

[[noreturn]] void refuse(const std::string& entry, const std::string& why) {
    throw EWebUpdateError("The archive entry \"" + entry + "\" " + why);
}

// A step of the system that failed, with its reason (errno, read first).
[[noreturn]] void failed(const std::string& entry, const std::string& what) {
    const int error = errno;
    refuse(entry, what + ": " + std::strerror(error));
}

// A link target that only ever descends from the link's folder.
bool isDescendingLinkTarget(const std::string& target) {
    // Refuses absolute targets and any ".." part, so "a/../b" fails even though it ends inside;
    // "." and empty parts pass.
    if (target.empty() || target.front() == '/') return false;
    for (const std::string& part : splitPath(target))
        if (part == "..") return false;
    return true;
}

class Expander {
public:
    Expander(int folder, int64_t maxTotalBytes) : maxTotalBytes_(maxTotalBytes) {
        // Works on a close-on-exec duplicate, so root_ closes only its own copy and the caller's
        // descriptor stays open.
        root_ = Fd(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
        if (root_.get() < 0) throw EWebUpdateError(std::string("Cannot expand the archive: ") + std::strerror(errno));
    }

    void expand(archive* reader, archive_entry* entry) {
        const char* rawName = archive_entry_pathname(entry);
        // A null name becomes "", which cleans to "" and is skipped like "./".
        const std::string name = rawName ? rawName : "";
        const std::string path = cleanArchivePath(name);
        if (path.empty()) return;  // the archive's own "./"

        // parentFd stays open until expand returns, and every call below works relative to it, so
        // no path is resolved from the working folder.
        const auto [parentFd, leaf] = openParent(path, name);
        // Hard links are handled before the type is read, whatever type the entry gives; the
        // target is cleaned like any path, so an absolute or ".." target throws.
        if (const char* hardlink = archive_entry_hardlink(entry)) {
            linkToExpandedFile(parentFd.get(), leaf, cleanArchivePath(hardlink), name);
            return;
        }
        switch (archive_entry_filetype(entry)) {
            case AE_IFDIR:
                makeFolder(parentFd.get(), leaf, name);
                break;
            case AE_IFREG:
                writeFile(reader, entry, parentFd.get(), leaf, name);
                break;
            case AE_IFLNK: {
                const char* target = archive_entry_symlink(entry);
                // The link is made but never followed here: a later entry whose path passes
                // through it is refused by openParent.
                if (!target || !isDescendingLinkTarget(target)) refuse(name, "is a link leaving the folder");
                if (::symlinkat(target, parentFd.get(), leaf.c_str()) != 0) failed(name, "cannot be made");
                break;
            }
            default:
                refuse(name, "is a device, FIFO or socket");
        }
    }

private:
    // The folder that holds the entry, reached part by part without
    // following a link, with the missing folders made on the way.
    std::pair<Fd, std::string> openParent(const std::string& path, const std::string& name) {
        // path is never empty here, so there is at least one part: "a/b/c" gives the folders "a"
        // and "b" and the leaf "c".
        std::vector<std::string> parts = splitPath(path);
        const std::string leaf = parts.back();
        parts.pop_back();
        // Starts from its own duplicate so that moving current along never closes root_.
        Fd current(::fcntl(root_.get(), F_DUPFD_CLOEXEC, 0));
        if (current.get() < 0) failed(name, "cannot be reached");
        for (const std::string& part : parts) {
            // EEXIST is allowed because an earlier entry may have made the folder; if the name is
            // a file or a link instead, the openat below finds it.
            if (::mkdirat(current.get(), part.c_str(), 0755) != 0 && errno != EEXIST) failed(name, "cannot be made");
            // O_NOFOLLOW makes a link fail with ELOOP and O_DIRECTORY makes a file fail with
            // ENOTDIR; both are refused rather than passed through.
            Fd next(::openat(current.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (next.get() < 0) {
                if (errno == ELOOP || errno == ENOTDIR) refuse(name, "lies behind a link or a file");
                failed(name, "cannot be reached");
            }
            current = std::move(next);
        }
        return {std::move(current), leaf};
    }

    void makeFolder(int parentFd, const std::string& leaf, const std::string& name) {
        if (::mkdirat(parentFd, leaf.c_str(), 0755) == 0) return;
        struct stat info {};
        // An existing folder is accepted, as when it was made on the way to an earlier entry;
        // fstatat does not follow a link, so a link to a folder is not taken for one.
        if (errno == EEXIST && ::fstatat(parentFd, leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(info.st_mode))
            return;
        failed(name, "cannot be made as a folder");
    }

    void writeFile(archive* reader, archive_entry* entry, int parentFd, const std::string& leaf,
                   const std::string& name) {
        // Refuses early from the header's size: with 100 allowed and 90 written, an entry of 20
        // exceeds the 10 left. The count kept while reading still applies when the size is unset.
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > maxTotalBytes_ - totalBytes_)
            refuse(name, "makes the release larger than allowed");
        // Any execute bit picks the program mode: 0744 & 0111 is 0100, so the file gets
        // ReleaseProgramMode.
        const mode_t mode = (archive_entry_perm(entry) & 0111) ? ReleaseProgramMode : ReleaseFileMode;
        // O_CREAT with O_EXCL fails on any existing name, a link included, so nothing is written
        // through a link or over an earlier entry; the file stays 0600 until its mode is set after
        // writing.
        Fd file(::openat(parentFd, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (file.get() < 0) {
            if (errno == EEXIST) refuse(name, "is twice in the archive");
            failed(name, "cannot be created");
        }
        std::vector<char> buffer(65536);
        while (true) {
            const la_ssize_t read = archive_read_data(reader, buffer.data(), buffer.size());
            if (read < 0) refuse(name, "cannot be read: " + errorText(reader));
            if (read == 0) break;
            totalBytes_ += read;
            // Checked after each chunk and before it is written, so no byte beyond the limit
            // reaches the file.
            if (totalBytes_ > maxTotalBytes_) refuse(name, "makes the release larger than allowed");
            writeAll(file.get(), buffer.data(), std::size_t(read), name);
        }
        if (!setModeOfOwn(file.get(), mode)) failed(name, "cannot be given its mode");
        // fsync makes the content reach storage before the entry counts as expanded.
        if (::fsync(file.get()) != 0) failed(name, "cannot be written");
    }

    // write may take fewer bytes than asked, so the loop advances until all are written, retries
    // on EINTR, and refuses a zero result that would otherwise loop forever.
    static void writeAll(int fd, const char* data, std::size_t length, const std::string& name) {
        while (length > 0) {
            const ssize_t written = ::write(fd, data, length);
            if (written < 0 && errno == EINTR) continue;
            if (written < 0) failed(name, "cannot be written");
            if (written == 0) refuse(name, "cannot be written: the file system took no more bytes");
            data += written;
            length -= std::size_t(written);
        }
    }

    void linkToExpandedFile(int parentFd, const std::string& leaf, const std::string& target, const std::string& name) {
        // cleanArchivePath gives "" for a target such as "./", which names no file.
        if (target.empty()) refuse(name, "is a hard link to no expanded file");
        // Reaching the target must not pass through a link either.
        const auto [targetParent, targetLeaf] = openParent(target, name);
        struct stat info {};
        // The target must already be a regular file in the folder, reached without passing a link.
        if (::fstatat(targetParent.get(), targetLeaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode))
            refuse(name, "is a hard link to no expanded file");
        // With flags 0, linkat does not follow a link at the target.
        if (fileSystemCalls().linkat(targetParent.get(), targetLeaf.c_str(), parentFd, leaf.c_str(), 0) != 0)
            failed(name, "cannot be linked");
    }

    Fd root_;
    int64_t maxTotalBytes_;
    // Bytes written so far across all entries of this expansion, checked against maxTotalBytes_.
    int64_t totalBytes_ = 0;
};

}  // namespace

// Drops empty and "." parts and joins the rest with single slashes: "./a//b/" gives "a/b" and "./"
// gives "". A leading '/' or any ".." part throws.
std::string cleanArchivePath(const std::string& path) {
    if (!path.empty() && path.front() == '/') refuse(path, "has an absolute path");
    std::string clean;
    for (const std::string& part : splitPath(path)) {
        if (part.empty() || part == ".") continue;
        if (part == "..") refuse(path, "leaves the folder");
        if (!clean.empty()) clean += '/';
        clean += part;
    }
    return clean;
}

void expandArchiveSafely(int archiveFile, int folder, int64_t maxTotalBytes) {
    std::unique_ptr<archive, ArchiveFree> reader(archive_read_new());
    if (!reader) throw EWebUpdateError("Cannot read archives");
    archive_read_support_filter_all(reader.get());
    // Only tar is read, under any compression filter libarchive supports.
    archive_read_support_format_tar(reader.get());
    // Reading starts at byte 0 whatever the descriptor's offset was.
    if (::lseek(archiveFile, 0, SEEK_SET) != 0)
        throw EWebUpdateError(std::string("Cannot read the archive: ") + std::strerror(errno));
    if (archive_read_open_fd(reader.get(), archiveFile, 65536) != ARCHIVE_OK)
        throw EWebUpdateError("Cannot open the archive: " + errorText(reader.get()));

    Expander expander(folder, maxTotalBytes);
    archive_entry* entry = nullptr;
    while (true) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        // Anything but ARCHIVE_OK, a warning included, counts as damage and stops the expansion;
        // entries already expanded stay.
        if (status != ARCHIVE_OK) throw EWebUpdateError("The archive is damaged: " + errorText(reader.get()));
        expander.expand(reader.get(), entry);
    }
}

}  // namespace webupdate
