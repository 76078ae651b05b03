// A batch through the real vantorellEngine of the program folder: photos
// generated with ImageMagick, one of them unreadable, corrected by a
// workflow settings file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "BatchDriverHarness.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace batchdriver_test {
namespace {

namespace fs = std::filesystem;

// The list is the good first photo, then the unreadable one, then the third, so the failure sits
// between two photos that must still be corrected. The test checks the exact output, the exit
// status, and which files appear in "out".
TEST(BatchDriverWithTheEngine, AnUnreadablePhotoFailsAndTheOthersAreCorrected) {
    testsupport::TempDir work("batchdriver-engine");
    // Resolved with canonical so that every expected path built from it has no links or relative
    // parts.
    const std::string folder = fs::canonical(work.path()).string();
    const auto file = [&](const std::string& name) { return folder + "/" + name; };
    fs::create_directory(file("out"));
    // "tmp" is passed as TMPDIR, so the engine's temporary files land inside the test folder and
    // are removed with it.
    fs::create_directory(file("tmp"));

    const std::string first = file("first.jpg");
    const std::string unreadable = file("unreadable.jpg");
    const std::string third = file("third photo.png");
    // Both photos are 200x150 landscapes, so the workflow's landscapeWidth=100 should give outputs
    // of 100x75 (150 * 100 / 200). ASSERT stops the test if the photo cannot be made.
    ASSERT_EQ(testsupport::runProgram("convert", {"-size", "200x150", "gradient:#6f8fd0-#c8d4f0", first}).status, 0);
    ASSERT_EQ(testsupport::runProgram("convert", {"-size", "200x150", "gradient:#d08f6f-#f0d4c8", third}).status, 0);
    // The name ends in ".jpg" but the bytes are text, so the engine itself must be the one to
    // reject it.
    testsupport::writeFile(unreadable, "not a photo\n");
    // The workflow file halves the width, so the outputs show it was read.
    const std::string workflow = work.write("workflow.ini", "[Resize]\r\nlandscapeWidth=100\r\n");
    // Lines end in CRLF. The third path holds a space, and its output name keeps it: "third
    // photo_vt.jpg".
    const std::string list = work.write("list", first + "\r\n" + unreadable + "\r\n" + third + "\r\n");

    // The arguments are settings file, list, output folder, postfix and extension. The driver runs
    // in the test folder.
    const DriverRun run = runBuiltDriver({workflow, list, file("out"), "_vt", ".jpg"}, folder,
                                         {"TMPDIR=" + file("tmp")});

    const std::string engine = q(builtProgramFolder() + "/vantorellEngine");
    // Each job prints two lines: "Processing file <input>:" and then the quoted engine command
    // with input, output and settings.
    const auto job = [&](const std::string& input, const std::string& output) {
        return "Processing file " + input + ":\n" + engine + " " + q(input) + " " + q(output) + " " +
               q(workflow) + "\n";
    };
    // Each output is the photo's stem plus "_vt.jpg" in "out". Every job is followed by "#done
    // n/3", and the unreadable one gets "#failed <path>" just before its done line.
    EXPECT_EQ(run.out, "Configuration file: " + workflow + "\nFiles to process: " + list +
                           "\nOutput folder: " + file("out") + "\nOutput postfix: _vt\n" +
                           job(first, file("out/first_vt.jpg")) + "#done 1/3\n" +
                           job(unreadable, file("out/unreadable_vt.jpg")) + "#failed " + unreadable +
                           "\n#done 2/3\n" + job(third, file("out/third photo_vt.jpg")) +
                           "#done 3/3\nProcessing complete.\n");
    // The exit status is 1 when any photo failed, even though the batch ran to the end.
    EXPECT_EQ(run.exitStatus, 1) << "one photo failed";

    std::vector<std::string> outputs;
    for (const auto& entry : fs::directory_iterator(file("out"))) outputs.push_back(entry.path().filename());
    // directory_iterator gives no fixed order, so the names are sorted before they are compared.
    std::sort(outputs.begin(), outputs.end());
    EXPECT_EQ(outputs, (std::vector<std::string>{"first_vt.jpg", "third photo_vt.jpg"}));
    for (const std::string& name : outputs) {
        SCOPED_TRACE(name);
        // "%m %w %h" reports format, width and height. 100x75 proves the workflow file was applied
        // to both photos.
        EXPECT_EQ(testsupport::identifyFormat(file("out/" + name), "%m %w %h"), "JPEG 100 75");
    }
}

// Which file a list line names is the kernel's answer, for the driver and
// the engine alike: a ".." after a linked folder leads to the parent of the
// link's target. Each photo is made in a size of its own, so every output
// shows which photo was read. Every listed photo stays byte for byte as it
// was, and every line gets the output of its own photo.
TEST(BatchDriverWithTheEngine, EveryLineIsRunOnTheFileItsPathNames) {
    // One scenario: files to make, the list to feed, and what must come out.
    struct Case {
        const char* what;
        std::map<std::string, std::string> photos;  // name -> size
        std::map<std::string, std::string> links;   // link -> what it names
        std::map<std::string, std::string> others;  // name -> bytes (no photos)
        // "@" is replaced by the canonical test folder before the list is written.
        std::vector<std::string> list;              // "@" is the folder
        std::map<std::string, std::string> outputs;  // name -> "JPEG width height"
        std::vector<std::string> repeats;            // the repeat lines; "@" is the folder
    };
    // In the first case, "@/dirlink/../p.jpg" goes through sub/deep to sub/p.jpg. Its output is
    // therefore sub/p_vt.jpg (40x30). Collapsing the ".." in the text instead would give
    // @/p_vt.jpg, which is the listed 64x48 photo, and that photo must stay unchanged.
    const std::vector<Case> cases = {
        {"a listed photo spelt as the output of a line through a linked folder",
         {{"p.jpg", "50x50"}, {"p_vt.jpg", "64x48"}, {"sub/p.jpg", "40x30"}},
         {{"dirlink", "sub/deep"}},
         {{"sub/deep/keep", ""}},
         {"@/p_vt.jpg", "@/dirlink/../p.jpg"},
         {{"p_vt_vt.jpg", "JPEG 64 48"}, {"sub/p_vt.jpg", "JPEG 40 30"}},
         {}},
        {"the photo in the link target's parent, listed under both spellings",
         {{"a.jpg", "64x48"}, {"sub/a.jpg", "40x30"}},
         {{"dirlink", "sub/deep"}},
         {{"sub/deep/keep", ""}},
         {"@/a.jpg", "@/dirlink/../a.jpg", "@/sub/a.jpg"},
         {{"a_vt.jpg", "JPEG 64 48"}, {"sub/a_vt.jpg", "JPEG 40 30"}},
         {"Repeat of line 2, not run again: @/dirlink/../a.jpg"}},
        {"a link of another name in another folder replaces the older output there",
         {{"a.jpg", "64x48"}},
         {{"other/link.jpg", "../a.jpg"}},
         {{"other/link_vt.jpg", "an older output"}},
         {"@/a.jpg", "@/other/link.jpg"},
         {{"a_vt.jpg", "JPEG 64 48"}, {"other/link_vt.jpg", "JPEG 64 48"}},
         {}},
        {"relative lines, read from the driver's folder",
         {{"a.jpg", "64x48"}, {"sub/b.jpg", "40x30"}},
         {{"dirlink", "sub/deep"}},
         {{"sub/deep/keep", ""}},
         {"a.jpg", "sub/b.jpg", "dirlink/../b.jpg"},
         {{"a_vt.jpg", "JPEG 64 48"}, {"sub/b_vt.jpg", "JPEG 40 30"}},
         {"Repeat of line 2, not run again: sub/b.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir work("batchdriver-engine");
        const std::string folder = fs::canonical(work.path()).string();
        const auto file = [&](const std::string& name) { return folder + "/" + name; };
        // Every "@" is replaced, one at a time, each search starting again from the beginning of
        // the text.
        const auto inFolder = [&](std::string text) {
            for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, folder);
            return text;
        };
        fs::create_directory(file("tmp"));
        // These files are made first so that link targets such as sub/deep exist; the kernel can
        // only resolve "dirlink/.." through a real folder.
        for (const auto& [name, bytes] : c.others) {
            fs::create_directories(fs::path(file(name)).parent_path());
            testsupport::writeFile(file(name), bytes);
        }
        std::map<std::string, std::string> before;
        for (const auto& [name, size] : c.photos) {
            fs::create_directories(fs::path(file(name)).parent_path());
            ASSERT_EQ(testsupport::runProgram("convert", {"-size", size, "gradient:#6f8fd0-#c8d4f0", file(name)}).status,
                      0);
            // Each photo's bytes are kept here, so that later no listed photo is found altered.
            before[name] = testsupport::readAll(file(name));
        }
        // create_symlink stores the target as given, so it is read relative to the link's folder.
        // For example, other/link.jpg -> ../a.jpg names a.jpg.
        for (const auto& [name, target] : c.links) fs::create_symlink(target, file(name));
        std::string listText;
        for (const auto& line : c.list) listText += inFolder(line) + "\r\n";
        const std::string list = work.write("list", listText);

        // "AUTOMATIC" settings and "#SAMEASORIGINAL" place each output beside the file the line
        // really names.
        const DriverRun run = runBuiltDriver({"AUTOMATIC", list, "#SAMEASORIGINAL", "_vt", ".jpg"}, folder,
                                             {"TMPDIR=" + file("tmp")});

        std::vector<std::string> repeats, expectedRepeats;
        for (const auto& line : c.repeats) expectedRepeats.push_back(inFolder(line));
        // Splits stdout at each '\n' and keeps only the lines that start with "Repeat of ".
        for (size_t at = 0, end; (end = run.out.find('\n', at)) != std::string::npos; at = end + 1) {
            const std::string line = run.out.substr(at, end - at);
            if (line.rfind("Repeat of ", 0) == 0) repeats.push_back(line);
        }
        EXPECT_EQ(run.out.find("#failed"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("Output clash"), std::string::npos) << run.out;
        EXPECT_EQ(repeats, expectedRepeats) << run.out;
        EXPECT_EQ(run.exitStatus, 0) << run.out;
        for (const auto& [name, bytes] : before)
            EXPECT_EQ(testsupport::readAll(file(name)), bytes) << name << " is a listed photo";
        for (const auto& [name, format] : c.outputs)
            EXPECT_EQ(testsupport::identifyFormat(file(name), "%m %w %h"), format) << name;
    }
}

}  // namespace
}  // namespace batchdriver_test
