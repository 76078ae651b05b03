#pragma once
// What the updater needs to know before its window opens: the command
// line's switch and the settings file beside the program.
//
// updateGlimora.ini:
//   [WebUpdate]
//   URL=https://<our host>/update/Glimora/Glimora.INF
//   PublicKeyFile=updateGlimora.pub     (relative to the program folder)
#include <string>
#include <vector>

#include "platform/webupdate/WebUpdate.h"

struct TUpdaterOptions {
    std::string programFolder;  // the installation: glimora, the manifest, the log
    std::string controlFileUrl;
    std::string publicKeyFile;
    bool restartApp = false;  // start glimora when there is nothing to install
    // Set: the updater cannot run (its lock could not be made); the window
    // shows this instead of checking.
    std::string startupFailure;
    // Set: an update interrupted in the program folder could not be
    // finished at the start (the folder cannot be written); the window says
    // that it waits for someone who can, instead of checking.
    bool interruptedUpdateWaits = false;
    // Set: another update holds the program folder, or may hold it (a
    // staging folder this user cannot open), or a journal that is not
    // followed stands there, so no update can be installed now; the window
    // shows this text instead of checking.
    std::string updateInTheWay;
    std::string recoveryLogFile;  // where the start's recovery logged; "" for nowhere
    // Set: the journal of an interrupted update is kept for its writer or
    // an administrator to examine (it names files that are not proven the
    // update's); the window shows this text and where the log is instead
    // of checking.
    std::string journalKept;
};

inline constexpr const char* UpdaterSettingsFileName = "updateGlimora.ini";

// "restartapp" behind "-" or "/", in any letter case, anywhere after the
// program name.
bool hasRestartAppSwitch(const std::vector<std::string>& arguments);

// The options of the updater in programFolder with the given command line
// (program name first).
TUpdaterOptions readUpdaterOptions(const std::string& programFolder, const std::vector<std::string>& arguments);

// Takes in what the recovery at the updater's start found.
void noteStartRecovery(TUpdaterOptions& options, const webupdate::TWebUpdate::TStartRecovery& recovery);
