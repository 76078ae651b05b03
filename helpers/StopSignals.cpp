#include "helpers/StopSignals.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "helpers/Lifeline.h"
#include "platform/rtl/StopRequest.h"

namespace helpers {

namespace {

constexpr std::initializer_list<int> TerminationSignals = {SIGTERM, SIGINT, SIGHUP};

// The one place a termination signal is taken over. Other calls go on as
// if nothing happened (SA_RESTART); the program notices the signal where
// it asks for it.
void takeOver(std::initializer_list<int> signalNumbers, void (*handler)(int)) {
    for (const int signalNumber : signalNumbers) {
        struct sigaction previous {};
        if (::sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(signalNumber, &action, nullptr);
    }
}

// Async-signal-safe: an atomic store and a write to a pipe.
extern "C" void recordStopRequest(int signalNumber) { rtl::RequestStop(signalNumber); }

void stopAsParentIsGone() { rtl::RequestStop(rtl::ParentGone); }

std::atomic<int> closeRequestWriteEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

// Async-signal-safe. The socket does not block: with bytes enough waiting
// already, one more adds nothing.
extern "C" void recordCloseRequest(int) {
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(closeRequestWriteEnd.load(), &byte, 1);
    errno = savedErrno;
}

}  // namespace

void stopOnSignals(std::initializer_list<int> signalNumbers) {
    rtl::PrepareStopRequests();
    takeOver(signalNumbers, recordStopRequest);
    watchLifeline(stopAsParentIsGone);
}

// SIGHUP too: a closed terminal reaches only the program's own process
// group, not the groups its children lead.
void stopOnTerminationSignals() { stopOnSignals(TerminationSignals); }

void checkStop() { rtl::CheckStopRequest(); }

int closeRequestsOnTerminationSignals() {
    if (closeRequestWriteEnd.load() >= 0) return -1;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0) return -1;
    closeRequestWriteEnd.store(ends[1]);
    takeOver(TerminationSignals, recordCloseRequest);
    return ends[0];
}

}  // namespace helpers
