// The suite's programs started by a parent that holds a lifeline (as
// glimora does) when that parent dies abruptly: each ends as on a stop
// request, ending its own children and removing its work files, and never
// while its parent still runs, even when the thread that started it has
// ended. The parent is a stand-in killed by SIGKILL; the children's work
// is held by the test's own means (a FIFO input, a stand-in engine waiting
// for a file), never by timing.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/StoppedRuns.h"
#include "support/TempDir.h"
#include "tools/batchdriver/BatchDriverHarness.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TBackgroundProgram;

// A hang guard: only a fault runs into it.
bool waitUntil(const std::function<bool()>& done, std::chrono::seconds guard = std::chrono::seconds(120)) {
    const auto end = std::chrono::steady_clock::now() + guard;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Not ended yet (a zombie, whoever is to reap it, has ended).
bool alive(pid_t pid) {
    const std::string stat = testsupport::readAll("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

std::optional<testsupport::TProcessEntry> childNamed(pid_t parent, const std::string& program) {
    for (const auto& entry : testsupport::descendantsOf(parent))
        if (entry.parent == parent && entry.program == program) return entry;
    return std::nullopt;
}

std::optional<testsupport::TProcessEntry> anyChildOf(pid_t parent) {
    for (const auto& entry : testsupport::descendantsOf(parent))
        if (entry.parent == parent) return entry;
    return std::nullopt;
}

void killAndReap(TBackgroundProgram& parent) {
    parent.signal(SIGKILL);
    ASSERT_TRUE(parent.waitForEnd().has_value());
}

TEST(ParentGone, TheNoiseReducerEndsGraphicsMagickAndRemovesItsWorkFolder) {
    testsupport::TempDir dir;
    const std::string folder = fs::canonical(dir.path()).string();
    const std::string tmp = folder + "/tmp";
    const std::string outputs = folder + "/outputs";
    fs::create_directories(tmp);
    fs::create_directories(outputs);
    // GraphicsMagick waits at its input until the test lets it go: never.
    testsupport::TFifoHold input(folder + "/input.bmp");
    const std::string output = outputs + "/smoothed.bmp";
    testsupport::writeFile(output, "the previous output");

    TBackgroundProgram parent({LIFELINE_PARENT, "wait", folder + "/report", testsupport::programFolder() + "/grainsoother",
                               input.path(), output, "1", "50"},
                              {"TMPDIR=" + tmp}, folder + "/parent.out");
    ASSERT_GT(parent.pid(), 0);
    pid_t tool = 0;
    ASSERT_TRUE(waitUntil([&] {
        const auto found = childNamed(parent.pid(), "grainsoother");
        if (found && childNamed(found->pid, "gm")) tool = found->pid;
        return tool != 0 || !parent.running();
    }));
    ASSERT_NE(tool, 0) << "GraphicsMagick was never held under grainsoother";

    ASSERT_NO_FATAL_FAILURE(killAndReap(parent));
    EXPECT_TRUE(waitUntil([&] { return !alive(tool); })) << "grainsoother outlived its parent";
    const std::vector<pid_t> left = testsupport::processesWithEnvironmentEntry("TMPDIR=" + tmp);
    const std::string leftText = testsupport::describe(left);
    testsupport::killLeftovers(left);
    EXPECT_TRUE(left.empty()) << "still running: " << leftText;
    EXPECT_EQ(testsupport::namesIn(tmp), std::vector<std::string>{}) << "left in the temporary folder";
    EXPECT_EQ(testsupport::readAll(output), "the previous output");
    EXPECT_EQ(testsupport::namesIn(outputs), std::vector<std::string>{"smoothed.bmp"});
}

// The batch driver started as the batch dialog starts it, from a thread
// that ends at once: it runs its batch while the parent lives, and once
// the parent is gone it ends the engine run in progress (no output comes
// of it) and starts nothing more.
TEST(ParentGone, TheBatchDriverOutlivesTheThreadThatStartedItButNotItsParent) {
    using namespace batchdriver_test;
    BatchFolder folder;
    folder.writeFile("flow.ini", "");
    const std::string list = folder.writeList({folder.file("hold.jpg"), folder.file("later.jpg"), folder.file("last.jpg")});
    const std::string report = folder.file("report");
    const std::string output = folder.file("driver.out");
    TBackgroundProgram parent({LIFELINE_PARENT, "forget", report, output, folder.file("glimorabatchprocessor"),
                               folder.file("flow.ini"), list, "#SAMEASORIGINAL", "_vt", ".jpg"},
                              {}, folder.file("parent.out"));
    ASSERT_GT(parent.pid(), 0);
    pid_t driver = 0;
    long thread = 0;
    ASSERT_TRUE(waitUntil([&] {
        std::istringstream line(testsupport::readAll(report));
        std::string word;
        return (line >> word >> driver >> thread) && word == "started";
    })) << testsupport::readAll(report);
    // The thread that started the driver is gone from the parent.
    const std::string task = "/proc/" + std::to_string(parent.pid()) + "/task/" + std::to_string(thread);
    ASSERT_TRUE(waitUntil([&] { struct stat info; return ::stat(task.c_str(), &info) != 0; }));

    ASSERT_TRUE(waitForEngineRuns(folder, 1));
    folder.writeFile("go", "");
    EXPECT_TRUE(waitForFile(folder.file("hold_vt.jpg"), 120)) << "the first photo was not finished";
    ASSERT_TRUE(waitForEngineRuns(folder, 2));
    ASSERT_TRUE(alive(driver));
    pid_t engine = 0;
    ASSERT_TRUE(waitUntil([&] {
        const auto found = anyChildOf(driver);
        engine = found ? found->pid : 0;
        return engine != 0;
    }));

    ASSERT_NO_FATAL_FAILURE(killAndReap(parent));
    EXPECT_TRUE(waitUntil([&] { return !alive(driver); })) << "the driver outlived its parent";
    EXPECT_TRUE(waitUntil([&] { return !alive(engine); })) << "the engine run outlived its parent";
    if (alive(driver)) ::kill(driver, SIGKILL);
    if (alive(engine)) ::kill(-engine, SIGKILL);
    // Nothing is left to write the second photo's output.
    folder.writeFile("go-later", "");
    EXPECT_FALSE(folder.exists("later_vt.jpg"));
    EXPECT_EQ(folder.engineRuns().size(), 2u) << "a further photo was started";
    std::string lines = testsupport::readAll(output);
    while (!lines.empty() && lines.back() == '\n') lines.pop_back();
    EXPECT_EQ(lines.substr(lines.rfind('\n') + 1), "Ended: the program that started it is gone") << lines;
}

}  // namespace
