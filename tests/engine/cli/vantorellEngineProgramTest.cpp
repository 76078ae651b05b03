// The engine program as its callers see it: the banner, template and
// correction roads with their exact lines, the failures and their
// priority, output sizes after resize and crop, each output format read
// back with ImageMagick and ExifTool, and a clean temporary folder after
// every run.
#include <gtest/gtest.h>

#include "DefaultAdjustmentLines.h"
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "helpers/HelperFunctions.h"
#include "platform/rtl/FileNames.h"
#include "support/MalformedExif.h"
#include "support/PrivateTmpDir.h"
#include "support/ProgramRun.h"
#include "support/RemovedFolder.h"
#include "support/TempDir.h"

namespace {

using testsupport::exifTag;
using testsupport::identifyFormat;
using testsupport::runProgram;

// The banner has 20 leading spaces; the EXIF Software tag checked below carries only the name and
// version, without the bracketed part.
const std::string Banner = "                    Vantorell Engine V12.16 [2022-02-18]";

using enginetest::DefaultAdjustmentLines;

// Every test gets a folder of its own and a private temporary folder for
// the engine, which must be empty again after each run.
class EngineProgram : public ::testing::Test {
protected:
    void SetUp() override {
        // The engine's temporary folder is a private one inside the test folder, so each run's
        // leftovers can be listed.
        tempFolder = dir.file("tmp");
        privateTmp.emplace(tempFolder);
        // Outputs go under "out", which must exist because a missing output folder is a failure
        // case of its own.
        std::filesystem::create_directory(dir.file("out"));
        // Remembered because tests change the current folder, which is shared by the whole
        // process.
        startFolder = rtl::GetCurrentDir();
    }
    void TearDown() override {
        // Put back before the next test, which would otherwise start in this test's folder.
        rtl::SetCurrentDir(startFolder);
        privateTmp.reset();
    }

    // The engine's run; checks that it left nothing in the temporary folder.
    testsupport::TProgramRun engine(const std::vector<std::string>& args) {
        // Every run through this helper also checks that the private temporary folder is empty
        // afterwards.
        auto run = runProgram("vantorellEngine", args);
        const std::vector<std::string> left = privateTmp->entries();
        // gtest evaluates the streamed message only when the expectation fails, so front() is
        // called only on a non-empty list.
        EXPECT_TRUE(left.empty()) << "left in the temporary folder: " << left.front();
        return run;
    }

    // Makes a gradient photo with ImageMagick convert; the extra arguments go between the gradient
    // and the file name, so they act as output settings, e.g. {"-units", "PixelsPerInch",
    // "-density", "300"}.
    std::string photo(const std::string& name, const std::string& size, const std::vector<std::string>& extra = {}) {
        const std::string file = dir.file(name);
        std::vector<std::string> args{"-size", size, "gradient:#6f8fd0-#c8d4f0"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(file);
        EXPECT_EQ(runProgram("convert", args).status, 0);
        return file;
    }
    // Each call writes workflow.ini again, replacing the text of the previous call.
    std::string settings(const std::string& text) { return dir.write("workflow.ini", text); }
    // Drops trailing newlines and keeps the text after the last one; for "a\nb\n\n" it gives "b",
    // and with no newline rfind gives npos, npos + 1 wraps to 0 and the whole text comes back.
    static std::string lastLine(const std::string& output) {
        std::string text = output;
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text.substr(text.rfind('\n') + 1);
    }
    // The lines printed before the steps of a run; each name is printed as given, so a missing
    // third parameter prints as "".
    static std::string header(const std::string& in, const std::string& config, const std::string& out) {
        return "\n\n" + Banner + ":\n\nInput file: " + in + "\n\nConfiguration file: " + config +
               "\n\nOutput file: " + out + "\n";
    }

    testsupport::TempDir dir;
    std::string tempFolder, startFolder;
    std::optional<testsupport::PrivateTmpDir> privateTmp;
};

TEST_F(EngineProgram, NoOrOneParameterPrintsTheBanner) {
    // Both no parameters and one parameter print only the banner, without the colon, and end with
    // status 0.
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"photo.jpg"}}) {
        const auto run = engine(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, "\n" + Banner + "\n");
    }
}

TEST_F(EngineProgram, TemplateGoesToTheCurrentFolderOrTheSecondParameter) {
    rtl::SetCurrentDir(dir.path());
    // The switch is matched regardless of case and with "/" as well as "-"; the printed path is
    // absolute although no folder was given.
    auto run = engine({"/maketemplate"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "\n" + Banner + ":\n\nConfiguration template saved to:\n" + dir.path() +
                              "/KitbenchConfig.ini\n");
    const std::string text = testsupport::readAll(dir.file("KitbenchConfig.ini"));
    EXPECT_EQ(text.rfind(";Template for Vantorell Kitbench configuration file\r\n", 0), 0u);
    // The template's lines end in CR LF on disk.
    EXPECT_NE(text.find("\r\n[ColorCorrection]\r\nautoWB=TRUE\r\n"), std::string::npos);

    const std::string named = dir.file("out/mine.ini");
    run = engine({"-MakeTemplate", named});
    EXPECT_EQ(run.output, "\n" + Banner + ":\n\nConfiguration template saved to:\n" + named + "\n");
    // Saving under a given name writes the same bytes as the default template.
    EXPECT_EQ(testsupport::readAll(named), text);
}

// The switch is looked for first, anywhere on the line, and the template's
// name is always the second parameter: a full correction line with the
// switch third writes the template over the would-be output.
TEST_F(EngineProgram, TheSwitchWinsWhereverItStands) {
    const std::string in = photo("in.jpg", "64x48");
    const std::string named = dir.file("out/r.jpg");
    // The switch stands third here, and the second parameter gets the template even though it ends
    // in .jpg.
    const auto run = engine({in, named, "/MAKETEMPLATE"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "\n" + Banner + ":\n\nConfiguration template saved to:\n" + named + "\n");
    EXPECT_EQ(testsupport::readAll(named).rfind(";Template for Vantorell Kitbench configuration file\r\n", 0), 0u);

    // "MakeTemplate" without "-" or "/" is no switch: one parameter prints the banner.
    EXPECT_EQ(engine({"MakeTemplate"}).output, "\n" + Banner + "\n");
}

// A second parameter that is itself the switch names no file: the
// template goes to the current folder's default name, as without one.
TEST_F(EngineProgram, TheSwitchAsSecondParameterWritesTheDefaultTemplate) {
    rtl::SetCurrentDir(dir.path());
    const std::string expected = dir.file("KitbenchConfig.ini");
    // The cases cover the switch in the first place, a non-switch first parameter, both parameters
    // being switches, and an extra third parameter that is ignored.
    const std::vector<std::vector<std::string>> cases = {
        {"in.jpg", "-MakeTemplate"},
        {"x", "/MakeTemplate"},
        {"-maketemplate", "/MAKETEMPLATE"},
        {"in.jpg", "-MakeTemplate", "settings.ini"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const auto run = engine(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, "\n" + Banner + ":\n\nConfiguration template saved to:\n" + expected + "\n");
        EXPECT_EQ(testsupport::readAll(expected).rfind(";Template for Vantorell Kitbench configuration file\r\n", 0), 0u);
        // No file named after the switch appears in the current folder.
        EXPECT_FALSE(std::filesystem::exists(dir.file(args[1])));
        // substr(1) drops the leading sign, so both "-MakeTemplate" and "/MakeTemplate" check that
        // no "/MakeTemplate" was written at the root.
        EXPECT_FALSE(std::filesystem::exists("/" + args[1].substr(1)));
        // Removed so that the next case must write the template again to pass.
        std::filesystem::remove(expected);
    }
}

TEST_F(EngineProgram, AutomaticRoadPrintsNoAdjustments) {
    const std::string in = photo("in.jpg", "400x300");
    const std::string out = dir.file("out/result.jpg");
    // AUTOMATIC prints no Adjustments block between steps 1 and 2, and the 400x300 size is kept.
    const auto run = engine({in, out, "AUTOMATIC"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, header(in, "AUTOMATIC", out) +
                              "\n- START -\n\n1. Input image loaded\n\n2. Processing input image\n\n"
                              "3. Saving output image\n\n- READY -\n\n");
    EXPECT_EQ(identifyFormat(out, "%m %w %h"), "JPEG 400 300");
    EXPECT_EQ(exifTag(out, "-EXIF:Software"), "Vantorell Engine V12.16");
}

TEST_F(EngineProgram, EmptySettingsFileReadsTheDefaults) {
    const std::string in = photo("in.jpg", "400x300");
    const std::string out = dir.file("out/result.png");
    const std::string config = settings("");
    // An empty settings file still prints the whole Adjustments block with every default; the
    // output format follows the .png extension.
    const auto run = engine({in, out, config});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, header(in, config, out) +
                              "\n- START -\n\n1. Input image loaded\n\nAdjustments - - - - - - - - - - - - - -\n\n" +
                              DefaultAdjustmentLines +
                              "\n- - - - - - - - - - - - - - - - - - - -\n\n2. Processing input image\n\n"
                              "3. Saving output image\n\n- READY -\n\n");
    EXPECT_EQ(identifyFormat(out, "%m %w %h"), "PNG 400 300");
}

TEST_F(EngineProgram, RelativeNamesResolveAgainstTheStartingFolder) {
    photo("in.jpg", "64x48");
    settings("[Resize]\nmaxWidth=32\n");
    // The relative names below are resolved against this folder, the engine's current folder at
    // start.
    rtl::SetCurrentDir(dir.path());
    const auto run = engine({"in.jpg", "out/r.jpg", "workflow.ini"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(rtl::FileExists(dir.file("out/r.jpg")));
}

// Started from a folder that was removed (a shell left standing in it), a
// relative name names no file: the run is refused with one line naming
// it, and nothing under "/" takes its place. Where this process may write
// "/" (as root in CI), a photo and a settings file lie there under the
// names a fault would take, so that reading them would show too.
TEST_F(EngineProgram, RelativeNamesFromARemovedFolderAreRefused) {
    namespace fs = std::filesystem;
    const std::string in = photo("in.jpg", "64x48");
    const std::string ini = settings("[Resize]\nmaxWidth=32\n");
    const std::string out = dir.file("out/r.jpg");
    // A unique name keeps the root files from clashing with those of other runs.
    const std::string name = testsupport::uniqueName("engine", "");
    const testsupport::TFilesAtRoot root{{"/" + name + ".jpg", "/" + name + ".ini", "/" + name + "-out.jpg",
                                    "/" + name + "-template.ini"}};
    const std::vector<std::string>& atRoot = root.files;
    // Copies to "/" fail quietly without write permission there; the cases still check that
    // nothing appears under the root names.
    std::error_code noRoot;
    fs::copy_file(in, atRoot[0], noRoot);
    fs::copy_file(ini, atRoot[1], noRoot);

    const std::string engineProgram = testsupport::programFolder() + "/vantorellEngine";
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string named;
    } cases[] = {
        {"relative output", {in, "./" + name + "-out.jpg", "AUTOMATIC"}, "./" + name + "-out.jpg"},
        {"relative input", {name + ".jpg", out, "AUTOMATIC"}, name + ".jpg"},
        {"relative settings file", {in, out, name + ".ini"}, name + ".ini"},
        {"template in the current folder", {"-MakeTemplate"}, "KitbenchConfig.ini"},
        {"named template", {"-MakeTemplate", name + "-template.ini"}, name + "-template.ini"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<std::string> argv{engineProgram};
        argv.insert(argv.end(), k.args.begin(), k.args.end());
        const auto run = testsupport::runInRemovedFolder(argv);
        EXPECT_EQ(run.status, 1) << run.output;
        const std::string last = lastLine(run.output);
        EXPECT_NE(last.find("\"" + k.named + "\""), std::string::npos) << run.output;
        EXPECT_NE(last.find("current folder cannot be read"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("- READY -"), std::string::npos) << run.output;
        // A template path printed from the root would show as "saved to:" followed by "/".
        EXPECT_EQ(run.output.find("saved to:\n/"), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(out));
        EXPECT_FALSE(fs::exists(atRoot[2]));
        EXPECT_FALSE(fs::exists(atRoot[3]));
        EXPECT_TRUE(privateTmp->entries().empty());
    }

    // Absolute names need no current folder.
    const auto run = testsupport::runInRemovedFolder({engineProgram, in, out, ini});
    // The settings file is read from its absolute name, and maxWidth=32 turns 64x48 into 32x24.
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(identifyFormat(out, "%m %w %h"), "JPEG 32 24");
}

// A ".." after a linked folder leads to the parent of the link's target,
// as the kernel finds it for every other program: with c/dirlink ->
// sub/deep, c/dirlink/../p.jpg is c/sub/p.jpg. The photos differ in size,
// so the output shows which one was read; the ones beside stay untouched.
TEST_F(EngineProgram, ADotDotAfterALinkedFolderNamesTheParentOfTheLinksTarget) {
    namespace fs = std::filesystem;
    // Made canonical so that c itself holds no links and the only link is dirlink.
    const std::string c = fs::canonical(dir.path()).string() + "/c";
    fs::create_directories(c + "/sub/deep");
    photo("c/p.jpg", "50x50");
    // The existing output beside c/p.jpg must keep its 64x48 bytes.
    photo("c/p_vt.jpg", "64x48");
    photo("c/sub/p.jpg", "40x30");
    dir.write("c/sub/workflow.ini", "[Resize]\nmaxWidth=20\n");
    // The link target is relative to c, so dirlink leads to c/sub/deep and dirlink/.. is c/sub.
    fs::create_directory_symlink("sub/deep", c + "/dirlink");
    const std::string top = testsupport::readAll(c + "/p.jpg"), topOutput = testsupport::readAll(c + "/p_vt.jpg");
    const struct {
        const char* what;
        std::string input, output, settings, folder;  // folder: the current folder of the run
        std::string format;
    } cases[] = {
        {"absolute names", c + "/dirlink/../p.jpg", c + "/dirlink/../p_vt.jpg", "AUTOMATIC", startFolder,
         "JPEG 40 30"},
        {"names relative to c", "dirlink/../p.jpg", "dirlink/../p_vt.jpg", "AUTOMATIC", c, "JPEG 40 30"},
        {"the settings file through the link too", c + "/dirlink/../p.jpg", c + "/dirlink/../p_vt.jpg",
         c + "/dirlink/../workflow.ini", startFolder, "JPEG 20 15"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Removed so that each case must write the output anew.
        std::filesystem::remove(c + "/sub/p_vt.jpg");
        // The folder is changed only for the run and restored at once, before the checks.
        rtl::SetCurrentDir(k.folder);
        const auto run = engine({k.input, k.output, k.settings});
        rtl::SetCurrentDir(startFolder);
        EXPECT_EQ(run.status, 0) << run.output;
        // The output lands in c/sub; 40x30 shows that c/sub/p.jpg was read, and in the third case
        // 20x15 shows that c/sub/workflow.ini with maxWidth=20 was read.
        EXPECT_EQ(identifyFormat(c + "/sub/p_vt.jpg", "%m %w %h"), k.format) << run.output;
        EXPECT_EQ(testsupport::readAll(c + "/p.jpg"), top);
        EXPECT_EQ(testsupport::readAll(c + "/p_vt.jpg"), topOutput) << "another photo was overwritten";
    }
}

struct TFailureCase {
    const char* name;
    // A leading "$" is replaced by the test folder's path before the run.
    std::vector<std::string> args;  // $ stands for the test folder
    const char* message;
};

void PrintTo(const TFailureCase& c, std::ostream* os) { *os << c.name; }

// Inherits the fixture, so each case also gets the check that the temporary folder is empty.
class EngineFailures : public EngineProgram, public ::testing::WithParamInterface<TFailureCase> {};

TEST_P(EngineFailures, EndWithTheMessageAndNoOutput) {
    // Sets up a valid photo, a valid settings file and a text file that is not a photo, for the
    // cases to name.
    photo("in.jpg", "64x48");
    settings("[ColorCorrection]\nautoWB=TRUE\n");
    dir.write("notes.txt", "not a photo");
    std::vector<std::string> args;
    for (std::string arg : GetParam().args) {
        if (!arg.empty() && arg[0] == '$') arg = dir.path() + arg.substr(1);
        args.push_back(arg);
    }
    const auto run = engine(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(lastLine(run.output), GetParam().message) << run.output;
    // When an output name is given, no file may exist under it after the failure.
    if (args.size() > 1) {
        EXPECT_FALSE(rtl::FileExists(args[1]));
    }
    // All these checks fail before processing starts.
    EXPECT_EQ(run.output.find("- START -"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineFailures,
    ::testing::Values(
        TFailureCase{"missingInput", {"$/none.jpg", "$/out/r.jpg", "AUTOMATIC"}, "Input image format not supported"},
        TFailureCase{"textInput", {"$/notes.txt", "$/out/r.jpg", "AUTOMATIC"}, "Input image format not supported"},
        TFailureCase{"twoParameters", {"$/in.jpg", "$/out/r.jpg"}, "Not valid configuration file"},
        TFailureCase{"automaticInLowerCase", {"$/in.jpg", "$/out/r.jpg", "automatic"}, "Not valid configuration file"},
        TFailureCase{"missingFolder", {"$/in.jpg", "$/nowhere/r.jpg", "AUTOMATIC"},
                     "Folder for output file does not exists"},
        TFailureCase{"noFolderPart", {"$/in.jpg", "r.jpg", "AUTOMATIC"}, "Folder for output file does not exists"},
        TFailureCase{"jpegExtension", {"$/in.jpg", "$/out/r.jpeg", "AUTOMATIC"},
                     "Output file extension should be: .jpg /.tif /.png /.psd /.bmp"},
        TFailureCase{"extensionOverFolder", {"$/in.jpg", "$/nowhere/r.tiff", "AUTOMATIC"},
                     "Output file extension should be: .jpg /.tif /.png /.psd /.bmp"},
        TFailureCase{"configOverFolderAndExtension", {"$/in.jpg", "$/nowhere/r.tiff", "$/none.ini"},
                     "Not valid configuration file"},
        TFailureCase{"lastFailingCheckWins", {"$/none.jpg", "$/nowhere/r.tiff", "AUTOMATIC"},
                     "Output file extension should be: .jpg /.tif /.png /.psd /.bmp"}),
    [](const auto& info) { return std::string(info.param.name); });

// A failed check keeps the lines printed before it; the missing third
// parameter prints as an empty name after "Configuration file: ".
TEST_F(EngineProgram, AFailedCheckFollowsTheHeaderLines) {
    const std::string in = photo("in.jpg", "64x48");
    const std::string out = dir.file("out/r.jpg");
    const auto run = engine({in, out});
    EXPECT_EQ(run.status, 1);
    // No START line follows, since the settings check fails right after the header.
    EXPECT_EQ(run.output, header(in, "", out) + "Not valid configuration file\n");
}

TEST_F(EngineProgram, SettingsFailuresStopBeforeProcessing) {
    const std::string in = photo("in.jpg", "64x48");
    const std::string out = dir.file("out/r.jpg");
    const struct {
        std::string ini, message;
    } cases[] = {
        {"[XMP]\nxmpFileName=" + dir.file("none.xmp") + "\n", "XMP file not found"},
        {"[ColorManagement]\niccprofile=" + dir.file("none.icc") + "\n", "ICC profile file not found"},
        {"[ColorCorrection]\nintensity=high\n", "'high' is not a valid integer value"},
    };
    // Settings errors appear after the photo has loaded but before step 2, and leave no output
    // file.
    for (const auto& c : cases) {
        const auto run = engine({in, out, settings(c.ini)});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(lastLine(run.output), c.message) << run.output;
        EXPECT_NE(run.output.find("1. Input image loaded"), std::string::npos);
        EXPECT_EQ(run.output.find("2. Processing input image"), std::string::npos);
        EXPECT_FALSE(rtl::FileExists(out));
    }
}

struct TSizeCase {
    const char* name;
    const char* photoSize;
    const char* ini;
    const char* outputSize;
};

void PrintTo(const TSizeCase& c, std::ostream* os) { *os << c.name; }

class EngineOutputSize : public EngineProgram, public ::testing::WithParamInterface<TSizeCase> {};

// The output size follows the resize and crop rules, after the rotation.
TEST_P(EngineOutputSize, FollowsTheResizeAndCropRules) {
    // A density of 300 pixels per inch gives the dpi cases a resolution to scale from; dpi=150
    // halves 400x300 to 200x150.
    const std::string in = photo("in.jpg", GetParam().photoSize, {"-units", "PixelsPerInch", "-density", "300"});
    const std::string out = dir.file("out/r.png");
    const auto run = engine({in, out, settings(GetParam().ini)});
    ASSERT_EQ(run.status, 0) << run.output;
    // Worked cases: 400x301 to width 200 gives 200x150, since 301×200/400 = 150.5 is cut to 150;
    // 16:9 on 200x150 gives 200x112 from 112.5; the quarter turn makes 400x300 into 300x400 before
    // the crop.
    EXPECT_EQ(identifyFormat(out, "%wx%h"), GetParam().outputSize) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineOutputSize,
    ::testing::Values(TSizeCase{"landscape", "400x301", "[Resize]\nlandscapeWidth=200\n", "200x150"},
                      TSizeCase{"portrait", "300x400", "[Resize]\nportraitHeight=200\n", "150x200"},
                      TSizeCase{"square", "300x300", "[Resize]\nlandscapeWidth=150\n", "150x150"},
                      TSizeCase{"maxHeight", "400x300", "[Resize]\nmaxHeight=150\n", "200x150"},
                      TSizeCase{"maxWidthNotSmaller", "400x300", "[Resize]\nmaxWidth=800\n", "400x300"},
                      TSizeCase{"xsizeOnly", "400x300", "[Resize]\nxsize=100\n", "100x75"},
                      TSizeCase{"xsizeAndYsize", "400x300", "[Resize]\nxsize=120\nysize=50\n", "120x50"},
                      TSizeCase{"scale", "400x300", "[Resize]\nscale=25\n", "100x75"},
                      TSizeCase{"dpiAll", "400x300", "[Resolution]\ndpi=150\n", "200x150"},
                      TSizeCase{"dpiSmaller", "400x300", "[Resolution]\ndpi=150\ndpiselect=SMALLER\n", "400x300"},
                      TSizeCase{"dpiBigger", "400x300", "[Resolution]\ndpi=600\ndpiselect=BIGGER\n", "400x300"},
                      TSizeCase{"cropSquare", "400x300", "[Crop]\ncropx=1\ncropy=1\n", "300x300"},
                      TSizeCase{"cropAfterResize", "400x300", "[Resize]\nxsize=200\nysize=150\n[Crop]\ncropx=16\ncropy=9\n",
                                "200x112"},
                      TSizeCase{"cropAfterQuarterTurn", "400x300", "[Rotate]\nangle=90\n[Crop]\ncropx=1\ncropy=2\n",
                                "300x150"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineProgram, EachOutputFormatReadsBack) {
    const std::string in = photo("in.jpg", "120x80");
    const struct {
        const char* extension;
        const char* format;
    } formats[] = {{".jpg", "JPEG"}, {".tif", "TIFF"}, {".png", "PNG"}, {".psd", "PSD"}, {".bmp", "BMP"}};
    for (const auto& f : formats) {
        const std::string out = dir.file(std::string("out/r") + f.extension);
        const auto run = engine({in, out, "AUTOMATIC"});
        ASSERT_EQ(run.status, 0) << f.extension << run.output;
        // ImageMagick names the BMP flavour ("BMP3").
        const std::string found = identifyFormat(out, "%m %w %h");
        EXPECT_EQ(found.rfind(f.format, 0), 0u) << found;
        // Compares everything from the first space on, i.e. the width and height, whatever the
        // format name.
        EXPECT_EQ(found.substr(found.find(' ')), " 120 80") << f.extension;
    }
    // TIFF output carries the same EXIF Software tag as JPEG.
    EXPECT_EQ(exifTag(dir.file("out/r.tif"), "-EXIF:Software"), "Vantorell Engine V12.16");
    // The layered PSD: the photo as opened and the edited one.
    EXPECT_EQ(testsupport::toolOutput("identify", {"-format", "%l|", dir.file("out/r.psd")}),
              "|Original Image|Edited Image|");
}

// A PNG whose EXIF holds an entry of no TIFF type and shooting tags in the
// first directory (as some raw developers write it) comes out as a TIFF
// that every reader opens, with the rest of its metadata.
TEST_F(EngineProgram, PngWithMalformedExifBecomesAReadableTiff) {
    // Written at a depth of 8 and then given the malformed EXIF by the support helper.
    const std::string plain = photo("plain.png", "120x80", {"-depth", "8"});
    const std::string in = dir.file("in.png");
    testsupport::writePngWithMalformedExif(plain, in);
    const std::string config = settings("[TiffSettings]\ntiffcompression=LZW\n");
    const std::string out = dir.file("out/r.tif");
    const auto run = engine({in, out, config});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(lastLine(run.output), "- READY -");
    EXPECT_EQ(identifyFormat(out, "%m %w %h"), "TIFF 120 80");
    // ImageMagick and GraphicsMagick must both open the TIFF, beyond identify's first reading.
    EXPECT_EQ(runProgram("convert", {out, dir.file("back.png")}).status, 0);
    EXPECT_EQ(testsupport::toolOutput("gm", {"identify", "-format", "%m %w %h", out}), "TIFF 120 80");
    // The requested LZW compression and the source's camera and shooting tags survive into the
    // TIFF.
    EXPECT_EQ(exifTag(out, "-Compression"), "LZW");
    EXPECT_EQ(exifTag(out, "-IFD0:Make"), "Testmaker");
    EXPECT_EQ(exifTag(out, "-IFD0:Model"), "Model X1");
    EXPECT_EQ(exifTag(out, "-ExifIFD:ExposureTime"), "1/250");
    EXPECT_EQ(exifTag(out, "-ExifIFD:FNumber"), "5.6");
    EXPECT_EQ(exifTag(out, "-ExifIFD:ISO"), "400");
}

TEST_F(EngineProgram, ColourManagedOutputsCarryTheTargetProfile) {
    const std::string in = photo("in.jpg", "120x80");
    // The target profile is taken from the program folder.
    const std::string profile = testsupport::programFolder() + "/sRGB_IEC61966-2-1_black_scaled.icc";
    const std::string config = settings("[ColorManagement]\niccprofile=" + profile +
                                        "\nrenderingIntent=RELATIVE COLORIMETRIC\nuseBlackPoint=TRUE\n");
    for (const char* extension : {".jpg", ".tif"}) {
        const std::string out = dir.file(std::string("out/managed") + extension);
        const auto run = engine({in, out, config});
        ASSERT_EQ(run.status, 0) << run.output;
        // The run prints the colour management settings it read, each on its own line.
        EXPECT_NE(run.output.find("\nColor management for output file : Enabled \nICC profile : " + profile +
                                  "\nRendering intent : RELATIVE COLORIMETRIC\nBlack point compensation : ON\n"),
                  std::string::npos)
            << run.output;
        EXPECT_EQ(exifTag(out, "-ICC_Profile:ProfileDescription"), "sRGB IEC61966-2-1 black scaled") << extension;
        // A colour-managed output carries a different Software tag from the plain runs above.
        EXPECT_EQ(exifTag(out, "-EXIF:Software"), "Vantorell Chromavise Engine") << extension;
        EXPECT_EQ(identifyFormat(out, "%w %h"), "120 80") << extension;
    }
}

}  // namespace
