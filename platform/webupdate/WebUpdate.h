#pragma once
// The update component: finds out whether the update server has a newer
// release of the program, hands out its notes, and installs it.
//
// Trust: the control file counts only with a valid detached Ed25519
// signature (control file URL + ".sig") by the trusted public key, and
// every downloaded file must have the size and SHA-256 the control file
// gives. Order of an update: download and verify everything, then end the
// running program, replace the files as one transaction, record the new
// version (glimora.version, placed with the files) and start the program
// again. A failure before the program is ended leaves everything as it
// was; a failure after it rolls the files back and starts the program
// again. The replacement is journaled in the program folder, so that an
// update killed half way is rolled back (or, once committed, finished)
// by FinishInterruptedUpdate() at the next start of the updater or of the
// program: the folder always holds exactly one release, and the program
// that found it runs that release. An update holds the installation's
// update lock (Recovery.h) from before it looks for another's journal
// until it ends, so that whoever starts next, whichever user, knows
// whether it still runs. No update starts while the journal of another is
// in the folder (it runs, waits to be finished, or is not followed).
//
// Every network step ends in bounded time: the check (control file,
// signature, notes) within CheckDeadlineSeconds, a download within a time
// that grows with its announced size; a transfer slower than the lowest
// speed for LowSpeedTimeSeconds ends at once.
//
// One thread at a time uses an object; only Abort() may come from another.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/webupdate/ControlFile.h"
#include "platform/webupdate/HttpFetch.h"
#include "platform/webupdate/Recovery.h"

namespace webupdate {

class TWebUpdate {
public:
    // The program that is ended, replaced and started again: a fixed name
    // in the program folder, never taken from the server.
    static constexpr const char* ApplicationName = "glimora";
    // The installed version, written by the build and by each update.
    static constexpr const char* VersionManifestName = "glimora.version";
    // The log's default name, and how staging folders begin: an installation's
    // own files, which no release carries.
    static constexpr const char* DefaultLogFileName = "WUPDATE.LOG";
    static constexpr const char* StagingPrefix = ".wupdate-";

    // Settings.
    std::string URL;                          // the control file
    std::string Agent = "TWebUpdate";         // the HTTP User-Agent
    // In the program folder; where that cannot take it, in the user's state
    // folder ($XDG_STATE_HOME, else ~/.local/state) under "vantorell/".
    std::string LogFileName = DefaultLogFileName;
    std::string TempDirectory = ".";          // staging, relative to the program folder
    std::string DateFormat = "dd/mm/yyyy", DateSeparator = "/";
    std::string TimeFormat = "hh:nn", TimeSeparator = ":";
    std::string PublicKeyFile;  // PEM; relative to the program folder
    std::string AppFolder;      // the program folder that is updated
    long ConnectTimeoutSeconds = 20;
    long LowSpeedTimeSeconds = 15;           // slower than the lowest speed this long: given up
    long CheckLowSpeedBytesPerSecond = 1;    // the check's lowest speed
    long CheckDeadlineSeconds = 60;          // control file, signature and notes together
    long DownloadLowSpeedBytesPerSecond = 1024;
    long DownloadDeadlineBaseSeconds = 60;   // a download's deadline: this plus its size at
    long DownloadMinimumBytesPerSecond = 32 * 1024;  // the slowest speed still taken for working
    int64_t MaxReleaseBytes = int64_t(1) << 30;  // downloads and expanded files, each
    // The release notes are shown whole in the window: notes run to pages,
    // not to megabytes.
    int64_t MaxNotesBytes = int64_t(1) << 20;

    // Events, called on the thread that runs the operation.
    std::function<void(const std::string& fileName, int64_t position, int64_t size)> OnFileProgress;
    std::function<void(bool& allow)> OnAppRestart;  // allow starts true
    // res starts at 1 (go on); any other value stops the update.
    std::function<void(const std::string& text, int& res)> OnDownloadedWhatsNew;
    // Watch the replacement (and the rollback of an interrupted one): after
    // each of its renames, links and removals (counted from 1), and once
    // half of its journal is written. Tests end the process there.
    std::function<void(int step)> OnReplacementStep;
    std::function<void()> OnJournalHalfWritten;

    // Fetches and verifies the control file and compares its version with
    // the installed one. With initPath the current folder becomes the
    // program folder. Throws EWebUpdateError when the check cannot be made
    // (no server, bad signature, unreadable control file).
    bool NewVersionAvailable(bool initPath);
    // The release notes of the checked release, as lines (no dialog is
    // ever shown). Throws EWebUpdateError, logged.
    std::vector<std::string> NewWhatsNew(bool showDialog);
    // The checked release's version text; "" before a check.
    std::string NewVersionInfo() const;
    // Installs the checked release (checking first when no check was
    // made). True when the program was started again afterwards. Throws
    // EWebUpdateError when the update failed or there is nothing newer.
    bool DoUpdate();
    // Stops a running download as soon as possible (any thread).
    void Abort() { aborted_ = true; }
    // Rolls back (or finishes) an update that was killed in the program
    // folder, removes its leftovers and logs what it did. Never throws.
    // With UpdateRuns, JournalRefused or JournalKept, inTheWay (when
    // given) gets what stands in the way.
    TRecoveryOutcome FinishInterruptedUpdate(std::string* inTheWay = nullptr) const noexcept;
    // What the recovery at a program's start found, what stands in the way
    // of an update (with UpdateRuns: another update, or a staging folder
    // this user cannot open, with its owner; with JournalKept: the journal
    // and for whom it is kept) and the log file it wrote last ("" for none).
    struct TStartRecovery {
        TRecoveryOutcome outcome = TRecoveryOutcome::Clean;
        std::string inTheWay;
        std::string logFile;
    };
    // What a program of the installation does first when it starts: the
    // same for its folder with the default settings. When that put another
    // file in place of the running program (a rollback restored the old
    // release's), the program starts again from that file with argv and
    // its environment; this returns when no restart was needed, or when it
    // failed (logged).
    static TStartRecovery FinishInterruptedUpdate(const std::string& appFolder, char* const argv[]) noexcept;

    // The installed version: the manifest's text, "0" when it is missing
    // or not a version.
    static std::string installedVersion(const std::string& appFolder);

    // The file this object's last log line went to: the log in the program
    // folder, or the one in the state folder when that could not be
    // written; "" when the line was lost or nothing was logged yet.
    std::string LogFileWritten() const { return logFileWritten_; }

private:
    std::string appFolder() const;
    std::string inAppFolder(const std::string& name) const;
    std::string stagingParent() const;
    void log(const std::string& text) const;
    void throwIfAborted() const;
    TFetchSettings checkSettings() const;
    std::string fetchVerifiedControlFile() const;
    std::string fetchNotes();
    void downloadAndVerify(const TServerFile& file, int download, const std::string& path);
    void install(const TStagingFolder& staging, const TUpdateLock& lock);
    bool restartApplication();

    std::chrono::steady_clock::time_point checkDeadline_;
    std::optional<TControlFile> control_;  // the last verified control file
    bool newerAvailable_ = false;
    std::optional<std::string> notes_;
    std::atomic<bool> aborted_{false};
    mutable std::string logFileWritten_;
};

}  // namespace webupdate
