// The launcher in a program that takes stop requests: a stop while a child
// runs ends the child's whole process group (whatever the child started
// there, even what ignores SIGTERM once the child has gone), and the wait
// ends in rtl::EStopped; once stopped, nothing more starts. A stop request
// lasts for the life of a process, so each case runs in a process of its
// own (a death test, forked: it shares the folder the parent looks at) and
// reports by its exit status.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "helpers/StopSignals.h"
#include "helpers/WinExecAndWaitU.h"
#include "platform/rtl/StopRequest.h"

using namespace helpers;
using testsupport::ScratchFolder;

namespace {

bool exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// A process that has not ended yet (a zombie has).
bool alive(pid_t pid) {
    const std::string stat = testsupport::readAll("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

struct TGroupCase {
    const char* name;
    // Started in the background by the child: writes its PID to "$0", then
    // runs until it is ended.
    const char* grandchild;
};
// The case's name where gtest shows the parameter (ctest -N).
void PrintTo(const TGroupCase& c, std::ostream* os) { *os << c.name; }

enum TOutcome { StoppedAsExpected = 3, NotStopped = 4, WrongMessage = 5, StartedAfterStop = 6 };

// In the death test's process: the launcher waits for a shell that has
// started the grandchild and waits for it; a thread sends this process the
// signal once the grandchild has written its PID. Ends the process with a
// TOutcome.
void runStoppedLaunch(const TGroupCase& c, const std::string& pidFile, const std::string& marker, int signal) {
    stopOnTerminationSignals();
    std::thread signaller([&] {
        while (testsupport::readAll(pidFile).find('\n') == std::string::npos)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ::kill(::getpid(), signal);
    });
    const std::string script = std::string(c.grandchild) + " & wait";
    int outcome = NotStopped;
    try {
        runAndWait(makeCommandLine({"/bin/sh", "-c", script, pidFile}));
    } catch (const rtl::EStopped& e) {
        outcome = std::string(e.what()) == (signal == SIGTERM ? "Ended by SIGTERM" : "Ended by SIGINT")
                      ? StoppedAsExpected
                      : WrongMessage;
    }
    signaller.join();
    if (outcome == StoppedAsExpected) {
        try {
            runAndWait(makeCommandLine({"/bin/sh", "-c", ": > \"$0\"", marker}));
        } catch (const rtl::EStopped&) {
        }
        if (exists(marker)) outcome = StartedAfterStop;
    }
    std::_Exit(outcome);
}

class LauncherStop : public ::testing::TestWithParam<std::tuple<TGroupCase, int>> {};

TEST_P(LauncherStop, EndsTheChildsGroupAndStartsNothingMore) {
    const auto& [c, signal] = GetParam();
    ScratchFolder scratch;
    const std::string pidFile = scratch / "grandchild.pid";
    const std::string marker = scratch / "started";
    EXPECT_EXIT(runStoppedLaunch(c, pidFile, marker, signal), ::testing::ExitedWithCode(StoppedAsExpected), "");

    const pid_t grandchild = pid_t(std::atol(testsupport::readAll(pidFile).c_str()));
    ASSERT_GT(grandchild, 0);
    // A signal is delivered after kill() returns: the grandchild is given
    // until a deadline that only a hang reaches. Reaped by whoever
    // inherited it; until then it may show as a zombie.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (alive(grandchild) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_FALSE(alive(grandchild)) << "the grandchild runs on";
    if (alive(grandchild)) ::kill(grandchild, SIGKILL);
    EXPECT_FALSE(exists(marker));
}

INSTANTIATE_TEST_SUITE_P(
    Grandchildren, LauncherStop,
    ::testing::Combine(
        ::testing::Values(TGroupCase{"EndsOnSigterm", "/bin/sh -c 'echo $$ > \"$0\"; exec /bin/sleep 100000' \"$0\""},
                          TGroupCase{"IgnoresSigterm",
                                     "/bin/sh -c 'trap \"\" TERM; echo $$ > \"$0\"; while :; do /bin/sleep 1; done' "
                                     "\"$0\""}),
        ::testing::Values(SIGTERM, SIGINT)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) == SIGTERM ? "Sigterm" : "Sigint");
    });


// The state letter of a process in /proc ('T' while stopped), 0 when gone.
char stateOf(pid_t pid) {
    const std::string stat = testsupport::readAll("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '\0';
}

// A child that handles SIGTERM itself (as ImageMagick does) and is
// stopped when the stop comes: its SIGTERM waits until it runs again, so
// the launcher lets it run. The wait once lasted for good.
TEST(LauncherStop, AStoppedChildIsLetRunToEnd) {
    ScratchFolder scratch;
    const std::string pidFile = scratch / "child.pid";
    const auto run = [&] {
        stopOnTerminationSignals();
        std::thread signaller([&] {
            pid_t child = 0;
            while (child <= 0 || stateOf(child) != 'T') {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                child = pid_t(std::atol(testsupport::readAll(pidFile).c_str()));
            }
            ::kill(::getpid(), SIGTERM);
        });
        int outcome = NotStopped;
        try {
            runAndWait(makeCommandLine(
                {"/bin/sh", "-c", "trap 'exit 0' TERM; echo $$ > \"$0\"; kill -STOP $$; while :; do /bin/sleep 1; done",
                 pidFile}));
        } catch (const rtl::EStopped&) {
            outcome = StoppedAsExpected;
        }
        signaller.join();
        std::_Exit(outcome);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(StoppedAsExpected), "");
    const pid_t child = pid_t(std::atol(testsupport::readAll(pidFile).c_str()));
    ASSERT_GT(child, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (alive(child) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_FALSE(alive(child));
}

}  // namespace
