// The engine runs: failed photos, live progress, and a driver that is ended
// while the engine works.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "BatchDriverHarness.h"

namespace batchdriver_test {
namespace {

using Clock = std::chrono::steady_clock;

TEST(BatchDriverFailures, AFailedPhotoIsReportedAndTheBatchGoesOn) {
    struct Case {
        const char* what;
        std::string name;
        bool staleOutput;  // an output from an earlier batch lies in place
    };
    const std::vector<Case> cases = {
        {"engine exits with an error", "broken.jpg", false},
        {"engine exits cleanly but writes nothing", "silent.jpg", false},
        {"an old output left unchanged is no result", "silent.jpg", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BatchFolder folder;
        const std::string bad = folder.file(c.name);
        const std::string good = folder.file("good.jpg");
        if (c.staleOutput) folder.writeFile(c.name.substr(0, c.name.find('.')) + "_vt.jpg", "old");
        const std::string list = folder.writeList({bad, good});

        const DriverRun run = folder.run({"flow.ini", list, "#SAMEASORIGINAL", "_vt", ".jpg"});

        const auto badJob = run.out.find("Processing file " + bad + ":\n");
        const auto goodJob = run.out.find("Processing file " + good + ":\n");
        ASSERT_NE(badJob, std::string::npos) << run.out;
        ASSERT_NE(goodJob, std::string::npos) << run.out;
        EXPECT_NE(run.out.find("\n#failed " + bad + "\n#done 1/2\n", badJob), std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find("#done 2/2\nProcessing complete.\n", goodJob), std::string::npos)
            << run.out;
        EXPECT_EQ(run.out.find("#failed " + good), std::string::npos) << run.out;
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_TRUE(folder.exists("good_vt.jpg"));
    }
}

TEST(BatchDriverFailures, ALineWithANulByteIsAFailedPhotoNotACutPath) {
    BatchFolder folder;
    folder.writeFile("a.jpg", "photo");
    const std::string cut = folder.file("a.jpg") + std::string(1, '\0') + "b.jpg";
    const std::string list = folder.writeList({cut, folder.file("good.jpg")});

    const DriverRun run = folder.run({"flow.ini", list, "#SAMEASORIGINAL", "_vt", ".jpg"});

    EXPECT_NE(run.out.find("\n#failed " + cut + "\n#done 1/2\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("#done 2/2\nProcessing complete.\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.exitStatus, 1);
    const auto runs = folder.engineRuns();
    ASSERT_EQ(runs.size(), 1u) << "the engine never saw the cut path";
    EXPECT_EQ(runs[0].args.at(0), folder.file("good.jpg"));
}

TEST(BatchDriverProgress, DoneLinesArriveWhileTheBatchRuns) {
    BatchFolder folder;
    const std::string list = folder.writeList({folder.file("first.jpg"), folder.file("hold.jpg")});
    LiveDriver driver(folder, {"flow.ini", list, "#SAMEASORIGINAL", "_vt", ".jpg"});

    // The second engine run cannot end before "go" exists, so the first
    // done line can only arrive now if the driver hands out its lines at once.
    std::string line;
    std::vector<std::string> lines;
    while (driver.readLine(line) && line != "#done 1/2") lines.push_back(line);
    ASSERT_EQ(line, "#done 1/2") << "no live done line; got " << lines.size() << " lines";
    const auto firstDone = Clock::now();
    EXPECT_FALSE(folder.exists("hold_vt.jpg"));

    const auto released = Clock::now();
    folder.writeFile("go", "");
    std::vector<std::string> rest;
    while (driver.readLine(line)) rest.push_back(line);
    const auto lastDone = Clock::now();

    EXPECT_EQ(rest, (std::vector<std::string>{
                        "Processing file " + folder.file("hold.jpg") + ":",
                        q(folder.enginePath()) + " " + q(folder.file("hold.jpg")) + " " +
                            q(folder.file("hold_vt.jpg")) + " " + q(folder.file("flow.ini")),
                        "#done 2/2", "Processing complete."}));
    EXPECT_LE(firstDone, released);
    EXPECT_LE(released, lastDone);
    EXPECT_EQ(driver.wait(), 0);
}

TEST(BatchDriverCancel, EndingTheDriverLeavesTheEngineToFinishItsPhoto) {
    BatchFolder folder;
    const std::string list = folder.writeList({folder.file("hold.jpg"), folder.file("next.jpg")});
    LiveDriver driver(folder, {"flow.ini", list, "#SAMEASORIGINAL", "_vt", ".jpg"});

    // The engine has started once it has logged its arguments.
    ASSERT_TRUE(waitForEngineRuns(folder, 1));
    ASSERT_EQ(::kill(driver.pid(), SIGTERM), 0);
    EXPECT_EQ(driver.wait(), 128 + SIGTERM);

    // The pipe ends with the driver: the engine does not hold it open.
    std::string line;
    std::vector<std::string> lines;
    while (driver.readLine(line)) lines.push_back(line);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("\"", 0), 0u) << "the last line is the command line";
    EXPECT_FALSE(folder.exists("hold_vt.jpg"));

    folder.writeFile("go", "");
    EXPECT_TRUE(waitForFile(folder.file("hold_vt.jpg"))) << "the engine finished its photo";
    EXPECT_EQ(folder.engineRuns().size(), 1u) << "no further photo was started";
}

// A terminal's interrupt is no cancel: the engine run in progress is ended
// too (it cleans up after itself), no output appears, and the batch ends
// with one line and status 1.
TEST(BatchDriverCancel, AnInterruptEndsTheEngineRunToo) {
    BatchFolder folder;
    const std::string list = folder.writeList({folder.file("hold.jpg"), folder.file("next.jpg")});
    LiveDriver driver(folder, {"flow.ini", list, "#SAMEASORIGINAL", "_vt", ".jpg"});

    ASSERT_TRUE(waitForEngineRuns(folder, 1));
    ASSERT_EQ(::kill(driver.pid(), SIGINT), 0);
    EXPECT_EQ(driver.wait(), 1);

    std::string line;
    std::vector<std::string> lines;
    while (driver.readLine(line)) lines.push_back(line);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Ended by SIGINT");

    // The driver waited for the engine's end before it ended: with the
    // engine gone, nothing writes the output any more.
    EXPECT_FALSE(folder.exists("hold_vt.jpg"));
    EXPECT_EQ(folder.engineRuns().size(), 1u) << "no further photo was started";
}

}  // namespace
}  // namespace batchdriver_test
