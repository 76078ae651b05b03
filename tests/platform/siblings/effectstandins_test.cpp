// The effect stand-ins as programs: the canvas changes the output size,
// curves from a small .acv change the tones, selective colour changes only
// the chosen hue zone, the label copies; and their curve arithmetic.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/ProgramRun.h"
#include "platform/imagepack/ImageIO.h"
#include "platform/siblings/ToneCurve.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using imagepack::TBitmap;
using imagepack::TRGB;

using TRun = testsupport::TProgramRun;

// Runs the programs under test and builds their input pictures and settings in a temporary folder
// that lasts for one test.
class StandInTest : public ::testing::Test {
protected:
    TRun run(const std::string& program, const std::vector<std::string>& args) {
        return testsupport::runProgram(program, args);
    }
    // A picture of solid blocks side by side, 8 pixels wide each.
    std::string blocks(const std::string& name, const std::vector<TRGB>& colours) {
        // Width is 8 per colour and height 6; column x takes the colour of block x / 8.
        TBitmap picture(int64_t(colours.size()) * 8, 6);
        for (int64_t x = 0; x < picture.width(); ++x)
            for (int64_t y = 0; y < picture.height(); ++y) picture.setPixel(x, y, colours[std::size_t(x / 8)]);
        const std::string path = dir_.file(name);
        imagepack::saveBitmapFile(path, picture);
        return path;
    }
    // Samples the middle of a block, at x = index * 8 + 4 and y = 3, four pixels from its side
    // edges.
    static TRGB block(const TBitmap& picture, int index) { return picture.pixel(index * 8 + 4, 3); }
    // Writes the settings text as workflow.ini and returns its path.
    std::string workflow(const std::string& text) { return dir_.write("workflow.ini", text); }

    testsupport::TempDir dir_;
};

// ---------------------------------------------------------------- canvas

TEST_F(StandInTest, CanvasGivesTheOutputTheCanvasSizeWithThePhotoFittedAndCentred) {
    TBitmap photo(200, 100);
    photo.fill({200, 10, 10});
    const std::string input = dir_.file("in.bmp");
    imagepack::saveBitmapFile(input, photo);
    const std::string settings =
        workflow("[canvasSize]\r\nsetCanvasSize=1\r\ncanvasWidth=300\r\ncanvasHeight=300\r\ncanvasMargin=20\r\n"
                 "canvasColor=#102030\r\n");
    const std::string output = dir_.file("out.bmp");

    ASSERT_EQ(run("borderframer", {input, output, settings}).status, 0);
    const TBitmap framed = imagepack::loadBitmapFile(output);
    ASSERT_EQ(framed.width(), 300);
    ASSERT_EQ(framed.height(), 300);
    // 200x100 fitted into 260x260 is 260x130, at (20, 85).
    EXPECT_EQ(framed.pixel(0, 0), (TRGB{16, 32, 48}));
    EXPECT_EQ(framed.pixel(150, 84), (TRGB{16, 32, 48}));
    EXPECT_EQ(framed.pixel(19, 150), (TRGB{16, 32, 48}));
    EXPECT_EQ(framed.pixel(150, 150), (TRGB{200, 10, 10}));
    EXPECT_EQ(framed.pixel(20, 85), (TRGB{200, 10, 10}));
    EXPECT_EQ(framed.pixel(279, 214), (TRGB{200, 10, 10}));
    EXPECT_EQ(framed.pixel(150, 215), (TRGB{16, 32, 48}));
}

TEST_F(StandInTest, CanvasDefaultsToAWhite800By600Canvas) {
    const std::string input = blocks("in.bmp", {{0, 0, 0}});
    const std::string output = dir_.file("out.bmp");
    // Only setCanvasSize is given, so size and colour all come from the defaults.
    ASSERT_EQ(run("borderframer", {input, output, workflow("[canvasSize]\r\nsetCanvasSize=1\r\n")}).status, 0);
    const TBitmap framed = imagepack::loadBitmapFile(output);
    EXPECT_EQ(framed.width(), 800);
    EXPECT_EQ(framed.height(), 600);
    EXPECT_EQ(framed.pixel(5, 5), (TRGB{255, 255, 255}));
}

TEST_F(StandInTest, ACanvasThatCannotHoldThePhotoWritesNothing) {
    const std::string input = blocks("in.bmp", {{0, 0, 0}});
    const std::string output = dir_.file("out.bmp");
    // 20 less two margins of 10 leaves no room for the photo, so the run must fail with status 1,
    // print a message and create no output.
    const TRun r = run("borderframer",
                       {input, output, workflow("[canvasSize]\r\ncanvasWidth=20\r\ncanvasHeight=20\r\ncanvasMargin=10\r\n")});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(r.output.empty());
    EXPECT_FALSE(fs::exists(output));
}

// ---------------------------------------------------------------- curves

// A curves file of one composite curve through the points.
std::string acv(const std::vector<standins::TCurvePoint>& points, int curves = 1) {
    // Writes big-endian 16-bit words: a leading 4, the curve count, then for each curve its point
    // count and each point as output before input. Every curve gets the same points.
    std::string bytes;
    auto word = [&](int v) {
        bytes += char((v >> 8) & 0xFF);
        bytes += char(v & 0xFF);
    };
    word(4);
    word(curves);
    for (int c = 0; c < curves; ++c) {
        word(int(points.size()));
        for (const auto& p : points) {
            word(p.output);
            word(p.input);
        }
    }
    return bytes;
}

TEST_F(StandInTest, CurvesFromAnAcvFileChangeTheTonesBlendedAtTheLevel) {
    const std::string input = blocks("in.bmp", {{0, 0, 0}, {128, 128, 128}, {255, 255, 255}, {64, 128, 192}});
    // Brightens the middle: 128 -> 200, ends fixed; a second (red) curve
    // that must be ignored.
    const std::string curves = dir_.write("bright.acv", acv({{0, 0}, {128, 200}, {255, 255}}, 2));
    const std::string full = dir_.file("full.bmp");
    const std::string half = dir_.file("half.bmp");
    // The same curves at 100 and at 50, with NORMAL as the last argument both times.
    ASSERT_EQ(run("tonebender", {input, full, curves, "100", "NORMAL"}).status, 0);
    ASSERT_EQ(run("tonebender", {input, half, curves, "50", "NORMAL"}).status, 0);

    const TBitmap f = imagepack::loadBitmapFile(full);
    EXPECT_EQ(block(f, 0), (TRGB{0, 0, 0}));
    EXPECT_EQ(block(f, 1), (TRGB{200, 200, 200}));
    EXPECT_EQ(block(f, 2), (TRGB{255, 255, 255}));
    // Green 128 maps exactly to 200; red and blue rise under the curve but keep their order.
    const TRGB mixed = block(f, 3);
    EXPECT_GT(mixed.r, 64);
    EXPECT_EQ(mixed.g, 200);
    EXPECT_GT(mixed.b, 192);
    EXPECT_LT(mixed.r, mixed.g);
    EXPECT_LT(mixed.g, mixed.b);
    // At 50 the result lies halfway between old and new: 128 + (200 - 128) / 2 = 164.
    EXPECT_EQ(block(imagepack::loadBitmapFile(half), 1), (TRGB{164, 164, 164}));
}

TEST_F(StandInTest, AnUnreadableCurvesFileCopiesTheInput) {
    const std::string input = blocks("in.bmp", {{10, 100, 200}});
    const std::string output = dir_.file("out.bmp");
    // A missing file and one holding no curves both leave the output a byte-for-byte copy of the
    // input, with status 0.
    for (const std::string& curves : {dir_.file("missing.acv"), dir_.write("bad.acv", "no curves here")}) {
        ASSERT_EQ(run("tonebender", {input, output, curves, "100", "NORMAL"}).status, 0);
        EXPECT_EQ(testsupport::readAll(output), testsupport::readAll(input));
        // Removed so the second run's result is judged on its own.
        fs::remove(output);
    }
}

TEST(ToneCurve, PassesThroughItsPointsAndNeverFallsBetweenRisingOnes) {
    const std::vector<standins::TCurvePoint> points{{0, 10}, {60, 40}, {70, 200}, {255, 230}};
    // Each point must be hit exactly and the table must never fall, so the curve has no dip
    // between rising points.
    const auto table = standins::curveTable(points);
    for (const auto& p : points) EXPECT_EQ(table[std::size_t(p.input)], p.output);
    for (int i = 1; i < 256; ++i) EXPECT_GE(table[i], table[i - 1]) << i;
    const auto identity = standins::curveTable({{0, 0}, {255, 255}});
    for (int i = 0; i < 256; ++i) EXPECT_EQ(identity[i], i);
    // Flat beyond the outer points.
    const auto clipped = standins::curveTable({{50, 20}, {200, 240}});
    EXPECT_EQ(clipped[0], 20);
    EXPECT_EQ(clipped[255], 240);
}

// ------------------------------------------------------- selective colour

TEST_F(StandInTest, SelectiveColourChangesOnlyTheChosenHueZone) {
    // One block per colour; only the first is green, the others are blue, a skin tone, grey and a
    // magenta.
    const std::vector<TRGB> colours{{40, 160, 40}, {40, 80, 200}, {220, 160, 120}, {128, 128, 128}, {200, 40, 160}};
    const std::string input = blocks("in.bmp", colours);
    const std::string output = dir_.file("out.bmp");
    const std::string settings = workflow(
        "[selectiveColorAdjustment]\r\nselectiveColorAdjustmentSkinEnabled=FALSE\r\n"
        "selectiveColorAdjustmentGreenEnabled=TRUE\r\nselectiveColorAdjustmentGreenSaturation=60\r\n"
        "selectiveColorAdjustmentGreenLightness=-30\r\nselectiveColorAdjustmentBlueEnabled=FALSE\r\n");
    // Green is the only enabled zone, with saturation 60 and lightness -30. Its block's green must
    // fall and its red fall further, with green staying above red, while every other block stays
    // as it was.
    ASSERT_EQ(run("huezoner", {input, output, settings}).status, 0);

    const TBitmap result = imagepack::loadBitmapFile(output);
    const TRGB green = block(result, 0);
    EXPECT_NE(green, colours[0]);
    EXPECT_LT(green.g, colours[0].g);                  // darker
    EXPECT_GT(green.g - green.r, 0);
    EXPECT_LT(green.r, colours[0].r);                  // purer
    for (int i = 1; i < int(colours.size()); ++i) EXPECT_EQ(block(result, i), colours[std::size_t(i)]) << i;
}

TEST_F(StandInTest, SelectiveColourWithItsDefaultAmountsStillActsOnEachEnabledZone) {
    const std::vector<TRGB> colours{{40, 160, 40}, {40, 80, 200}, {220, 160, 120}, {128, 128, 128}};
    const std::string input = blocks("in.bmp", colours);
    const std::string output = dir_.file("out.bmp");
    // Skin and blue are enabled with no amounts given, and green has no entry at all.
    ASSERT_EQ(run("huezoner", {input, output,
                               workflow("[selectiveColorAdjustment]\r\nselectiveColorAdjustmentSkinEnabled=TRUE\r\n"
                                        "selectiveColorAdjustmentBlueEnabled=TRUE\r\n")})
                  .status,
              0);
    const TBitmap result = imagepack::loadBitmapFile(output);
    // Only blocks in enabled zones change: green and grey stay, blue and the skin tone do not.
    EXPECT_EQ(block(result, 0), colours[0]);
    EXPECT_NE(block(result, 1), colours[1]);
    EXPECT_NE(block(result, 2), colours[2]);
    EXPECT_EQ(block(result, 3), colours[3]);
}

// ------------------------------------------------------------ label, calls

TEST_F(StandInTest, LabelCopiesTheInput) {
    const std::string input = blocks("in.bmp", {{1, 2, 3}, {200, 100, 0}});
    const std::string output = dir_.file("out.bmp");
    // original.jpg is never created; the output must equal the input byte for byte.
    ASSERT_EQ(run("captionstamp", {dir_.file("original.jpg"), input, output, workflow("")}).status, 0);
    EXPECT_EQ(testsupport::readAll(output), testsupport::readAll(input));
}

TEST_F(StandInTest, AWrongCallPrintsTheUsageLineAndWritesNothing) {
    const struct {
        const char* program;
        std::size_t arguments;
    } cases[] = {{"huezoner", 3}, {"tonebender", 5}, {"borderframer", 3}, {"captionstamp", 4}};
    for (const auto& c : cases) {
        // One argument fewer than each program needs, each the same path that is never made.
        const std::vector<std::string> tooFew(c.arguments - 1, dir_.file("x.bmp"));
        const TRun r = run(c.program, tooFew);
        EXPECT_EQ(r.status, 1) << c.program;
        // rfind from position 0 is a starts-with check: the output must open with "Usage: ", the
        // program name and a space.
        EXPECT_EQ(r.output.rfind(std::string("Usage: ") + c.program + " ", 0), 0u) << r.output;
    }
    EXPECT_FALSE(fs::exists(dir_.file("x.bmp")));
}

TEST_F(StandInTest, AnUnreadableInputFailsWithoutAResult) {
    // Bytes that form no picture; both programs must fail with status 1 and leave the output
    // absent.
    const std::string input = dir_.write("in.bmp", "not a picture");
    const std::string output = dir_.file("out.bmp");
    EXPECT_EQ(run("huezoner", {input, output, workflow("")}).status, 1);
    EXPECT_EQ(run("borderframer", {input, output, workflow("")}).status, 1);
    EXPECT_FALSE(fs::exists(output));
}

}  // namespace
