// A batch through the real vantorellEngine of the program folder: photos
// generated with ImageMagick, one of them unreadable, corrected by a
// workflow settings file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "BatchDriverHarness.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace batchdriver_test {
namespace {

namespace fs = std::filesystem;

TEST(BatchDriverWithTheEngine, AnUnreadablePhotoFailsAndTheOthersAreCorrected) {
    testsupport::TempDir work("batchdriver-engine");
    const std::string folder = fs::canonical(work.path()).string();
    const auto file = [&](const std::string& name) { return folder + "/" + name; };
    fs::create_directory(file("out"));
    fs::create_directory(file("tmp"));

    const std::string first = file("first.jpg");
    const std::string unreadable = file("unreadable.jpg");
    const std::string third = file("third photo.png");
    ASSERT_EQ(testsupport::runProgram("convert", {"-size", "200x150", "gradient:#6f8fd0-#c8d4f0", first}).status, 0);
    ASSERT_EQ(testsupport::runProgram("convert", {"-size", "200x150", "gradient:#d08f6f-#f0d4c8", third}).status, 0);
    testsupport::writeFile(unreadable, "not a photo\n");
    // The workflow file halves the width, so the outputs show it was read.
    const std::string workflow = work.write("workflow.ini", "[Resize]\r\nlandscapeWidth=100\r\n");
    const std::string list = work.write("list", first + "\r\n" + unreadable + "\r\n" + third + "\r\n");

    const DriverRun run = runBuiltDriver({workflow, list, file("out"), "_vt", ".jpg"}, folder,
                                         {"TMPDIR=" + file("tmp")});

    const std::string engine = q(builtProgramFolder() + "/vantorellEngine");
    const auto job = [&](const std::string& input, const std::string& output) {
        return "Processing file " + input + ":\n" + engine + " " + q(input) + " " + q(output) + " " +
               q(workflow) + "\n";
    };
    EXPECT_EQ(run.out, "Configuration file: " + workflow + "\nFiles to process: " + list +
                           "\nOutput folder: " + file("out") + "\nOutput postfix: _vt\n" +
                           job(first, file("out/first_vt.jpg")) + "#done 1/3\n" +
                           job(unreadable, file("out/unreadable_vt.jpg")) + "#failed " + unreadable +
                           "\n#done 2/3\n" + job(third, file("out/third photo_vt.jpg")) +
                           "#done 3/3\nProcessing complete.\n");
    EXPECT_EQ(run.exitStatus, 1) << "one photo failed";

    std::vector<std::string> outputs;
    for (const auto& entry : fs::directory_iterator(file("out"))) outputs.push_back(entry.path().filename());
    std::sort(outputs.begin(), outputs.end());
    EXPECT_EQ(outputs, (std::vector<std::string>{"first_vt.jpg", "third photo_vt.jpg"}));
    for (const std::string& name : outputs) {
        SCOPED_TRACE(name);
        EXPECT_EQ(testsupport::identifyFormat(file("out/" + name), "%m %w %h"), "JPEG 100 75");
    }
}

}  // namespace
}  // namespace batchdriver_test
