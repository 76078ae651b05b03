#include "platform/webupdate/Recovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/webupdate/DurableFiles.h"
#include "platform/webupdate/Journal.h"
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
    return name.starts_with(StagingPrefix) && name != JournalName && name != std::string(JournalName) + ".new";
}

// A journal names only paths inside the program folder.
bool isInside(const std::string& relative) {
    if (relative.empty() || relative.front() == '/') return false;
    for (const auto& part : std::filesystem::path(relative))
        if (part == ".." || part == ".") return false;
    return true;
}

// Removes the tree at path without following links. "" once it is gone,
// else the first step that failed and why.
std::string removeTree(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        const int error = errno;
        return error == ENOENT ? "" : failedStep("Cannot look at " + path, error);
    }
    if (S_ISDIR(info.st_mode)) {
        std::vector<std::string> names;
        {
            std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
            if (!dir) {
                const int error = errno;
                return failedStep("Cannot read the folder " + path, error);
            }
            while (const dirent* entry = ::readdir(dir.get()))
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    names.emplace_back(entry->d_name);
        }
        for (const std::string& name : names)
            if (std::string failure = removeTree(path + "/" + name); !failure.empty()) return failure;
        if (::rmdir(path.c_str()) == 0) return "";
    } else if (::unlink(path.c_str()) == 0) {
        return "";
    }
    const int error = errno;
    return error == ENOENT ? "" : failedStep("Cannot remove " + path, error);
}

std::string anotherUpdateRuns(const std::string& programFolder) {
    return "Another update of " + programFolder + " is in progress";
}

// The user a file belongs to: the name, else the number.
std::string ownerOf(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return "an unknown user";
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(info.st_uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return found->pw_name;
    return "user " + std::to_string(info.st_uid);
}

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

// The journal's update: rolled back or finished, or left as it is.
TRecoveryOutcome finishJournal(const std::string& programFolder, const TRecoveryLog& log,
                               const TReplacementHook& hook, std::string& inTheWay) {
    const std::string journalPath = programFolder + "/" + JournalName;
    if (::access(journalPath.c_str(), F_OK) != 0) return TRecoveryOutcome::Clean;
    // A journal that is none of ours is not followed: logged and left alone.
    const std::optional<TJournal> journal = readJournal(programFolder);
    if (!journal) {
        log("The update journal " + journalPath + " cannot be read; it is left as it is");
        return TRecoveryOutcome::Clean;
    }
    for (const TJournalEntry& entry : journal->entries) {
        if (!isInside(entry.path)) {
            log("The update journal " + journalPath + " names " + entry.path + "; it is left as it is");
            return TRecoveryOutcome::Clean;
        }
    }
    const std::string staging = journal->staging;
    const bool ownStaging = std::filesystem::path(staging).filename().string().starts_with(StagingPrefix);
    FdClose lock;
    if (ownStaging) {
        const TFolderLock held = lockFolder(staging);
        switch (held.state) {
            case TFolderLock::State::Busy:
                inTheWay = anotherUpdateRuns(programFolder);
                return TRecoveryOutcome::UpdateRuns;
            case TFolderLock::State::Unusable:
                inTheWay = mayStillRun(staging, held.error);
                log(inTheWay + ". Until then it, the update journal " + journalPath +
                    " and every file stay as they are");
                return TRecoveryOutcome::UpdateRuns;
            default:
                lock.fd = held.fd;
        }
    }
    const bool committed = journal->state == TJournal::State::Committed;
    int undone = 0;
    const TStepFailures failures = committed ? dropBackups(programFolder, journal->entries)
                                             : restoreEntries(programFolder, journal->entries, [&](int step) {
                                                   undone = step;
                                                   if (hook) hook(step);
                                               });
    const std::string update = "An interrupted update to version " + journal->version;
    if (!failures.empty()) {
        for (const std::string& failure : failures) log(failure);
        log(update + " could not be " + (committed ? "completed" : "rolled back") + ": the update journal " +
            journalPath + " and the backups stay for someone who can write the folder " + programFolder);
        return TRecoveryOutcome::CannotFinish;
    }
    log(committed ? update + " was completed"
                  : update + " was rolled back (" + std::to_string(undone) + " changes undone)");
    if (const std::string failure = removeJournal(programFolder); !failure.empty()) {
        log(failure);
        return TRecoveryOutcome::CannotFinish;
    }
    if (ownStaging) {
        if (const std::string failure = removeTree(staging); !failure.empty())
            log(failure);  // a leftover staging folder: the next start tries again
    }
    return TRecoveryOutcome::Clean;
}

}  // namespace

TStagingFolder::TStagingFolder(const std::string& parent) {
    std::string pattern = parent + "/" + StagingPrefix + "XXXXXX";
    if (!::mkdtemp(pattern.data())) throw EFolderNotWritable(parent);
    path_ = pattern;
    const TFolderLock lock = lockFolder(path_);
    if (lock.state != TFolderLock::State::Held) {
        removeTree(path_);
        throw EFolderNotWritable(parent);
    }
    lock_ = lock.fd;
}

TStagingFolder::~TStagingFolder() {
    removeTree(path_);
    ::close(lock_);
}

TRecoveryOutcome finishInterruptedUpdate(const std::string& programFolder, const TRecoveryLog& log,
                                         const TReplacementHook& hook, std::string* inTheWay) noexcept {
    std::string ignored;
    std::string& blocker = inTheWay ? *inTheWay : ignored;
    blocker.clear();
    try {
        TRecoveryOutcome outcome = finishJournal(programFolder, log, hook, blocker);
        if (outcome != TRecoveryOutcome::Clean) return outcome;
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(programFolder.c_str()), ::closedir);
        if (!dir) return outcome;
        std::vector<std::string> leftovers;
        while (const dirent* entry = ::readdir(dir.get()))
            if (isStagingName(entry->d_name)) leftovers.push_back(entry->d_name);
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
