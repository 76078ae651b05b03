// grainsoother ended by SIGTERM or SIGINT while GraphicsMagick runs (as the
// engine ends it when the engine itself is stopped): gm is ended, the work
// folder removed, the output left as it was, and the run ends with status
// 1 and one line. gm is held by its input, a FIFO that the test never
// opens for writing.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/ProgramRun.h"
#include "support/StoppedRuns.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

struct TStopCase {
    const char* name;
    int signal;
    const char* lastLine;
};
// The case's name where gtest shows the parameter (ctest -N).
void PrintTo(const TStopCase& c, std::ostream* os) { *os << c.name; }

class GrainsootherStopped : public ::testing::TestWithParam<TStopCase> {};

TEST_P(GrainsootherStopped, EndsGraphicsMagickRemovesItsWorkFolderAndKeepsTheOutput) {
    const TStopCase& c = GetParam();
    testsupport::TempDir dir;
    const std::string folder = fs::canonical(dir.path()).string();
    const std::string tmp = folder + "/tmp";
    const std::string outputs = folder + "/outputs";
    fs::create_directories(tmp);
    fs::create_directories(outputs);
    testsupport::TFifoHold input(folder + "/input.bmp");
    const std::string output = outputs + "/smoothed.bmp";
    const std::string previous = "the previous output";
    testsupport::writeFile(output, previous);

    testsupport::TBackgroundProgram tool(
        {testsupport::programFolder() + "/grainsoother", input.path(), output, "1", "50"}, {"TMPDIR=" + tmp},
        folder + "/tool.out");
    ASSERT_GT(tool.pid(), 0);
    const auto gmRuns = [&] {
        for (const auto& entry : testsupport::descendantsOf(tool.pid()))
            if (entry.parent == tool.pid() && entry.program == "gm") return true;
        return false;
    };
    while (!gmRuns()) {
        ASSERT_TRUE(tool.running()) << "grainsoother ended before GraphicsMagick could be held:\n" << tool.output();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    testsupport::expectStoppedCleanly(tool, c.signal, tmp, c.lastLine);
    EXPECT_EQ(testsupport::readAll(output), previous);
    EXPECT_EQ(testsupport::namesIn(outputs), std::vector<std::string>{"smoothed.bmp"});
}

INSTANTIATE_TEST_SUITE_P(Signals, GrainsootherStopped,
                         ::testing::Values(TStopCase{"Sigterm", SIGTERM, "EStopped: Ended by SIGTERM"},
                                           TStopCase{"Sigint", SIGINT, "EStopped: Ended by SIGINT"}),
                         [](const ::testing::TestParamInfo<TStopCase>& info) { return std::string(info.param.name); });

}  // namespace
