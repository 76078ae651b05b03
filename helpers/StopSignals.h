#pragma once
// How a console program ends on SIGTERM and SIGINT: the signal only
// records a stop request (rtl/StopRequest.h). The launcher that waits for a
// child ends the child's process group and throws rtl::EStopped; so do the
// checks before a new child starts and before an output is renamed into
// place. The failure unwinds like any other, so every temporary file and
// folder goes on its usual way out, and main prints its one line and ends
// with status 1.
#include <initializer_list>

namespace helpers {

// Installs the handlers for the given signals (SIGTERM and SIGINT by
// default). A signal the program was started with ignored (a job started
// in the background by a shell ignores SIGINT) stays ignored.
void stopOnSignals(std::initializer_list<int> signalNumbers);
void stopOnTerminationSignals();

// Throws rtl::EStopped when a stop was requested: for the points between
// steps, where no child is waited for.
void checkStop();

}  // namespace helpers
