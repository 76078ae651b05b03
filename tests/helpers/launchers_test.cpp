// The launchers start real children: /bin/sh serves as the test program,
// started by its absolute path like any external program of the suite.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "helpers/HelperFunctions.h"
#include "helpers/ProcessRedirected.h"
#include "helpers/WinExecAndWaitU.h"

using namespace helpers;
using testsupport::EnvGuard;
using testsupport::readFile;
using testsupport::ScratchFolder;

namespace {

// /bin/sh -c script [arguments...]; inside the script "$0" is the first
// argument after it.
TCommandLine shell(const std::string& script, const std::vector<std::string>& arguments = {}) {
    // The script comes right after -c, so the first extra argument is the script's $0 and the next
    // its $1; shell("exit $0", {"3"}) exits with 3.
    std::vector<std::string> argv = {"/bin/sh", "-c", script};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return makeCommandLine(argv);
}

// lstat does not follow a link, so a symlink counts as present even when it points nowhere.
bool exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

// Four programs that cannot be run: a missing path, a bare name with no folder, a script file
// never made executable, and a folder. Each gives false from WinExecAndWait and started == false
// from runAndWait, as does an empty command line.
TEST(Launchers, AProgramThatCannotStartGivesFalse) {
    ScratchFolder scratch;
    testsupport::writeFile(scratch / "not-executable", "#!/bin/sh\n");
    const std::vector<std::string> programs = {
        "/nonexistent/program",
        "sh",  // a bare name is never looked up on the PATH
        scratch / "not-executable",
        scratch.path(),  // a folder
    };
    for (const std::string& program : programs) {
        SCOPED_TRACE(program);
        EXPECT_FALSE(WinExecAndWait(makeCommandLine({program})));
        EXPECT_FALSE(runAndWait(makeCommandLine({program})).started);
    }
    EXPECT_FALSE(WinExecAndWait(TCommandLine{}));
}

// The output file is emptied even though the program never starts: "old content" is gone but the
// file still exists.
TEST(Launchers, RedirectedStartFailureLeavesAnEmptyOutputFile) {
    ScratchFolder scratch;
    const std::string output = scratch / "out.txt";
    testsupport::writeFile(output, "old content");
    EXPECT_FALSE(RunProcessRedirected(makeCommandLine({"/nonexistent/program"}), output));
    ASSERT_TRUE(exists(output));
    EXPECT_EQ(readFile(output), "");
}

// Each output is a path under a missing folder, a link or a folder. The script would create marker
// if it ran, so marker staying absent shows nothing started, and the link's target keeps its text.
TEST(Launchers, OutputFileThatCannotBeMadeStartsNothing) {
    ScratchFolder scratch;
    const std::string marker = scratch / "marker";
    testsupport::writeFile(scratch / "target", "keep me");
    std::filesystem::create_symlink(scratch / "target", scratch / "link");
    const std::vector<std::string> outputs = {
        scratch / "missing-folder/out.txt",
        scratch / "link",  // never written through a link
        scratch.path(),    // a folder
    };
    for (const std::string& output : outputs) {
        SCOPED_TRACE(output);
        EXPECT_FALSE(RunProcessRedirected(shell(": > \"$0\"", {marker}), output));
        EXPECT_FALSE(exists(marker));
    }
    EXPECT_EQ(readFile(scratch / "target"), "keep me");
}

// Started means the program ran, whatever its exit code: codes 0, 1, 3 and 255 all give true,
// exitStatus equals the code, and succeeded() holds only for 0.
TEST(Launchers, ANonZeroExitStillCountsAsStartedAndItsStatusIsReported) {
    ScratchFolder scratch;
    for (int code : {0, 1, 3, 255}) {
        SCOPED_TRACE(code);
        TCommandLine command = shell("exit $0", {std::to_string(code)});
        EXPECT_TRUE(WinExecAndWait(command));
        EXPECT_TRUE(RunProcessRedirected(command, scratch / "out.txt"));
        TProcessResult result = runAndWait(command);
        EXPECT_TRUE(result.started);
        EXPECT_EQ(result.exitStatus, code);
        EXPECT_EQ(result.succeeded(), code == 0);
    }
    // A shell that ends itself with SIGTERM is reported as 128 + SIGTERM, which is 143 where
    // SIGTERM is 15.
    TProcessResult killed = runAndWait(shell("kill -TERM $$"));
    EXPECT_TRUE(killed.started);
    EXPECT_EQ(killed.exitStatus, 128 + SIGTERM);
}

// Writing "first" into a longer file leaves only "first\n", so the file is truncated. The echo to
// standard error does not land in the file, and a newly made file gets mode 0600.
TEST(Launchers, RedirectedOutputReplacesTheFileAndIsPrivate) {
    ScratchFolder scratch;
    const std::string existing = scratch / "existing.txt";
    testsupport::writeFile(existing, "a much longer previous content\n");
    EXPECT_TRUE(RunProcessRedirected(shell("echo first"), existing));
    EXPECT_EQ(readFile(existing), "first\n");

    const std::string fresh = scratch / "fresh.txt";
    EXPECT_TRUE(RunProcessRedirected(shell("echo second; echo hidden >&2"), fresh));
    EXPECT_EQ(readFile(fresh), "second\n");
    struct stat info;
    ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// The script prints $0 and then each of "$@" between brackets, so all nine arguments show in order
// and the empty one gives "[]". Had any gone through a shell, "$HOME" would expand and the ; or
// backquote forms would create marker.
TEST(Launchers, ArgumentsReachTheChildVerbatimWithoutAnyShell) {
    ScratchFolder scratch;
    const std::string output = scratch / "args.txt";
    const std::string marker = scratch / "marker";
    const std::vector<std::string> arguments = {
        "with blank", "\"quoted\"", "$HOME", "; : > " + marker, "`: > " + marker + "`", "*", "",
        "line\nbreak", "back\\slash",
    };
    std::vector<std::string> argv = {"/bin/sh", "-c", "for a in \"$0\" \"$@\"; do printf '[%s]' \"$a\"; done"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ASSERT_TRUE(RunProcessRedirected(makeCommandLine(argv), output));
    std::string expected;
    for (const std::string& argument : arguments) expected += "[" + argument + "]";
    EXPECT_EQ(readFile(output), expected);
    EXPECT_FALSE(exists(marker));
}

TEST(Launchers, ACommandTextOfExactlyTheLimitRunsWholeAndOneMoreIsRefused) {
    ScratchFolder scratch;
    const std::string output = scratch / "out.txt";
    const std::string marker = scratch / "marker";
    TCommandLine base = shell("printf %s \"$1\"; : > \"$0\"", {marker});
    // The -1 leaves room for what arg() adds besides the payload, so exact comes to
    // MaxCommandLineLength characters, which the assertion below pins at 20000.
    const std::size_t payloadLength = MaxCommandLineLength - base.text.size() - 1;

    TCommandLine exact = base;
    exact.arg(std::string(payloadLength, 'x'));
    ASSERT_EQ(exact.text.size(), 20000u);
    EXPECT_TRUE(WinExecAndWait(exact));
    EXPECT_TRUE(exists(marker));
    std::filesystem::remove(marker);
    EXPECT_TRUE(RunProcessRedirected(exact, output));
    EXPECT_EQ(readFile(output), std::string(payloadLength, 'x'));

    // Both files are cleared so that their absence after the refused runs proves nothing started.
    // A text one character over, 20001, is refused by all three launchers.
    std::filesystem::remove(marker);
    std::filesystem::remove(output);
    TCommandLine tooLong = base;
    tooLong.arg(std::string(payloadLength + 1, 'x'));
    ASSERT_EQ(tooLong.text.size(), 20001u);
    EXPECT_FALSE(WinExecAndWait(tooLong));
    EXPECT_FALSE(runAndWait(tooLong).started);
    EXPECT_FALSE(RunProcessRedirected(tooLong, output));
    EXPECT_FALSE(exists(marker));
    EXPECT_FALSE(exists(output));
}

namespace {

// What the child shell holds: its descriptors, and where 0 and 2 lead.
// /proc/$$ is the shell itself, not the commands it runs to look; no
// pipeline, whose pipe the shell would hold while ls looks.
TCommandLine descriptorReport() {
    return shell("ls /proc/$$/fd; readlink /proc/$$/fd/0 /proc/$$/fd/2");
}
// ls lists only 0, 1 and 2, then readlink shows standard input and standard error both leading to
// /dev/null; 1 is the output file being read.
const std::string onlyStandardDescriptors = "0\n1\n2\n/dev/null\n/dev/null\n";

}  // namespace

// leaky is opened without O_CLOEXEC and numbered 3 or higher, so a child listing only 0, 1 and 2
// shows the launcher keeps it from the child.
TEST(Launchers, TheChildHoldsOnlyDescriptorsZeroOneTwo) {
    ScratchFolder scratch;
    // A descriptor this process would pass on to any child it exec'd.
    int leaky = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaky, 3);
    const std::string output = scratch / "fds.txt";
    EXPECT_TRUE(RunProcessRedirected(descriptorReport(), output));
    ::close(leaky);
    EXPECT_EQ(readFile(output), onlyStandardDescriptors);
}

// OutputCapture sends this process's streams into parent.txt until release() returns what they
// got. An empty result shows neither child stream reached them.
TEST(Launchers, AChildsOutputNeverReachesTheParentsStreams) {
    ScratchFolder scratch;
    testsupport::OutputCapture capture(scratch / "parent.txt");
    bool started = WinExecAndWait(shell("echo to-stdout; echo to-stderr >&2"));
    const std::string parentSaw = capture.release();
    EXPECT_TRUE(started);
    EXPECT_EQ(parentSaw, "");
}

// The parent sets MAGICK_CONFIGURE_PATH to "/elsewhere/", yet the child sees programFolder() +
// "/magick/". A grep count of 1 shows it holds that one entry only, while HELPERS_TEST_MARKER
// passes through unchanged.
TEST(Launchers, ChildrenGetTheParentsEnvironmentAndOurMagickConfigurePath) {
    ScratchFolder scratch;
    EnvGuard marker("HELPERS_TEST_MARKER", "passed on");
    EnvGuard magick("MAGICK_CONFIGURE_PATH", "/elsewhere/");
    const std::string output = scratch / "env.txt";
    ASSERT_TRUE(RunProcessRedirected(
        shell("printf '%s|%s|' \"$HELPERS_TEST_MARKER\" \"$MAGICK_CONFIGURE_PATH\"; env | grep -c '^MAGICK_CONFIGURE_PATH='"),
        output));
    EXPECT_EQ(readFile(output), "passed on|" + programFolder() + "/magick/|1\n");
}

// Four threads each launch 15 children, 60 in all, each with its own output file. Each thread
// records failures only in its own vector, so no lock is needed. front() is evaluated only when a
// check fails, that is, when the vector is not empty.
TEST(Launchers, FourThreadsLaunchAtOnce) {
    ScratchFolder scratch;
    constexpr int threadCount = 4;
    constexpr int runsPerThread = 15;
    std::vector<std::string> failures[threadCount];
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            for (int run = 0; run < runsPerThread; ++run) {
                const std::string output = scratch / ("out-" + std::to_string(t) + "-" + std::to_string(run));
                // Each report also shows no other thread's output file leaked in.
                TCommandLine command = shell("echo \"$0\"; ls /proc/$$/fd", {std::to_string(t)});
                TProcessResult result = runAndWait(command, output);
                const std::string expected = std::to_string(t) + "\n0\n1\n2\n";
                std::string got = readFile(output);
                if (!result.succeeded() || got != expected) failures[t].push_back(output + ": " + got);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < threadCount; ++t) EXPECT_TRUE(failures[t].empty()) << failures[t].front();
}
