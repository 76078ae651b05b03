#pragma once
// How every program of the suite takes over the termination signals
// (SIGTERM, SIGINT and SIGHUP), the one rule for all of them: a signal the
// program was started with ignored stays ignored. A job started in the
// background by a shell ignores SIGINT, and `nohup` starts a program with
// SIGHUP ignored so that it outlives its terminal.
//
// A console program ends on them: the signal only records a stop request
// (rtl/StopRequest.h). The launcher that waits for a child ends the
// child's process group and throws rtl::EStopped; so do the checks before
// a new child starts and before an output is renamed into place. The
// failure unwinds like any other, so every temporary file and folder goes
// on its usual way out, and main prints its one line and ends with status
// 1. A console program started by a parent that holds a lifeline
// (helpers/Lifeline.h) takes the parent's end as the same stop request.
//
// A window program closes its window on them, as the user would.
#include <initializer_list>

namespace helpers {

// Stop requests on the given signals, and on the end of the parent's
// lifeline.
void stopOnSignals(std::initializer_list<int> signalNumbers);
// SIGTERM, SIGINT and SIGHUP.
void stopOnTerminationSignals();

// Throws rtl::EStopped when a stop was requested: for the points between
// steps, where no child is waited for.
void checkStop();

// For a window program: each SIGTERM, SIGINT or SIGHUP (unless ignored at
// start) makes the returned descriptor readable with one byte, which the
// program reads from its event loop before closing its window. The
// descriptor is close-on-exec; -1 when it cannot be made, and the signals
// then keep their defaults.
int closeRequestsOnTerminationSignals();

}  // namespace helpers
