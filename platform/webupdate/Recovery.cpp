#include "platform/webupdate/Recovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "platform/rtl/RegularFiles.h"
#include "platform/webupdate/DurableFiles.h"
#include "platform/webupdate/FileSystemCalls.h"
#include "platform/webupdate/InsideFolder.h"
#include "platform/webupdate/Journal.h"
#include "platform/webupdate/SharedModes.h"
#include "platform/webupdate/WebUpdateError.h"

namespace webupdate {

namespace {

// A staging folder as the lock on it finds it.
struct TFolderLock {
    enum class State {
        Missing,     // nothing by that name
        NotAFolder,  // a file or a link by that name: no update works in it
        Held,        // open and locked by this process: no other update works in it
        Busy,        // an update holds it
        Unusable,    // there, but it cannot be opened or locked: an update may work in it
    };
    State state = State::Missing;
    int fd = -1;
    int error = 0;  // Unusable: why
};

TFolderLock lockFolder(const std::string& path) {
    using State = TFolderLock::State;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT) return {State::Missing};
        struct stat info {};
        if ((error == ENOTDIR || error == ELOOP) && ::lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
            return {State::NotAFolder};
        return {State::Unusable, -1, error};
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return {State::Busy};
        return {State::Unusable, -1, error};
    }
    return {State::Held, fd};
}

struct FdClose {
    int fd = -1;
    ~FdClose() {
        if (fd >= 0) ::close(fd);
    }
};

bool isStagingName(const std::string& name) {
    return name.starts_with(StagingPrefix) && name != JournalName && name != std::string(JournalName) + ".new" &&
           name != UpdateLockName && name.find('/') == std::string::npos;
}

std::string stagingNameOf(const TJournal& journal) { return journal.staging.substr(journal.staging.rfind('/') + 1); }

// Removes name in folder with everything in it, without following links:
// a folder swapped for a link on the way stops the removal. "" once it is
// gone, else the first step that failed and why; path names it for that.
std::string removeTreeAt(int folder, const std::string& name, const std::string& path) {
    const int kind = kindAt(folder, name);
    if (kind == 0) return "";
    if (kind < 0) {
        const int error = errno;
        return failedStep("Cannot look at " + path, error);
    }
    if (S_ISDIR(kind)) {
        const TFd self(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!self) {
            const int error = errno;
            return error == ENOENT ? "" : failedStep("Cannot read the folder " + path, error);
        }
        std::vector<std::string> names;
        {
            TFd listed(::fcntl(self.get(), F_DUPFD_CLOEXEC, 0));
            std::unique_ptr<DIR, int (*)(DIR*)> dir(listed ? ::fdopendir(listed.get()) : nullptr, ::closedir);
            if (!dir) {
                const int error = errno;
                return failedStep("Cannot read the folder " + path, error);
            }
            listed.release();  // the listing closes it
            while (const dirent* entry = ::readdir(dir.get()))
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    names.emplace_back(entry->d_name);
        }
        for (const std::string& inner : names)
            if (std::string failure = removeTreeAt(self.get(), inner, path + "/" + inner); !failure.empty())
                return failure;
        if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0) return "";
    } else if (::unlinkat(folder, name.c_str(), 0) == 0) {
        return "";
    }
    const int error = errno;
    return error == ENOENT ? "" : failedStep("Cannot remove " + path, error);
}

// Removes the tree at path (its folder is where it starts: links there
// are followed; none below it). "" once it is gone, else why not.
std::string removeTree(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string parentPath = slash == 0 ? "/" : path.substr(0, slash);
    const TFd parent = openFolder(parentPath);
    if (!parent) {
        const int error = errno;
        return error == ENOENT ? "" : failedStep("Cannot open the folder " + parentPath, error);
    }
    return removeTreeAt(parent.get(), path.substr(slash + 1), path);
}

// A user's name, else the number.
std::string userName(uid_t user) {
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found) return found->pw_name;
    return "user " + std::to_string(user);
}

// The user a file belongs to.
std::string ownerOf(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return "an unknown user";
    return userName(info.st_uid);
}

// What a name in a folder (or, for "", the folder itself) shows, as the
// file system answers for it.
bool statAt(int folder, const std::string& name, struct stat& info) {
    return fileSystemCalls().fstatat(folder, name.c_str(), &info,
                                     AT_SYMLINK_NOFOLLOW | (name.empty() ? AT_EMPTY_PATH : 0)) == 0;
}

// Whether the file system of the folder is seen to keep owners: a file this
// process makes there shows this user. Where it shows someone else (FAT
// mounted with uid=, NFS with all_squash, bindfs --force-user), or none can
// be made to look (no unnamed files there, or no right to write), the
// owners it shows prove nothing.
bool keepsOwners(int folder) {
    const TFd made(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    struct stat info {};
    return made && statAt(made.get(), "", info) && info.st_uid == ::geteuid();
}

// Who wrote a journal another process follows. Its entries are undone only
// on the writer's own files: in a folder a group may write, any member
// could have written it, naming files only others may change.
struct TJournalWriter {
    uid_t owner = 0;
    bool ownersKept = true;  // else only the inodes the journal records tell its files
    std::string journalPath;

    // "" when the file at name is the new file (or the folder) the writer
    // put there for the entry: its owner (where owners are kept) and the
    // inode the journal records (where it records one). Else why not, for
    // the log.
    std::string notTheWriters(int folder, const std::string& name, const TJournalEntry& entry,
                              const std::string& path) const {
        const std::string left =
            "The entry " + entryText(entry) + " of the update journal " + journalPath + " is left: ";
        struct stat info {};
        if (!statAt(folder, name, info)) return failedStep(left + "cannot look at " + path, errno);
        if (ownersKept && info.st_uid != owner)
            return left + path + " belongs to " + userName(info.st_uid) + ", not to " + userName(owner) +
                   ", who wrote the journal";
        if (entry.placedInode != 0 && info.st_ino != entry.placedInode)
            return left + path + " is not the " + (entry.folder ? "folder" : "file") + " the journal records (inode " +
                   std::to_string(info.st_ino) +
                   ", where the journal records " + std::to_string(entry.placedInode) + ")";
        if (!ownersKept && entry.placedInode == 0)
            return left + "the journal records no inode for " + path +
                   ", and on this file system, which shows one owner for every file, nothing else tells who put "
                   "it there";
        return "";
    }
};

// A staging folder this user cannot look into: its lock cannot be tried,
// so it may be a running update's as well as a dead one's. Only its owner
// (or an administrator) can tell and clear it.
std::string mayStillRun(const std::string& staging, int error) {
    const std::string owner = ownerOf(staging);
    return "The staging folder " + staging + " cannot be opened: " + std::strerror(error) + ". It belongs to " +
           owner + ": an update by " + owner +
           " may still be working in it, or one that was ended left it there, and then " + owner +
           "'s or an administrator's next start of updateGlimora or glimora clears it";
}

// A staging folder of an update that no longer runs (the update lock says
// so) that this user cannot remove: it stays for its owner.
std::string deadStagingStays(const std::string& staging) {
    const std::string owner = ownerOf(staging);
    return "The staging folder " + staging + " stays: it belongs to " + owner +
           " and no update works in it any more, but it cannot be removed by this user; " + owner +
           "'s or an administrator's next start of updateGlimora or glimora removes it";
}

// Where a killed update had exchanged an old file for a new one linked in
// beside it, the two are told apart by the staged file's inode that the
// journal recorded, for a staging folder this user cannot look into: the
// new file's second name goes, an old file beside the new one goes back
// to its name. What the inodes do not settle is left to restoreEntries,
// which then fails that step. Each change is one step for the hook; their
// number is returned.
int settleExchangedFiles(const std::string& programFolder, const TJournal& journal, const TReplacementHook& hook,
                         const TUndoCheck& mayUndo, TStepFailures& failures) {
    const TFd folder = openFolder(programFolder);
    if (!folder) return 0;
    int steps = 0;
    for (auto entry = journal.entries.rbegin(); entry != journal.entries.rend(); ++entry) {
        if (entry->folder || !entry->hadOld || entry->placedInode == 0 || !isPlainRelative(entry->path)) continue;
        const TPlace place = reachParent(folder.get(), entry->path);
        if (!place.parent) continue;
        const int parent = place.parent.get();
        const std::string beside = besideName(place.name);
        if (kindAt(parent, backupName(place.name)) != 0 || kindAt(parent, beside) <= 0) continue;
        struct stat besideInfo {}, nameInfo {};
        if (::fstatat(parent, beside.c_str(), &besideInfo, AT_SYMLINK_NOFOLLOW) != 0) continue;
        const bool nameThere = ::fstatat(parent, place.name.c_str(), &nameInfo, AT_SYMLINK_NOFOLLOW) == 0;
        const std::string path = programFolder + "/" + entry->path;
        // The new file goes: the one beside, or the one the old file is put back over.
        const bool besideIsNew = besideInfo.st_ino == entry->placedInode;
        if ((besideIsNew || (nameThere && nameInfo.st_ino == entry->placedInode)) && mayUndo) {
            const std::string why = besideIsNew ? mayUndo(parent, beside, *entry, besideName(path))
                                                : mayUndo(parent, place.name, *entry, path);
            if (!why.empty()) {
                failures.push_back(why);
                continue;
            }
        }
        if (besideIsNew) {
            if (::unlinkat(parent, beside.c_str(), 0) != 0) {
                failures.push_back(failedStep("Cannot remove " + besideName(path), errno));
                continue;
            }
        } else if (nameThere && nameInfo.st_ino == entry->placedInode) {
            if (::renameat(parent, beside.c_str(), parent, place.name.c_str()) != 0) {
                failures.push_back(failedStep("Cannot put back " + path + " from " + besideName(path), errno));
                continue;
            }
        } else {
            continue;
        }
        syncFolderAt(parent);
        ++steps;
        if (hook) hook(steps);
    }
    return steps;
}

// What a journal names that this start will not follow, as the end of
// the log line "The update journal ... names ..."; "" when it names only
// a staging folder's name and paths inside the folder. The staging folder
// is the last name of the recorded path: only that name is taken, as a
// child of the program folder, wherever the folder was when the journal
// was written.
std::string outsideNames(const std::string& programFolder, const TJournal& journal) {
    for (const TJournalEntry& entry : journal.entries)
        if (!isPlainRelative(entry.path))
            return "names " + entry.path + ", which is outside the program folder " + programFolder;
    if (!isStagingName(stagingNameOf(journal)))
        return "names the staging folder " + journal.staging + ", which is not a staging folder of " + programFolder;
    return "";
}

// The same for the way to each entry, as the folder holds it now: the
// folders on the way (and a made folder itself) must be folders, not
// links. A name that is not there, or cannot be looked at, is left to the
// step itself.
std::string linkedNames(int folder, const std::string& programFolder, const TJournal& journal) {
    for (const TJournalEntry& entry : journal.entries) {
        const TPlace place = reachParent(folder, entry.path);
        if (!place.parent) {
            if (place.error == ELOOP)
                return "names " + entry.path + ", which is reached through the link " + programFolder + "/" +
                       place.stop;
            if (place.error == ENOTDIR)
                return "names " + entry.path + ", but " + programFolder + "/" + place.stop + " is not a folder";
            continue;
        }
        const int kind = entry.folder ? kindAt(place.parent.get(), place.name) : 0;
        if (kind > 0 && S_ISLNK(kind)) return "names the folder " + entry.path + ", which is a link";
        if (kind > 0 && !S_ISDIR(kind)) return "names the folder " + entry.path + ", which is not a folder";
    }
    return "";
}

// The journal's update: rolled back or finished, or left as it is
// (JournalRefused: not one of ours, or one that reaches outside the
// folder; nothing was changed).
TRecoveryOutcome finishJournal(const std::string& programFolder, const TRecoveryLog& log,
                               const TReplacementHook& hook, std::string& inTheWay, const TUpdateLock& updateLock,
                               std::string& stays) {
    const std::string journalPath = programFolder + "/" + JournalName;
    if (::access(journalPath.c_str(), F_OK) != 0) return TRecoveryOutcome::Clean;
    // Its backups are the only whole copy of the old release: no update
    // may take them for its own or write its journal over this one.
    const auto leftAsItIs = [&](const std::string& why) {
        const std::string refused = "The update journal " + journalPath + " " + why;
        log(refused + "; it is left as it is");
        // Nothing this start does clears it: a person has to look at it.
        const std::string owner = ownerOf(programFolder);
        inTheWay = refused +
                   ". It is left as it is, and no update is installed over it until the owner of the folder " +
                   programFolder + " (" + owner + ") or an administrator has examined the file " + journalPath +
                   " and removed it";
        return TRecoveryOutcome::JournalRefused;
    };
    // A journal that is none of ours is not followed: logged and left alone.
    std::string unreadable;
    const std::optional<TJournalFile> journalFile = readJournalFile(programFolder, &unreadable);
    if (!journalFile) return leftAsItIs(unreadable);
    const TJournal* const journal = &journalFile->journal;
    // The journal acts only inside the program folder, whoever wrote it.
    if (const std::string why = outsideNames(programFolder, *journal); !why.empty()) return leftAsItIs(why);
    const std::string staging = programFolder + "/" + stagingNameOf(*journal);
    if (staging != journal->staging)
        log("The update journal " + journalPath + " was written for the staging folder " + journal->staging +
            "; the program folder's own " + staging + " is taken for it");
    // The update that wrote the journal held this very lock file, which is
    // now ours: it runs no more, whatever its staging folder lets us see.
    const bool updateGone = updateLock.state() == TUpdateLock::State::Held && journal->lockInode != 0 &&
                            journal->lockInode == updateLock.inode();
    bool stagingStays = false;
    FdClose lock;
    const TFolderLock held = lockFolder(staging);
    switch (held.state) {
        case TFolderLock::State::Busy:
            inTheWay = anotherUpdateRuns(programFolder);
            return TRecoveryOutcome::UpdateRuns;
        case TFolderLock::State::Unusable:
            if (updateGone) {
                stagingStays = true;
                break;
            }
            inTheWay = mayStillRun(staging, held.error);
            log(inTheWay + ". Until then it, the update journal " + journalPath + " and every file stay as they are");
            return TRecoveryOutcome::UpdateRuns;
        case TFolderLock::State::NotAFolder: {
            struct stat info {};
            const bool link = ::lstat(staging.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
            return leftAsItIs("names the staging folder " + staging +
                              (link ? ", which is a link" : ", which is not a folder"));
        }
        default:
            lock.fd = held.fd;
    }
    // The staged release tells the new file from the old one beside it.
    const TFd stagedTree(lock.fd >= 0 ? ::openat(lock.fd, StagedTreeName, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                                      : -1);
    // No update works in the folder now: the way to each entry is checked
    // as the folder holds it, and each step goes that way again.
    const TFd folder = openFolder(programFolder);
    if (!folder) {
        const int error = errno;
        log(failedStep("Cannot open the folder " + programFolder, error));
        return TRecoveryOutcome::CannotFinish;
    }
    if (const std::string why = linkedNames(folder.get(), programFolder, *journal); !why.empty())
        return leftAsItIs(why);

    const bool committed = journal->state == TJournal::State::Committed;
    const TJournalWriter writer{journalFile->writer, keepsOwners(folder.get()), journalPath};
    bool refused = false;
    const TUndoCheck mayUndo = [&](int parent, const std::string& name, const TJournalEntry& entry,
                                   const std::string& path) {
        std::string why = writer.notTheWriters(parent, name, entry, path);
        refused |= !why.empty();
        return why;
    };
    TStepFailures failures;
    const int settled =
        committed || stagedTree ? 0 : settleExchangedFiles(programFolder, *journal, hook, mayUndo, failures);
    int undone = settled;
    if (failures.empty()) {
        failures = committed ? dropBackups(programFolder, journal->entries, mayUndo, &refused)
                             : restoreEntries(
                                   programFolder, journal->entries,
                                   [&](int step) {
                                       undone = settled + step;
                                       if (hook) hook(settled + step);
                                   },
                                   log, stagedTree ? stagedTree.get() : -1, mayUndo);
    }
    const std::string update = "An interrupted update to version " + journal->version;
    if (!failures.empty()) {
        for (const std::string& failure : failures) log(failure);
        const std::string examiners = userName(writer.owner) + ", who wrote the journal, or an administrator";
        log(update + " could not be " + (committed ? "completed" : "rolled back") + ": the update journal " +
            journalPath + " and the backups stay " +
            (refused ? "for " + examiners + " to examine" : "for someone who can write the folder " + programFolder));
        if (!refused) return TRecoveryOutcome::CannotFinish;
        inTheWay = "The update journal " + journalPath + " of an interrupted update is kept for " + examiners +
                   " to examine: files it names are not proven to be the update's, and they stay as they are. No "
                   "update is installed over it until then";
        return TRecoveryOutcome::JournalKept;
    }
    log(committed ? update + " was completed"
                  : update + " was rolled back (" + std::to_string(undone) + " changes undone)");
    if (const std::string failure = removeJournal(programFolder); !failure.empty()) {
        log(failure);
        return TRecoveryOutcome::CannotFinish;
    }
    if (stagingStays) {
        log(deadStagingStays(staging));
        stays = stagingNameOf(*journal);
    }
    else if (const std::string failure = removeTree(staging); !failure.empty())
        log(failure);  // a leftover staging folder: the next start tries again
    return TRecoveryOutcome::Clean;
}

}  // namespace

namespace {

// ".wupdate-" and six random letters or digits.
std::string randomStagingName() {
    static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes))
        throw EWebUpdateError(failedStep("Cannot name a staging folder", errno));
    std::string name = StagingPrefix;
    for (const unsigned char byte : bytes) name += Letters[byte % (sizeof Letters - 1)];
    return name;
}

// What the name now is instead of the folder, for a message.
std::string whatTookTheName(int parent, const std::string& name) {
    const int kind = kindAt(parent, name);
    if (kind == 0) return "its name is gone";
    if (kind < 0) return std::string("its name cannot be looked at: ") + std::strerror(errno);
    if (S_ISLNK(kind)) return "a link took its name";
    if (!S_ISDIR(kind)) return "a file took its name";
    return "another folder took its name";
}

bool sameFolder(int parent, const std::string& name, int folder) {
    struct stat named {}, open {};
    return ::fstatat(parent, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(folder, &open) == 0 &&
           named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

// The names in a folder open at fd; nothing when it cannot be read.
std::optional<std::vector<std::string>> namesIn(int fd) {
    TFd listed(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    std::unique_ptr<DIR, int (*)(DIR*)> dir(listed ? ::fdopendir(listed.get()) : nullptr, ::closedir);
    if (!dir) return std::nullopt;
    listed.release();  // the listing closes it
    ::rewinddir(dir.get());
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir.get()))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    return names;
}

std::string modeText(mode_t mode) {
    char digits[8] = {};
    const auto end = std::to_chars(digits, digits + sizeof digits, unsigned(mode & 07777), 8).ptr;
    return std::string(4 - std::min<std::ptrdiff_t>(end - digits, 4), '0') + std::string(digits, end);
}

// Why the folder open at folder is not the one this process has just made
// in its place, for the message "... cannot be used: <why>"; "" when it
// is. Its owner alone proves nothing where the file system shows one owner
// for every file, so a folder made in it now is its measure: the folder
// must show the owner and the mode that folder shows (this user and 0700
// where owners and modes are kept), and hold nothing else. Another user's
// folder put in its place shows its owner; where every file shows one
// owner, one that passes is empty and grants no one more than the folder
// made would, whoever made it.
std::string notTheFolderMade(int folder) {
    const std::optional<std::vector<std::string>> names = namesIn(folder);
    if (!names) return failedStep("it cannot be read", errno);
    if (!names->empty()) return "another folder took its name: it holds " + names->front();
    static constexpr const char* Measure = "made-here";
    if (::mkdirat(folder, Measure, 0700) != 0) return failedStep("nothing can be made in it", errno);
    struct stat found {}, made {};
    const bool seen = statAt(folder, "", found) && statAt(folder, Measure, made);
    const int error = errno;
    ::unlinkat(folder, Measure, AT_REMOVEDIR);
    if (!seen) return failedStep("it cannot be looked at", error);
    if (found.st_uid != made.st_uid || found.st_mode != made.st_mode)
        return "another folder took its name: it belongs to " + userName(found.st_uid) + " with mode " +
               modeText(found.st_mode) + ", where a folder made by this update belongs to " + userName(made.st_uid) +
               " with mode " + modeText(made.st_mode);
    return "";
}

}  // namespace

std::string anotherUpdateRuns(const std::string& programFolder) {
    return "Another update of " + programFolder + " is in progress";
}

TUpdateLock::TUpdateLock(const std::string& programFolder, bool make) {
    const TFd folder = openFolder(programFolder);
    if (!folder) {
        state_ = State::Untestable;
        return;
    }
    // Never through a link, and never waiting on something that is no file.
    TFd fd = rtl::openRegularFileAt(folder.get(), UpdateLockName, O_RDONLY);
    if (!fd && errno == ENOENT && make) {
        struct stat where {};
        if (::fstat(folder.get(), &where) == 0) {
            fd = rtl::openRegularFileAt(folder.get(), UpdateLockName, O_RDONLY | O_CREAT | O_EXCL, 0600);
            if (fd) {
                made_ = true;
                // The folder's group may test it, whatever the umask and the
                // creator's group; no one else, who could hold it and so
                // keep every update out.
                if (where.st_gid != ::getegid()) [[maybe_unused]] int ignored = ::fchown(fd.get(), -1, where.st_gid);
                ::fchmod(fd.get(), modeInFolder(0600, where.st_mode));
                syncFolderAt(folder.get());
            } else if (errno == EEXIST) {
                fd = rtl::openRegularFileAt(folder.get(), UpdateLockName, O_RDONLY);
            }
        } else {
            errno = EACCES;
        }
    }
    if (!fd) {
        state_ = errno == ENOENT ? State::Missing : State::Untestable;
        return;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        state_ = State::Untestable;
        return;
    }
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        state_ = errno == EWOULDBLOCK ? State::Busy : State::Untestable;
        return;
    }
    state_ = State::Held;
    inode_ = info.st_ino;
    fd_ = std::move(fd);
}

TStagingFolder::TStagingFolder(const std::string& parent, const std::function<void(const std::string&)>& made) {
    const TFd around = openFolder(parent);
    if (!around) throw EFolderNotWritable(parent, errno);
    for (int attempt = 0;; ++attempt) {
        name_ = randomStagingName();
        if (::mkdirat(around.get(), name_.c_str(), 0700) == 0) break;
        if (errno != EEXIST || attempt >= 100) throw EFolderNotWritable(parent, errno);
    }
    path_ = parent + "/" + name_;
    if (made) made(path_);
    TFd folder(::openat(around.get(), name_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const int error = errno;
    // What is there when it is not the folder made is someone else's, and
    // stays as it is; so does the folder made, wherever it went.
    if (!folder)
        throw EWebUpdateError("The staging folder " + path_ + " cannot be used: " +
                              (error == ELOOP || error == ENOTDIR ? whatTookTheName(around.get(), name_)
                                                                  : std::string(std::strerror(error))));
    if (const std::string why = notTheFolderMade(folder.get()); !why.empty())
        throw EWebUpdateError("The staging folder " + path_ + " cannot be used: " + why);
    // From here on it is the folder made: a refusal removes it, while its name still leads to it.
    if (::flock(folder.get(), LOCK_EX | LOCK_NB) != 0) {
        const int lockError = errno;
        if (sameFolder(around.get(), name_, folder.get())) ::unlinkat(around.get(), name_.c_str(), AT_REMOVEDIR);
        throw EWebUpdateError(failedStep("Cannot lock the staging folder " + path_, lockError));
    }
    parent_ = ::fcntl(around.get(), F_DUPFD_CLOEXEC, 0);
    lock_ = folder.release();
}

void TStagingFolder::checkInPlace() const {
    if (sameFolder(parent_, name_, lock_)) return;
    throw EWebUpdateError("The staging folder " + path_ + " is no longer the folder this update made (" +
                          whatTookTheName(parent_, name_) + "): the update stops, and nothing was installed");
}

TStagingFolder::~TStagingFolder() {
    // What is in it goes by the descriptor; its name only while it is
    // still this folder's.
    for (const std::string& name : namesIn(lock_).value_or(std::vector<std::string>{}))
        removeTreeAt(lock_, name, path_ + "/" + name);
    if (sameFolder(parent_, name_, lock_)) ::unlinkat(parent_, name_.c_str(), AT_REMOVEDIR);
    ::close(lock_);
    ::close(parent_);
}

TRecoveryOutcome finishInterruptedUpdate(const std::string& programFolder, const TRecoveryLog& log,
                                         const TReplacementHook& hook, std::string* inTheWay,
                                         const TUpdateLock* given) noexcept {
    std::string ignored;
    std::string& blocker = inTheWay ? *inTheWay : ignored;
    blocker.clear();
    try {
        std::optional<TUpdateLock> own;
        if (!given) own.emplace(programFolder, false);
        const TUpdateLock& updateLock = given ? *given : *own;
        if (updateLock.state() == TUpdateLock::State::Busy) {
            blocker = anotherUpdateRuns(programFolder);
            return TRecoveryOutcome::UpdateRuns;
        }
        // A lock file that was there before, and that this start holds: no
        // update that takes it runs, and every update of this kind does.
        const bool noUpdateRuns = updateLock.state() == TUpdateLock::State::Held && !updateLock.made();
        std::string stays;  // the journal's staging folder, already logged as staying
        TRecoveryOutcome outcome = finishJournal(programFolder, log, hook, blocker, updateLock, stays);
        // A journal that is not followed leaves everything as it is.
        if (outcome != TRecoveryOutcome::Clean) return outcome;
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(programFolder.c_str()), ::closedir);
        if (!dir) return outcome;
        std::vector<std::string> leftovers;
        while (const dirent* entry = ::readdir(dir.get()))
            if (isStagingName(entry->d_name) && entry->d_name != stays) leftovers.push_back(entry->d_name);
        for (const std::string& name : leftovers) {
            const std::string path = programFolder + "/" + name;
            FdClose lock;
            const TFolderLock held = lockFolder(path);
            switch (held.state) {
                case TFolderLock::State::Missing:
                    continue;
                case TFolderLock::State::Busy:
                    blocker = anotherUpdateRuns(programFolder);  // surer than any folder that cannot be opened
                    outcome = TRecoveryOutcome::UpdateRuns;
                    continue;
                case TFolderLock::State::Unusable: {
                    if (noUpdateRuns) {
                        log(deadStagingStays(path));
                        continue;
                    }
                    const std::string text = mayStillRun(path, held.error);
                    log(text + ". Until then it stays");
                    if (blocker.empty()) blocker = text;
                    outcome = TRecoveryOutcome::UpdateRuns;
                    continue;
                }
                default:
                    lock.fd = held.fd;
            }
            const std::string failure = removeTree(path);
            log(failure.empty() ? "Removed the leftover staging folder " + path : failure);
        }
        // A journal half written by an update that never got to use it.
        const std::string halfWritten = programFolder + "/" + JournalName + ".new";
        if (outcome == TRecoveryOutcome::Clean) {
            if (::unlink(halfWritten.c_str()) == 0) {
                syncFolder(programFolder);
            } else if (const int error = errno; error != ENOENT) {
                log(failedStep("Cannot remove " + halfWritten, error));
            }
        }
        return outcome;
    } catch (...) {
        // Recovery is tried again at the next start.
        return TRecoveryOutcome::CannotFinish;
    }
}

}  // namespace webupdate
