// The driver's lines, output names and the failures that stop a batch.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BatchDriverHarness.h"
#include "support/RemovedFolder.h"

namespace batchdriver_test {
namespace {

// The four header lines the driver prints before any job, in this order.
std::string echoLines(const std::string& config, const std::string& list,
                      const std::string& folder, const std::string& postfix) {
    return "Configuration file: " + config + "\n" + "Files to process: " + list + "\n" +
           "Output folder: " + folder + "\n" + "Output postfix: " + postfix + "\n";
}

// The list holds a name with a space, an empty line and a name with double quotes. Each must reach
// the engine as one unchanged argument.
TEST(BatchDriverRun, PrintsEveryJobAndPassesAwkwardPathsIntact) {
    BatchFolder folder;
    const std::string config = folder.file("work flow.ini");
    folder.writeFile("work flow.ini", "[Workflow]\r\n");
    const std::string blank = folder.file("my holiday.jpg");
    const std::string quote = folder.file("say \"cheese\".png");
    const std::string list = folder.writeList({blank, "", quote});

    const DriverRun run = folder.run({config, list, "#SAMEASORIGINAL", "_vt", ".jpg"});

    const std::string engine = folder.enginePath();
    const std::string blankOut = folder.file("my holiday_vt.jpg");
    const std::string quoteOut = folder.file("say \"cheese\"_vt.jpg");
    // The empty line gives input "" and output "_vt.jpg": no folder and no stem, just postfix and
    // extension. Its run fails and the batch goes on.
    EXPECT_EQ(run.out,
              echoLines(config, list, "#SAMEASORIGINAL", "_vt") +
                  "Processing file " + blank + ":\n" +
                  q(engine) + " " + q(blank) + " " + q(blankOut) + " " + q(config) + "\n" +
                  "#done 1/3\n"
                  "Processing file :\n" +
                  q(engine) + " \"\" \"_vt.jpg\" " + q(config) + "\n" +
                  "#failed \n"
                  "#done 2/3\n"
                  "Processing file " + quote + ":\n" +
                  q(engine) + " " + q(quote) + " " + q(quoteOut) + " " + q(config) + "\n" +
                  "#done 3/3\n"
                  "Processing complete.\n");
    EXPECT_EQ(run.err, "");
    // Nothing goes to stderr; the exit status of 1 comes only from the empty line.
    EXPECT_EQ(run.exitStatus, 1) << "the empty line's run failed";

    // Each entry records one engine start with its arguments. The empty line's run is the second
    // of three.
    const auto runs = folder.engineRuns();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].args, (std::vector<std::string>{blank, blankOut, config}));
    EXPECT_EQ(runs[1].args, (std::vector<std::string>{"", "_vt.jpg", config}));
    EXPECT_EQ(runs[2].args, (std::vector<std::string>{quote, quoteOut, config}));
    EXPECT_TRUE(folder.exists("my holiday_vt.jpg"));
    EXPECT_TRUE(folder.exists("say \"cheese\"_vt.jpg"));
}

TEST(BatchDriverRun, ExitsZeroWhenEveryPhotoGotItsOutput) {
    BatchFolder folder;
    std::filesystem::create_directory(folder.file("out"));
    const std::string list = folder.writeList({folder.file("a.tif"), folder.file("b.png")});

    // The output folder "out" is relative, with postfix "-x" and extension ".png", so a.tif
    // becomes out/a-x.png.
    const DriverRun run = folder.run({"flow.ini", list, "out", "-x", ".png"});

    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out.find("#failed"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("#done 2/2\nProcessing complete.\n"), std::string::npos) << run.out;
    EXPECT_TRUE(folder.exists("out/a-x.png"));
    EXPECT_TRUE(folder.exists("out/b-x.png"));
}

TEST(BatchDriverRun, EmptyListStartsNothing) {
    BatchFolder folder;
    folder.writeFile("list", "");

    // Only four parameters, so there is no extension. With no lines, the header is followed at
    // once by "Processing complete.".
    const DriverRun run = folder.run({"flow.ini", folder.file("list"), "#SAMEASORIGINAL", "_vt"});

    EXPECT_EQ(run.out, echoLines("flow.ini", folder.file("list"), "#SAMEASORIGINAL", "_vt") +
                           "Processing complete.\n");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_TRUE(folder.engineRuns().empty());
}

TEST(BatchDriverParameters, FewerThanFourIsRefusedBeforeAnythingElse) {
    BatchFolder folder;
    const std::string list = folder.writeList({folder.file("a.jpg")});
    // From zero to three arguments, each is refused with the same single line and status 1, and no
    // engine is started.
    const std::vector<std::vector<std::string>> tooFew = {
        {}, {"flow.ini"}, {"flow.ini", list}, {"flow.ini", list, "#SAMEASORIGINAL"}};
    for (const auto& args : tooFew) {
        SCOPED_TRACE(args.size());
        const DriverRun run = folder.run(args);
        EXPECT_EQ(run.out, "Invalid number of parameters.\n");
        EXPECT_EQ(run.exitStatus, 1);
    }
    EXPECT_TRUE(folder.engineRuns().empty());
}

TEST(BatchDriverParameters, UnreadableListPrintsOnlyItsMessage) {
    BatchFolder folder;
    const std::string missing = folder.file("no such list");

    // The list is read before the header is printed. A missing list gives a single line that names
    // it and no "Configuration file" line.
    const DriverRun run = folder.run({"flow.ini", missing, "#SAMEASORIGINAL", "_vt", ".jpg"});

    EXPECT_EQ(run.exitStatus, 1);
    ASSERT_FALSE(run.out.empty());
    EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << "one line: " << run.out;
    EXPECT_NE(run.out.find(missing), std::string::npos) << "names the file: " << run.out;
    EXPECT_EQ(run.out.find("Configuration file"), std::string::npos);
}

struct OutputNameCase {
    const char* what;
    std::vector<std::string> tail;  // parameters 3 on
    std::string input;
    // "@" is replaced by the driver's current folder before comparing.
    std::string expectedOutput;  // "@" is the driver's current folder
};

TEST(BatchDriverOutputNames, FollowFolderPostfixAndExtension) {
    // Only the last extension of the name is dropped, so "/photos/holiday.2019.tif" gives stem
    // "holiday.2019", then "_vt" and ".jpg". The keyword is matched case-sensitively, and "" as
    // the folder puts outputs under "/".
    const std::vector<OutputNameCase> cases = {
        {"own folder, inner points kept", {"#SAMEASORIGINAL", "_vt", ".jpg"},
         "/photos/holiday.2019.tif", "/photos/holiday.2019_vt.jpg"},
        {"a bare name is a photo of the current folder, its output beside it", {"#SAMEASORIGINAL", "_vt", ".jpg"},
         "a.tif", "@/a_vt.jpg"},
        {"a relative name with its folder", {"#SAMEASORIGINAL", "_vt", ".jpg"}, "sub/a.tif", "@/sub/a_vt.jpg"},
        {"keyword in another case is a folder", {"#sameasoriginal", "_vt", ".jpg"},
         "/photos/a.tif", "#sameasoriginal/a_vt.jpg"},
        {"folder gets its delimiter", {"/out", "_vt", ".jpg"}, "/photos/a.tif", "/out/a_vt.jpg"},
        {"no second delimiter", {"/out/", "_vt", ".jpg"}, "/photos/a.tif", "/out/a_vt.jpg"},
        {"relative folder", {"out", "_vt", ".jpg"}, "/photos/a.tif", "out/a_vt.jpg"},
        {"empty folder is the root", {"", "_vt", ".jpg"}, "/photos/a.tif", "/a_vt.jpg"},
        {"four parameters: no extension", {"/out", "_vt"}, "/photos/a.tif", "/out/a_vt"},
        {"parameters past the fifth are ignored", {"/out", "_vt", ".png", "extra"},
         "/photos/a.tif", "/out/a_vt.png"},
        {"a name that is only an extension", {"/out", "_vt", ".jpg"}, "/photos/.jpg",
         "/out/_vt.jpg"},
        {"a point in the folder is no extension", {"/out", "_vt", ".jpg"}, "/photo.s/raw",
         "/out/raw_vt.jpg"},
        {"only the last extension goes", {"/out", "", ".tif"}, "/photos/a.b.c", "/out/a.b.tif"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BatchFolder folder;
        const std::string list = folder.writeList({c.input});
        std::vector<std::string> args{"flow.ini", list};
        args.insert(args.end(), c.tail.begin(), c.tail.end());

        // The stand-in writes nothing: some of these outputs lie outside the folder.
        const DriverRun run = folder.run(args, {"STANDIN_WRITE=no"});

        // Compares the header only: everything before the first job line.
        EXPECT_EQ(run.out.substr(0, run.out.find("Processing file")),
                  echoLines("flow.ini", list, c.tail[0], c.tail[1]));
        // The photo and the settings go to the engine as absolute paths.
        const std::string config = folder.file("flow.ini");
        // Relative inputs are expected as absolute paths under the driver's folder.
        const std::string input = c.input.front() == '/' ? c.input : folder.file(c.input);
        std::string expectedOutput = c.expectedOutput;
        if (expectedOutput.front() == '@') expectedOutput = folder.path() + expectedOutput.substr(1);
        // The command line ends with the quoted output and the quoted settings path.
        EXPECT_NE(run.out.find(" " + q(expectedOutput) + " " + q(config) + "\n"), std::string::npos)
            << run.out;
        const auto runs = folder.engineRuns();
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].args, (std::vector<std::string>{input, expectedOutput, config}));
    }
}

TEST(BatchDriverEngineStart, AnEngineThatCannotStartEndsTheBatch) {
    struct Case {
        const char* what;
        bool placeEngine;  // a non-executable file in the engine's place
    };
    // In both cases nothing executable sits where the engine is expected.
    for (const Case& c : {Case{"engine missing", false}, Case{"engine not executable", true}}) {
        SCOPED_TRACE(c.what);
        BatchFolder folder(false);
        if (c.placeEngine) folder.writeFile("vantorellEngine", "#!/bin/sh\nexit 0\n");
        const std::string first = folder.file("a.jpg");
        const std::string list = folder.writeList({first, folder.file("b.jpg")});

        const DriverRun run = folder.run({"flow.ini", list, "#SAMEASORIGINAL", "_vt", ".jpg"});

        const std::string command = q(folder.enginePath()) + " " + q(first) + " " +
                                    q(folder.file("a_vt.jpg")) + " " + q(folder.file("flow.ini"));
        // The batch stops at the first photo: no done line, no second job, no "Processing
        // complete.". The failure message repeats the command.
        EXPECT_EQ(run.out, echoLines("flow.ini", list, "#SAMEASORIGINAL", "_vt") +
                               "Processing file " + first + ":\n" + command + "\n" +
                               "Failed to execute command line: " + command + "\n");
        EXPECT_EQ(run.exitStatus, 1);
    }
}

// Started from a folder that was removed (a shell left standing in it), a
// relative path names no file: the batch is refused before any photo runs,
// with one line naming the path, and nothing under "/" takes its place.
// Where this process may write "/" (as root in CI), a photo lies there
// under the name a fault would take. Absolute paths need no current folder.
TEST(BatchDriverRun, RelativePathsFromARemovedFolderAreRefused) {
    namespace fs = std::filesystem;
    BatchFolder folder;
    // Run through runInRemovedFolder, so the driver's current folder is gone while it runs.
    const std::string driver = folder.file("glimorabatchprocessor");
    folder.writeFile("flow.ini", "[Workflow]\r\n");
    const std::string config = folder.file("flow.ini");
    folder.writeFile("a.jpg", "photo");
    const std::string photo = folder.file("a.jpg");
    // A unique name, so that files made at "/" clash with nothing else there.
    const std::string name = testsupport::uniqueName("batch", "");
    // Entry 0 is a photo at the root under the relative line's name. Entry 1 is that photo's
    // would-be output, and entry 2 is the would-be relative output folder.
    const testsupport::TFilesAtRoot root{{"/" + name + ".jpg", "/" + name + "_vt.jpg", "/" + name + "-out"}};
    const std::vector<std::string>& atRoot = root.files;
    std::error_code noRoot;
    // The copy fails quietly where "/" is not writable. The checks below hold either way.
    fs::copy_file(photo, atRoot[0], noRoot);

    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string named;
    } cases[] = {
        {"relative list line",
         {config, folder.writeList({name + ".jpg"}, "relative"), "#SAMEASORIGINAL", "_vt", ".jpg"},
         name + ".jpg"},
        {"relative settings file", {name + ".ini", folder.writeList({photo}), "#SAMEASORIGINAL", "_vt", ".jpg"},
         name + ".ini"},
        {"relative list file", {config, name + ".list", "#SAMEASORIGINAL", "_vt", ".jpg"}, name + ".list"},
        {"relative output folder", {config, folder.writeList({photo}), name + "-out", "_vt", ".jpg"}, name + "-out"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<std::string> argv{driver};
        argv.insert(argv.end(), k.args.begin(), k.args.end());
        const auto run = testsupport::runInRemovedFolder(argv);
        EXPECT_EQ(run.status, 1) << run.output;
        const std::string last = testsupport::lastLine(run.output);
        // The last line must name the relative path in double quotes and say the current folder
        // cannot be read.
        EXPECT_NE(last.find("\"" + k.named + "\""), std::string::npos) << run.output;
        EXPECT_NE(last.find("current folder cannot be read"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("#done"), std::string::npos) << run.output;
        EXPECT_TRUE(folder.engineRuns().empty());
        EXPECT_FALSE(folder.exists("a_vt.jpg"));
        // Neither an output beside the root photo nor an output folder at the root may appear.
        EXPECT_FALSE(fs::exists(atRoot[1]));
        EXPECT_FALSE(fs::exists(atRoot[2]));
    }

    // An empty line needs no folder either: it fails as it does anywhere,
    // and the batch goes on.
    for (const std::string& settings : {config, std::string("AUTOMATIC")}) {
        SCOPED_TRACE(settings);
        fs::remove(folder.file("a_vt.jpg"));
        const std::string list = folder.writeList({photo, ""}, "with empty line");
        const auto run = testsupport::runInRemovedFolder({driver, settings, list, "#SAMEASORIGINAL", "_vt", ".jpg"});
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("#failed \n#done 2/2\nProcessing complete.\n"), std::string::npos) << run.output;
        EXPECT_TRUE(folder.exists("a_vt.jpg"));
    }
    const auto runs = folder.engineRuns();
    // The refused cases started no engine, so there are two runs per settings value: the photo,
    // then the empty line. Runs 0 and 2 are the photo runs.
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].args, (std::vector<std::string>{photo, folder.file("a_vt.jpg"), config}));
    EXPECT_EQ(runs[2].args, (std::vector<std::string>{photo, folder.file("a_vt.jpg"), "AUTOMATIC"}));
}

}  // namespace
}  // namespace batchdriver_test
