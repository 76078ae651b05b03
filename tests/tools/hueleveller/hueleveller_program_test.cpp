// Whole-program runs of hueleveller with the real ImageMagick of the
// program folder, on photos made by the test. Each test gives the tool a
// private temporary folder (TMPDIR) so that it can check nothing is left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "support/EnvGuard.h"
#include "support/PrivateTmpDir.h"
#include "support/ProgramRun.h"
#include "support/RemovedFolder.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

struct Ratios {
    double red = 0, green = 0, blue = 0;
};

class Hueleveller : public ::testing::Test {
protected:
    void SetUp() override {
        tmp = dir.file("tool tmp");
        privateTmp.emplace(tmp);
    }
    void TearDown() override { privateTmp.reset(); }

    // A photo made by ImageMagick from its own arguments (output last).
    std::string makePhoto(const std::string& name, std::vector<std::string> convertArgs) {
        const std::string path = dir.file(name);
        convertArgs.push_back(path);
        const auto run = testsupport::runProgram("convert", convertArgs);
        EXPECT_EQ(run.status, 0) << name;
        EXPECT_TRUE(fs::exists(path)) << name;
        return path;
    }

    testsupport::TProgramRun run(const std::vector<std::string>& args) {
        return testsupport::runProgram("hueleveller", args);
    }

    static Ratios readRatios(const std::string& ini) {
        const rtl::TIniFile file(ini);
        Ratios r;
        r.red = rtl::StrToFloat(file.ReadString("coeff", "redratio_value", "missing"));
        r.green = rtl::StrToFloat(file.ReadString("coeff", "greenratio_value", "missing"));
        r.blue = rtl::StrToFloat(file.ReadString("coeff", "blueratio_value", "missing"));
        return r;
    }

    bool toolTmpEmpty() const { return privateTmp->empty(); }

    TempDir dir;
    std::string tmp;
    std::optional<testsupport::PrivateTmpDir> privateTmp;
};

// ---------------------------------------------------------------------
// Wrong calls

TEST_F(Hueleveller, WrongNumberOfParametersPrintsOnlyTheBanner) {
    const std::string photo = makePhoto("p.png", {"-size", "20x20", "xc:white"});
    const std::string result = dir.file("r.ini");
    const std::vector<std::vector<std::string>> calls = {
        {}, {photo}, {photo, result, "extra"}};
    for (const auto& args : calls) {
        const auto r = run(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.output, "Vantorell Engine White Balance Tool 1.0\n");
        EXPECT_FALSE(fs::exists(result));
        EXPECT_TRUE(toolTmpEmpty()) << "no work folder for a wrong call";
    }
}

// ---------------------------------------------------------------------
// Measurements

TEST_F(Hueleveller, BlueCastInTheHighlightsLiftsRedAndGreenAboveBlue) {
    // Highlights (216, 224, 255) fading to dark grey: the brightest,
    // least saturated pixels are bluish white.
    const std::string photo =
        makePhoto("cast.png", {"-size", "120x90", "gradient:#D8E0FF-#202020"});
    const std::string result = dir.file("r.ini");
    const auto r = run({photo, result});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "");
    const Ratios k = readRatios(result);
    EXPECT_GT(k.red, k.blue);
    EXPECT_GT(k.green, k.blue);
    EXPECT_GT(k.red, k.green);
    EXPECT_GE(k.blue, 1.0);
    // About 255/216 and 255/224 on the mask's pixels.
    EXPECT_NEAR(k.red, 255.0 / 216.0, 0.03);
    EXPECT_NEAR(k.green, 255.0 / 224.0, 0.03);
    EXPECT_NEAR(k.blue, 1.0, 0.01);
    EXPECT_TRUE(toolTmpEmpty()) << "the work folder must be gone";
}

TEST_F(Hueleveller, DegeneratePhotosAndMissingConvertGiveOneForEveryChannel) {
    struct Case {
        const char* what;
        std::vector<std::string> convertArgs;
    };
    const Case cases[] = {
        {"pure white", {"-size", "40x30", "xc:white"}},
        {"flat grey", {"-size", "40x30", "xc:#808080"}},
        {"flat colour", {"-size", "40x30", "xc:#C04020"}},
        {"black", {"-size", "40x30", "xc:black"}},
    };
    for (const Case& c : cases) {
        const std::string photo = makePhoto("p.png", c.convertArgs);
        const std::string result = dir.file("r.ini");
        fs::remove(result);
        const auto r = run({photo, result});
        EXPECT_EQ(r.status, 0) << c.what;
        const Ratios k = readRatios(result);
        EXPECT_NEAR(k.red, 1.0, 1e-9) << c.what;
        EXPECT_NEAR(k.green, 1.0, 1e-9) << c.what;
        EXPECT_NEAR(k.blue, 1.0, 1e-9) << c.what;
        EXPECT_TRUE(toolTmpEmpty()) << c.what;
    }
}

TEST_F(Hueleveller, ANearlyEmptyChannelUnderJpegNoiseGetsTheRatioItMeasures) {
    // JPEG noise on an empty green: the mask favours the pixels where it
    // lifts green most, to 1 to 4 % of full scale on the mask pixels. The
    // tool reports that ratio as it is; the engine, judging the whole
    // photo, gives such a channel 1 (a photo darkened as a whole is as dim
    // on the mask and must get its ratios).
    struct Case {
        const char* what;
        std::vector<std::string> convertArgs;
    };
    const Case cases[] = {
        {"red-to-blue gradient, green 0 or 1", {"-size", "160x120", "gradient:red-blue", "-quality", "90"}},
        {"plasma, green 0 to 8",
         {"-seed", "4", "-size", "160x120", "plasma:fractal", "-channel", "G", "-evaluate", "multiply", "0.0314",
          "+channel", "-quality", "75"}},
    };
    for (const Case& c : cases) {
        const std::string photo = makePhoto("p.jpg", c.convertArgs);
        const std::string result = dir.file("r.ini");
        fs::remove(result);
        EXPECT_EQ(run({photo, result}).status, 0) << c.what;
        const Ratios k = readRatios(result);
        EXPECT_GT(k.green, 20.0) << c.what;
        // Red and blue are measured as before: well under full scale on the mask.
        EXPECT_GT(k.red, 1.2) << c.what;
        EXPECT_GT(k.blue, 1.2) << c.what;
        EXPECT_LT(k.red, 5.0) << c.what;
        EXPECT_LT(k.blue, 5.0) << c.what;
    }
}

TEST_F(Hueleveller, ADimChannelThatCarriesThePictureGetsItsMeasuredRatio) {
    // Blue at 0.15 of its level, as under tungsten light: every blue value
    // lies within 48 levels of 0, yet the channel carries the picture. The
    // tool reports its ratio; whether a channel holds only noise is the
    // engine's to judge, from the whole photo. Judged here from the copy,
    // such a channel once got 1 and its cast stayed.
    const std::string photo =
        makePhoto("p.jpg", {"-seed", "4", "-size", "320x240", "plasma:fractal", "-blur", "0x2", "-channel", "B",
                            "-evaluate", "multiply", "0.15", "+channel", "-quality", "90"});
    const std::string result = dir.file("r.ini");
    ASSERT_EQ(run({photo, result}).status, 0);
    const Ratios k = readRatios(result);
    EXPECT_GT(k.blue, 3.0);
    EXPECT_GT(k.blue, 2.0 * k.red);
    EXPECT_GT(k.blue, 2.0 * k.green);
    EXPECT_TRUE(toolTmpEmpty());
}

TEST_F(Hueleveller, WithoutConvertBesideItEveryRatioIsOne) {
    // The tool finds convert beside itself: a lone copy has none.
    const std::string alone = dir.file("alone");
    fs::create_directory(alone);
    fs::copy_file(testsupport::programFolder() + "/hueleveller", alone + "/hueleveller");
    const std::string photo =
        makePhoto("cast.png", {"-size", "60x40", "gradient:#D8E0FF-#202020"});
    const std::string result = dir.file("r.ini");
    EXPECT_EQ(testsupport::runProgramAt(alone + "/hueleveller", {photo, result}).status, 0);
    const std::string text = testsupport::readAll(result);
    EXPECT_EQ(text, "[coeff]\r\nredratio_value=1\r\ngreenratio_value=1\r\nblueratio_value=1\r\n");
    EXPECT_TRUE(toolTmpEmpty());
}

// ---------------------------------------------------------------------
// The result file

TEST_F(Hueleveller, ExistingResultFileKeepsItsOtherContent) {
    const std::string photo = makePhoto("p.png", {"-size", "20x20", "xc:white"});
    const std::string result = dir.write(
        "r.ini", "[before]\r\nkeep=this one\r\n[coeff]\r\nredratio_value=9\r\nother=stays\r\n[after]\r\nx=1\r\n");
    ASSERT_EQ(run({photo, result}).status, 0);
    const rtl::TIniFile file(result);
    EXPECT_EQ(file.ReadString("before", "keep", ""), "this one");
    EXPECT_EQ(file.ReadString("coeff", "other", ""), "stays");
    EXPECT_EQ(file.ReadString("after", "x", ""), "1");
    EXPECT_EQ(file.ReadString("coeff", "redratio_value", ""), "1");
    EXPECT_EQ(file.ReadString("coeff", "blueratio_value", ""), "1");
}

// The result file is INI text the tool adds its section to. The photo
// itself, under any spelling, or a file of binary data is no such file:
// the run is refused with one line naming it, before anything is measured,
// and the file stays byte for byte.
TEST_F(Hueleveller, AResultFileThatIsNoIniTextIsRefusedAndKept) {
    const std::string photo = makePhoto("p.jpg", {"-size", "60x40", "gradient:#D8E0FF-#202020", "-quality", "90"});
    const std::string photoBytes = testsupport::readAll(photo);
    fs::create_directory(dir.file("sub"));
    fs::create_symlink(photo, dir.file("link.jpg"));
    fs::create_hard_link(photo, dir.file("hard.jpg"));
    const std::string binary =
        dir.write("data.ini", std::string("[coeff]\r\nredratio_value=2\r\n") + std::string("\0\x01\x02", 3) + "tail");
    const std::string binaryBytes = testsupport::readAll(binary);
    const struct {
        const char* what;
        std::string result;
        std::string kept;  // the bytes the file must keep
        const char* reason;
    } cases[] = {
        {"the photo, same path", photo, photoBytes, "is the input photo"},
        {"the photo, another spelling", dir.file("sub/../p.jpg"), photoBytes, "is the input photo"},
        {"a link to the photo", dir.file("link.jpg"), photoBytes, "is the input photo"},
        {"a hard link of the photo", dir.file("hard.jpg"), photoBytes, "is the input photo"},
        {"binary data", binary, binaryBytes, "binary data"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const auto r = run({photo, k.result});
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
        EXPECT_NE(r.output.find(k.result), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(k.reason), std::string::npos) << r.output;
        EXPECT_TRUE(testsupport::readAll(k.result) == k.kept) << "the file was changed";
        EXPECT_TRUE(testsupport::readAll(photo) == photoBytes) << "the photo was changed";
        EXPECT_TRUE(fs::is_symlink(dir.file("link.jpg")));
        EXPECT_TRUE(toolTmpEmpty());
    }

    // An INI file with other sections keeps them; a missing one is made.
    const std::string existing = dir.write("r.ini", "[other]\r\nkeep=1\r\n");
    const std::string missing = dir.file("new.ini");
    for (const std::string& result : {existing, missing}) {
        SCOPED_TRACE(result);
        const auto r = run({photo, result});
        EXPECT_EQ(r.status, 0) << r.output;
        const Ratios k = readRatios(result);
        EXPECT_GT(k.red, k.blue);
        EXPECT_TRUE(testsupport::readAll(photo) == photoBytes) << "the photo was changed";
    }
    EXPECT_EQ(rtl::TIniFile(existing).ReadString("other", "keep", ""), "1");
}

// convert does not take an input name as it stands when no file has it:
// "b.ppm[0]" is the first frame of b.ppm, "b.pp?" every file the pattern
// matches, "d%d.ppm[1]" the file d1.ppm. A result file convert would read
// under the input's name is the photo, refused as such; a photo in a text
// format holds no binary data, so nothing else would stop the rewrite.
// Names are given relative to the photos' folder, as typed in a shell.
TEST_F(Hueleveller, AResultFileConvertReadsUnderTheInputsNameIsRefused) {
    const std::string cast = "gradient:#D8E0FF-#202020";
    makePhoto("b.ppm", {"-size", "60x40", cast, "-compress", "none"});
    makePhoto("c.xpm", {"-size", "12x8", cast});
    makePhoto("d1.ppm", {"-size", "60x40", cast, "-compress", "none"});
    const struct {
        const char* input;
        const char* result;
    } cases[] = {
        {"b.ppm[0]", "b.ppm"},       {"b.ppm[1x1+0+0]", "b.ppm"}, {"b.pp?", "b.ppm"},
        {"c.{png,xpm}", "c.xpm"},    {"[abc].xpm[0]", "c.xpm"},   {"d%d.ppm[1]", "d1.ppm"},
        {"./b.ppm[50%]", "./b.ppm"},
    };
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.input) + " " + k.result);
        const std::string bytes = testsupport::readAll(dir.file(k.result));
        ASSERT_EQ(bytes.find('\0'), std::string::npos) << "a text format";
        const auto r = run({k.input, k.result});
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_EQ(r.output, std::string("EFCreateError: Cannot write \"") + k.result +
                                "\": it is the input photo, not INI text; it was left as it is.\n");
        EXPECT_TRUE(testsupport::readAll(dir.file(k.result)) == bytes) << "the photo was changed";
        EXPECT_TRUE(toolTmpEmpty());
    }
    // Those names still measure the photo convert reads.
    const auto r = run({"b.ppm[0]", "r.ini"});
    fs::current_path(before);
    ASSERT_EQ(r.status, 0) << r.output;
    const Ratios k = readRatios(dir.file("r.ini"));
    EXPECT_GT(k.red, k.blue);
}

// Each refusal names the result file as it was given, as the README shows.
TEST_F(Hueleveller, ARefusedResultFileIsNamedAsGiven) {
    makePhoto("p.jpg", {"-size", "60x40", "gradient:#D8E0FF-#202020"});
    dir.write("data.ini", std::string("[coeff]\r\n") + std::string("\0\x01", 2));
    const struct {
        const char* result;
        const char* reason;
    } cases[] = {{"p.jpg", "it is the input photo"}, {"data.ini", "it holds binary data"}};
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    for (const auto& k : cases) {
        const auto r = run({"p.jpg", k.result});
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_EQ(r.output, std::string("EFCreateError: Cannot write \"") + k.result + "\": " + k.reason +
                                ", not INI text; it was left as it is.\n");
    }
    fs::current_path(before);
}

TEST_F(Hueleveller, PathsWithBlanksEverywhere) {
    // Input, result and the work folder (under "tool tmp") all hold blanks.
    const std::string sub = dir.file("my photos");
    fs::create_directory(sub);
    const std::string photo = makePhoto("my photos/cast photo.png",
                                        {"-size", "60x40", "gradient:#D8E0FF-#202020"});
    const std::string result = sub + "/white balance.ini";
    ASSERT_EQ(run({photo, result}).status, 0);
    const Ratios k = readRatios(result);
    EXPECT_GT(k.red, k.blue);
    EXPECT_GT(k.green, k.blue);
    EXPECT_TRUE(toolTmpEmpty());
}

TEST_F(Hueleveller, RelativeInputPathIsTheFileNotAnOption) {
    // A name that ImageMagick would otherwise read as an option.
    const std::string photo = makePhoto("-cast.png", {"-size", "60x40", "gradient:#D8E0FF-#202020"});
    const std::string result = dir.file("r.ini");
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    const auto r = run({"-cast.png", result});
    fs::current_path(before);
    ASSERT_EQ(r.status, 0);
    const Ratios k = readRatios(result);
    EXPECT_GT(k.red, k.blue);
}

// A ".." after a linked folder leads to the parent of the link's target:
// the bluish photo there is measured, not the neutral one beside the link.
TEST_F(Hueleveller, ADotDotAfterALinkedFolderMeasuresThePhotoTheKernelFinds) {
    fs::create_directories(dir.file("sub/deep"));
    makePhoto("p.png", {"-size", "60x40", "gradient:#FFFFFF-#202020"});
    makePhoto("sub/p.png", {"-size", "60x40", "gradient:#D8E0FF-#202020"});
    fs::create_directory_symlink("sub/deep", dir.file("dirlink"));
    const std::string result = dir.file("r.ini");
    ASSERT_EQ(run({dir.file("dirlink/../p.png"), result}).status, 0);
    const Ratios k = readRatios(result);
    EXPECT_GT(k.red, k.blue + 0.1);
    EXPECT_GT(k.green, k.blue + 0.05);
}

// Started from a folder that was removed (a shell left standing in it), a
// relative path names no file: the run is refused with one line naming
// it, and nothing under "/" takes its place. Where this process may write
// "/" (as root in CI), a photo lies there under the name a fault would
// measure. Absolute paths need no current folder.
TEST_F(Hueleveller, RelativePathsFromARemovedFolderAreRefused) {
    const std::string photo = makePhoto("p.png", {"-size", "60x40", "gradient:#D8E0FF-#202020"});
    const std::string result = dir.file("r.ini");
    const std::string name = testsupport::uniqueName("hueleveller", "");
    const testsupport::TFilesAtRoot root{{"/" + name + ".png", "/" + name + ".ini"}};
    const std::vector<std::string>& atRoot = root.files;
    std::error_code noRoot;
    fs::copy_file(photo, atRoot[0], noRoot);

    const std::string tool = testsupport::programFolder() + "/hueleveller";
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string named;
    } cases[] = {
        {"relative photo", {tool, name + ".png", result}, name + ".png"},
        {"relative result file", {tool, photo, name + ".ini"}, name + ".ini"},
        {"relative result file beside the photo's name", {tool, photo, "./" + name + ".ini"}, "./" + name + ".ini"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const auto r = testsupport::runInRemovedFolder(k.args);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
        EXPECT_NE(r.output.find("\"" + k.named + "\""), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("current folder cannot be read"), std::string::npos) << r.output;
        EXPECT_FALSE(fs::exists(result));
        EXPECT_FALSE(fs::exists(atRoot[1]));
        EXPECT_TRUE(toolTmpEmpty());
    }

    const auto r = testsupport::runInRemovedFolder({tool, photo, result});
    EXPECT_EQ(r.status, 0) << r.output;
    const Ratios k = readRatios(result);
    EXPECT_GT(k.red, k.blue);
    EXPECT_TRUE(toolTmpEmpty());
}

TEST_F(Hueleveller, DecimalPointWhateverTheLocale) {
    const std::string photo =
        makePhoto("cast.png", {"-size", "60x40", "gradient:#D8E0FF-#202020"});
    const std::string result = dir.file("r.ini");
    const auto r = [&] {
        testsupport::EnvGuard german("LC_ALL", "de_DE.UTF-8");
        return run({photo, result});
    }();
    ASSERT_EQ(r.status, 0);
    const rtl::TIniFile file(result);
    const std::string red = file.ReadString("coeff", "redratio_value", "");
    EXPECT_NE(red.find('.'), std::string::npos) << red;
    EXPECT_EQ(red.find(','), std::string::npos) << red;
    // At most 15 significant digits.
    std::size_t digits = 0;
    for (char c : red) digits += (c >= '0' && c <= '9');
    EXPECT_LE(digits, 15u) << red;
    EXPECT_GT(rtl::StrToFloat(red), 1.0);
}

TEST_F(Hueleveller, UnwritableResultIsOneErrorLineAndNoWorkFolderLeft) {
    const std::string photo = makePhoto("p.png", {"-size", "20x20", "xc:white"});
    const std::string result = dir.file("no such folder/r.ini");
    const auto r = run({photo, result});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output.rfind("EFCreateError: ", 0), 0u) << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1);
    EXPECT_FALSE(fs::exists(result));
    EXPECT_TRUE(toolTmpEmpty());
}

}  // namespace
