#pragma once
// A request to stop the whole process: made once, from a signal handler
// of a console program or when its parent is gone, and never withdrawn. The work asks at the points
// where stopping is still clean: before it starts a child program, while
// it waits for one, and before it renames a finished file into place, so a
// stopped run leaves no result behind and the previous file stays.
//
// A program that never requests a stop (the window programs) never sees
// one: every check below is then a plain load of a flag.
#include <string>

#include "Exceptions.h"

namespace rtl {

// The failure of work ended by a stop request; its message names the signal.
class EStopped : public Exception {
public:
    explicit EStopped(const std::string& message) : Exception(message) {}
    const char* className() const noexcept override { return "EStopped"; }
};

// Not a signal: the stop of a child program whose parent is gone.
inline constexpr int ParentGone = 0x10000;

// Makes the descriptor behind StopRequestFd. Called once before any
// handler that calls RequestStop is installed; throws EInOutError when the
// descriptor cannot be made.
void PrepareStopRequests();

// Async-signal-safe: records the signal or ParentGone (the first one stays) and makes
// StopRequestFd readable for good, which wakes every waiter at once.
void RequestStop(int signalNumber) noexcept;

bool StopRequested() noexcept;

// Readable once a stop is requested, and from then on; -1 when
// PrepareStopRequests was never called.
int StopRequestFd() noexcept;

// "Ended by SIGTERM", "Ended by SIGINT", "Ended by SIGHUP", "Ended by
// signal N", or for ParentGone "Ended: the program that started it is gone".
std::string StopMessage();

// Throws EStopped when a stop was requested.
void CheckStopRequest();

}  // namespace rtl
