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
#include <set>

#include "platform/webupdate/DurableFiles.h"
#include "platform/webupdate/InsideFolder.h"
#include "platform/webupdate/SafeExpand.h"
#include "platform/webupdate/WebUpdateError.h"

namespace webupdate {

namespace {

struct DirClose {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

std::vector<std::string> entriesOf(const std::string& folder) {
    std::unique_ptr<DIR, DirClose> dir(::opendir(folder.c_str()));
    if (!dir) throw EWebUpdateError("Cannot read the folder " + folder);
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool lstatOf(const std::string& path, struct stat& info) { return ::lstat(path.c_str(), &info) == 0; }

std::string parentOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// Makes a folder of the release with the release's mode: mkdir's mode
// passes through the umask, and an update run under "umask 077" would
// lock every other user out of the new folder. A set-group-ID bit the
// folder got from its parent stays, so that a shared installation's group
// goes on to what the folder holds.
bool makeReleaseFolder(const std::string& path) {
    if (::mkdir(path.c_str(), ReleaseFolderMode) != 0) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    const bool done =
        fd >= 0 && ::fstat(fd, &info) == 0 && ::fchmod(fd, ReleaseFolderMode | (info.st_mode & S_ISGID)) == 0;
    if (fd >= 0) ::close(fd);
    return done;
}

void planFolder(const std::string& staged, const std::string& target, const std::string& relative,
                std::vector<TJournalEntry>& plan) {
    for (const std::string& name : entriesOf(relative.empty() ? staged : staged + "/" + relative)) {
        const std::string path = relative.empty() ? name : relative + "/" + name;
        struct stat source {}, existing {};
        if (!lstatOf(staged + "/" + path, source)) throw EWebUpdateError("Cannot read " + staged + "/" + path);
        const bool had = lstatOf(target + "/" + path, existing);
        if (S_ISDIR(source.st_mode)) {
            if (had && !S_ISDIR(existing.st_mode)) throw EWebUpdateError("Cannot replace " + target + "/" + path + " by a folder");
            if (!had) plan.push_back({path, true, false});
            planFolder(staged, target, path, plan);
        } else {
            if (had && S_ISDIR(existing.st_mode)) throw EWebUpdateError("Cannot replace the folder " + target + "/" + path);
            plan.push_back({path, false, had});
        }
    }
}

}  // namespace

std::string backupName(const std::string& target) { return target + ".wupdate-old"; }

std::vector<TJournalEntry> planReplacement(const std::string& stagedFolder, const std::string& targetFolder,
                                           const std::string& programName) {
    std::vector<TJournalEntry> plan;
    planFolder(stagedFolder, targetFolder, "", plan);
    // The program last: while it is the old one, everything it needs is the old one too.
    std::stable_partition(plan.begin(), plan.end(),
                          [&](const TJournalEntry& entry) { return entry.path != programName; });
    return plan;
}

TReplacement::TReplacement(std::string stagedFolder, std::string targetFolder, std::vector<TJournalEntry> plan,
                           TReplacementHook hook)
    : staged_(std::move(stagedFolder)), target_(std::move(targetFolder)), plan_(std::move(plan)),
      hook_(std::move(hook)) {}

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
        for (const TJournalEntry& entry : plan_) place(entry);
        std::set<std::string> folders{target_};
        for (const TJournalEntry& entry : plan_) folders.insert(parentOf(target_ + "/" + entry.path));
        for (const std::string& folder : folders)
            if (!syncFolder(folder)) throw EWebUpdateError("Cannot sync the folder " + folder);
    } catch (...) {
        rollback();
        throw;
    }
}

void TReplacement::place(const TJournalEntry& entry) {
    const std::string to = target_ + "/" + entry.path;
    if (entry.folder) {
        // A folder made but not given its mode is removed by the rollback.
        if (!makeReleaseFolder(to)) throw EWebUpdateError("Cannot make the folder " + to);
        stepDone();
        return;
    }
    const std::string from = staged_ + "/" + entry.path;
    if (!syncFile(from)) throw EWebUpdateError("Cannot sync " + from);
    if (entry.hadOld) {
        // A second name for the old file: the name itself changes in one
        // rename. A folder without hard links moves the old file aside.
        const std::string backup = backupName(to);
        ::unlink(backup.c_str());
        if (::link(to.c_str(), backup.c_str()) != 0 && std::rename(to.c_str(), backup.c_str()) != 0)
            throw EWebUpdateError("Cannot keep a copy of " + to);
        stepDone();
    }
    if (std::rename(from.c_str(), to.c_str()) != 0) throw EWebUpdateError("Cannot put the new " + to + " in place");
    stepDone();
}

std::size_t TReplacement::replacedCount() const {
    return std::size_t(std::count_if(plan_.begin(), plan_.end(), [](const TJournalEntry& e) { return !e.folder; }));
}

TStepFailures TReplacement::rollback(const TStepNote& note) noexcept {
    open_ = false;
    return restoreEntries(target_, plan_, {}, note);
}

TStepFailures TReplacement::commit() noexcept {
    open_ = false;
    return dropBackups(target_, plan_);
}

namespace {

// The folders a rollback or a clean-up changed, synced once at its end.
class TChangedFolders {
public:
    void add(TPlace& place) {
        if (!folders_.contains(place.parentPath)) folders_.emplace(place.parentPath, std::move(place.parent));
    }
    ~TChangedFolders() {
        for (const auto& [path, folder] : folders_) syncFolderAt(folder.get());
    }

private:
    std::map<std::string, TFd> folders_;
};

bool isInFolder(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

}  // namespace

TStepFailures restoreEntries(const std::string& targetFolder, const std::vector<TJournalEntry>& entries,
                             const TReplacementHook& hook, const TStepNote& note) noexcept {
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
                const std::string backup = place.name + ".wupdate-old";
                const std::string backupPath = backupName(path);
                const int kind = kindAt(parent, backup);
                if (kind <= 0) {
                    // Never moved: the old file is in place.
                    if (kind < 0) failedUnless(true, entry->path, [&] { return "Cannot look at " + backupPath; });
                    continue;
                }
                if (::renameat(parent, backup.c_str(), parent, name) != 0) {
                    failedUnless(false, entry->path, [&] { return "Cannot put back " + path + " from " + backupPath; });
                    continue;
                }
                stepDone();
                // The backup and the name were links to the same old file:
                // rename does nothing then, and the second name goes.
                if (kindAt(parent, backup) > 0 && ::unlinkat(parent, backup.c_str(), 0) != 0)
                    failedUnless(true, entry->path, [&] { return "Cannot remove " + backupPath; });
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

TStepFailures dropBackups(const std::string& targetFolder, const std::vector<TJournalEntry>& entries) noexcept {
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
            const std::string backupPath = backupName(targetFolder + "/" + entry.path);
            if (!isPlainRelative(entry.path)) {
                failures.push_back("Cannot remove " + backupPath + ": it is not a path inside " + targetFolder);
                continue;
            }
            TPlace place = reachParent(target.get(), entry.path);
            if (!place.parent) {
                if (place.error != ENOENT)
                    failures.push_back("Cannot reach " + backupPath + ": " + stopReason(targetFolder, place));
                continue;
            }
            if (::unlinkat(place.parent.get(), (place.name + ".wupdate-old").c_str(), 0) != 0) {
                const int error = errno;
                if (error != ENOENT) failures.push_back(failedStep("Cannot remove " + backupPath, error));
            }
            changed.add(place);
        }
    } catch (...) {
        failures.push_back("Cannot remove the backups in " + targetFolder + ": out of memory");
    }
    return failures;
}

}  // namespace webupdate
