/*
 * Keeps a line-based record of an update in the program folder. It holds a header line, the state,
 * the staging folder and the version, an optional lock inode, then one line per entry followed by
 * that entry's inode lines, and a closing "end". journalText and parseJournal convert between
 * TJournal and this text; parsing refuses any unknown key, bad escape or misplaced inode.
 * writeJournal replaces the file through a temporary name with fsync and rename, then syncs the
 * folder. readJournalFile reads it back together with its owner's uid, and removeJournal deletes
 * both names.
 */
#include "platform/webupdate/Journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>

#include "platform/rtl/RegularFiles.h"
#include "platform/rtl/TextFiles.h"
#include "platform/webupdate/DurableFiles.h"
#include "platform/webupdate/FileSystemCalls.h"
#include "platform/webupdate/InsideFolder.h"
#include "platform/webupdate/WebUpdateError.h"

namespace webupdate {

namespace {

constexpr std::string_view FirstLine = "wupdate-journal 1";
constexpr std::string_view LastLine = "end";
// Far more than a release's entries take.
constexpr off_t MaxJournalBytes = off_t(16) << 20;

// Names in the journal are one line each: "%", CR and LF are escaped.
std::string escaped(std::string_view name) {
    std::string text;
    // Example: "a%b" followed by a line feed becomes "a%25b%0A".
    for (char c : name) {
        if (c == '%')
            text += "%25";
        else if (c == '\n')
            text += "%0A";
        else if (c == '\r')
            text += "%0D";
        else
            text += c;
    }
    return text;
}

std::optional<std::string> unescaped(std::string_view text) {
    std::string name;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            name += text[i];
            continue;
        }
        // Only the three upper-case codes are accepted; "%0a", "%41", or a "%" with fewer than two
        // characters after it makes the whole text unreadable.
        const std::string_view code = text.substr(i + 1, 2);
        if (code == "25")
            name += '%';
        else if (code == "0A")
            name += '\n';
        else if (code == "0D")
            name += '\r';
        else
            return std::nullopt;
        i += 2;
    }
    return name;
}

// A positive decimal inode number; 0 for anything else.
unsigned long long inodeNumber(const std::string& text) {
    unsigned long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Only the whole text counts: "12x", "-1", "" and "0" all give 0, which callers treat as no
    // inode.
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

// The entry an inode line of that key belongs to: the last one, when it
// is of the kind the key is for and has no such inode yet.
TJournalEntry* inodeOwner(TJournal& journal, const std::string& key) {
    if (journal.entries.empty()) return nullptr;
    TJournalEntry& entry = journal.entries.back();
    // The check for an inode of 0 means a second line of the same key for one entry finds no
    // owner, so the parser rejects it.
    if (key == "staged") return !entry.folder && entry.placedInode == 0 ? &entry : nullptr;
    if (key == "made") return entry.folder && entry.placedInode == 0 ? &entry : nullptr;
    if (key == "backup") return entry.hadOld && entry.backupInode == 0 ? &entry : nullptr;
    return nullptr;
}

std::string temporaryName(const std::string& programFolder) {
    return programFolder + "/" + JournalName + ".new";
}

}  // namespace

std::string journalText(const TJournal& journal) {
    std::string text = std::string(FirstLine) + "\n";
    text += std::string("state=") + (journal.state == TJournal::State::Committed ? "committed" : "replacing") + "\n";
    text += "staging=" + escaped(journal.staging) + "\n";
    text += "version=" + escaped(journal.version) + "\n";
    // A lock inode of 0 means none and writes no line.
    if (journal.lockInode != 0) text += "lock=" + std::to_string(journal.lockInode) + "\n";
    for (const TJournalEntry& entry : journal.entries) {
        text += entryText(entry) + "\n";
        if (entry.placedInode != 0)
            text += (entry.folder ? "made=" : "staged=") + std::to_string(entry.placedInode) + "\n";
        if (entry.backupInode != 0) text += "backup=" + std::to_string(entry.backupInode) + "\n";
    }
    text += std::string(LastLine) + "\n";
    return text;
}

std::optional<TJournal> parseJournal(std::string_view text) {
    const std::vector<std::string> lines = rtl::SplitLines(text);
    // The first and last lines must both be present, so text cut short is never read as a whole
    // journal.
    if (lines.size() < 2 || lines.front() != FirstLine || lines.back() != LastLine) return std::nullopt;
    TJournal journal;
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) return std::nullopt;
        const std::string key = line.substr(0, equals);
        const std::optional<std::string> value = unescaped(std::string_view(line).substr(equals + 1));
        if (!value) return std::nullopt;
        if (key == "state" && (*value == "replacing" || *value == "committed"))
            journal.state = *value == "committed" ? TJournal::State::Committed : TJournal::State::Replacing;
        else if (key == "staging")
            journal.staging = *value;
        else if (key == "version")
            journal.version = *value;
        else if (key == "folder" || key == "replace" || key == "add")
            journal.entries.push_back({*value, key == "folder", key == "replace"});
        else if (key == "lock" && journal.lockInode == 0 && inodeNumber(*value) != 0)
            journal.lockInode = inodeNumber(*value);
        // An inode belongs to the entry before it: "staged" to a file,
        // "made" to a folder, "backup" to a replaced file.
        else if (TJournalEntry* entry = inodeOwner(journal, key); entry && inodeNumber(*value) != 0)
            (key == "backup" ? entry->backupInode : entry->placedInode) = inodeNumber(*value);
        else
            return std::nullopt;
    }
    return journal;
}

void recordStagedInodes(TJournal& journal, int stagedTree) {
    for (TJournalEntry& entry : journal.entries) {
        // Folders get no staged inode here, and a path that is not plain is skipped rather than
        // walked.
        if (entry.folder || !isPlainRelative(entry.path)) continue;
        const TPlace place = reachParent(stagedTree, entry.path);
        struct stat info {};
        if (place.parent && ::fstatat(place.parent.get(), place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode))
            entry.placedInode = info.st_ino;
    }
}

void writeJournal(const std::string& programFolder, const TJournal& journal, const TJournalWriteHook& halfWritten) {
    const std::string text = journalText(journal);
    const std::string temporary = temporaryName(programFolder);
    ::unlink(temporary.c_str());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) throw EWebUpdateError(failedStep("Cannot write the update journal in " + programFolder, errno));
    std::size_t done = 0;
    bool hookCalled = false;
    bool written = true;
    while (done < text.size()) {
        const std::size_t half = text.size() / 2;
        // The first write ends at the middle of the text, so halfWritten runs once at least half
        // is in the file: 101 bytes go as 50, then 51.
        const std::size_t chunk = done < half ? half - done : text.size() - done;
        const ssize_t count = ::write(fd, text.data() + done, chunk);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            if (count == 0) errno = ENOSPC;
            written = false;
            break;
        }
        done += std::size_t(count);
        if (!hookCalled && done >= half && halfWritten) {
            hookCalled = true;
            halfWritten();
        }
    }
    // Readable by every user whatever the umask: whoever starts a program
    // of the installation next must see that an update is half done.
    // (A file system that holds no modes gives it what it gives every file.)
    int error = written ? 0 : errno;
    // The mode is set and the data synced before the rename, so the journal name never points at a
    // file whose bytes could still be lost.
    if (error == 0 && (!setModeOfOwn(fd, 0644) || ::fsync(fd) != 0)) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    // rename replaces any earlier journal in one step; the folder sync after it makes the new name
    // durable.
    if (error == 0 && std::rename(temporary.c_str(), (programFolder + "/" + JournalName).c_str()) != 0) error = errno;
    if (error == 0 && !syncFolder(programFolder)) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        throw EWebUpdateError(failedStep("Cannot write the update journal in " + programFolder, error));
    }
}

std::optional<TJournalFile> readJournalFile(const std::string& programFolder, std::string* why) {
    const auto refused = [why](std::string reason) -> std::optional<TJournalFile> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    const TFd folder = openFolder(programFolder);
    if (!folder) return refused(unreadableReason(errno));
    const TFd file = rtl::openRegularFileAt(folder.get(), JournalName, O_RDONLY);
    if (!file) return refused(unreadableReason(errno));
    // Its owner as the file system table shows it: on a file system that
    // shows one owner for every file, that owner proves nothing.
    struct stat info {};
    // Goes through fileSystemCalls so that a test can show one owner for every file; the size it
    // reports bounds the read below.
    if (fileSystemCalls().fstatat(file.get(), "", &info, AT_EMPTY_PATH) != 0) return refused(unreadableReason(errno));
    if (info.st_size > MaxJournalBytes) return refused(unreadableReason(EFBIG));
    std::string text(std::size_t(info.st_size), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t count = ::read(file.get(), text.data() + done, text.size() - done);
        if (count < 0 && errno == EINTR) continue;
        // A file that ends before its stat size, or fails to read, is refused as unreadable.
        if (count <= 0) return refused("cannot be read");  // shorter than it was: being written
        done += std::size_t(count);
    }
    std::optional<TJournal> journal = parseJournal(text);
    if (!journal) return refused("cannot be read");
    // The uid is returned for the caller to judge; nothing here checks it.
    return TJournalFile{std::move(*journal), info.st_uid};
}

std::optional<TJournal> readJournal(const std::string& programFolder, std::string* why) {
    std::optional<TJournalFile> file = readJournalFile(programFolder, why);
    if (!file) return std::nullopt;
    return std::move(file->journal);
}

std::string entryText(const TJournalEntry& entry) {
    // The same line form that parseJournal reads back for its three entry keys.
    return std::string(entry.folder ? "folder=" : entry.hadOld ? "replace=" : "add=") + escaped(entry.path);
}

std::string removeJournal(const std::string& programFolder) noexcept {
    std::string failure;
    for (const std::string& path : {programFolder + "/" + JournalName, temporaryName(programFolder)}) {
        // Both the journal and any leftover temporary are removed; a name that is already absent
        // is no failure.
        if (::unlink(path.c_str()) == 0) continue;
        const int error = errno;
        if (error != ENOENT && failure.empty()) failure = failedStep("Cannot remove " + path, error);
    }
    // The folder is synced even after a failed removal, and a failure of that sync is not
    // reported.
    syncFolder(programFolder);
    return failure;
}

}  // namespace webupdate
