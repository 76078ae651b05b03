/*
 * Builds the updater's options from the settings file in the program folder and the command line,
 * then folds in what the start's recovery found. Each recovery outcome sets at most one of the
 * window's reasons not to check, while the recovery's log file is always copied.
 */
#include "updater/UpdaterOptions.h"

#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"

bool hasRestartAppSwitch(const std::vector<std::string>& arguments) {
    // Starts at 1, so the program name itself is never taken for the switch.
    for (std::size_t i = 1; i < arguments.size(); ++i)
        if (rtl::SameText(arguments[i], "-restartapp") || rtl::SameText(arguments[i], "/restartapp")) return true;
    return false;
}

TUpdaterOptions readUpdaterOptions(const std::string& programFolder, const std::vector<std::string>& arguments) {
    const rtl::TIniFile settings(programFolder + "/" + UpdaterSettingsFileName);
    TUpdaterOptions options;
    options.programFolder = programFolder;
    // With no URL entry the address stays empty.
    options.controlFileUrl = settings.ReadString("WebUpdate", "URL", "");
    options.publicKeyFile = settings.ReadString("WebUpdate", "PublicKeyFile", "updateGlimora.pub");
    options.restartApp = hasRestartAppSwitch(arguments);
    return options;
}

void noteStartRecovery(TUpdaterOptions& options, const webupdate::TWebUpdate::TStartRecovery& recovery) {
    options.interruptedUpdateWaits = recovery.outcome == webupdate::TRecoveryOutcome::CannotFinish;
    // An update that runs and a refused journal both leave the program folder blocked, so both
    // report the same text.
    const bool inTheWay = recovery.outcome == webupdate::TRecoveryOutcome::UpdateRuns ||
                          recovery.outcome == webupdate::TRecoveryOutcome::JournalRefused;
    // For every other outcome the text is cleared, so an earlier value does not survive.
    options.updateInTheWay = inTheWay ? recovery.inTheWay : std::string();
    options.journalKept =
        recovery.outcome == webupdate::TRecoveryOutcome::JournalKept ? recovery.inTheWay : std::string();
    options.recoveryLogFile = recovery.logFile;
}
