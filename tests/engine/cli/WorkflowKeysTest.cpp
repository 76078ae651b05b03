// How the engine program reads a workflow settings file: which fields each
// key sets, the lines it prints, the resize and crop rules, and which
// texts end the run.
#include "engine/cli/WorkflowKeys.h"

#include <gtest/gtest.h>

#include "DefaultAdjustmentLines.h"

#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "support/TempDir.h"

namespace {

using engine::TConfigParser;
using engine::TEngineSettings;

// Stands in as the source photo the reading is told about: 800x600 pixels at 72 dpi unless a test
// gives its own size for tracing the resize and crop arithmetic.
struct TPhoto {
    int32_t width = 800, height = 600, dpi = 72;
};

// Runs the reading on a settings file of the given text and keeps what it
// printed and what it asked of the engine.
class WorkflowKeys : public ::testing::Test {
protected:
    // Writes the text to workflow.ini in the temporary folder, has the parser load it, and builds
    // a target over the fixture's settings and needFreshImage, which the tests then inspect. Each
    // callback is recorded as a short text in calls. Standard output is captured around
    // readWorkflowKeys, so printed holds the output whether the reading returns or throws.
    // Settings are not reset here, so several reads in one test build on the same settings unless
    // the test resets them.
    std::string read(const std::string& ini, TPhoto photo = {}, const std::string& format = ".png") {
        // The same path becomes settingsFile below; the tool-switch test expects it back as the
        // selective colour adjustment configuration file.
        const std::string file = dir.write("workflow.ini", ini);
        parser.readSettings(file);
        engine::TKeyReadingTarget target(settings, needFreshImage);
        target.photoWidth = photo.width;
        target.photoHeight = photo.height;
        target.photoDpi = photo.dpi;
        target.outputformat = format;
        target.settingsFile = file;
        target.setAutoOrientation = [&](bool on) { calls.push_back(on ? "orientation on" : "orientation off"); };
        target.setTiffCompression = [&](const std::string& text) { calls.push_back("tiff " + text); };
        // Records, for example, quality 80 with both flags set as "jpeg 80 optimize progressive";
        // a flag that is off adds nothing.
        target.setJpegQuality = [&](int32_t quality, bool optimize, bool progressive) {
            calls.push_back("jpeg " + std::to_string(quality) + (optimize ? " optimize" : "") +
                            (progressive ? " progressive" : ""));
        };
        target.setXMPmetadataFromFile = [&](const std::string& file) { calls.push_back("xmp " + file); };
        ::testing::internal::CaptureStdout();
        // The capture is ended before rethrowing, so printed keeps what came before the failure,
        // which the XMP test checks, and the next read can start a new capture.
        try {
            engine::readWorkflowKeys(parser, target);
        } catch (...) {
            printed = ::testing::internal::GetCapturedStdout();
            throw;
        }
        printed = ::testing::internal::GetCapturedStdout();
        return printed;
    }
    // The message of the failure the reading ends with, "" when none.
    std::string failureOf(const std::string& ini, TPhoto photo = {}, const std::string& format = ".png") {
        // Only rtl::Exception is turned into its message; any other exception passes through and
        // fails the test.
        try {
            read(ini, photo, format);
        } catch (const rtl::Exception& e) {
            return e.what();
        }
        return "";
    }
    // A newline is put in front of printed so the first line also matches, and the text must fill
    // a whole line, trailing spaces included, as in "Exposure : 3 ".
    bool printedLine(const std::string& text) const {
        return ("\n" + printed).find("\n" + text + "\n") != std::string::npos;
    }

    testsupport::TempDir dir;
    // One parser serves every read in a test; each read loads a new file into it.
    TConfigParser parser;
    TEngineSettings settings;
    // Set by the reading whenever a geometry step is chosen; tests that read in a loop clear it
    // themselves.
    bool needFreshImage = false;
    // One entry per callback the reading made, in call order.
    std::vector<std::string> calls;
    std::string printed;
};

const std::string& DefaultLines = enginetest::DefaultAdjustmentLines;

// With PNG output an empty file prints exactly the default adjustment lines, with no output-format
// line and no callback.
TEST_F(WorkflowKeys, EmptyFilePrintsTheDefaultsAndTouchesNoGeometry) {
    EXPECT_EQ(read("", {}, ".png"), DefaultLines);
    EXPECT_FALSE(needFreshImage);
    EXPECT_FALSE(settings.resize);
    EXPECT_FALSE(settings.cms);
    EXPECT_TRUE(calls.empty());
}

// JPEG output with no JPEG keys still asks for quality 95 without flags and prints the extra
// quality line after an empty line.
TEST_F(WorkflowKeys, OutputOptionsFollowTheOutputFormat) {
    EXPECT_EQ(read("", {}, ".jpg"), std::string(DefaultLines) + "\nJPEG Quality: 95% \n");
    EXPECT_EQ(calls, std::vector<std::string>{"jpeg 95"});

    calls.clear();
    // "080" reaches the callback as the number 80, while the printed line keeps the key's own
    // text.
    read("[JpegSettings]\njpegquality=080\njpegoptimized=TRUE\njpegprogressive=TRUE\n", {}, ".jpg");
    EXPECT_EQ(calls, std::vector<std::string>{"jpeg 80 optimize progressive"});
    EXPECT_TRUE(printedLine("JPEG Quality: 080% "));
    EXPECT_TRUE(printedLine("JPEG Baseline Optimized"));
    EXPECT_TRUE(printedLine("JPEG Interlaced Progressive"));

    calls.clear();
    read("[TiffSettings]\ntiffcompression=LZW\n", {}, ".tif");
    EXPECT_EQ(calls, std::vector<std::string>{"tiff LZW"});
    // The TIFF line carries a "%" like the JPEG one.
    EXPECT_TRUE(printedLine("TIFF Compression: LZW% "));

    calls.clear();
    // jpegquality=abc would end the run if it were read, so a normal return with no call shows BMP
    // output skips the JPEG keys.
    read("[JpegSettings]\njpegquality=abc\n", {}, ".bmp");
    EXPECT_TRUE(calls.empty()) << "a BMP output reads no JPEG key";
}

// Lowercase "true", "1" and "True" switch the automatic steps and the exposure boost, and
// autoWB=false with autoExposure=0 turns automatic colour correction off in the printed line.
// DynamicsContrast=deep is not the word for deep shadows, so Normal Contrast is printed. Lowercase
// colorgradingenabled=true leaves colour grading off, as the disabled filter line shows.
TEST_F(WorkflowKeys, AutomaticSwitchesReadAsBooleansOthersCompareExactly) {
    read("[ColorCorrection]\nautoWB=false\nautoExposure=0\nautomaticLuminosity=true\n"
         "colorCastRemove=1\n[DynamicsEnhancement]\nDynamicsContrast=deep\nExposureBoost=True\n"
         "[ColorGrading]\ncolorgradingenabled=true\n");
    EXPECT_FALSE(settings.automaticWhiteBalance);
    EXPECT_FALSE(settings.automaticExposure);
    EXPECT_TRUE(settings.automatic_luminosity);
    EXPECT_TRUE(settings.automatic_color_cast_remove);
    EXPECT_TRUE(settings.exposure_boost);
    EXPECT_FALSE(settings.DynamicCorrection_darkshadow);
    EXPECT_FALSE(settings.color_grading);
    EXPECT_TRUE(printedLine("Dynamics Contrast : Normal Contrast"));
    EXPECT_TRUE(printedLine("Automatic color correction : Disabled"));
    EXPECT_TRUE(printedLine("Color Grading Filter Disabled: : "));
}

// A value that cannot be read as the number or boolean its key needs ends the run with an
// rtl::Exception: "yes", "50%", "1.5" for an integer, and "1,5" for a percentile.
TEST_F(WorkflowKeys, UnreadableNumbersEndTheRunOnlyWhereTheyAreRead) {
    EXPECT_NE(failureOf("[ColorCorrection]\nautoWB=yes\n"), "");
    EXPECT_NE(failureOf("[ColorCorrection]\nintensity=50%\n"), "");
    EXPECT_NE(failureOf("[ColorCorrection]\neq3=1.5\n"), "");
    EXPECT_NE(failureOf("[Straighten]\nstrAngle=2.5\n"), "");
    EXPECT_NE(failureOf("[autoreconstructdarklightcolors]\nauto_reconstruct_dark=TRUE\n"
                        "reconstruct_dark_percentile=1,5\n"),
              "");
    // Switched-off steps leave their numbers unread.
    EXPECT_EQ(failureOf("[ColorGrading]\ncolorgradinglevel=lots\n[BlackWhite]\nbwred=x\n"
                        "[UnSharpMask]\nusmRadius=wide\n[Resize]\nxsize=0\n"),
              "");
}

// Leading zeros and a plus sign read as plain integers: "070" becomes 70 and "+3" is printed as 3.
// The equaliser line prints all ten bands, so the eight bands the file leaves out print as 0.
TEST_F(WorkflowKeys, ManualColourValuesAreConvertedAndPrinted) {
    read("[ColorCorrection]\nintensity=070\neq1=-5\neq10=50\nexposure=+3\ncontrast=-2\n"
         "colorCastRemoveLevel=40\n");
    EXPECT_EQ(settings.colorCorrectionLevel, 70);
    EXPECT_EQ(settings.eq1, -5);
    EXPECT_EQ(settings.eq10, 50);
    EXPECT_TRUE(printedLine("Correction intensity : 70 %"));
    EXPECT_TRUE(printedLine("Color-EQ : -5 0 0 0 0 0 0 0 0 50"));
    EXPECT_TRUE(printedLine("Exposure : 3 "));
    EXPECT_TRUE(printedLine("Contrast : -2 "));
    EXPECT_TRUE(printedLine("Automatic Color Cast Remover level : 40 %"));
}

// The white layer is switched off and prints nothing. The B and C1 lines appear even though the
// file sets none of their keys, so their levels, modes and colour come from the reading itself. C2
// takes its level 55 from the file but keeps the SOFTLIGHT mode, and C3 stays off.
TEST_F(WorkflowKeys, ColourGradingReadsItsEnabledLayers) {
    read("[ColorGrading]\ncolorgradingenabled=TRUE\ncolorgradinglevel=30\ncolorgradingmode=OVERLAY\n"
         "[ColorGradingWhite]\ncolorgradingwenabled=FALSE\n"
         "[ColorGradingColor2]\ncolorgradingc2enabled=TRUE\ncolorgradingc2level=55\n");
    const std::string expected =
        "Color Grading Filter Enabled: : \n"
        "CG Level: 30\n"
        "CG Mode: OVERLAY\n"
        "CG B Level: 40\n"
        "CG B Mode: OVERLAY\n"
        "CG C1 Level: 80\n"
        "CG C1 Mode: SOFTLIGHT\n"
        "CG C1 Color: #FFC79902\n"
        "CG C2 Level: 55\n"
        "CG C2 Mode: SOFTLIGHT\n"
        "CG C2 Color: #FFC74E00\n"
        "\n";
    EXPECT_NE(printed.find(expected), std::string::npos) << printed;
    EXPECT_TRUE(settings.color_grading);
    EXPECT_FALSE(settings.color_grading_white);
    EXPECT_TRUE(settings.color_grading_color2);
    EXPECT_EQ(settings.color_grading_color2_level, 55);
    EXPECT_FALSE(settings.color_grading_color3);
}

// Manual dark reconstruction takes its level 20 from the file. The light switch sits in the
// automatic section, so only automatic light is on, and its percentile "0.50" prints as 0.5. The
// reconstruction intensity is the colour correction intensity, 80. The highlight guard prints a
// fixed line of four numbers that the file never gives.
TEST_F(WorkflowKeys, ReconstructionAndHighlightGuard) {
    read("[ColorCorrection]\nintensity=80\n"
         "[reconstructdarklightcolors]\nreconstruct_dark=TRUE\nreconstruct_dark_manual_level=20\n"
         "[autoreconstructdarklightcolors]\nauto_reconstruct_light=TRUE\nreconstruct_light_percentile=0.50\n"
         "[avoidhighlightsclipping]\navoid_highlights_clipping_enabled=TRUE\n");
    EXPECT_TRUE(settings.reconstruct_dark);
    EXPECT_EQ(settings.reconstruct_dark_manual_level, 20);
    EXPECT_FALSE(settings.reconstruct_light);
    EXPECT_FALSE(settings.reconstruct_automatically_dark);
    EXPECT_TRUE(settings.reconstruct_automatically_light);
    EXPECT_DOUBLE_EQ(settings.reconstruct_automatically_light_percentile, 0.5);
    EXPECT_EQ(settings.reconstruct_dark_light_intensitety, 80);
    EXPECT_NE(printed.find("Reconstruct dark color: 20\n"
                           "Auto Reconstruct light color: 0.5\n"
                           "Auto Reconstruct intensitety: 80\n"
                           "Avoid highlights clipping:\n"
                           "240 255 20 20\n"),
              std::string::npos)
        << printed;
}

// "Set" means not exactly "0": "00" is set and reads as the number 0.
TEST_F(WorkflowKeys, AZeroWrittenOtherwiseIsSet) {
    // "00" is not exactly "0", so both keys count as set. They read as 0 yet still ask for a fresh
    // image and print their lines, with the denoise line showing the key's text "00".
    read("[Straighten]\nstrAngle=00\n[DeNoise]\ndeNoiseAmount=00\n");
    EXPECT_TRUE(needFreshImage);
    EXPECT_EQ(settings.straighten, 0);
    EXPECT_EQ(settings.denoise, 0);
    EXPECT_NE(printed.find("\n\nStraightening : 0 degrees clockwise\n"
                           "\nClean and Noise Remove : 00/100%\n"),
              std::string::npos)
        << printed;
    // "0.0" is also set, and its integer read fails.
    EXPECT_NE(failureOf("[Straighten]\nstrAngle=0.0\n"), "") << "0.0 is set and no integer";
}

// Switching on automatic dark reconstruction without a percentile gives 1.0, printed as "1", with
// the default intensity 100.
TEST_F(WorkflowKeys, AutomaticDarkReconstructionPrintsTheShortestDecimals) {
    read("[autoreconstructdarklightcolors]\nauto_reconstruct_dark=TRUE\n");
    EXPECT_TRUE(settings.reconstruct_automatically_dark);
    EXPECT_DOUBLE_EQ(settings.reconstruct_automatically_dark_percentile, 1.0);
    EXPECT_FALSE(settings.reconstruct_automatically_light);
    EXPECT_NE(printed.find("\nAuto Reconstruct dark color: 1\nAuto Reconstruct intensitety: 100\n"),
              std::string::npos)
        << printed;
}

// Most tool switches take "TRUE", but watermarkTile and setCanvasSize are on only for "1", so here
// both stay off and print nothing. The green selective adjustment points its configuration file at
// the settings file itself. Black and white conversion prints its line followed by an empty line.
TEST_F(WorkflowKeys, ToolSwitchesNeedTheirExactWords) {
    read("[selectiveColorAdjustment]\nselectiveColorAdjustmentGreenEnabled=TRUE\n"
         "[tonebender]\nusecurves=TRUE\ncurvesfile=look.acv\ncurveslevel=60\ncurvesblending=OVERLAY\n"
         "[boostColors]\nuseBoostColors=TRUE\nboostColorsIntensitety=45\n"
         "[BlackWhite]\nbwconvert=TRUE\nbwred=30\nbwgreen=60\nbwblue=10\n"
         "[Watermark]\naddWatermark=TRUE\nwatermarkImage=logo.png\nwatermarkPos=SE\nwatermarkTile=TRUE\n"
         "watermarkScale=TRUE\n[addLabel]\nuseAddLabel=TRUE\n[canvasSize]\nsetCanvasSize=TRUE\n");
    EXPECT_TRUE(settings.selectiveColorAdjustmentGreenEnabled);
    EXPECT_FALSE(settings.selectiveColorAdjustmentSkinEnabled);
    EXPECT_EQ(settings.selectiveColorAdjustmentConfigFile, dir.file("workflow.ini"));
    EXPECT_TRUE(settings.useTonebender);
    EXPECT_EQ(settings.useTonebenderFile, "look.acv");
    EXPECT_EQ(settings.tonebenderLevel, 60);
    EXPECT_EQ(settings.tonebenderBlending, "OVERLAY");
    EXPECT_EQ(settings.boost_colors_intensitety, 45);
    EXPECT_TRUE(settings.doBWconvert);
    EXPECT_EQ(settings.BWred, 30);
    EXPECT_EQ(settings.BWgreen, 60);
    EXPECT_EQ(settings.BWblue, 10);
    EXPECT_TRUE(settings.addWatermark);
    EXPECT_EQ(settings.watermarkPos, "SE");
    EXPECT_TRUE(settings.watermarkScale);
    EXPECT_FALSE(settings.watermarkTile) << "only \"1\" tiles";
    EXPECT_TRUE(settings.add_label);
    EXPECT_FALSE(settings.canvas_size) << "only \"1\" sets the canvas";
    EXPECT_NE(printed.find("Selective Green HSL Adjustments\n"
                           "RGB tonebender\n"
                           "Boost colors\n"
                           "Boost colors intensity = 45\n"
                           "Convert Image to Black and White\n"
                           "\n"
                           "Add watermark\n"
                           "Add label\n"),
              std::string::npos)
        << printed;
    EXPECT_FALSE(printedLine("Tiling watermark effect"));
    EXPECT_FALSE(printedLine("Canvas size"));

    // A second read on the same settings now turns on tiling and the canvas size.
    read("[Watermark]\naddWatermark=TRUE\nwatermarkTile=1\n[canvasSize]\nsetCanvasSize=1\n");
    EXPECT_TRUE(settings.watermarkTile);
    EXPECT_TRUE(settings.canvas_size);
    EXPECT_TRUE(printedLine("Tiling watermark effect"));
    EXPECT_TRUE(printedLine("Canvas size"));
}

// width and height are the expected xsize and ysize, where 0 means no size was chosen.
struct TResizeCase {
    const char* name;
    TPhoto photo;
    const char* keys;  // the settings file
    int32_t width, height;
    const char* line;  // the "Resize : " line, or "" for none
    bool doNotChangeDPI;
};

// Lets gtest show a case by its name instead of its bytes.
void PrintTo(const TResizeCase& c, std::ostream* os) { *os << c.name; }

class ResizeRules : public WorkflowKeys, public ::testing::WithParamInterface<TResizeCase> {};

// Every case contains a size key, so resize and a fresh image are expected even where the size
// stays 0x0. A case without a line requires that no "Resize : " line is printed at all.
TEST_P(ResizeRules, GiveTheTargetSize) {
    const TResizeCase& c = GetParam();
    read(c.keys, c.photo);
    EXPECT_TRUE(settings.resize);
    EXPECT_TRUE(needFreshImage);
    EXPECT_EQ(settings.xsize, c.width);
    EXPECT_EQ(settings.ysize, c.height);
    EXPECT_EQ(settings.doNotChangeDPI, c.doNotChangeDPI);
    const bool anyResizeLine = printed.find("Resize : ") != std::string::npos;
    if (*c.line)
        EXPECT_TRUE(printedLine(c.line)) << printed;
    else
        EXPECT_FALSE(anyResizeLine) << printed;
}

// 400x301 reduced to width 200 gives a height of 150.5, printed as 150, so half rounds to even.
// Scaling 801x601 by 50 gives 400.5 and 300.5, which become 400 and 300. A square photo gets
// 150x150 from the landscape rule but prints no line. A dpi of 150 against 300 halves 1000x800 to
// 500x400. With SMALLER or BIGGER, a target that keeps the resolution above or below the photo's
// leaves the size unchanged and sets doNotChangeDPI, while SMALLER with 600 doubles the size. Any
// other word gives 0x0. A size set earlier by a Resize key is not changed by the dpi key.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResizeRules,
    ::testing::Values(
        TResizeCase{"landscapeHalfToEven", {400, 301, 72}, "[Resize]\nlandscapeWidth=200\n", 200, 150,
                    "Resize : 400x301 -> 200x150 [pixels]", false},
        TResizeCase{"portrait", {300, 400, 72}, "[Resize]\nportraitHeight=200\n", 150, 200,
                    "Resize : 300x400 -> 150x200 [pixels]", false},
        TResizeCase{"portraitRuleIgnoresLandscape", {800, 600, 72}, "[Resize]\nportraitHeight=200\n", 0, 0, "",
                    false},
        TResizeCase{"squareRunsBothRulesPortraitLast", {300, 300, 72}, "[Resize]\nlandscapeWidth=150\n", 150,
                    150, "", false},
        TResizeCase{"maxHeight", {800, 600, 72}, "[Resize]\nmaxHeight=300\n", 400, 300,
                    "Resize : 800x600 -> 400x300 [pixels]", false},
        TResizeCase{"maxWidthNotSmaller", {800, 600, 72}, "[Resize]\nmaxWidth=1600\n", 0, 0, "", false},
        TResizeCase{"maxWidth", {1000, 750, 72}, "[Resize]\nmaxWidth=640\n", 640, 480,
                    "Resize : 1000x750 -> 640x480 [pixels]", false},
        TResizeCase{"xsizeAlone", {1000, 750, 72}, "[Resize]\nxsize=500\n", 500, 375, "", false},
        TResizeCase{"ysizeAlone", {1000, 750, 72}, "[Resize]\nysize=300\n", 400, 300, "", false},
        TResizeCase{"xsizeAndYsize", {1000, 750, 72}, "[Resize]\nxsize=320\nysize=100\n", 320, 100, "", false},
        TResizeCase{"xsizeOverridesLandscapeButKeepsItsLine", {1000, 750, 72},
                    "[Resize]\nlandscapeWidth=200\nxsize=100\n", 100, 75, "Resize : 1000x750 -> 100x75 [pixels]",
                    false},
        TResizeCase{"scaleHalfToEven", {801, 601, 72}, "[Resize]\nscale=50\n", 400, 300, "", false},
        TResizeCase{"dpiAll", {1000, 800, 300}, "[Resolution]\ndpi=150\n", 500, 400, "", false},
        TResizeCase{"dpiSmallerKeepsAHigherResolution", {1000, 800, 300},
                    "[Resolution]\ndpi=150\ndpiselect=SMALLER\n", 1000, 800, "", true},
        TResizeCase{"dpiSmallerScalesUp", {1000, 800, 300}, "[Resolution]\ndpi=600\ndpiselect=SMALLER\n", 2000,
                    1600, "", false},
        TResizeCase{"dpiBiggerKeepsALowerResolution", {1000, 800, 300},
                    "[Resolution]\ndpi=600\ndpiselect=BIGGER\n", 1000, 800, "", true},
        TResizeCase{"dpiUnknownSelectGivesNoFactor", {1000, 800, 300}, "[Resolution]\ndpi=150\ndpiselect=all\n",
                    0, 0, "", false},
        TResizeCase{"dpiLeavesAnEarlierSize", {1000, 800, 300},
                    "[Resize]\nlandscapeWidth=200\n[Resolution]\ndpi=150\n", 200, 160,
                    "Resize : 1000x800 -> 200x160 [pixels]", false}),
    [](const auto& info) { return std::string(info.param.name); });

// "0150" is stored as 150, while the line shows the photo's 300 dpi and the key's own text.
TEST_F(WorkflowKeys, ResolutionLinePrintsTheKeysText) {
    read("[Resolution]\ndpi=0150\n", {1000, 800, 300});
    EXPECT_EQ(settings.dpi, 150);
    EXPECT_TRUE(printedLine("Resolution : 300dpi -> 0150 dpi")) << printed;
}

// dpiselect without a dpi chooses no size, so nothing is resized.
TEST_F(WorkflowKeys, NoSizeKeyNoResize) {
    read("[Resolution]\ndpiselect=SMALLER\n");
    EXPECT_FALSE(settings.resize);
    EXPECT_FALSE(needFreshImage);
}

// right and bottom are compared with cropwidth and cropheight, which hold the last column and row
// kept, counted inclusively.
struct TCropCase {
    const char* name;
    TPhoto photo;
    const char* keys;
    int32_t left, top, right, bottom;
    const char* line;
};

void PrintTo(const TCropCase& c, std::ostream* os) { *os << c.name; }

class CropRule : public WorkflowKeys, public ::testing::WithParamInterface<TCropCase> {};

TEST_P(CropRule, GivesTheCentredRectangle) {
    const TCropCase& c = GetParam();
    read(c.keys, c.photo);
    EXPECT_EQ(settings.cropxpos, c.left);
    EXPECT_EQ(settings.cropypos, c.top);
    EXPECT_EQ(settings.cropwidth, c.right);
    EXPECT_EQ(settings.cropheight, c.bottom);
    EXPECT_TRUE(needFreshImage);
    EXPECT_TRUE(printedLine(c.line)) << printed;
}

// 800x600 at 1/1 keeps 600 columns centred from 100, so right is 100+600-1=699. 16/9 keeps
// 800*9/16=450 rows from 75 to 524. A portrait photo swaps 3/2 to 2/3 and keeps columns 34 to 566.
// The crop uses the size after resizing (400x300 gives columns 50 to 349) and after a quarter
// turn, which makes 800x600 behave like 600x800. A half turn keeps 3/2.
INSTANTIATE_TEST_SUITE_P(
    Cases, CropRule,
    ::testing::Values(
        TCropCase{"squareFromLandscape", {800, 600, 72}, "[Crop]\ncropx=1\ncropy=1\n", 100, 0, 699, 599,
                  "Crop to ratio : 1/1"},
        TCropCase{"wideFromLandscape", {800, 600, 72}, "[Crop]\ncropx=16\ncropy=9\n", 0, 75, 799, 524,
                  "Crop to ratio : 16/9"},
        TCropCase{"portraitSwapsTheRatio", {600, 800, 72}, "[Crop]\ncropx=3\ncropy=2\n", 34, 0, 566, 799,
                  "Crop to ratio : 2/3"},
        TCropCase{"onTheResizedSize", {800, 600, 72}, "[Resize]\nxsize=400\nysize=300\n[Crop]\ncropx=1\ncropy=1\n",
                  50, 0, 349, 299, "Crop to ratio : 1/1"},
        TCropCase{"quarterTurnComputesInTheTurnedFrame", {800, 600, 72},
                  "[Rotate]\nangle=90\n[Crop]\ncropx=3\ncropy=2\n", 34, 0, 566, 799, "Crop to ratio : 2/3"},
        TCropCase{"halfTurnKeepsTheFrame", {800, 600, 72}, "[Rotate]\nangle=180\n[Crop]\ncropx=3\ncropy=2\n", 0,
                  34, 799, 566, "Crop to ratio : 3/2"}),
    [](const auto& info) { return std::string(info.param.name); });

// One key alone chooses no crop. A cropy of "00" is set but gives a ratio that ends the run.
TEST_F(WorkflowKeys, CropNeedsBothKeysAndAUsableRatio) {
    read("[Crop]\ncropx=4\n");
    EXPECT_EQ(settings.cropwidth, 0);
    EXPECT_FALSE(needFreshImage);
    EXPECT_NE(failureOf("[Crop]\ncropx=4\ncropy=00\n"), "");
}

// Angles such as "45", "+90", "360" and " 90x" are ignored without a failure, so only exact texts
// rotate. Settings are reset on each pass because they persist between reads. -90 keeps its minus
// sign in the counter-clockwise line.
TEST_F(WorkflowKeys, OnlyTheSixAnglesRotate) {
    for (const char* angle : {"45", "+90", "360", " 90x"}) {
        settings = TEngineSettings();
        read(std::string("[Rotate]\nangle=") + angle + "\n");
        EXPECT_EQ(settings.rotate, 0) << angle;
        EXPECT_EQ(printed.find("Rotate : "), std::string::npos) << angle;
    }
    read("[Rotate]\nangle=-90\n");
    EXPECT_EQ(settings.rotate, -90);
    EXPECT_NE(printed.find("\n\nRotate : -90 degrees counter clockwise\n"), std::string::npos) << printed;
    read("[Rotate]\nangle=270\n");
    EXPECT_TRUE(printedLine("Rotate : 270 degrees clockwise"));
    EXPECT_TRUE(needFreshImage);
}

// -7 prints as 7 degrees counter clockwise and 19 is still accepted. Angles of 20 and over in
// either direction are dropped with no line and no fresh image; needFreshImage is cleared because
// the earlier reads set it.
TEST_F(WorkflowKeys, StraighteningWithinNineteenDegrees) {
    read("[Straighten]\nstrAngle=-7\n");
    EXPECT_EQ(settings.straighten, -7);
    EXPECT_TRUE(printedLine("Straightening : 7 degrees counter clockwise"));
    read("[Straighten]\nstrAngle=19\n");
    EXPECT_TRUE(printedLine("Straightening : 19 degrees clockwise"));
    for (const char* angle : {"25", "-20", "20"}) {
        settings = TEngineSettings();
        needFreshImage = false;
        read(std::string("[Straighten]\nstrAngle=") + angle + "\n");
        EXPECT_EQ(settings.straighten, 0) << angle;
        EXPECT_FALSE(needFreshImage) << angle;
        EXPECT_EQ(printed.find("Straightening"), std::string::npos) << angle;
    }
}

// autoRotate=FALSE reaches the callback as "off". Horizontal "TRUE" sets mirror, while lowercase
// "true" leaves the vertical flip off and unprinted.
TEST_F(WorkflowKeys, OrientationAndFlips) {
    read("[Rotate]\nautoRotate=FALSE\n[Flip]\nhorizontal=TRUE\nvertical=true\n");
    EXPECT_EQ(calls, std::vector<std::string>{"orientation off"});
    EXPECT_TRUE(printedLine("Automatic image orientation: Disabled "));
    EXPECT_TRUE(settings.mirror);
    EXPECT_FALSE(settings.flip);
    EXPECT_NE(printed.find("\n\nFlip Horizontally : Enabled\n"), std::string::npos);
    EXPECT_EQ(printed.find("Flip Vertically"), std::string::npos);
}

// Printed lines keep the keys' text, as in "050". softness=0 counts as unset and prints nothing.
// Unsharp masking gets threshold 5 and motion blur gets sigma 7 without any key for them, and
// setting usmAmount alone turns unsharp masking on.
TEST_F(WorkflowKeys, DetailStepsPrintTheKeysText) {
    read("[DeNoise]\ndeNoiseAmount=050\n[Sharpen]\nsharpness=30\n[Soften]\nsoftness=0\n"
         "[UnSharpMask]\nusmAmount=120\nusmRadius=3\n"
         "[MotionBlur]\nmbEnabled=TRUE\nmbAngle=45\nmbDistance=12\n");
    EXPECT_EQ(settings.denoise, 50);
    EXPECT_EQ(settings.sharpening, 30);
    EXPECT_EQ(settings.softening, 0);
    EXPECT_TRUE(settings.doUsm);
    EXPECT_EQ(settings.usmAmount, 120);
    EXPECT_EQ(settings.usmRadius, 3);
    EXPECT_EQ(settings.usmThreshold, 5);
    EXPECT_TRUE(settings.domotionBlur);
    EXPECT_DOUBLE_EQ(settings.motionBlurAngle, 45.0);
    EXPECT_EQ(settings.motionBlurRadius, 12);
    EXPECT_EQ(settings.motionBlurSigma, 7);
    EXPECT_NE(printed.find("\n\nClean and Noise Remove : 050/100%\n"
                           "\nSharpness : 30%\n"
                           "\nUnsharp masking: Amount: 120/100%     Radius: 3/250 pixels  Threshold: 5/255\n"
                           "\nMotion Blur: Angle: 45/360 [degrees]  Distance: 12 pixels\n"),
              std::string::npos)
        << printed;
    EXPECT_EQ(printed.find("Softness"), std::string::npos);
}

// A missing XMP file ends the run before the callback is made, after the empty line has already
// been printed.
TEST_F(WorkflowKeys, XmpFileMustExist) {
    EXPECT_EQ(failureOf("[XMP]\nxmpFileName=" + dir.file("missing.xmp") + "\n"), "XMP file not found");
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(printed.substr(printed.size() - 2), "\n\n") << "the empty line comes before the test";

    // The file only has to exist; the callback gets its full path, and the line prints it after
    // two spaces.
    const std::string xmp = dir.write("tags.xmp", "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>\n");
    read("[XMP]\nxmpFileName=" + xmp + "\n");
    EXPECT_EQ(calls, std::vector<std::string>{"xmp " + xmp});
    EXPECT_NE(printed.find("\n\nInclude XMP-metadata from file :  " + xmp + "\n to output image\n"),
              std::string::npos)
        << printed;
}

// A missing profile ends the run for JPEG output but is ignored for PNG, which prints no colour
// management lines. For TIFF the rendering intent is stored without its surrounding spaces, and
// useBlackPoint=1 turns black point compensation on. The profile's contents are not examined.
TEST_F(WorkflowKeys, ColourManagementForJpegAndTiffOnly) {
    const std::string profile = dir.write("out.icc", "not checked here");
    EXPECT_EQ(failureOf("[ColorManagement]\niccprofile=" + dir.file("gone.icc") + "\n", {}, ".jpg"),
              "ICC profile file not found");
    EXPECT_FALSE(settings.cms);

    read("[ColorManagement]\niccprofile=" + dir.file("gone.icc") + "\n", {}, ".png");
    EXPECT_FALSE(settings.cms) << "ignored for PNG";
    EXPECT_EQ(printed.find("Color management"), std::string::npos);

    read("[ColorManagement]\niccprofile=" + profile +
             "\nrenderingIntent=  RELATIVE COLORIMETRIC \nuseBlackPoint=1\n",
         {}, ".tif");
    EXPECT_TRUE(settings.cms);
    EXPECT_EQ(settings.iccprofile, profile);
    EXPECT_EQ(settings.intent, "RELATIVE COLORIMETRIC");
    EXPECT_TRUE(settings.blackpoint);
    EXPECT_NE(printed.find("\n\nColor management for output file : Enabled \n"
                           "ICC profile : " + profile + "\n"
                           "Rendering intent : RELATIVE COLORIMETRIC\n"
                           "Black point compensation : ON\n"),
              std::string::npos)
        << printed;
}

}  // namespace
