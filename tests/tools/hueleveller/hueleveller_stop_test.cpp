// hueleveller ended by SIGTERM or SIGINT while an ImageMagick step runs
// (as the engine ends it when the engine itself is stopped): the step is
// ended, the work folder removed, the result file left as it was, and the
// run ends with status 1 and one line. The step is held at a real
// ImageMagick start (see StoppedRuns.h).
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

class HuelevellerStopped : public ::testing::TestWithParam<TStopCase> {};

TEST_P(HuelevellerStopped, EndsItsStepRemovesItsWorkFolderAndKeepsTheResultFile) {
    const TStopCase& c = GetParam();
    testsupport::TempDir dir;
    const std::string folder = fs::canonical(dir.path()).string();
    const std::string tmp = folder + "/tmp";
    const std::string results = folder + "/results";
    fs::create_directories(tmp);
    fs::create_directories(results);
    const std::string photo = folder + "/photo.bmp";
    testsupport::runTool("convert", {"-size", "64x48", "gradient:#806040-#f0e0c0", "-type", "TrueColor", photo});
    const std::string result = results + "/coefficients.ini";
    const std::string previous = "[coeff]\r\nredratio_value=7\r\n";
    testsupport::writeFile(result, previous);

    testsupport::TMagickHold magick(folder + "/config");
    testsupport::TBackgroundProgram tool({testsupport::programFolder() + "/hueleveller", photo, result},
                                         {"TMPDIR=" + tmp, magick.environmentEntry()}, folder + "/tool.out");
    ASSERT_GT(tool.pid(), 0);
    const auto stepRuns = [&] {
        for (const auto& entry : testsupport::descendantsOf(tool.pid()))
            if (entry.parent == tool.pid() && entry.program.starts_with("convert")) return true;
        return false;
    };
    while (!stepRuns()) {
        ASSERT_TRUE(tool.running()) << "hueleveller ended before its step could be held:\n" << tool.output();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    testsupport::expectStoppedCleanly(tool, c.signal, tmp, c.lastLine);
    EXPECT_EQ(testsupport::readAll(result), previous);
    EXPECT_EQ(testsupport::namesIn(results), std::vector<std::string>{"coefficients.ini"});
}

INSTANTIATE_TEST_SUITE_P(Signals, HuelevellerStopped,
                         ::testing::Values(TStopCase{"Sigterm", SIGTERM, "EStopped: Ended by SIGTERM"},
                                           TStopCase{"Sigint", SIGINT, "EStopped: Ended by SIGINT"}),
                         [](const ::testing::TestParamInfo<TStopCase>& info) { return std::string(info.param.name); });

}  // namespace
