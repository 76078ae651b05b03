#include "helpers/StopSignals.h"

#include <signal.h>

#include "platform/rtl/StopRequest.h"

namespace helpers {

namespace {

// Async-signal-safe: an atomic store and a write to a pipe.
extern "C" void recordStopRequest(int signalNumber) { rtl::RequestStop(signalNumber); }

}  // namespace

void stopOnSignals(std::initializer_list<int> signalNumbers) {
    rtl::PrepareStopRequests();
    for (const int signalNumber : signalNumbers) {
        struct sigaction previous {};
        if (::sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = recordStopRequest;
        sigemptyset(&action.sa_mask);
        // Other calls go on as if nothing happened; the stop is noticed
        // where the work asks for it.
        action.sa_flags = SA_RESTART;
        ::sigaction(signalNumber, &action, nullptr);
    }
}

// SIGHUP too: a closed terminal reaches only the program's own process
// group, not the groups its children lead.
void stopOnTerminationSignals() { stopOnSignals({SIGTERM, SIGINT, SIGHUP}); }

void checkStop() { rtl::CheckStopRequest(); }

}  // namespace helpers
