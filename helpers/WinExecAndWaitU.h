#pragma once
// Starts an external program and blocks until it ends.
//
// Children get /dev/null as standard input, output and error, inherit no
// other descriptors but, in a process that holds one, its lifeline as
// descriptor 3 (helpers/Lifeline.h), and see the parent's environment plus
// MAGICK_CONFIGURE_PATH pointing at the program folder's "magick/". Each
// child leads a process group of its own. Several threads may launch at
// once.
//
// In a program that takes stop requests (helpers/StopSignals.h), a stop
// ends the waited-for child's process group (SIGTERM, and SIGKILL for what
// the ended child left there) and the wait throws rtl::EStopped once the
// child has ended; once stopped, nothing more is started (rtl::EStopped).
#include <optional>
#include <string>

#include "CommandLine.h"

namespace helpers {

struct TProcessResult {
    bool started = false;   // false: refused, not found, or could not start
    int exitStatus = -1;    // the exit code; 128 + n when killed by signal n
    bool succeeded() const { return started && exitStatus == 0; }
};

// The richer entry point: starts argv (program path first), optionally with
// standard output written to stdoutFile (created or emptied, mode 0600,
// never through a link), waits and reports. A command text over
// MaxCommandLineLength is refused without starting anything.
TProcessResult runAndWait(const TCommandLine& command,
                          const std::optional<std::string>& stdoutFile = std::nullopt);

// True once the program started and ended, whatever its exit code; false
// when it could not be started or the command was refused.
bool WinExecAndWait(const TCommandLine& command);

}  // namespace helpers
