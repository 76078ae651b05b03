#include "platform/webupdate/Recovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/webupdate/DurableFiles.h"
#include "platform/webupdate/Journal.h"
#include "platform/webupdate/WebUpdateError.h"

namespace webupdate {

namespace {

// An open, locked folder; -1 when the folder is missing. Nothing when
// another process holds it.
std::optional<int> lockFolder(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    return fd;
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

void removeTree(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

// The journal's update: rolled back or finished. False while it still runs.
bool finishJournal(const std::string& programFolder, const TRecoveryLog& log, const TReplacementHook& hook) {
    const std::string journalPath = programFolder + "/" + JournalName;
    if (::access(journalPath.c_str(), F_OK) != 0) return true;
    const std::optional<TJournal> journal = readJournal(programFolder);
    if (!journal) {
        log("The update journal " + journalPath + " cannot be read; it is left as it is");
        return true;
    }
    for (const TJournalEntry& entry : journal->entries) {
        if (!isInside(entry.path)) {
            log("The update journal " + journalPath + " names " + entry.path + "; it is left as it is");
            return true;
        }
    }
    const std::string staging = journal->staging;
    const bool ownStaging = std::filesystem::path(staging).filename().string().starts_with(StagingPrefix);
    FdClose lock;
    if (ownStaging) {
        const std::optional<int> held = lockFolder(staging);
        if (!held) return false;  // its update still runs
        lock.fd = *held;
    }
    if (journal->state == TJournal::State::Committed) {
        dropBackups(programFolder, journal->entries);
        log("An interrupted update to version " + journal->version + " was completed");
    } else {
        int restored = 0;
        restoreEntries(programFolder, journal->entries, [&](int step) {
            restored = step;
            if (hook) hook(step);
        });
        log("An interrupted update to version " + journal->version + " was rolled back (" +
            std::to_string(restored) + " changes undone)");
    }
    removeJournal(programFolder);
    if (ownStaging) removeTree(staging);
    return true;
}

}  // namespace

TStagingFolder::TStagingFolder(const std::string& parent) {
    std::string pattern = parent + "/" + StagingPrefix + "XXXXXX";
    if (!::mkdtemp(pattern.data())) throw EFolderNotWritable(parent);
    path_ = pattern;
    const std::optional<int> lock = lockFolder(path_);
    lock_ = lock ? *lock : -1;
    if (lock_ < 0) {
        removeTree(path_);
        throw EFolderNotWritable(parent);
    }
}

TStagingFolder::~TStagingFolder() {
    removeTree(path_);
    ::close(lock_);
}

void finishInterruptedUpdate(const std::string& programFolder, const TRecoveryLog& log,
                             const TReplacementHook& hook) noexcept {
    try {
        if (!finishJournal(programFolder, log, hook)) return;
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(programFolder.c_str()), ::closedir);
        if (!dir) return;
        std::vector<std::string> leftovers;
        while (const dirent* entry = ::readdir(dir.get()))
            if (isStagingName(entry->d_name)) leftovers.push_back(entry->d_name);
        bool updateRuns = false;
        for (const std::string& name : leftovers) {
            const std::string path = programFolder + "/" + name;
            const std::optional<int> held = lockFolder(path);
            if (!held) {
                updateRuns = true;
                continue;
            }
            if (*held >= 0) ::close(*held);
            removeTree(path);
            log("Removed the leftover staging folder " + path);
        }
        // A journal half written by an update that never got to use it.
        if (!updateRuns && ::access((programFolder + "/" + JournalName + ".new").c_str(), F_OK) == 0)
            removeJournal(programFolder);
    } catch (...) {
        // Recovery is tried again at the next start.
    }
}

}  // namespace webupdate
