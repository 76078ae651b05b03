// The engine program's geometry and pack effects as a caller sees them:
// photos made at test time go through vantorellEngine with a workflow
// settings file, and the output is read back pixel by pixel. The automatic
// corrections are switched off, so every change in the output comes from
// the step under test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/imagepack/Geometry.h"
#include "platform/imagepack/ImageIO.h"
#include "platform/rtl/SysUtils.h"
#include "support/PrivateTmpDir.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

using imagepack::TBitmap;
using imagepack::TRGB;
using testsupport::identifyFormat;
using testsupport::runProgram;

constexpr TRGB Grey{100, 100, 100};
constexpr TRGB Red{255, 0, 0};
constexpr TRGB Blue{0, 0, 255};
constexpr TRGB Green{0, 255, 0};

// Only the step under test may change the photo.
const std::string NoAutomaticCorrection =
    "[ColorCorrection]\nautoWB=FALSE\nautoExposure=FALSE\nautomaticLuminosity=FALSE\ncolorCastRemove=FALSE\n"
    "[DynamicsEnhancement]\nDoDynamicsEnhancement=FALSE\n";

void fillBlock(TBitmap& b, int64_t left, int64_t top, int64_t size, TRGB colour) {
    for (int64_t y = top; y < top + size; ++y)
        for (int64_t x = left; x < left + size; ++x) b.setPixel(x, y, colour);
}

// Grey with a red 10 x 10 block in the top-left corner and a blue one in
// the top-right corner: every turn and flip puts them somewhere else.
TBitmap markedPhoto(int64_t w, int64_t h) {
    TBitmap b(w, h);
    b.fill(Grey);
    fillBlock(b, 0, 0, 10, Red);
    fillBlock(b, w - 10, 0, 10, Blue);
    return b;
}

// Close enough for a JPEG round trip of a flat block.
bool near(TRGB a, TRGB b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

class GeometryProgram : public ::testing::Test {
protected:
    void SetUp() override {
        tempFolder = dir.file("tmp");
        privateTmp.emplace(tempFolder);
        std::filesystem::create_directory(dir.file("out"));
    }
    void TearDown() override { privateTmp.reset(); }

    std::string savePhoto(const std::string& name, const TBitmap& photo) {
        const std::string file = dir.file(name);
        imagepack::saveBitmapFile(file, photo);
        return file;
    }

    // Runs the engine with the settings behind the switched-off automatic
    // corrections; checks success and a clean temporary folder.
    std::string correct(const std::string& input, const std::string& output, const std::string& sections) {
        const std::string config = dir.write("workflow.ini", NoAutomaticCorrection + sections);
        const auto run = runProgram("vantorellEngine", {input, output, config});
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("- READY -"), std::string::npos) << run.output;
        expectCleanTemporaryFolder();
        return run.output;
    }
    TBitmap correctAndRead(const TBitmap& photo, const std::string& sections) {
        const std::string out = dir.file("out/r.png");
        correct(savePhoto("in.png", photo), out, sections);
        return imagepack::loadBitmapFile(out);
    }
    void expectCleanTemporaryFolder() {
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(tempFolder))
            left.push_back(entry.path().filename().string());
        EXPECT_TRUE(left.empty()) << "left in the temporary folder: " << left.front();
    }
    testsupport::TempDir dir;
    std::string tempFolder;
    std::optional<testsupport::PrivateTmpDir> privateTmp;
};

// ---------------------------------------------------------------------
// Rotate, straighten, flip and mirror

struct TTurnCase {
    const char* angle;
    int64_t width, height;
    int64_t redX, redY, blueX, blueY;  // a pixel inside each marker afterwards
};

TEST_F(GeometryProgram, QuarterTurnsMoveTheMarkers) {
    // Positive angles turn counter-clockwise.
    const TTurnCase cases[] = {
        {"90", 100, 200, 5, 195, 5, 5},
        {"-90", 100, 200, 95, 5, 95, 195},
        {"180", 200, 100, 195, 95, 5, 95},
        {"270", 100, 200, 95, 5, 95, 195},
    };
    for (const TTurnCase& c : cases) {
        const TBitmap out = correctAndRead(markedPhoto(200, 100), std::string("[Rotate]\nangle=") + c.angle + "\n");
        ASSERT_EQ(out.width(), c.width) << c.angle;
        ASSERT_EQ(out.height(), c.height) << c.angle;
        EXPECT_EQ(out.pixel(c.redX, c.redY), Red) << c.angle;
        EXPECT_EQ(out.pixel(c.blueX, c.blueY), Blue) << c.angle;
        EXPECT_EQ(out.pixel(c.width / 2, c.height / 2), Grey) << c.angle;
    }
}

TEST_F(GeometryProgram, OtherAnglesDoNotRotate) {
    const TBitmap photo = markedPhoto(200, 100);
    for (const char* angle : {"45", "+90", "360"})
        EXPECT_EQ(correctAndRead(photo, std::string("[Rotate]\nangle=") + angle + "\n"), photo) << angle;
}

TEST_F(GeometryProgram, StraightenTurnsAndCutsAwayTheCorners) {
    for (int angle : {5, -5, 19}) {
        const std::string sections = "[Straighten]\nstrAngle=" + rtl::IntToStr(angle) + "\n";
        const TBitmap out = correctAndRead(markedPhoto(400, 300), sections);
        const auto kept = imagepack::straightenedCropSize(400, 300, angle, 1.3);
        ASSERT_EQ(out.width(), kept.width) << angle;
        ASSERT_EQ(out.height(), kept.height) << angle;
        EXPECT_LT(out.width(), 400);
        // No uncovered background in any corner.
        for (auto [x, y] : {std::pair<int64_t, int64_t>{0, 0}, {out.width() - 1, 0}, {0, out.height() - 1},
                            {out.width() - 1, out.height() - 1}})
            EXPECT_TRUE(near(out.pixel(x, y), Grey, 1)) << angle << " at " << x << "," << y;
    }
}

TEST_F(GeometryProgram, FlipAndMirrorMoveTheMarkers) {
    const struct {
        const char* sections;
        int64_t redX, redY, blueX, blueY;
    } cases[] = {
        {"[Flip]\nvertical=TRUE\n", 5, 95, 195, 95},
        {"[Flip]\nhorizontal=TRUE\n", 195, 5, 5, 5},
        {"[Flip]\nvertical=TRUE\nhorizontal=TRUE\n", 195, 95, 5, 95},
    };
    for (const auto& c : cases) {
        const TBitmap out = correctAndRead(markedPhoto(200, 100), c.sections);
        EXPECT_EQ(out.pixel(c.redX, c.redY), Red) << c.sections;
        EXPECT_EQ(out.pixel(c.blueX, c.blueY), Blue) << c.sections;
    }
}

TEST_F(GeometryProgram, OrientationFromExifComesBeforeTheRotation) {
    // Stored 200 x 100 with orientation 6 (shown turned clockwise).
    const std::string in = dir.file("in.jpg");
    imagepack::saveBitmapFile(in, markedPhoto(200, 100));
    runProgram("exiftool", {"-q", "-overwrite_original", "-Orientation#=6", in});
    ASSERT_EQ(testsupport::exifTag(in, "-Orientation#"), "6");

    // Shown upright (red top right), then turned back counter-clockwise.
    const std::string out = dir.file("out/r.png");
    correct(in, out, "[Rotate]\nangle=90\n");
    TBitmap turned = imagepack::loadBitmapFile(out);
    ASSERT_EQ(turned.width(), 200);
    ASSERT_EQ(turned.height(), 100);
    EXPECT_TRUE(near(turned.pixel(4, 4), Red, 40));
    EXPECT_TRUE(near(turned.pixel(195, 4), Blue, 40));

    // Without automatic orientation the stored pixels are turned.
    correct(in, out, "[Rotate]\nangle=90\nautoRotate=FALSE\n");
    turned = imagepack::loadBitmapFile(out);
    ASSERT_EQ(turned.width(), 100);
    ASSERT_EQ(turned.height(), 200);
    EXPECT_TRUE(near(turned.pixel(4, 195), Red, 40));
}

// ---------------------------------------------------------------------
// Resize, resolution and crop

struct TSizeCase {
    const char* name;
    int64_t width, height;
    const char* sections;
    int64_t outWidth, outHeight;
};

void PrintTo(const TSizeCase& c, std::ostream* os) { *os << c.name; }

class ProgramSizes : public GeometryProgram, public ::testing::WithParamInterface<TSizeCase> {};

TEST_P(ProgramSizes, FollowTheResizeAndCropRules) {
    const TSizeCase& c = GetParam();
    const TBitmap out = correctAndRead(markedPhoto(c.width, c.height), c.sections);
    EXPECT_EQ(out.width(), c.outWidth);
    EXPECT_EQ(out.height(), c.outHeight);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramSizes,
    ::testing::Values(TSizeCase{"xsizeShrinks", 4000, 3000, "[Resize]\nxsize=1600\n", 1600, 1200},
                      TSizeCase{"xsizeAtOpenedWidth", 400, 300, "[Resize]\nxsize=400\n", 400, 300},
                      TSizeCase{"xsizeAndYsize", 400, 300, "[Resize]\nxsize=120\nysize=50\n", 120, 50},
                      TSizeCase{"enlarge", 400, 300, "[Resize]\nxsize=600\n", 600, 450},
                      TSizeCase{"landscape", 400, 301, "[Resize]\nlandscapeWidth=200\n", 200, 150},
                      TSizeCase{"portrait", 300, 400, "[Resize]\nportraitHeight=200\n", 150, 200},
                      TSizeCase{"maxHeight", 400, 300, "[Resize]\nmaxHeight=150\n", 200, 150},
                      TSizeCase{"maxWidthNotSmaller", 400, 300, "[Resize]\nmaxWidth=800\n", 400, 300},
                      TSizeCase{"scale", 400, 300, "[Resize]\nscale=25\n", 100, 75},
                      TSizeCase{"cropSquare", 400, 300, "[Crop]\ncropx=1\ncropy=1\n", 300, 300},
                      // 200 / (16 / 9) = 112.5, rounded to the even 112.
                      TSizeCase{"cropAfterResize", 400, 300,
                                "[Resize]\nxsize=200\nysize=150\n[Crop]\ncropx=16\ncropy=9\n", 200, 112},
                      // The turned photo stands upright, so 2:1 is taken as 1:2.
                      TSizeCase{"cropAfterQuarterTurn", 400, 300, "[Rotate]\nangle=90\n[Crop]\ncropx=2\ncropy=1\n", 200,
                                400}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GeometryProgram, RatioCropIsCentred) {
    TBitmap photo = markedPhoto(400, 300);
    fillBlock(photo, 50, 0, 10, Green);  // the left edge of the centred square
    const TBitmap out = correctAndRead(photo, "[Crop]\ncropx=1\ncropy=1\n");
    ASSERT_EQ(out.width(), 300);
    EXPECT_EQ(out.pixel(0, 0), Green);
    EXPECT_EQ(out.pixel(299, 0), Grey);
}

TEST_F(GeometryProgram, ResolutionChangesWithTheResizeOnly) {
    const std::string in = dir.file("in.jpg");
    ASSERT_EQ(runProgram("convert", {"-size", "400x300", "xc:gray50", "-units", "PixelsPerInch", "-density", "300", in})
                  .status,
              0);
    const struct {
        const char* select;
        const char* expected;  // width height resolution
    } cases[] = {
        {"ALL", "200 150 150"},       // resized to the new resolution
        {"SMALLER", "400 300 300"},   // a lower resolution is refused: nothing changes
        {"NONE", "400 300 150"},      // no factor: the size stays, the resolution is set
    };
    for (const auto& c : cases) {
        const std::string out = dir.file("out/r.jpg");
        correct(in, out, std::string("[Resolution]\ndpi=150\ndpiselect=") + c.select + "\n");
        EXPECT_EQ(identifyFormat(out, "%w %h %x"), c.expected) << c.select;
    }
    // Without the key the photo keeps its resolution.
    const std::string out = dir.file("out/kept.jpg");
    correct(in, out, "[Rotate]\nangle=180\n");
    EXPECT_EQ(identifyFormat(out, "%w %h %x"), "400 300 300");
}

// ---------------------------------------------------------------------
// Black and white, motion blur

TEST_F(GeometryProgram, BlackAndWhiteUsesTheGivenWeightsAndContrast) {
    TBitmap photo(2, 1);
    photo.setPixel(0, 0, {200, 100, 50});
    photo.setPixel(1, 0, {10, 250, 90});
    const std::string weights = "[BlackWhite]\nbwconvert=TRUE\nbwred=30\nbwgreen=59\nbwblue=11\n";
    // (200*30 + 100*59 + 50*11) div 100 = 124 and 160; contrast 50 triples
    // the distance from 127.5.
    TBitmap out = correctAndRead(photo, weights + "bwcontrast=0\n");
    EXPECT_EQ(out.pixel(0, 0), (TRGB{124, 124, 124}));
    EXPECT_EQ(out.pixel(1, 0), (TRGB{160, 160, 160}));
    out = correctAndRead(photo, weights + "bwcontrast=50\n");
    EXPECT_EQ(out.pixel(0, 0), (TRGB{117, 117, 117}));
    EXPECT_EQ(out.pixel(1, 0), (TRGB{225, 225, 225}));
    // Switched off by anything but "TRUE".
    EXPECT_EQ(correctAndRead(photo, "[BlackWhite]\nbwconvert=true\n"), photo);
}

TEST_F(GeometryProgram, MotionBlurSmearsAlongItsAngle) {
    // Black with one white column (x = 40) and one white row (y = 60).
    TBitmap photo(120, 120);
    for (int64_t i = 0; i < 120; ++i) {
        photo.setPixel(40, i, {255, 255, 255});
        photo.setPixel(i, 60, {255, 255, 255});
    }
    const struct {
        const char* angle;
        int64_t smearedX, smearedY, sharpX, sharpY;
    } cases[] = {
        {"0", 36, 20, 90, 57},  // across the column; the row stays sharp
        {"90", 90, 64, 36, 20}, // across the row; the column stays sharp
    };
    for (const auto& c : cases) {
        const TBitmap out =
            correctAndRead(photo, std::string("[MotionBlur]\nmbEnabled=TRUE\nmbAngle=") + c.angle + "\nmbDistance=8\n");
        EXPECT_GT(out.pixel(c.smearedX, c.smearedY).r, 0) << c.angle;
        EXPECT_EQ(out.pixel(c.sharpX, c.sharpY).r, 0) << c.angle;
    }
}

// ---------------------------------------------------------------------
// Watermark

class WatermarkProgram : public GeometryProgram {
protected:
    std::string watermark(const TBitmap& image) { return savePhoto("watermark.png", image); }
    static std::string positioned(const std::string& file, const std::string& pos, int opacity, bool scale) {
        return "[Watermark]\naddWatermark=TRUE\nwatermarkImage=" + file + "\nwatermarkPos=" + pos +
               "\nwatermarkOpacity=" + rtl::IntToStr(opacity) + "\nwatermarkScale=" + (scale ? "TRUE" : "FALSE") +
               "\nwatermarkTile=0\n";
    }
    static TBitmap flat(int64_t w, int64_t h, TRGB colour) {
        TBitmap b(w, h);
        b.fill(colour);
        return b;
    }
    // Four quadrants: red, green on top; blue, white below.
    static TBitmap quadrants(int64_t w, int64_t h) {
        TBitmap b(w, h);
        for (int64_t y = 0; y < h; ++y)
            for (int64_t x = 0; x < w; ++x)
                b.setPixel(x, y, y < h / 2 ? (x < w / 2 ? Red : Green) : (x < w / 2 ? Blue : TRGB{255, 255, 255}));
        return b;
    }
};

TEST_F(WatermarkProgram, CentredOnTheRoundedMiddle) {
    // 1000 x 800 with 301 x 101: left and top round(349.5) = 350.
    const std::string wm = watermark(flat(301, 101, Red));
    const TBitmap out = correctAndRead(flat(1000, 800, Grey), positioned(wm, "C", 100, false));
    EXPECT_EQ(out.pixel(350, 350), Red);
    EXPECT_EQ(out.pixel(650, 450), Red);
    EXPECT_EQ(out.pixel(349, 350), Grey);
    EXPECT_EQ(out.pixel(350, 349), Grey);
    EXPECT_EQ(out.pixel(651, 450), Grey);
    EXPECT_EQ(out.pixel(650, 451), Grey);
}

TEST_F(WatermarkProgram, HalfOpacityBlendsWithTransparency128) {
    const std::string wm = watermark(flat(301, 101, Red));
    const TBitmap out = correctAndRead(flat(1000, 800, Grey), positioned(wm, "SW", 50, false));
    // a = 128 / 255: red (255 * 128 + 100 * 127) / 255 = 177.8; the others
    // 100 * 127 / 255 = 49.8. (A transparency of 127 would give 177.)
    const TRGB blended{178, 50, 50};
    EXPECT_EQ(out.pixel(999, 799), blended);
    EXPECT_EQ(out.pixel(699, 699), blended);
    EXPECT_EQ(out.pixel(698, 799), Grey);
}

TEST_F(WatermarkProgram, WatermarkAlphaLimitsTheBlend) {
    TBitmap image = flat(100, 100, Red);
    image.addAlpha(0);
    fillBlock(image, 0, 0, 50, Red);
    for (int64_t y = 0; y < 50; ++y)
        for (int64_t x = 0; x < 50; ++x) image.alphaScanline(y)[x] = 255;
    const std::string wm = watermark(image);
    const TBitmap out = correctAndRead(flat(400, 300, Grey), positioned(wm, "NE", 100, false));
    EXPECT_EQ(out.pixel(10, 10), Red);
    EXPECT_EQ(out.pixel(80, 80), Grey);  // transparent part of the watermark
}

TEST_F(WatermarkProgram, UnscaledIsCutToTheTopLeftScaledFitsInside) {
    const std::string wm = watermark(quadrants(2000, 1000));
    TBitmap out = correctAndRead(flat(800, 600, Grey), positioned(wm, "NE", 100, false));
    // Cut to 800 x 600: all of it red but the rows below the middle (500).
    EXPECT_EQ(out.pixel(799, 0), Red);
    EXPECT_EQ(out.pixel(10, 599), Blue);
    EXPECT_EQ(out.pixel(799, 499), Red);

    // Scaled to 800 x 400: the four quadrants, then the photo below.
    out = correctAndRead(flat(800, 600, Grey), positioned(wm, "NE", 100, true));
    EXPECT_EQ(out.pixel(100, 100), Red);
    EXPECT_EQ(out.pixel(700, 100), Green);
    EXPECT_EQ(out.pixel(100, 300), Blue);
    EXPECT_EQ(out.pixel(100, 450), Grey);
}

TEST_F(WatermarkProgram, LowerCaseWordStaysAtTheCorner) {
    const std::string wm = watermark(flat(301, 101, Red));
    const TBitmap out = correctAndRead(flat(1000, 800, Grey), positioned(wm, "c", 100, false));
    EXPECT_EQ(out.pixel(0, 0), Red);
    EXPECT_EQ(out.pixel(300, 100), Red);
    EXPECT_EQ(out.pixel(301, 0), Grey);
    EXPECT_EQ(out.pixel(350, 350), Grey);
}

TEST_F(WatermarkProgram, MissingOrUnreadableWatermarkLeavesThePhoto) {
    const TBitmap photo = markedPhoto(200, 100);
    EXPECT_EQ(correctAndRead(photo, positioned(dir.file("none.png"), "C", 100, false)), photo);
    const std::string text = dir.write("notes.png", "not an image");
    EXPECT_EQ(correctAndRead(photo, positioned(text, "C", 100, false)), photo);
    // Only "TRUE" switches the step on.
    const std::string wm = watermark(flat(20, 20, Red));
    EXPECT_EQ(correctAndRead(photo, "[Watermark]\naddWatermark=true\nwatermarkImage=" + wm + "\n"), photo);
}

TEST_F(WatermarkProgram, TiledDissolvesOverTheWholePhoto) {
    const std::string wm = watermark(flat(50, 40, Red));
    const TBitmap out = correctAndRead(
        flat(400, 300, Grey),
        "[Watermark]\naddWatermark=TRUE\nwatermarkImage=" + wm + "\nwatermarkOpacity=30\nwatermarkTile=1\n");
    ASSERT_EQ(out.width(), 400);
    ASSERT_EQ(out.height(), 300);
    // 30 % red over grey 100: 146.5 and 70, everywhere the tiles reach.
    for (auto [x, y] : {std::pair<int64_t, int64_t>{0, 0}, {399, 299}, {200, 150}, {399, 0}})
        EXPECT_TRUE(near(out.pixel(x, y), TRGB{147, 70, 70}, 2))
            << x << "," << y << ": " << int(out.pixel(x, y).r) << " " << int(out.pixel(x, y).g);
}

TEST_F(WatermarkProgram, TiledWatermarkNamedLikeAnOptionIsStillAFile) {
    // Relative names resolve in the output's folder, the engine's current
    // folder while it runs.
    imagepack::saveBitmapFile(dir.file("out/-wm.png"), flat(50, 40, Red));
    const TBitmap out = correctAndRead(flat(100, 80, Grey), "[Watermark]\naddWatermark=TRUE\nwatermarkImage=-wm.png\n"
                                                            "watermarkOpacity=30\nwatermarkTile=1\n");
    EXPECT_TRUE(near(out.pixel(99, 79), TRGB{147, 70, 70}, 2));
}

TEST_F(WatermarkProgram, TiledWithoutCompositeLeavesThePhoto) {
    // A program folder of its own that has no composite beside the engine.
    const std::string folder = dir.file("bare");
    std::filesystem::create_directory(folder);
    const std::string engineCopy = folder + "/vantorellEngine";
    std::filesystem::copy_file(testsupport::programFolder() + "/vantorellEngine", engineCopy);

    const TBitmap photo = markedPhoto(200, 100);
    const std::string in = savePhoto("in.png", photo);
    const std::string out = dir.file("out/r.png");
    const std::string wm = watermark(flat(20, 20, Red));
    const std::string config = dir.write(
        "workflow.ini", NoAutomaticCorrection + "[Watermark]\naddWatermark=TRUE\nwatermarkImage=" + wm +
                            "\nwatermarkOpacity=30\nwatermarkTile=1\n");
    ASSERT_EQ(testsupport::runProgramAt(engineCopy, {in, out, config}).status, 0);
    EXPECT_EQ(imagepack::loadBitmapFile(out), photo);
    expectCleanTemporaryFolder();
}

}  // namespace
