// The engine program ended by SIGTERM (as `timeout` and service managers
// end programs), SIGINT or SIGHUP (a terminal's interrupt or hangup) while one of its
// children runs: the resolution probe (identify, on a thread of its own
// while the photo loads) or the white-balance tool hueleveller with its
// ImageMagick child. The run must end with status 1 and one message line,
// leave no child or grandchild running, leave its temporary folder empty
// and write no output: the previous output stays as it was and no
// temporary file lies beside it.
//
// The child is held at a real ImageMagick start (see StoppedRuns.h), so
// the signal always comes while it runs, on any machine.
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
using testsupport::TProcessEntry;

// Which child the signal finds running.
enum class THeldChild { ResolutionProbe, WhiteBalanceTool };

struct TStopCase {
    const char* name;
    int signal;
    THeldChild held;
    const char* lastLine;
};
// The case's name where gtest shows the parameter (ctest -N).
void PrintTo(const TStopCase& c, std::ostream* os) { *os << c.name; }

// The ImageMagick process that is to be held, when it has started.
bool heldChildRuns(pid_t engine, THeldChild held) {
    const std::vector<TProcessEntry> below = testsupport::descendantsOf(engine);
    for (const TProcessEntry& entry : below) {
        if (held == THeldChild::ResolutionProbe) {
            if (entry.parent == engine && entry.program.starts_with("identify")) return true;
        } else if (entry.program.starts_with("convert")) {
            for (const TProcessEntry& parent : below)
                if (parent.pid == entry.parent && parent.program == "hueleveller" && parent.parent == engine)
                    return true;
        }
    }
    return false;
}

class EngineStopped : public ::testing::TestWithParam<TStopCase> {};

TEST_P(EngineStopped, EndsItsChildrenRemovesItsFilesAndWritesNoOutput) {
    const TStopCase& c = GetParam();
    testsupport::TempDir dir;
    const std::string folder = fs::canonical(dir.path()).string();
    const std::string tmp = folder + "/tmp";
    const std::string out = folder + "/out";
    fs::create_directories(tmp);
    fs::create_directories(out);
    const std::string photo = folder + "/photo.jpg";
    testsupport::runTool("convert", {"-size", "320x200", "gradient:#7a5030-#d0b090", "-quality", "90", photo});
    // The output of an earlier run: it must survive the stopped one.
    const std::string output = out + "/photo_vt.jpg";
    const std::string previous = "the previous output";
    testsupport::writeFile(output, previous);

    testsupport::TMagickHold magick(folder + "/config");
    testsupport::TBackgroundProgram engine(
        {testsupport::programFolder() + "/vantorellEngine", photo, output, "AUTOMATIC"},
        {"TMPDIR=" + tmp, magick.environmentEntry()}, folder + "/engine.out");
    ASSERT_GT(engine.pid(), 0);

    // Every ImageMagick start before the one to hold goes on; that one
    // cannot get past the FIFO.
    const auto heldOneRuns = [&] { return heldChildRuns(engine.pid(), c.held); };
    while (!heldOneRuns()) {
        ASSERT_TRUE(engine.running()) << "the engine ended before its child could be held:\n" << engine.output();
        if (!magick.releaseUnless(heldOneRuns)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    testsupport::expectStoppedCleanly(engine, c.signal, tmp, c.lastLine);
    EXPECT_EQ(testsupport::namesIn(out), std::vector<std::string>{"photo_vt.jpg"});
    EXPECT_EQ(testsupport::readAll(output), previous);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, EngineStopped,
    ::testing::Values(
        TStopCase{"SigtermDuringWhiteBalance", SIGTERM, THeldChild::WhiteBalanceTool, "Ended by SIGTERM"},
        TStopCase{"SigintDuringWhiteBalance", SIGINT, THeldChild::WhiteBalanceTool, "Ended by SIGINT"},
        TStopCase{"SigtermDuringResolutionProbe", SIGTERM, THeldChild::ResolutionProbe, "Ended by SIGTERM"},
        TStopCase{"SigintDuringResolutionProbe", SIGINT, THeldChild::ResolutionProbe, "Ended by SIGINT"},
        // A closed terminal reaches the engine's process group alone.
        TStopCase{"SighupDuringWhiteBalance", SIGHUP, THeldChild::WhiteBalanceTool, "Ended by SIGHUP"}),
    [](const ::testing::TestParamInfo<TStopCase>& info) { return std::string(info.param.name); });

}  // namespace
