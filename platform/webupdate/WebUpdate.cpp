#include "platform/webupdate/WebUpdate.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/rtl/FileNames.h"
#include "platform/rtl/RegularFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextFiles.h"
#include "platform/webupdate/DetachedStart.h"
#include "platform/webupdate/DurableFiles.h"
#include "platform/webupdate/FileSystemCalls.h"
#include "platform/webupdate/HttpFetch.h"
#include "platform/webupdate/InsideFolder.h"
#include "platform/webupdate/Journal.h"
#include "platform/webupdate/ProcessEnding.h"
#include "platform/webupdate/ProgramRestart.h"
#include "platform/webupdate/Recovery.h"
#include "platform/webupdate/Replacement.h"
#include "platform/webupdate/SafeExpand.h"
#include "platform/webupdate/Signature.h"
#include "platform/webupdate/UpdateLog.h"
#include "platform/webupdate/VersionNumber.h"
#include "platform/webupdate/WebUpdateError.h"

namespace webupdate {

namespace {

constexpr int64_t MaxControlFileBytes = 64 * 1024;
constexpr std::size_t MaxVersionManifestBytes = 64 * 1024;
constexpr std::size_t Ed25519SignatureBytes = 64;
// Room to see what came instead of a signature (an error page, say).
constexpr int64_t MaxSignatureFileBytes = 64 * 1024;
constexpr int ResultGoOn = 1;

// How far a file of the release is downloaded: its announced size, or the
// size cap where the control file announces more. The transfer stops there
// as the bytes arrive, so a wrong size in a signed control file cannot fill
// the disk (or the memory) before the size check; the refusal names the
// limit that stopped it.
struct TDownloadLimit {
    int64_t bytes;
    std::string text;  // TFetchSettings::sizeLimitText
};

TDownloadLimit downloadLimit(const TServerFile& file, int64_t cap) {
    if (file.size <= cap) return {file.size, ""};
    return {cap, "the size cap of " + std::to_string(cap) + " bytes, below the " + std::to_string(file.size) +
                     " bytes the control file gives"};
}

// The version manifest's text; "" when there is none. Throws
// EWebUpdateError when something else stands in its place (a FIFO, say,
// which is never waited on and stays as it is) or it cannot be read.
std::string readVersionManifest(const std::string& appFolder) {
    const std::string path = appFolder + "/" + TWebUpdate::VersionManifestName;
    const std::optional<std::string> text = rtl::readRegularFileAt(AT_FDCWD, path, MaxVersionManifestBytes);
    const int error = errno;
    if (text) return rtl::Trim(*text);
    if (error == ENOENT) return "";
    throw EWebUpdateError("The installed version cannot be known: " + path + " " + unreadableReason(error));
}

// The installed version a manifest's text gives: "0" for none, or for a
// text that is no version.
std::string versionOrZero(const std::string& text) { return parseVersion(text) ? text : "0"; }

// Writes a file of the release into the staged tree (in place of one of
// that name), with the release's mode for a file that is not a program:
// every user reads the installed version, whatever the umask of the update.
void writeReleaseFile(int folder, const std::string& name, const std::string& path, const std::string& bytes) {
    ::unlinkat(folder, name.c_str(), 0);
    const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw EWebUpdateError(failedStep("Cannot write " + path, errno));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR) continue;
        if (count == 0) errno = ENOSPC;
        if (count <= 0) break;
        done += std::size_t(count);
    }
    int error = done == bytes.size() ? 0 : errno;
    if (error == 0 && !setModeOfOwn(fd, ReleaseFileMode)) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) throw EWebUpdateError(failedStep("Cannot write " + path, error));
}

}  // namespace

std::string TWebUpdate::installedVersion(const std::string& appFolder) {
    try {
        return versionOrZero(readVersionManifest(appFolder));
    } catch (const EWebUpdateError&) {
        return "0";
    }
}

namespace {

// The user's own state folder for the log: $XDG_STATE_HOME, else ~/.local/state.
std::string stateFolderLog(const std::string& logFileName) {
    const char* state = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    std::string folder;
    if (state && state[0] == '/')
        folder = state;
    else if (home && home[0] == '/')
        folder = std::string(home) + "/.local/state";
    else
        return "";
    return folder + "/vantorell/" + std::filesystem::path(logFileName).filename().string();
}

}  // namespace

std::string TWebUpdate::appFolder() const { return rtl::ExcludeTrailingPathDelimiter(AppFolder); }

std::string TWebUpdate::inAppFolder(const std::string& name) const {
    return !name.empty() && name.front() == '/' ? name : appFolder() + "/" + name;
}

// The folder the staging folder is made in, as configured. Only a final
// "/." goes (it names the folder before it); a ".." stays for the kernel,
// which takes it from where a linked folder leads.
std::string TWebUpdate::stagingParent() const {
    std::string parent = rtl::ExcludeTrailingPathDelimiter(inAppFolder(TempDirectory));
    while (parent.size() > 2 && parent.ends_with("/."))
        parent = rtl::ExcludeTrailingPathDelimiter(parent.substr(0, parent.size() - 2));
    return parent;
}

void TWebUpdate::log(const std::string& text) const {
    logFileWritten_ = TUpdateLog(inAppFolder(LogFileName), {DateFormat, DateSeparator, TimeFormat, TimeSeparator},
                                 stateFolderLog(LogFileName))
                          .add(text);
}

void TWebUpdate::throwIfAborted() const {
    if (aborted_) throw EWebUpdateError("The update was stopped");
}

TRecoveryOutcome TWebUpdate::FinishInterruptedUpdate(std::string* inTheWay) const noexcept {
    return finishInterruptedUpdate(
        appFolder(), [this](const std::string& line) { log(line); }, OnReplacementStep, inTheWay);
}

TWebUpdate::TStartRecovery TWebUpdate::FinishInterruptedUpdate(const std::string& appFolder,
                                                               char* const argv[]) noexcept {
    TStartRecovery result;
    try {
        const std::optional<TRunningProgramFile> running = runningProgramFile();
        TWebUpdate component;
        component.AppFolder = appFolder;
        result.outcome = component.FinishInterruptedUpdate(&result.inTheWay);
        result.logFile = component.LogFileWritten();
        // The files are the old release's now; the program that runs must
        // be as well, before it reads any of them.
        if (!running || !replacedSince(*running)) return result;
        component.log("Starting " + running->path + " again from the restored file");
        const std::string failure = restartFrom(*running, argv);
        component.log("Cannot start " + running->path + " again: " + failure);
        result.logFile = component.LogFileWritten();
    } catch (...) {
        // The program goes on as it is.
    }
    return result;
}

TFetchSettings TWebUpdate::checkSettings() const {
    return {Agent, ConnectTimeoutSeconds, CheckLowSpeedBytesPerSecond, LowSpeedTimeSeconds, checkDeadline_,
            &aborted_, ""};
}

std::string TWebUpdate::fetchVerifiedControlFile() const {
    const TFetchSettings settings = checkSettings();
    TFetchInfo controlInfo, signatureInfo;
    const std::string text = fetchToMemory(URL, MaxControlFileBytes, settings, &controlInfo);
    const std::string signatureUrl = URL + ".sig";
    const std::string signature = fetchToMemory(signatureUrl, MaxSignatureFileBytes, settings, &signatureInfo);
    if (signature.size() != Ed25519SignatureBytes)
        throw EWebUpdateError(signatureUrl + " is not a signature: " +
                              signatureInfo.bodyText(int64_t(signature.size())));
    std::string key;
    try {
        key = rtl::ReadFileBytes(inAppFolder(PublicKeyFile));
    } catch (const rtl::Exception&) {
        throw EWebUpdateError("The trusted key " + inAppFolder(PublicKeyFile) + " cannot be read");
    }
    if (!verifyEd25519(key, text, signature))
        throw EWebUpdateError("The control file's signature is not valid (" +
                              controlInfo.bodyText(int64_t(text.size())) + ", from " + URL + ")");
    return text;
}

bool TWebUpdate::NewVersionAvailable(bool initPath) {
    if (initPath) rtl::SetCurrentDir(appFolder());
    control_.reset();
    notes_.reset();
    newerAvailable_ = false;
    checkDeadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(CheckDeadlineSeconds);
    log("Checking " + URL);
    std::string installed;
    try {
        control_ = parseControlFile(fetchVerifiedControlFile());
        installed = versionOrZero(readVersionManifest(appFolder()));
    } catch (const std::exception& failure) {
        log("Check failed: " + std::string(failure.what()));
        throw;
    }
    const bool newer = compareVersions(control_->newVersion, installed) > 0;
    newerAvailable_ = newer;
    log("Installed version " + installed + ", server version " + control_->newVersion +
        (newer ? ": update available" : ": up to date"));
    return newer;
}

std::string TWebUpdate::NewVersionInfo() const { return control_ ? control_->newVersion : ""; }

std::string TWebUpdate::fetchNotes() {
    if (notes_) return *notes_;
    if (!control_) throw EWebUpdateError("No release was checked");
    const TServerFile& file = control_->whatsNew;
    const TDownloadLimit limit = downloadLimit(file, std::min(MaxNotesBytes, MaxReleaseBytes));
    TFetchSettings settings = checkSettings();
    settings.sizeLimitText = limit.text;
    TFetchInfo info;
    const std::string text = fetchToMemory(resolveServerFile(URL, file.url), limit.bytes, settings, &info);
    if (int64_t(text.size()) != file.size || sha256Hex(text) != file.sha256)
        throw EWebUpdateError("The release notes do not match the control file (" +
                              info.bodyText(int64_t(text.size())) + ")");
    notes_ = text;
    return text;
}

std::vector<std::string> TWebUpdate::NewWhatsNew(bool showDialog) {
    try {
        return rtl::SplitLines(fetchNotes());
    } catch (const std::exception& failure) {
        log("Release notes not shown: " + std::string(failure.what()));
        throw;
    }
}

void TWebUpdate::downloadAndVerify(const TServerFile& file, int download, const std::string& path) {
    log("Downloading " + file.url);
    const TFetchProgress progress = [&](int64_t position, int64_t size) {
        if (OnFileProgress) OnFileProgress(file.url, position, size);
    };
    const TDownloadLimit limit = downloadLimit(file, MaxReleaseBytes);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(DownloadDeadlineBaseSeconds) +
                          std::chrono::seconds(limit.bytes / std::max<long>(DownloadMinimumBytesPerSecond, 1));
    TFetchInfo info;
    fetchToFile(resolveServerFile(URL, file.url), download, limit.bytes, file.size,
                {Agent, ConnectTimeoutSeconds, DownloadLowSpeedBytesPerSecond, LowSpeedTimeSeconds, deadline, &aborted_,
                 limit.text},
                progress, &info);
    // An error page sent with 200 comes through the download: the message
    // says what came instead.
    struct stat downloaded {};
    if (::fstat(download, &downloaded) != 0) throw EWebUpdateError(failedStep("Cannot look at " + path, errno));
    const int64_t size = int64_t(downloaded.st_size);
    if (size != file.size)
        throw EWebUpdateError(file.url + " is not complete: the control file gives " + std::to_string(file.size) +
                              " bytes, the server sent " + info.bodyText(size));
    if (sha256FileHex(download, path) != file.sha256)
        throw EWebUpdateError(file.url + " does not match its SHA-256 sum (" + info.bodyText(size) + ")");
}

void TWebUpdate::install(const TStagingFolder& staging, const TUpdateLock& lock) {
    // The staged release is reached from the staging folder's descriptor.
    const std::string stagedTree = staging.path() + "/" + StagedTreeName;
    TFd tree(::openat(staging.fd(), StagedTreeName, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!tree) throw EWebUpdateError(failedStep("Cannot open " + stagedTree, errno));
    // The new manifest travels with the files, so that a rollback restores
    // the old one with them and the manifest always names the files.
    writeReleaseFile(tree.get(), VersionManifestName, stagedTree + "/" + VersionManifestName,
                     control_->newVersion + "\n");
    const std::string folder = appFolder();
    const std::vector<TJournalEntry> plan = planReplacement(tree.get(), stagedTree, folder, ApplicationName);
    // A file by a backup's name would pass for this update's backup: one
    // that is not a second name of the old file stays, and stops the
    // update before anything changes.
    if (const TStepFailures stale = dropBackups(folder, plan); !stale.empty()) throw EWebUpdateError(stale.front());

    int step = 0;
    const auto stepDone = [&] {
        ++step;
        if (OnReplacementStep) OnReplacementStep(step);
    };
    // The journal names the staging folder: the next start finds the staged
    // release by that name.
    staging.checkInPlace();
    TJournal journal{TJournal::State::Replacing, staging.path(), control_->newVersion, plan};
    // What lets another user's start finish this update once it no longer
    // runs: the lock it holds, and the new files' inodes.
    if (lock.state() == TUpdateLock::State::Held) journal.lockInode = lock.inode();
    recordStagedInodes(journal, tree.get());
    writeJournal(folder, journal, OnJournalHalfWritten);
    const std::string journalPath = folder + "/" + JournalName;
    // A folder made is recorded before anything goes into it: the next
    // start removes only the folder the journal records.
    const auto recordFolderMade = [&](std::size_t entry, unsigned long long inode) {
        journal.entries[entry].placedInode = inode;
        writeJournal(folder, journal);
    };
    TReplacement replacement(stagedTree, folder, journal.entries, [&](int) { stepDone(); }, std::move(tree),
                             recordFolderMade);
    try {
        replacement.apply();
        // The commit point: from here on an interruption is finished, not undone.
        journal.state = TJournal::State::Committed;
        writeJournal(folder, journal);
        stepDone();
    } catch (...) {
        const TStepFailures failures = replacement.rollback([this](const std::string& line) { log(line); });
        for (const std::string& failure : failures) log(failure);
        if (!failures.empty())
            log("The update could not be rolled back: the update journal " + journalPath +
                " and the backups stay for the next start of the program to finish");
        else if (const std::string failure = removeJournal(folder); !failure.empty())
            log(failure);
        throw;
    }
    const TStepFailures leftBehind = replacement.commit();
    stepDone();
    // Backups that did not go stay named by the journal: the next start
    // removes them, or leaves them for a person where they are not the
    // update's own.
    for (const std::string& failure : leftBehind) log(failure);
    if (leftBehind.empty()) {
        if (const std::string failure = removeJournal(folder); !failure.empty()) log(failure);
    }
    stepDone();
    log(std::to_string(replacement.replacedCount() - 1) + " files replaced, version " + control_->newVersion +
        " recorded");
}

bool TWebUpdate::restartApplication() {
    const std::string program = appFolder() + "/" + ApplicationName;
    const bool started = startDetached({program});
    log((started ? "Started " : "Cannot start ") + program);
    return started;
}

bool TWebUpdate::DoUpdate() {
    if (!control_) NewVersionAvailable(false);
    if (!newerAvailable_) throw EWebUpdateError("No newer release to install");
    log("Update to version " + control_->newVersion + " started");
    int endedCount = 0;
    try {
        // Another update's journal or staging folder: that update runs
        // (another user's, perhaps), may run (a folder this user cannot
        // open), waits for someone who can write the folder, or is not
        // followed (a journal that reaches outside the folder). Its backups
        // and journal must not be taken for this update's.
        // Held until the update ends, however it ends: whoever starts next
        // knows by it whether this update still runs.
        const TUpdateLock lock(appFolder(), true);
        if (lock.state() == TUpdateLock::State::Busy) throw EUpdateInTheWay(anotherUpdateRuns(appFolder()));
        std::string inTheWay;
        switch (finishInterruptedUpdate(
            appFolder(), [this](const std::string& line) { log(line); }, OnReplacementStep, &inTheWay, &lock)) {
            case TRecoveryOutcome::Clean:
                break;
            case TRecoveryOutcome::UpdateRuns:
            case TRecoveryOutcome::JournalRefused:
            case TRecoveryOutcome::JournalKept:
                throw EUpdateInTheWay(inTheWay);
            case TRecoveryOutcome::CannotFinish:
                throw EWebUpdateError("An interrupted update of " + appFolder() + " is not finished");
        }
        // First of all: a program folder that cannot be written fails here.
        const TStagingFolder staging(stagingParent());
        int res = ResultGoOn;
        if (OnDownloadedWhatsNew) OnDownloadedWhatsNew(fetchNotes(), res);
        if (res != ResultGoOn) throw EWebUpdateError("The update was declined");

        // Everything in the staging folder is reached from its descriptor,
        // never by a path through the program folder, where another user
        // who may write it could put a link to anywhere in its place.
        staging.checkInPlace();
        const std::string treePath = staging.path() + "/" + StagedTreeName;
        if (::mkdirat(staging.fd(), StagedTreeName, 0700) != 0)
            throw EWebUpdateError(failedStep("Cannot make the folder " + treePath, errno));
        const TFd tree(::openat(staging.fd(), StagedTreeName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!tree) throw EWebUpdateError(failedStep("Cannot open the folder " + treePath, errno));
        for (std::size_t i = 0; i < control_->files.size(); ++i) {
            const std::string name = "download-" + std::to_string(i + 1);
            const std::string path = staging.path() + "/" + name;
            const TFd download(
                ::openat(staging.fd(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (!download) throw EWebUpdateError(failedStep("Cannot create " + path, errno));
            downloadAndVerify(control_->files[i], download.get(), path);
            expandArchiveSafely(download.get(), tree.get(), MaxReleaseBytes);
            throwIfAborted();
        }
        staging.checkInPlace();  // before any program is ended
        log("Release verified");

        endedCount = endProgramProcesses(appFolder(), ApplicationName);
        log("Ended " + std::to_string(endedCount) + " running " + ApplicationName);
        install(staging, lock);
    } catch (const std::exception& failure) {
        log("Update failed: " + std::string(failure.what()));
        if (endedCount > 0) restartApplication();
        if (dynamic_cast<const EWebUpdateError*>(&failure)) throw;
        throw EWebUpdateError(failure.what());
    }
    control_.reset();
    newerAvailable_ = false;
    bool allow = true;
    if (OnAppRestart) OnAppRestart(allow);
    return allow && restartApplication();
}

}  // namespace webupdate
