#include "platform/webupdate/Replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <cstring>
#include <set>

#include "platform/rtl/RegularFiles.h"
#include "platform/webupdate/DurableFiles.h"
#include "platform/webupdate/FileSystemCalls.h"
#include "platform/webupdate/InsideFolder.h"
#include "platform/webupdate/SafeExpand.h"
#include "platform/webupdate/SharedModes.h"
#include "platform/webupdate/WebUpdateError.h"

namespace webupdate {

namespace {

struct DirClose {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// The names in a folder (a descriptor, O_PATH or not), sorted; path names
// it for the message.
std::vector<std::string> entriesOf(int folder, const std::string& path) {
    TFd readable(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::unique_ptr<DIR, DirClose> dir(readable ? ::fdopendir(readable.get()) : nullptr);
    if (!dir) throw EWebUpdateError(failedStep("Cannot read the folder " + path, errno));
    readable.release();  // the listing closes it
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool lstatOf(const std::string& path, struct stat& info) { return ::lstat(path.c_str(), &info) == 0; }

// A folder of the staged release: its own descriptor, or why it cannot be opened.
TFd openStagedFolder(int parent, const std::string& name, const std::string& path) {
    TFd folder(::openat(parent, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) throw EWebUpdateError(failedStep("Cannot open the folder " + path, errno));
    return folder;
}

// Makes a folder of the release in parent with the release's mode:
// mkdir's mode passes through the umask, and an update run under "umask
// 077" would lock every other user out of the new folder. The folder takes
// the group write of the folder it is made in, and keeps a set-group-ID bit
// it got from it, so that a shared installation's group goes on to what it
// holds and its next member can update that. The folder's inode, or 0
// with errno set.
unsigned long long makeReleaseFolderAt(int parent, const std::string& name) {
    if (::mkdirat(parent, name.c_str(), ReleaseFolderMode) != 0) return 0;
    const TFd folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat made {}, around {};
    const bool done =
        folder && ::fstat(folder.get(), &made) == 0 && ::fstat(parent, &around) == 0 &&
        setModeOfOwn(folder.get(), modeInFolder(ReleaseFolderMode, around.st_mode) | (made.st_mode & S_ISGID));
    return done ? made.st_ino : 0;
}

// Whether two names are links to one file.
bool sameInodeAt(int folderA, const std::string& nameA, int folderB, const std::string& nameB) {
    struct stat a {}, b {};
    return ::fstatat(folderA, nameA.c_str(), &a, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstatat(folderB, nameB.c_str(), &b, AT_SYMLINK_NOFOLLOW) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// Whether two names hold files of the same bytes.
bool sameBytesAt(int folderA, const std::string& nameA, int folderB, const std::string& nameB) {
    struct stat a {}, b {};
    if (::fstatat(folderA, nameA.c_str(), &a, AT_SYMLINK_NOFOLLOW) != 0 ||
        ::fstatat(folderB, nameB.c_str(), &b, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!S_ISREG(a.st_mode) || !S_ISREG(b.st_mode) || a.st_size != b.st_size) return false;
    const TFd fileA = rtl::openRegularFileAt(folderA, nameA, O_RDONLY);
    const TFd fileB = rtl::openRegularFileAt(folderB, nameB, O_RDONLY);
    if (!fileA || !fileB) return false;
    std::vector<char> bufferA(1 << 16), bufferB(1 << 16);
    while (true) {
        const ssize_t countA = ::read(fileA.get(), bufferA.data(), bufferA.size());
        if (countA < 0) return false;
        std::size_t got = 0;
        while (got < std::size_t(countA)) {
            const ssize_t countB = ::read(fileB.get(), bufferB.data() + got, std::size_t(countA) - got);
            if (countB <= 0) return false;
            got += std::size_t(countB);
        }
        if (countA == 0) return ::read(fileB.get(), bufferB.data(), 1) == 0;
        if (std::memcmp(bufferA.data(), bufferB.data(), std::size_t(countA)) != 0) return false;
    }
}

// Why the file at name in folder (path, for the log) is not the one the
// update recorded by its inode (0: none recorded) as what (for the log);
// "" when it is: a regular file of that inode, reached without following
// a link. proofFailed tells a file that is there but not proven from one
// that cannot be looked at.
std::string notTheRecordedFile(int folder, const std::string& name, unsigned long long inode,
                               const std::string& path, const std::string& what, bool& proofFailed) {
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return failedStep("Cannot look at " + path, errno);
    proofFailed = true;
    const std::string left = path + " is left: ";
    if (S_ISLNK(info.st_mode)) return left + "it is a link";
    if (!S_ISREG(info.st_mode)) return left + "it is not a regular file";
    if (inode == 0) return left + "nothing records which file is " + what;
    if (info.st_ino != inode)
        return left + "it is not " + what + " (inode " + std::to_string(info.st_ino) + ", where that file is " +
               std::to_string(inode) + ")";
    proofFailed = false;
    return "";
}

// The old file at path, as the log names it where a file by its backup's
// name is not that file.
std::string theOldFileAt(const std::string& path) { return "the old " + path + " the update sets aside"; }

// Removes what a replaced file's entry may have left beside its name
// (path, for the log): the backup, only while it is the old file the
// entry records, and a second name of the new file, only while it is the
// staged file the entry records. Anything else under those names is
// someone else's and stays, and so does a file mayUndo refuses (asked
// about the new file at the name for the backup, about the second name
// itself); failures get why. False when a file stayed for want of proof.
bool dropLeftoversOf(int parent, const std::string& name, const TJournalEntry& entry, const std::string& path,
                     const TUndoCheck& mayUndo, TStepFailures& failures) {
    struct TLeftover {
        std::string name, path, what;
        unsigned long long inode;
        std::string asked, askedPath;  // what mayUndo is asked about
    };
    const TLeftover leftovers[] = {
        {backupName(name), backupName(path), theOldFileAt(path), entry.backupInode, name, path},
        {besideName(name), besideName(path), "the new " + path + " the update puts in place", entry.placedInode,
         besideName(name), besideName(path)},
    };
    bool proven = true;
    for (const TLeftover& leftover : leftovers) {
        const int kind = kindAt(parent, leftover.name);
        if (kind == 0) continue;
        bool proofFailed = false;
        std::string why = kind < 0 ? failedStep("Cannot look at " + leftover.path, errno)
                                   : notTheRecordedFile(parent, leftover.name, leftover.inode, leftover.path,
                                                        leftover.what, proofFailed);
        if (why.empty() && mayUndo) {
            why = mayUndo(parent, leftover.asked, entry, leftover.askedPath);
            proofFailed = !why.empty();
        }
        if (!why.empty()) {
            failures.push_back(why);
            proven &= !proofFailed;
            continue;
        }
        if (::unlinkat(parent, leftover.name.c_str(), 0) != 0 && errno != ENOENT)
            failures.push_back(failedStep("Cannot remove " + leftover.path, errno));
    }
    return proven;
}

// The folders a replacement, a rollback or a clean-up changed, synced
// once at its end.
class TChangedFolders {
public:
    void add(TPlace& place) {
        if (!folders_.contains(place.parentPath)) folders_.emplace(place.parentPath, std::move(place.parent));
    }
    // The first folder that could not be synced, and why; "" when all were.
    std::string sync(const std::string& targetFolder) {
        std::string failure;
        for (const auto& [path, folder] : folders_)
            if (!syncFolderAt(folder.get()) && failure.empty())
                failure = failedStep("Cannot sync the folder " + targetFolder + (path.empty() ? "" : "/" + path), errno);
        folders_.clear();
        return failure;
    }
    ~TChangedFolders() { sync(""); }

private:
    std::map<std::string, TFd> folders_;
};

// The staged folder is reached from its descriptor: the staging folder is
// in the program folder, where another user who may write it could put a
// link in the place of anything reached by its path.
void planFolder(int stagedFolder, const std::string& staged, const std::string& target, const std::string& relative,
                std::vector<TJournalEntry>& plan) {
    const std::string stagedPath = relative.empty() ? staged : staged + "/" + relative;
    for (const std::string& name : entriesOf(stagedFolder, stagedPath)) {
        const std::string path = relative.empty() ? name : relative + "/" + name;
        struct stat source {}, existing {};
        if (::fstatat(stagedFolder, name.c_str(), &source, AT_SYMLINK_NOFOLLOW) != 0)
            throw EWebUpdateError(failedStep("Cannot read " + staged + "/" + path, errno));
        const bool had = lstatOf(target + "/" + path, existing);
        if (S_ISDIR(source.st_mode)) {
            if (had && !S_ISDIR(existing.st_mode)) throw EWebUpdateError("Cannot replace " + target + "/" + path + " by a folder");
            if (!had) plan.push_back({path, true, false});
            const TFd inner = openStagedFolder(stagedFolder, name, staged + "/" + path);
            planFolder(inner.get(), staged, target, path, plan);
        } else {
            if (had && S_ISDIR(existing.st_mode)) throw EWebUpdateError("Cannot replace the folder " + target + "/" + path);
            // The old file is what the update sets aside as its backup.
            plan.push_back({path, false, had, 0, had ? existing.st_ino : 0});
        }
    }
}

}  // namespace

std::string backupName(const std::string& target) { return target + ".wupdate-old"; }
std::string besideName(const std::string& target) { return target + ".wupdate-new"; }

std::vector<TJournalEntry> planReplacement(const std::string& stagedFolder, const std::string& targetFolder,
                                           const std::string& programName) {
    const TFd staged = openFolder(stagedFolder);
    if (!staged) throw EWebUpdateError(failedStep("Cannot open the folder " + stagedFolder, errno));
    return planReplacement(staged.get(), stagedFolder, targetFolder, programName);
}

std::vector<TJournalEntry> planReplacement(int stagedTree, const std::string& stagedFolder,
                                           const std::string& targetFolder, const std::string& programName) {
    std::vector<TJournalEntry> plan;
    planFolder(stagedTree, stagedFolder, targetFolder, "", plan);
    // The program last: while it is the old one, everything it needs is the old one too.
    std::stable_partition(plan.begin(), plan.end(),
                          [&](const TJournalEntry& entry) { return entry.path != programName; });
    return plan;
}

TReplacement::TReplacement(std::string stagedFolder, std::string targetFolder, std::vector<TJournalEntry> plan,
                           TReplacementHook hook, TFd stagedTree, TFolderMadeHook folderMade)
    : staged_(std::move(stagedFolder)), target_(std::move(targetFolder)), plan_(std::move(plan)),
      hook_(std::move(hook)), folderMade_(std::move(folderMade)), stagedFd_(std::move(stagedTree)) {}

TReplacement::~TReplacement() {
    if (open_) rollback();
}

void TReplacement::stepDone() {
    ++steps_;
    if (hook_) hook_(steps_);
}

void TReplacement::apply() {
    open_ = true;
    try {
        targetFd_ = openFolder(target_);
        if (!targetFd_) throw EWebUpdateError(failedStep("Cannot open the folder " + target_, errno));
        if (!stagedFd_) stagedFd_ = openFolder(staged_);
        if (!stagedFd_) throw EWebUpdateError(failedStep("Cannot open the folder " + staged_, errno));
        TChangedFolders changed;
        for (std::size_t i = 0; i < plan_.size(); ++i) {
            const std::string path = target_ + "/" + plan_[i].path;
            TPlace to = reachParent(targetFd_.get(), plan_[i].path);
            if (!to.parent) throw EWebUpdateError("Cannot reach " + path + ": " + stopReason(target_, to));
            // A file by the backup's name would pass for this update's
            // backup: only a second name of the old file itself goes, and
            // anything else stops the update before the entry changes.
            if (plan_[i].hadOld) {
                TStepFailures inTheWay;
                dropLeftoversOf(to.parent.get(), to.name, plan_[i], path, {}, inTheWay);
                if (!inTheWay.empty()) throw EWebUpdateError(inTheWay.front());
            }
            // From here on something may change for the entry: a rollback undoes it.
            begun_ = i + 1;
            place(plan_[i], i, to);
            changed.add(to);
        }
        if (const std::string failure = changed.sync(target_); !failure.empty()) throw EWebUpdateError(failure);
    } catch (...) {
        rollback();
        throw;
    }
}

void TReplacement::place(const TJournalEntry& entry, std::size_t index, TPlace& to) {
    const std::string path = target_ + "/" + entry.path;
    const int parent = to.parent.get();
    if (entry.folder) {
        // A folder made but not given its mode is removed by the rollback.
        const unsigned long long made = makeReleaseFolderAt(parent, to.name);
        if (made == 0) throw EWebUpdateError(failedStep("Cannot make the folder " + path, errno));
        plan_[index].placedInode = made;
        if (folderMade_) folderMade_(index, made);
        stepDone();
        return;
    }
    const std::string stagedPath = staged_ + "/" + entry.path;
    const TPlace from = reachParent(stagedFd_.get(), entry.path);
    if (!from.parent) throw EWebUpdateError("Cannot reach " + stagedPath + ": " + stopReason(staged_, from));
    if (!syncFileAt(from.parent.get(), from.name)) throw EWebUpdateError(failedStep("Cannot sync " + stagedPath, errno));
    if (entry.hadOld) {
        placeBesideTheOld(path, from, to);
        return;
    }
    if (::renameat(from.parent.get(), from.name.c_str(), parent, to.name.c_str()) != 0)
        throw EWebUpdateError(failedStep("Cannot put the new " + path + " in place", errno));
    stepDone();
}

// The old file keeps its name until the new one takes it in one step, and
// is left as the backup. Only where the file system gives neither a
// second name nor an exchange is the old file renamed aside first: the
// name is then missing until the new file takes it, and the journal puts
// the backup back should the update end in between.
void TReplacement::placeBesideTheOld(const std::string& path, const TPlace& from, const TPlace& to) {
    const TFileSystemCalls& calls = fileSystemCalls();
    const int parent = to.parent.get();
    const char* name = to.name.c_str();
    const std::string backup = backupName(to.name), beside = besideName(to.name);
    if (calls.linkat(parent, name, parent, backup.c_str(), 0) == 0) {
        stepDone();
        if (::renameat(from.parent.get(), from.name.c_str(), parent, name) != 0)
            throw EWebUpdateError(failedStep("Cannot put the new " + path + " in place", errno));
        stepDone();
        return;
    }
    // Not linked (the old file is not this user's, say). The new file is
    // this update's own: it may take a second name beside the old one, and
    // the two names swap.
    if (calls.linkat(from.parent.get(), from.name.c_str(), parent, beside.c_str(), 0) != 0) {
        if (!linksNotSupported(errno)) throw EWebUpdateError(failedStep("Cannot keep a copy of " + path, errno));
        renameAside(path, from, to);
        return;
    }
    stepDone();
    if (calls.renameat2(parent, beside.c_str(), parent, name, RENAME_EXCHANGE) != 0) {
        if (!exchangeNotSupported(errno))
            throw EWebUpdateError(failedStep("Cannot exchange " + path + " for the new file", errno));
        // The second name goes first: the old file is then the only one
        // beside the name, as the rollback expects it.
        if (::unlinkat(parent, beside.c_str(), 0) != 0)
            throw EWebUpdateError(failedStep("Cannot remove " + besideName(path), errno));
        stepDone();
        renameAside(path, from, to);
        return;
    }
    stepDone();
    if (::renameat(parent, beside.c_str(), parent, backup.c_str()) != 0)
        throw EWebUpdateError(failedStep("Cannot keep a copy of " + path, errno));
    stepDone();
}

void TReplacement::renameAside(const std::string& path, const TPlace& from, const TPlace& to) {
    const int parent = to.parent.get();
    const std::string backup = backupName(to.name);
    if (::renameat(parent, to.name.c_str(), parent, backup.c_str()) != 0)
        throw EWebUpdateError(failedStep("Cannot rename " + path + " to " + backupName(path), errno));
    stepDone();
    if (::renameat(from.parent.get(), from.name.c_str(), parent, to.name.c_str()) != 0)
        throw EWebUpdateError(failedStep("Cannot put the new " + path + " in place", errno));
    stepDone();
}

std::size_t TReplacement::replacedCount() const {
    return std::size_t(std::count_if(plan_.begin(), plan_.end(), [](const TJournalEntry& e) { return !e.folder; }));
}

TStepFailures TReplacement::rollback(const TStepNote& note) noexcept {
    open_ = false;
    // Only what was begun: a later entry's name may hold someone else's file.
    const std::size_t begun = std::min(begun_, plan_.size());
    return restoreEntries(target_, std::vector<TJournalEntry>(plan_.begin(), plan_.begin() + std::ptrdiff_t(begun)), {},
                          note, stagedFd_ ? stagedFd_.get() : -1);
}

TStepFailures TReplacement::commit() noexcept {
    open_ = false;
    return dropBackups(target_, plan_);
}

namespace {

bool isInFolder(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

}  // namespace

TStepFailures restoreEntries(const std::string& targetFolder, const std::vector<TJournalEntry>& entries,
                             const TReplacementHook& hook, const TStepNote& note, int stagedTree,
                             const TUndoCheck& mayUndo) noexcept {
    TStepFailures failures;
    try {
        int step = 0;
        const auto stepDone = [&] {
            if (hook) hook(++step);
        };
        // The entries whose undoing failed: the folders they are in are not
        // empty because of them.
        std::vector<std::string> failed;
        // errno is read before the message is put together.
        const auto failedUnless = [&](bool missingIsDone, const std::string& entry, const auto& what) {
            const int error = errno;
            if (missingIsDone && error == ENOENT) return;
            failures.push_back(failedStep(what(), error));
            failed.push_back(entry);
        };
        // Whether the file at name (there, and not the old file itself) may
        // go for the entry; a refused one is a failed step.
        const auto refused = [&](int folder, const std::string& name, const TJournalEntry& entry,
                                 const std::string& path) {
            if (!mayUndo || kindAt(folder, name) == 0) return false;
            const std::string why = mayUndo(folder, name, entry, path);
            if (why.empty()) return false;
            failures.push_back(why);
            failed.push_back(entry.path);
            return true;
        };
        // Whether the file at name, about to be put back as the old file,
        // is not the one the update set aside (by the inode the journal
        // records; a journal of an earlier release records none): anyone
        // who may write the folder could have put another in its place. A
        // refused one stays, and so does the file at the entry's name.
        const auto notTheOldFile = [&](int folder, const std::string& name, const std::string& namePath,
                                       const TJournalEntry& entry) {
            if (entry.backupInode == 0) return false;
            bool proofFailed = false;
            const std::string why = notTheRecordedFile(folder, name, entry.backupInode, namePath,
                                                       theOldFileAt(targetFolder + "/" + entry.path), proofFailed);
            if (why.empty()) return false;
            failures.push_back(why);
            failed.push_back(entry.path);
            return true;
        };
        const TFd target = openFolder(targetFolder);
        if (!target) {
            failedUnless(true, "", [&] { return "Cannot open the folder " + targetFolder; });
            return failures;
        }
        TChangedFolders changed;
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
            const std::string path = targetFolder + "/" + entry->path;
            if (!isPlainRelative(entry->path)) {
                failures.push_back("Cannot undo " + path + ": it is not a path inside " + targetFolder);
                failed.push_back(entry->path);
                continue;
            }
            // Only inside the target folder: never through a link out of it.
            TPlace place = reachParent(target.get(), entry->path);
            if (!place.parent) {
                // A folder on the way is gone: so is the entry.
                if (place.error == ENOENT) continue;
                failures.push_back("Cannot reach " + path + ": " + stopReason(targetFolder, place));
                failed.push_back(entry->path);
                continue;
            }
            const int parent = place.parent.get();
            const char* name = place.name.c_str();
            if (entry->folder) {
                if (refused(parent, place.name, *entry, path)) continue;
                if (::unlinkat(parent, name, AT_REMOVEDIR) == 0) {
                    stepDone();
                } else if (const int error = errno;
                           (error == ENOTEMPTY || error == EEXIST) &&
                           std::none_of(failed.begin(), failed.end(),
                                        [&](const std::string& f) { return isInFolder(f, entry->path); })) {
                    // Everything the update put in it is gone: what is left
                    // is someone else's, and the folder stays with it.
                    if (note)
                        note("The folder " + path + " is left in place: it holds files the update did not put there");
                } else {
                    errno = error;
                    failedUnless(true, entry->path, [&] { return "Cannot remove the folder " + path; });
                }
            } else if (entry->hadOld) {
                const std::string backup = backupName(place.name);
                const std::string backupPath = backupName(path);
                const int kind = kindAt(parent, backup);
                if (kind < 0) {
                    failedUnless(true, entry->path, [&] { return "Cannot look at " + backupPath; });
                    continue;
                }
                if (kind == 0) {
                    // No backup: the old file is in place, or it was exchanged
                    // for the new file that had been linked in beside it.
                    const std::string beside = besideName(place.name);
                    const std::string besidePath = besideName(path);
                    const int besideKind = kindAt(parent, beside);
                    if (besideKind < 0) failedUnless(true, entry->path, [&] { return "Cannot look at " + besidePath; });
                    if (besideKind <= 0) continue;
                    const TPlace staged = stagedTree >= 0 ? reachParent(stagedTree, entry->path) : TPlace{};
                    if (!staged.parent || kindAt(staged.parent.get(), staged.name) <= 0) {
                        failures.push_back("Cannot put back " + path + ": without the staged file it cannot be told "
                                           "whether " + besidePath + " is the old or the new file");
                        failed.push_back(entry->path);
                        continue;
                    }
                    const int stagedParent = staged.parent.get();
                    // The staged file's second name is the new file; in a copy
                    // of the installation that lost its links, its bytes are.
                    const bool besideIsNew =
                        sameInodeAt(parent, beside, stagedParent, staged.name) ||
                        (!sameInodeAt(parent, place.name, stagedParent, staged.name) &&
                         sameBytesAt(parent, beside, stagedParent, staged.name));
                    // The new file goes: the one beside, or the one the old file is put back over.
                    if (besideIsNew ? refused(parent, beside, *entry, besidePath)
                                    : notTheOldFile(parent, beside, besidePath, *entry) ||
                                          refused(parent, place.name, *entry, path))
                        continue;
                    if (besideIsNew ? ::unlinkat(parent, beside.c_str(), 0) != 0
                                    : ::renameat(parent, beside.c_str(), parent, name) != 0) {
                        failedUnless(besideIsNew, entry->path, [&] {
                            return besideIsNew ? "Cannot remove " + besidePath
                                               : "Cannot put back " + path + " from " + besidePath;
                        });
                        continue;
                    }
                    stepDone();
                    changed.add(place);
                    continue;
                }
                // The backup goes back over the new file, unless the name still is the old file.
                if (notTheOldFile(parent, backup, backupPath, *entry)) continue;
                if (!sameInodeAt(parent, backup, parent, place.name) && refused(parent, place.name, *entry, path))
                    continue;
                if (::renameat(parent, backup.c_str(), parent, name) != 0) {
                    failedUnless(false, entry->path, [&] { return "Cannot put back " + path + " from " + backupPath; });
                    continue;
                }
                stepDone();
                // The backup and the name were links to the same old file:
                // rename does nothing then, and the second name goes.
                if (kindAt(parent, backup) > 0 && ::unlinkat(parent, backup.c_str(), 0) != 0)
                    failedUnless(true, entry->path, [&] { return "Cannot remove " + backupPath; });
            } else if (refused(parent, place.name, *entry, path)) {
                continue;
            } else if (::unlinkat(parent, name, 0) == 0) {
                stepDone();
            } else {
                failedUnless(true, entry->path, [&] { return "Cannot remove " + path; });
            }
            changed.add(place);
        }
    } catch (...) {
        failures.push_back("Cannot undo the update in " + targetFolder + ": out of memory");
    }
    return failures;
}

TStepFailures dropBackups(const std::string& targetFolder, const std::vector<TJournalEntry>& entries,
                          const TUndoCheck& mayUndo, bool* refused) noexcept {
    TStepFailures failures;
    try {
        const TFd target = openFolder(targetFolder);
        if (!target) {
            const int error = errno;
            if (error != ENOENT) failures.push_back(failedStep("Cannot open the folder " + targetFolder, error));
            return failures;
        }
        TChangedFolders changed;
        for (const TJournalEntry& entry : entries) {
            if (entry.folder || !entry.hadOld) continue;
            const std::string path = targetFolder + "/" + entry.path;
            if (!isPlainRelative(entry.path)) {
                failures.push_back("Cannot remove " + backupName(path) + ": it is not a path inside " + targetFolder);
                continue;
            }
            TPlace place = reachParent(target.get(), entry.path);
            if (!place.parent) {
                if (place.error != ENOENT)
                    failures.push_back("Cannot reach " + backupName(path) + ": " + stopReason(targetFolder, place));
                continue;
            }
            if (!dropLeftoversOf(place.parent.get(), place.name, entry, path, mayUndo, failures) && refused)
                *refused = true;
            changed.add(place);
        }
    } catch (...) {
        failures.push_back("Cannot remove the backups in " + targetFolder + ": out of memory");
    }
    return failures;
}

}  // namespace webupdate
