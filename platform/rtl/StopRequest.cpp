#include "StopRequest.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "SysUtils.h"

namespace rtl {

namespace {

// Lock-free atomics only: the handler may run on any thread at any time.
std::atomic<int> stopSignal{0};
std::atomic<int> wakeRead{-1};
std::atomic<int> wakeWrite{-1};
static_assert(std::atomic<int>::is_always_lock_free);

std::once_flag prepared;

}  // namespace

void PrepareStopRequests() {
    std::call_once(prepared, [] {
        int ends[2];
        // Non-blocking on both ends: the handler must never block on a full
        // pipe, and a waiter only polls it.
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
            throw EInOutError(std::string("Cannot prepare for stop requests: ") + std::strerror(errno));
        wakeRead.store(ends[0]);
        wakeWrite.store(ends[1]);
    });
}

void RequestStop(int signalNumber) noexcept {
    const int savedErrno = errno;
    int none = 0;
    stopSignal.compare_exchange_strong(none, signalNumber > 0 ? signalNumber : SIGTERM);
    // The byte is never read: the pipe stays readable for every waiter,
    // now and later. A full pipe already is.
    const int fd = wakeWrite.load();
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

bool StopRequested() noexcept { return stopSignal.load() != 0; }

int StopRequestFd() noexcept { return wakeRead.load(); }

std::string StopMessage() {
    const int signalNumber = stopSignal.load();
    if (signalNumber == SIGTERM) return "Ended by SIGTERM";
    if (signalNumber == SIGINT) return "Ended by SIGINT";
    if (signalNumber == SIGHUP) return "Ended by SIGHUP";
    if (signalNumber == ParentGone) return "Ended: the program that started it is gone";
    return "Ended by signal " + IntToStr(signalNumber);
}

void CheckStopRequest() {
    if (StopRequested()) throw EStopped(StopMessage());
}

}  // namespace rtl
