// Batch lists and driver arguments that must not act as engine switches or
// end a batch early, through the real vantorellEngine.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BatchDriverHarness.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace batchdriver_test {
namespace {

namespace fs = std::filesystem;

// A written file counts as a template only if it begins with this exact line.
const std::string TemplateHead = ";Template for Vantorell Kitbench configuration file";

// Each test gets a fresh folder holding "out", "tmp", two 80x60 photos and a workflow file. The
// batch runs from that folder.
class HostileBatch : public ::testing::Test {
protected:
    void SetUp() override {
        // work is built as a member before SetUp runs, so its path is already there to resolve.
        folder = fs::canonical(work.path()).string();
        fs::create_directory(file("out"));
        fs::create_directory(file("tmp"));
        first = photo("first.jpg");
        second = photo("second.jpg");
        workflow = work.write("workflow.ini", "[ColorCorrection]\r\nintensity=80\r\n");
    }
    std::string file(const std::string& name) const { return folder + "/" + name; }
    std::string photo(const std::string& name) {
        // EXPECT rather than ASSERT: gtest's ASSERT macros only work in void functions, and this
        // one returns the path.
        EXPECT_EQ(testsupport::runProgram("convert", {"-size", "80x60", "gradient:#6f8fd0-#c8d4f0", file(name)}).status,
                  0);
        return file(name);
    }
    DriverRun drive(const std::vector<std::string>& args) {
        // TMPDIR keeps the engine's temporary files under the test folder, where templatesWritten
        // also looks.
        return runBuiltDriver(args, folder, {"TMPDIR=" + file("tmp")});
    }
    // Every file the batch wrote, anywhere in the test folder, that holds
    // the engine's settings template.
    std::vector<std::string> templatesWritten() const {
        std::vector<std::string> found;
        // The walk covers the whole test folder, including "out" and "tmp". rfind(head, 0) == 0 is
        // a starts-with test.
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file()) continue;
            if (testsupport::readAll(entry.path()).rfind(TemplateHead, 0) == 0) found.push_back(entry.path());
        }
        return found;
    }

    testsupport::TempDir work{"batch-hostile"};
    std::string folder, first, second, workflow;
};

TEST_F(HostileBatch, ATemplateSwitchInTheListOrAsSettingsNeverWritesTheTemplate) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::string settings;
        bool settingsFileNamedLikeTheSwitch;  // a real settings file called "-MakeTemplate"
        std::vector<std::string> failedLines;
        std::vector<std::string> outputs;
    };
    const std::vector<Case> cases = {
        {"list line", {"FIRST", "-MakeTemplate", "SECOND"}, "WORKFLOW", false, {"-MakeTemplate"},
         {"first_vt.jpg", "second_vt.jpg"}},
        {"list line behind a slash", {"/MAKETEMPLATE"}, "WORKFLOW", false, {"/MAKETEMPLATE"}, {}},
        {"settings argument, no such file", {"FIRST", "SECOND"}, "-MakeTemplate", false, {"FIRST", "SECOND"}, {}},
        {"settings argument naming a real file", {"FIRST", "SECOND"}, "-MakeTemplate", true, {},
         {"first_vt.jpg", "second_vt.jpg"}},
    };
    // Replaces the placeholder words with the fixture's real paths and leaves any other text as
    // written.
    const auto resolve = [&](const std::string& text) {
        return text == "FIRST" ? first : text == "SECOND" ? second : text == "WORKFLOW" ? workflow : text;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The driver runs in the test folder, so the relative settings argument "-MakeTemplate"
        // names this file.
        if (c.settingsFileNamedLikeTheSwitch) work.write("-MakeTemplate", "[ColorCorrection]\r\nintensity=80\r\n");
        std::string listText;
        for (const auto& line : c.lines) listText += resolve(line) + "\r\n";
        const std::string list = work.write("list.txt", listText);

        const DriverRun run = drive({resolve(c.settings), list, file("out"), "_vt", ".jpg"});

        EXPECT_EQ(templatesWritten(), std::vector<std::string>{}) << run.out;
        std::vector<std::string> failed;
        for (std::size_t at = run.out.find("#failed "); at != std::string::npos; at = run.out.find("#failed ", at + 1))
            failed.push_back(run.out.substr(at + 8, run.out.find('\n', at) - at - 8));
        std::vector<std::string> expectedFailed;
        for (const auto& line : c.failedLines) expectedFailed.push_back(resolve(line));
        EXPECT_EQ(failed, expectedFailed) << run.out;
        std::vector<std::string> outputs;
        for (const auto& entry : fs::directory_iterator(file("out"))) outputs.push_back(entry.path().filename());
        std::sort(outputs.begin(), outputs.end());
        EXPECT_EQ(outputs, c.outputs);
        EXPECT_EQ(run.exitStatus, expectedFailed.empty() ? 0 : 1);
        // Every case must reach its last done line, so no line or argument ended the batch early.
        EXPECT_NE(run.out.find("#done " + std::to_string(c.lines.size()) + "/" + std::to_string(c.lines.size()) +
                               "\nProcessing complete.\n"),
                  std::string::npos)
            << run.out;
        // The fixture folder is shared by all cases, so the outputs and the switch-named file are
        // removed before the next case.
        fs::remove_all(file("out"));
        fs::create_directory(file("out"));
        fs::remove(file("-MakeTemplate"));
    }
}

TEST_F(HostileBatch, AnOverLongLineFailsAloneBetweenTwoGoodPhotos) {
    // The 12000-character name is far beyond any file name length a filesystem allows, so this
    // line cannot name a real file.
    const std::string longLine = folder + "/" + std::string(12000, 'x') + ".jpg";
    const std::string list = work.write("list.txt", first + "\r\n" + longLine + "\r\n" + second + "\r\n");

    const DriverRun run = drive({workflow, list, file("out"), "_vt", ".jpg"});

    EXPECT_EQ(run.exitStatus, 1) << run.out;
    // That message ends a whole batch. Here only the long line may fail, with "#done 2/3" after
    // it, and both photos must still be written.
    EXPECT_EQ(run.out.find("Failed to execute command line"), std::string::npos);
    EXPECT_NE(run.out.find("#failed " + longLine + "\n#done 2/3\n"), std::string::npos);
    EXPECT_NE(run.out.find("#done 3/3\nProcessing complete.\n"), std::string::npos);
    EXPECT_EQ(run.out.find("#failed " + first), std::string::npos);
    EXPECT_EQ(run.out.find("#failed " + second), std::string::npos);
    EXPECT_TRUE(fs::exists(file("out/first_vt.jpg")));
    EXPECT_TRUE(fs::exists(file("out/second_vt.jpg")));
}

}  // namespace
}  // namespace batchdriver_test
