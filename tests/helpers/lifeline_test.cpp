// The lifeline's handover, one rule for both ways the editor starts a
// child: spawned by the launcher, and forked as QProcess starts the batch
// driver. Either child gets exactly one lifeline entry, naming a
// descriptor it holds open on this process's very pipe; an entry this
// process was handed itself is never passed on. /bin/sh reports what it
// got.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "helpers/CommandLine.h"
#include "helpers/Lifeline.h"
#include "helpers/ProcessRedirected.h"

extern char** environ;

using namespace helpers;
using testsupport::EnvGuard;
using testsupport::readFile;
using testsupport::ScratchFolder;

namespace {

// The child's lifeline entries, their count, and what the descriptor the
// entry names is in the child ("pipe:[inode]").
const char* const Report =
    "printf '%s|%s|' \"$VANTORELL_LIFELINE\" \"$(env | grep -c '^VANTORELL_LIFELINE=')\";"
    " fd=${VANTORELL_LIFELINE%%:*}; [ -n \"$fd\" ] && readlink /proc/$$/fd/$fd";

bool spawnedReport(const std::string& output) {
    return RunProcessRedirected(makeCommandLine({"/bin/sh", "-c", Report}), output);
}

// As QProcess starts a program: forked, the environment and descriptors
// from the handover, standard output into the file.
bool forkedReport(const std::string& output) {
    std::vector<std::string> inherited;
    for (char** entry = environ; *entry; ++entry) inherited.emplace_back(*entry);
    std::vector<std::string> environment = environmentForChild(std::move(inherited), ChildStart::Forked);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) return false;
    const pid_t child = ::fork();
    if (child == 0) {
        const int none = ::open("/dev/null", O_RDWR);
        ::dup2(none, 0);
        ::dup2(out, 1);
        ::dup2(none, 2);
        closeOnExecAllButLifeline();
        const char* argv[] = {"/bin/sh", "-c", Report, nullptr};
        ::execve(argv[0], const_cast<char**>(argv), envp.data());
        ::_exit(127);
    }
    ::close(out);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status);
}

}  // namespace

TEST(LifelineHandover, AHandedEntryIsNeverPassedOnByAProcessWithoutALifeline) {
    ScratchFolder scratch;
    // As a console program started by glimora holds it.
    EnvGuard handed("VANTORELL_LIFELINE", "3:12345");
    ASSERT_TRUE(spawnedReport(scratch / "spawned.txt"));
    EXPECT_EQ(readFile(scratch / "spawned.txt"), "|0|");
    ASSERT_TRUE(forkedReport(scratch / "forked.txt"));
    EXPECT_EQ(readFile(scratch / "forked.txt"), "|0|");
}

// In a process of its own: a lifeline, once held, is held to the end.
TEST(LifelineHandover, EitherChildGetsThisProcesssPipeWhereItsEntrySays) {
    ScratchFolder scratch;
    const std::string spawned = scratch / "spawned.txt";
    const std::string forked = scratch / "forked.txt";
    const std::string expected = scratch / "expected.txt";
    EXPECT_EXIT(
        {
            ::setenv("VANTORELL_LIFELINE", "3:12345", 1);
            holdLifeline();
            const int fd = lifelineForChildren();
            struct stat info {};
            if (fd < 0 || ::fstat(fd, &info) != 0) ::_exit(2);
            const std::string inode = std::to_string(info.st_ino);
            const std::string lines = "3:" + inode + "|1|pipe:[" + inode + "]\n" + std::to_string(fd) + ":" + inode +
                                      "|1|pipe:[" + inode + "]\n";
            testsupport::writeFile(expected, lines);
            ::_exit(spawnedReport(spawned) && forkedReport(forked) ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(readFile(spawned) + readFile(forked), readFile(expected));
}
