#pragma once
// The replacement journal: a small file in the program folder that names
// the staging folder, the release's version and every entry the
// replacement puts in place. It is written whole and synced before the
// first rename, and removed only once the replacement is complete or
// rolled back, so whoever finds it knows exactly what to undo or finish.
#include <functional>
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace webupdate {

// One entry of the release, relative to the program folder.
struct TJournalEntry {
    std::string path;      // "readme.txt", "magick/policy.xml"
    bool folder = false;   // a folder the replacement makes (it did not exist)
    bool hadOld = false;   // a file: the folder had one of that name before
    // The inode of what the update puts at the name (0: not recorded): a
    // file's staged new file, which keeps its inode in the program folder,
    // or the folder made. It tells the new file from the old one where the
    // staging folder cannot be looked into (another user's), and the
    // update's own file or folder from anyone else's where the file system
    // shows one owner for every file.
    unsigned long long placedInode = 0;
    // A replaced file: the inode of the old file, which the update sets
    // aside as its backup (0: not recorded). Only a file of that inode is
    // the backup: another one by the backup's name is someone else's.
    unsigned long long backupInode = 0;
    bool operator==(const TJournalEntry&) const = default;
};

struct TJournal {
    enum class State {
        Replacing,  // files may be half placed: the old release is restored
        Committed,  // every file and the manifest are in place: only backups remain to go
    };
    State state = State::Replacing;
    std::string staging;  // the staging folder's name in the program folder
    std::string version;
    std::vector<TJournalEntry> entries;  // in the order they are put in place
    // The inode of the installation's update lock (Recovery.h) that the
    // update held while it ran; 0 for an update that held none (an update
    // of an earlier release, or one that could not make the lock).
    unsigned long long lockInode = 0;
    bool operator==(const TJournal&) const = default;
};

inline constexpr const char* JournalName = ".wupdate-journal";

std::string journalText(const TJournal& journal);
// Nothing when the text is not a whole journal (its end line is missing).
std::optional<TJournal> parseJournal(std::string_view text);

// Records in the journal's file entries the inodes of the staged files
// (stagedTree: the staged release's folder descriptor); an entry whose
// staged file cannot be reached keeps 0.
void recordStagedInodes(TJournal& journal, int stagedTree);

// Called once half of the journal's bytes are written, before they count:
// tests end the process there.
using TJournalWriteHook = std::function<void()>;

// Writes the journal beside a temporary name, syncs it, renames it into
// place and syncs the folder. Throws EWebUpdateError.
void writeJournal(const std::string& programFolder, const TJournal& journal,
                  const TJournalWriteHook& halfWritten = {});
// The journal in the program folder, if there is a whole one; else why
// (when given) gets why not, as the end of "The update journal ... ":
// "is not a regular file", "is a link", "cannot be read".
std::optional<TJournal> readJournal(const std::string& programFolder, std::string* why = nullptr);

// A journal as another process finds it: what it says, and who wrote it.
struct TJournalFile {
    TJournal journal;
    uid_t writer = 0;  // the file's owner, as the file system shows it
};
// The journal read from the descriptor its owner is taken from (never
// through a link, and never waiting on something that is no file);
// nothing when there is no whole journal, and why as readJournal gives it.
std::optional<TJournalFile> readJournalFile(const std::string& programFolder, std::string* why = nullptr);

// An entry as its journal line has it ("add=docs/readme.txt"), for the log.
std::string entryText(const TJournalEntry& entry);
// Removes the journal (and a half-written one) and syncs the folder. ""
// when both are gone, else what could not be removed and why.
std::string removeJournal(const std::string& programFolder) noexcept;

}  // namespace webupdate
