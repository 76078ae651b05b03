#include "platform/webupdate/ProcessEnding.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/UpdateRelease.h"

using namespace testsupport;
using webupdate::endProgramProcesses;

namespace {

// A folder of stand-ins that writes a log of their starts.
struct StandInFolder {
    TempDir folder{"ending"};
    std::string log = folder.file("standin.log");
    std::string env() const { return "GLIMORA_STANDIN_LOG=" + log; }
    // Waits until the stand-in has set itself up.
    bool ready(int count) const {
        return eventually([&] {
            const std::string text = readAll(log);
            int found = 0;
            for (std::size_t at = 0; (at = text.find("ready\n", at)) != std::string::npos; ++at) ++found;
            return found >= count;
        });
    }
};

}  // namespace

TEST(ProcessEnding, EndsExactlyTheNamedProgram) {
    StandInFolder f;
    TRunningProgram glimora(installStandIn(f.folder.path(), "glimora"), {f.env()});
    TRunningProgram batch(installStandIn(f.folder.path(), "glimorabatchprocessor"), {f.env()});
    TRunningProgram prefix(installStandIn(f.folder.path(), "glimor"), {f.env()});
    ASSERT_TRUE(f.ready(3));

    EXPECT_EQ(endProgramProcesses(f.folder.path(), "glimora"), 1);
    EXPECT_FALSE(glimora.alive());
    EXPECT_TRUE(batch.alive());
    EXPECT_TRUE(prefix.alive());
    EXPECT_EQ(endProgramProcesses(f.folder.path(), "glimora"), 0);  // none left: no failure
}

TEST(ProcessEnding, AReplacedRunningProgramStillCounts) {
    StandInFolder f;
    const std::string program = installStandIn(f.folder.path(), "glimora");
    TRunningProgram glimora(program, {f.env()});
    ASSERT_TRUE(f.ready(1));
    ASSERT_EQ(::unlink(program.c_str()), 0);  // the kernel now shows "glimora (deleted)"
    EXPECT_EQ(endProgramProcesses(f.folder.path(), "glimora"), 1);
    EXPECT_FALSE(glimora.alive());
}

TEST(ProcessEnding, OneThatIgnoresTermIsKilledAfterTheGraceTime) {
    StandInFolder f;
    TRunningProgram stubborn(installStandIn(f.folder.path(), "glimora"), {f.env(), "GLIMORA_STANDIN_IGNORE_TERM=1"});
    ASSERT_TRUE(f.ready(1));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(endProgramProcesses(f.folder.path(), "glimora", std::chrono::milliseconds(1500)), 1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));  // TERM was not enough
    EXPECT_FALSE(stubborn.alive());
}

TEST(ProcessEnding, TheSameNameInAnotherFolderIsLeftAlone) {
    StandInFolder f;
    StandInFolder other;
    TRunningProgram elsewhere(installStandIn(other.folder.path(), "glimora"), {other.env()});
    ASSERT_TRUE(other.ready(1));
    EXPECT_EQ(endProgramProcesses(f.folder.path(), "glimora"), 0);
    EXPECT_TRUE(elsewhere.alive());
}

TEST(ProcessEnding, AnotherUsersProcessIsNeverTouched) {
    if (::geteuid() != 0) GTEST_SKIP() << "starting a process as another user needs root";
    StandInFolder f;
    ::chmod(f.folder.path().c_str(), 0755);
    const std::string program = installStandIn(f.folder.path(), "glimora");
    const pid_t pid = ::fork();
    if (pid == 0) {
        const gid_t nogroup = 65534;
        if (::setgroups(1, &nogroup) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(126);
        ::execl(program.c_str(), program.c_str(), nullptr);
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(eventually([&] { return webupdate::processExecutable(pid) == program; }));

    EXPECT_EQ(endProgramProcesses(f.folder.path(), "glimora"), 0);
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0);  // still running
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
}
