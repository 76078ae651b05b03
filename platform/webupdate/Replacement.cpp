#include "platform/webupdate/Replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <set>

#include "platform/webupdate/DurableFiles.h"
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
bool exists(const std::string& path) {
    struct stat info {};
    return lstatOf(path, info);
}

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

TStepFailures TReplacement::rollback() noexcept {
    open_ = false;
    return restoreEntries(target_, plan_);
}

TStepFailures TReplacement::commit() noexcept {
    open_ = false;
    return dropBackups(target_, plan_);
}

TStepFailures restoreEntries(const std::string& targetFolder, const std::vector<TJournalEntry>& entries,
                             const TReplacementHook& hook) noexcept {
    TStepFailures failures;
    int step = 0;
    const auto stepDone = [&] {
        if (hook) hook(++step);
    };
    // errno is read before the message is put together.
    const auto failedUnless = [&](bool missingIsDone, const auto& what) {
        const int error = errno;
        if (missingIsDone && error == ENOENT) return;
        failures.push_back(failedStep(what(), error));
    };
    std::set<std::string> folders{targetFolder};
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        const std::string path = targetFolder + "/" + entry->path;
        folders.insert(parentOf(path));
        if (entry->folder) {
            if (::rmdir(path.c_str()) == 0)
                stepDone();
            else
                failedUnless(true, [&] { return "Cannot remove the folder " + path; });
        } else if (entry->hadOld) {
            const std::string backup = backupName(path);
            struct stat info {};
            if (!lstatOf(backup, info)) {
                // Never moved: the old file is in place.
                failedUnless(true, [&] { return "Cannot look at " + backup; });
                continue;
            }
            if (std::rename(backup.c_str(), path.c_str()) != 0) {
                failedUnless(false, [&] { return "Cannot put back " + path + " from " + backup; });
                continue;
            }
            stepDone();
            // The backup and the name were links to the same old file:
            // rename does nothing then, and the second name goes.
            if (exists(backup) && ::unlink(backup.c_str()) != 0)
                failedUnless(true, [&] { return "Cannot remove " + backup; });
        } else if (::unlink(path.c_str()) == 0) {
            stepDone();
        } else {
            failedUnless(true, [&] { return "Cannot remove " + path; });
        }
    }
    for (const std::string& folder : folders) syncFolder(folder);
    return failures;
}

TStepFailures dropBackups(const std::string& targetFolder, const std::vector<TJournalEntry>& entries) noexcept {
    TStepFailures failures;
    std::set<std::string> folders;
    for (const TJournalEntry& entry : entries) {
        if (entry.folder || !entry.hadOld) continue;
        const std::string path = targetFolder + "/" + entry.path;
        const std::string backup = backupName(path);
        if (::unlink(backup.c_str()) != 0) {
            const int error = errno;
            if (error != ENOENT) failures.push_back(failedStep("Cannot remove " + backup, error));
        }
        folders.insert(parentOf(path));
    }
    for (const std::string& folder : folders) syncFolder(folder);
    return failures;
}

}  // namespace webupdate
