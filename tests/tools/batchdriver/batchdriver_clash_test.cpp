// Outputs that would destroy a photo of the batch: a listed photo as
// another's output, two photos of one run with one output, and the same
// file under another spelling. The stand-in engine writes every output it
// is given, so a clash the driver missed shows as a changed original.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "BatchDriverHarness.h"
#include "support/TempDir.h"

namespace batchdriver_test {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// The case's photos (in subfolders where named so) and symbolic links.
void fillFolder(BatchFolder& folder, const std::map<std::string, std::string>& photos,
                const std::map<std::string, std::string>& links) {
    // Names with a subfolder get that folder created first. An entry like "out/keep" with empty
    // bytes exists only to create the folder "out".
    for (const auto& [name, bytes] : photos) {
        fs::create_directories(fs::path(folder.file(name)).parent_path());
        folder.writeFile(name, bytes);
    }
    // create_symlink stores the target text as given, so a relative target is resolved from the
    // link's own folder.
    for (const auto& [name, target] : links) fs::create_symlink(target, folder.file(name));
}

// One scenario: the folder's files, the list, the trailing driver parameters, and what the driver
// must report and write.
struct ClashCase {
    const char* what;
    std::map<std::string, std::string> photos;  // name in the folder -> bytes
    std::map<std::string, std::string> links;   // link name -> what it names
    Strings list;                               // names in the folder
    Strings tail;                               // parameters 3 on; "@" is the folder
    Strings failed;                             // list lines reported failed, in order
    Strings clashes;                            // the clash lines, "@" is the folder
    Strings written;                            // outputs the batch made or replaced
};

// Replaces every '@' with the folder path, so expected lines and parameters can name the test's
// folder before it exists.
std::string inFolder(const BatchFolder& folder, const std::string& text) {
    std::string out = text;
    for (size_t at; (at = out.find('@')) != std::string::npos;) out.replace(at, 1, folder.path());
    return out;
}

TEST(BatchDriverClashes, NoOutputReplacesAListedPhotoOrAnEarlierOutput) {
    // Outputs go beside the photo, with "_vt" added to the name and ".jpg" as the extension. For
    // example, holiday.jpg maps to holiday_vt.jpg, which in the first case is itself listed, so
    // holiday.jpg fails and holiday_vt.jpg still yields holiday_vt_vt.jpg.
    const Strings sameFolder = {"#SAMEASORIGINAL", "_vt", ".jpg"};
    const std::vector<ClashCase> cases = {
        {"a listed photo as the output of the photo before it",
         {{"holiday.jpg", "photo one"}, {"holiday_vt.jpg", "photo two"}}, {},
         {"holiday.jpg", "holiday_vt.jpg"}, sameFolder, {"holiday.jpg"},
         {"Output clash: @/holiday_vt.jpg would replace the listed photo @/holiday_vt.jpg"},
         {"holiday_vt_vt.jpg"}},
        {"a listed photo as the output of the photo after it",
         {{"holiday.jpg", "photo one"}, {"holiday_vt.jpg", "photo two"}}, {},
         {"holiday_vt.jpg", "holiday.jpg"}, sameFolder, {"holiday.jpg"},
         {"Output clash: @/holiday_vt.jpg would replace the listed photo @/holiday_vt.jpg"},
         {"holiday_vt_vt.jpg"}},
        {"two photos of one name with one output",
         {{"pic.jpg", "jpeg photo"}, {"pic.png", "png photo"}}, {}, {"pic.jpg", "pic.png"}, sameFolder,
         {"pic.png"}, {"Output clash: @/pic_vt.jpg was already written for @/pic.jpg"}, {"pic_vt.jpg"}},
        {"two same-named photos from two folders to one output folder",
         {{"x/IMG_0001.jpg", "first"}, {"y/IMG_0001.jpg", "second"}, {"out/keep", ""}}, {},
         {"x/IMG_0001.jpg", "y/IMG_0001.jpg"}, {"@/out", "_vt", ".jpg"}, {"y/IMG_0001.jpg"},
         {"Output clash: @/out/IMG_0001_vt.jpg was already written for @/x/IMG_0001.jpg"},
         {"out/IMG_0001_vt.jpg"}},
        {"the listed photo spelt through a linked folder",
         {{"p/holiday.jpg", "photo one"}, {"p/holiday_vt.jpg", "photo two"}}, {{"q", "p"}},
         {"p/holiday.jpg", "q/holiday_vt.jpg"}, sameFolder, {"p/holiday.jpg"},
         {"Output clash: @/p/holiday_vt.jpg would replace the listed photo @/q/holiday_vt.jpg"},
         {"q/holiday_vt_vt.jpg"}},
        {"an output that is a link to a listed photo",
         {{"a.jpg", "photo a"}, {"keep.jpg", "photo keep"}}, {{"a_vt.jpg", "keep.jpg"}}, {"a.jpg", "keep.jpg"},
         sameFolder, {"a.jpg"}, {"Output clash: @/a_vt.jpg would replace the listed photo @/keep.jpg"},
         {"keep_vt.jpg"}},
        {"a photo as its own output", {{"a.jpg", "photo a"}}, {}, {"a.jpg"}, {"#SAMEASORIGINAL", "", ".jpg"},
         {"a.jpg"}, {"Output clash: @/a.jpg would replace the listed photo @/a.jpg"}, {}},
        {"an existing output that is no listed photo is replaced",
         {{"a.jpg", "photo a"}, {"a_vt.jpg", "last batch's result"}}, {}, {"a.jpg"}, sameFolder, {}, {},
         {"a_vt.jpg"}},
    };
    // Each case starts in a fresh folder.
    for (const ClashCase& c : cases) {
        SCOPED_TRACE(c.what);
        BatchFolder folder;
        fillFolder(folder, c.photos, c.links);
        Strings lines;
        for (const auto& name : c.list) lines.push_back(folder.file(name));
        const std::string list = folder.writeList(lines);
        Strings args{"flow.ini", list};
        // The arguments are the flow file, the list's absolute path, then the case's tail with '@'
        // replaced.
        for (const auto& arg : c.tail) args.push_back(inFolder(folder, arg));

        const DriverRun run = folder.run(args);

        // Every photo as it was; only the outputs the batch made changed.
        for (const auto& [name, bytes] : c.photos) {
            const bool replaced = std::find(c.written.begin(), c.written.end(), name) != c.written.end();
            EXPECT_EQ(testsupport::readAll(folder.file(name)), replaced ? "corrected\n" : bytes) << name;
        }
        // A link must still be a link afterwards: the batch must not have replaced it with a file.
        for (const auto& [name, target] : c.links) EXPECT_TRUE(fs::is_symlink(folder.file(name)));
        for (const auto& name : c.written) EXPECT_EQ(testsupport::readAll(folder.file(name)), "corrected\n") << name;

        Strings failed, clashes;
        size_t runs = 0;
        // Splits the output at line breaks and ignores any text after the last one. substr(8)
        // drops the "#failed " prefix, leaving the reported path.
        for (size_t at = 0, end; (end = run.out.find('\n', at)) != std::string::npos; at = end + 1) {
            const std::string line = run.out.substr(at, end - at);
            if (line.rfind("#failed ", 0) == 0) failed.push_back(line.substr(8));
            if (line.rfind("Output clash: ", 0) == 0) clashes.push_back(line);
            if (line.rfind("#done ", 0) == 0) ++runs;
        }
        Strings expectedFailed, expectedClashes;
        for (const auto& name : c.failed) expectedFailed.push_back(folder.file(name));
        for (const auto& line : c.clashes) expectedClashes.push_back(inFolder(folder, line));
        EXPECT_EQ(failed, expectedFailed) << run.out;
        EXPECT_EQ(clashes, expectedClashes) << run.out;
        // A failed or clashing line still gets its done line.
        EXPECT_EQ(runs, c.list.size()) << "a done line for every photo";
        // The clash must be found before the engine runs, so engine runs equal listed lines minus
        // failed ones.
        EXPECT_EQ(folder.engineRuns().size(), c.list.size() - c.failed.size()) << "a clashing photo is not run";
        EXPECT_NE(run.out.find("Processing complete.\n"), std::string::npos) << "the rest of the list goes on";
        // Any failed line makes the driver exit with 1. Otherwise it exits with 0.
        EXPECT_EQ(run.exitStatus, c.failed.empty() ? 0 : 1);
    }
}

// A line with the photo and the output of an earlier line, however they are
// spelt, is not run again and is no failure unless that line failed. The
// same photo under a name that gives it another output (a link of another
// name, a hard link) runs again; two photos with the same bytes are two
// photos.
TEST(BatchDriverRepeats, APhotoListedAgainIsNotRunAgain) {
    // hardLinks maps a new name to an existing photo. notWritten lists outputs that must not exist
    // afterwards, such as one for a photo the engine failed on.
    struct RepeatCase {
        const char* what;
        std::map<std::string, std::string> photos;  // name in the folder -> bytes
        std::map<std::string, std::string> links;   // link name -> what it names
        std::map<std::string, std::string> hardLinks;
        Strings list;      // as written in the list; "@" is the folder (the current folder)
        Strings repeats;   // the repeat lines, in order
        Strings engineInputs;  // the photos the engine was given, in order
        Strings failed;    // list lines reported failed
        Strings written;   // outputs made
        Strings notWritten;
    };
    const std::vector<RepeatCase> cases = {
        {"the same line twice", {{"a.jpg", "photo a"}}, {}, {}, {"@/a.jpg", "@/a.jpg"},
         {"Repeat of line 1, not run again: @/a.jpg"}, {"@/a.jpg"}, {}, {"a_vt.jpg"}, {}},
        {"another spelling of the same path", {{"a.jpg", "photo a"}, {"sub/keep", ""}}, {}, {},
         {"a.jpg", "@/./a.jpg", "@/sub/../a.jpg", "./a.jpg"},
         {"Repeat of line 1, not run again: a.jpg", "Repeat of line 1, not run again: a.jpg",
          "Repeat of line 1, not run again: a.jpg"},
         {"@/a.jpg"}, {}, {"a_vt.jpg"}, {}},
        {"a link of another name to a photo listed before has an output of its own",
         {{"a.jpg", "photo a"}, {"b.jpg", "photo b"}}, {{"link.jpg", "a.jpg"}}, {},
         {"@/a.jpg", "@/b.jpg", "@/link.jpg"}, {}, {"@/a.jpg", "@/b.jpg", "@/link.jpg"}, {},
         {"a_vt.jpg", "b_vt.jpg", "link_vt.jpg"}, {}},
        {"a link in another folder replaces an older output there",
         {{"a.jpg", "photo a"}, {"other/link_vt.jpg", "an older output"}}, {{"other/link.jpg", "../a.jpg"}}, {},
         {"@/a.jpg", "@/other/link.jpg"}, {}, {"@/a.jpg", "@/other/link.jpg"}, {},
         {"a_vt.jpg", "other/link_vt.jpg"}, {}},
        {"a hard link listed before the photo", {{"a.jpg", "photo a"}}, {}, {{"hard.jpg", "a.jpg"}},
         {"@/hard.jpg", "@/a.jpg"}, {}, {"@/hard.jpg", "@/a.jpg"}, {}, {"hard_vt.jpg", "a_vt.jpg"}, {}},
        {"a linked folder spelt before its target",
         {{"sub/a.jpg", "photo a"}}, {{"lnk", "sub"}}, {}, {"@/lnk/a.jpg", "@/sub/a.jpg"},
         {"Repeat of line 1, not run again: @/lnk/a.jpg"}, {"@/lnk/a.jpg"}, {}, {"sub/a_vt.jpg"}, {}},
        {"a \"..\" after a linked folder is the parent of the link's target",
         {{"a.jpg", "photo a"}, {"sub/a.jpg", "photo sub/a"}, {"sub/deep/keep", ""}}, {{"dirlink", "sub/deep"}}, {},
         {"@/a.jpg", "@/dirlink/../a.jpg", "@/sub/a.jpg"},
         {"Repeat of line 2, not run again: @/dirlink/../a.jpg"}, {"@/a.jpg", "@/dirlink/../a.jpg"}, {},
         {"a_vt.jpg", "sub/a_vt.jpg"}, {}},
        {"relative lines run from the driver's folder, their outputs beside them",
         {{"a.jpg", "photo a"}, {"sub/b.jpg", "photo b"}}, {}, {}, {"a.jpg", "sub/b.jpg", "./sub/../a.jpg"},
         {"Repeat of line 1, not run again: a.jpg"}, {"@/a.jpg", "@/sub/b.jpg"}, {},
         {"a_vt.jpg", "sub/b_vt.jpg"}, {}},
        {"two photos with the same bytes", {{"a.jpg", "same"}, {"copy.jpg", "same"}}, {}, {},
         {"@/a.jpg", "@/copy.jpg"}, {}, {"@/a.jpg", "@/copy.jpg"}, {}, {"a_vt.jpg", "copy_vt.jpg"}, {}},
        {"a repeat of a photo the engine failed on", {{"broken.jpg", "photo"}}, {}, {},
         {"@/broken.jpg", "@/broken.jpg"}, {"Repeat of line 1, not run again: @/broken.jpg"}, {"@/broken.jpg"},
         {"@/broken.jpg", "@/broken.jpg"}, {}, {"broken_vt.jpg"}},
        {"a repeat of a photo that was not run for a clash",
         {{"holiday.jpg", "photo one"}, {"holiday_vt.jpg", "photo two"}}, {}, {},
         {"@/holiday.jpg", "@/holiday_vt.jpg", "holiday.jpg"}, {"Repeat of line 1, not run again: @/holiday.jpg"},
         {"@/holiday_vt.jpg"}, {"@/holiday.jpg", "holiday.jpg"}, {"holiday_vt_vt.jpg"}, {}},
    };
    for (const RepeatCase& c : cases) {
        SCOPED_TRACE(c.what);
        BatchFolder folder;
        fillFolder(folder, c.photos, c.links);
        // Hard links are made after fillFolder, because their targets must exist first.
        for (const auto& [name, target] : c.hardLinks) fs::create_hard_link(folder.file(target), folder.file(name));
        Strings lines;
        for (const auto& line : c.list) lines.push_back(inFolder(folder, line));
        const std::string list = folder.writeList(lines);

        // The list is read with the folder as the current folder, so relative lines such as
        // "a.jpg" name files in the folder.
        const DriverRun run = folder.run({"flow.ini", list, "#SAMEASORIGINAL", "_vt", ".jpg"});

        Strings repeats, failed, done;
        for (size_t at = 0, end; (end = run.out.find('\n', at)) != std::string::npos; at = end + 1) {
            const std::string line = run.out.substr(at, end - at);
            if (line.rfind("Repeat of ", 0) == 0) repeats.push_back(line);
            if (line.rfind("#failed ", 0) == 0) failed.push_back(line.substr(8));
            if (line.rfind("#done ", 0) == 0) done.push_back(line);
        }
        Strings expectedRepeats, expectedFailed, expectedDone, engineInputs, expectedInputs;
        for (const auto& line : c.repeats) expectedRepeats.push_back(inFolder(folder, line));
        for (const auto& line : c.failed) expectedFailed.push_back(inFolder(folder, line));
        for (const auto& line : c.engineInputs) expectedInputs.push_back(inFolder(folder, line));
        // Every list line, repeats included, gets a done line counted against the full list
        // length. For example, four lines give "#done 1/4" through "#done 4/4".
        for (size_t k = 1; k <= c.list.size(); ++k)
            expectedDone.push_back("#done " + std::to_string(k) + "/" + std::to_string(c.list.size()));
        for (const EngineRun& engineRun : folder.engineRuns()) {
            engineInputs.push_back(engineRun.args.at(0));
            // The output lies beside the photo, in the folder the photo's
            // path names, and is given as an absolute path.
            const std::string& input = engineRun.args.at(0);
            // The expected output is the input up to its last '.' plus "_vt.jpg". For example,
            // "@/other/link.jpg" gives "@/other/link_vt.jpg". Both are absolute, even for relative
            // list lines, because the expected inputs start with "@/".
            EXPECT_EQ(engineRun.args.at(1), input.substr(0, input.rfind('.')) + "_vt.jpg");
        }
        EXPECT_EQ(repeats, expectedRepeats) << run.out;
        EXPECT_EQ(engineInputs, expectedInputs) << run.out;
        EXPECT_EQ(failed, expectedFailed) << run.out;
        EXPECT_EQ(done, expectedDone) << run.out;
        EXPECT_NE(run.out.find("Processing complete.\n"), std::string::npos) << run.out;
        EXPECT_EQ(run.exitStatus, c.failed.empty() ? 0 : 1) << run.out;
        for (const auto& name : c.written) EXPECT_EQ(testsupport::readAll(folder.file(name)), "corrected\n") << name;
        for (const auto& name : c.notWritten) EXPECT_FALSE(folder.exists(name)) << name;
        // Photos not listed as written must be byte-for-byte unchanged.
        for (const auto& [name, bytes] : c.photos) {
            const bool madeHere = std::find(c.written.begin(), c.written.end(), name) != c.written.end();
            if (!madeHere) {
                EXPECT_EQ(testsupport::readAll(folder.file(name)), bytes) << "a photo is left as it was";
            }
        }
    }
}

// Running the same batch twice replaces the first run's outputs; a clash
// found in the first run is found again.
TEST(BatchDriverClashes, ASecondRunOfTheSameBatchReplacesItsOwnOutputs) {
    // a.jpg and a.png both map to a_vt.jpg, so in each run a.png clashes with the output written
    // for a.jpg.
    BatchFolder folder;
    folder.writeFile("a.jpg", "photo a");
    folder.writeFile("a.png", "photo a as png");
    const std::string list = folder.writeList({folder.file("a.jpg"), folder.file("a.png")});
    const Strings args = {"flow.ini", list, "#SAMEASORIGINAL", "_vt", ".jpg"};

    const DriverRun first = folder.run(args);
    // The hand edit shows that the second run replaces its own earlier output rather than treating
    // it as a clash.
    folder.writeFile("a_vt.jpg", "edited by hand since");
    const DriverRun second = folder.run(args);

    EXPECT_EQ(testsupport::readAll(folder.file("a_vt.jpg")), "corrected\n");
    // Everything before the first "Processing file" line is ignored. From there on, both runs must
    // print the same, so the clash is reported again.
    EXPECT_EQ(first.out.substr(first.out.find("Processing file")),
              second.out.substr(second.out.find("Processing file")));
    EXPECT_EQ(second.exitStatus, 1);
    // engine.log accumulates across both runs, so 2 means a.jpg ran once in each.
    EXPECT_EQ(folder.engineRuns().size(), 2u) << "a.png is run in neither";
}

}  // namespace
}  // namespace batchdriver_test
