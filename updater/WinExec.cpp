/*
 * Starts a command detached, unless its text exceeds the launchers' limit.
 */
#include "updater/WinExec.h"

#include "platform/webupdate/DetachedStart.h"

void WinExecNoWait(const helpers::TCommandLine& command) {
    if (!command.fitsLimit()) return;
    webupdate::startDetached(command.argv);
}
