#include "platform/webupdate/WebUpdate.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/rtl/FileNames.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextFiles.h"
#include "platform/webupdate/DetachedStart.h"
#include "platform/webupdate/HttpFetch.h"
#include "platform/webupdate/ProcessEnding.h"
#include "platform/webupdate/Replacement.h"
#include "platform/webupdate/SafeExpand.h"
#include "platform/webupdate/Signature.h"
#include "platform/webupdate/UpdateLog.h"
#include "platform/webupdate/VersionNumber.h"
#include "platform/webupdate/WebUpdateError.h"

namespace webupdate {

namespace {

constexpr int64_t MaxControlFileBytes = 64 * 1024;
constexpr std::size_t Ed25519SignatureBytes = 64;
constexpr int ResultGoOn = 1;

std::string readTextOrEmpty(const std::string& path) {
    try {
        return rtl::ReadFileBytes(path);
    } catch (const rtl::Exception&) {
        return "";
    }
}

}  // namespace

// A private folder for downloads and the expanded release, beside the
// files it replaces (same file system, so every move is a rename); removed
// with everything in it on every way out.
struct TWebUpdate::Staging {
    std::string folder;
    explicit Staging(const std::string& parent) {
        std::string pattern = parent + "/" + StagingPrefix + "XXXXXX";
        if (!::mkdtemp(pattern.data())) throw EWebUpdateError("The program folder " + parent + " cannot be written");
        folder = pattern;
    }
    ~Staging() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;
};

std::string TWebUpdate::installedVersion(const std::string& appFolder) {
    const std::string text = rtl::Trim(readTextOrEmpty(appFolder + "/" + VersionManifestName));
    return parseVersion(text) ? text : "0";
}

std::string TWebUpdate::appFolder() const { return rtl::ExcludeTrailingPathDelimiter(AppFolder); }

std::string TWebUpdate::inAppFolder(const std::string& name) const {
    return !name.empty() && name.front() == '/' ? name : appFolder() + "/" + name;
}

void TWebUpdate::log(const std::string& text) const {
    TUpdateLog(inAppFolder(LogFileName), {DateFormat, DateSeparator, TimeFormat, TimeSeparator}).add(text);
}

void TWebUpdate::throwIfAborted() const {
    if (aborted_) throw EWebUpdateError("The update was stopped");
}

std::string TWebUpdate::fetchVerifiedControlFile() const {
    const TFetchSettings settings{Agent, ConnectTimeoutSeconds, LowSpeedTimeSeconds, &aborted_};
    const std::string text = fetchToMemory(URL, MaxControlFileBytes, settings);
    const std::string signature = fetchToMemory(URL + ".sig", Ed25519SignatureBytes, settings);
    std::string key;
    try {
        key = rtl::ReadFileBytes(inAppFolder(PublicKeyFile));
    } catch (const rtl::Exception&) {
        throw EWebUpdateError("The trusted key " + inAppFolder(PublicKeyFile) + " cannot be read");
    }
    if (!verifyEd25519(key, text, signature)) throw EWebUpdateError("The control file's signature is not valid");
    return text;
}

bool TWebUpdate::NewVersionAvailable(bool initPath) {
    if (initPath) rtl::SetCurrentDir(appFolder());
    control_.reset();
    notes_.reset();
    newerAvailable_ = false;
    log("Checking " + URL);
    try {
        control_ = parseControlFile(fetchVerifiedControlFile());
    } catch (const std::exception& failure) {
        log("Check failed: " + std::string(failure.what()));
        throw;
    }
    const std::string installed = installedVersion(appFolder());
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
    const std::string text = fetchToMemory(resolveServerFile(URL, file.url), file.size,
                                           {Agent, ConnectTimeoutSeconds, LowSpeedTimeSeconds, &aborted_});
    if (int64_t(text.size()) != file.size || sha256Hex(text) != file.sha256)
        throw EWebUpdateError("The release notes do not match the control file");
    notes_ = text;
    return text;
}

std::vector<std::string> TWebUpdate::NewWhatsNew(bool showDialog) { return rtl::SplitLines(fetchNotes()); }

void TWebUpdate::downloadAndVerify(const TServerFile& file, const std::string& path) {
    log("Downloading " + file.url);
    const TFetchProgress progress = [&](int64_t position, int64_t size) {
        if (OnFileProgress) OnFileProgress(file.url, position, size);
    };
    fetchToFile(resolveServerFile(URL, file.url), path, file.size, file.size,
                {Agent, ConnectTimeoutSeconds, LowSpeedTimeSeconds, &aborted_}, progress);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || int64_t(info.st_size) != file.size)
        throw EWebUpdateError(file.url + " is not complete");
    if (sha256FileHex(path) != file.sha256) throw EWebUpdateError(file.url + " does not match its SHA-256 sum");
}

void TWebUpdate::install(const std::string& stagedTree) {
    TReplacement replacement(stagedTree, appFolder());
    replacement.apply();
    try {
        rtl::WriteFileAtomically(appFolder() + "/" + VersionManifestName, control_->newVersion + "\n");
    } catch (const rtl::Exception& failure) {
        replacement.rollback();
        throw EWebUpdateError("Cannot record the new version: " + std::string(failure.what()));
    }
    replacement.commit();
    log(std::to_string(replacement.replacedCount()) + " files replaced, version " + control_->newVersion + " recorded");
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
        // First of all: a program folder that cannot be written fails here.
        const Staging staging(inAppFolder(TempDirectory));
        int res = ResultGoOn;
        if (OnDownloadedWhatsNew) OnDownloadedWhatsNew(fetchNotes(), res);
        if (res != ResultGoOn) throw EWebUpdateError("The update was declined");

        const std::string tree = staging.folder + "/tree";
        if (::mkdir(tree.c_str(), 0700) != 0) throw EWebUpdateError("Cannot make " + tree);
        for (std::size_t i = 0; i < control_->files.size(); ++i) {
            const std::string download = staging.folder + "/download-" + std::to_string(i + 1);
            downloadAndVerify(control_->files[i], download);
            expandArchiveSafely(download, tree, MaxReleaseBytes);
            throwIfAborted();
        }
        log("Release verified");

        endedCount = endProgramProcesses(appFolder(), ApplicationName);
        log("Ended " + std::to_string(endedCount) + " running " + ApplicationName);
        install(tree);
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
