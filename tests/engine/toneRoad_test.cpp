// The engine program's tone and colour tables end to end: synthetic photos
// (a uniform grey and a grey ramp) through the AUTOMATIC road and through
// settings files that change exposure, contrast, one equaliser band and the
// intensity. Every expected pixel is worked out by hand from the rules of
// the analysis, the tables and the blends; the derivation stands beside
// each value. Runs the built vantorellEngine and hueleveller.
#include <filesystem>

#include "platform/imagepack/ImageIO.h"
#include "support/ProgramRun.h"
#include "vantorellEngineV4TestPhotos.h"

namespace {

using imagepack::TBitmap;
using imagepack::TRGB;

class ToneRoad : public enginetest::PhotoTest {
protected:
    void SetUp() override {
        PhotoTest::SetUp();
        for (const char* program : {"vantorellEngine", "hueleveller"})
            ASSERT_TRUE(std::filesystem::exists(enginetest::bin(program))) << program << " is not built";
    }

    // A uniform grey photo of 64 x 48 pixels, true-colour PNG.
    std::string uniformGrey(int value) {
        const std::string v = std::to_string(value);
        return convert({"-size", "64x48", "xc:rgb(" + v + "," + v + "," + v + ")", "PNG24:"},
                       "grey" + v + ".png");
    }
    // 256 columns x 64 rows, column x holding grey x.
    std::string greyRamp() {
        const std::string file =
            convert({"-size", "64x256", "gradient:white-black", "-rotate", "90", "PNG24:"}, "ramp.png");
        const TBitmap ramp = load(file);
        EXPECT_EQ(ramp.width(), 256);
        for (int64_t x = 0; x < ramp.width(); ++x)
            EXPECT_EQ(ramp.pixel(x, 10), (TRGB{uint8_t(x), uint8_t(x), uint8_t(x)})) << "ramp column " << x;
        return file;
    }

    // Corrects the photo with the settings file text (or "AUTOMATIC") into
    // a PNG and reads the result back.
    TBitmap corrected(const std::string& in, const std::string& settingsText) {
        const std::string run = std::to_string(++runs_);
        const std::string config =
            settingsText == "AUTOMATIC" ? settingsText : work_.write("workflow-" + run + ".ini", settingsText);
        const std::string out = work_.file("out-" + run + ".png");
        const auto engine = testsupport::runProgram("vantorellEngine", {in, out, config});
        EXPECT_EQ(engine.status, 0);
        EXPECT_TRUE(std::filesystem::exists(out)) << engine.output;
        if (!std::filesystem::exists(out)) return TBitmap();
        return load(out);
    }

    static TBitmap load(const std::string& file) {
        imagepack::TIOParams params;
        return imagepack::loadImageFile(file, params);
    }

    int runs_ = 0;
};

// A settings file that changes one key of the colour correction section
// and keeps every other key at its default.
std::string colourSection(const std::string& line) { return "[ColorCorrection]\r\n" + line + "\r\n"; }

// Uniform grey g with every automatic step at its default:
//  - white-balance tool: a flat photo has no pixel in the tool's mask, so
//    the coefficients are 1 and the cast removal leaves the photo as it is;
//  - luminosity: meanValue g, layer 255 - g laid over with XFader at 0.5,
//    f = m + (((s - m) b) >> 8), m = t b div 256, s = 255 - (255 - b)(255 - t) div 256:
//      g 128: t 127, m 63, s 192, f 63 + (129 * 128 >> 8) = 127, R(127.5) = 128;
//      g 60:  t 195, m 45, s 210, f 45 + (165 * 60 >> 8) = 83,  R(71.5) = 72;
//  - dynamics ("DEEP", level 100): flat stays flat through blur and
//    resampling; the inverted layer 255 - L is overlaid in full:
//      L 128: 255 - ((127 * 128) >> 7) = 128;  L 72: (72 * 183) >> 7 = 102;
//  - analysis of the flat D: deviation 0 -> rule 8 gives 10; headroom
//    R((255 - D) / 2.7) + 10 (D 128: 57, D 102: 57 + 10 = 67), so automatic
//    exposure 67 (D 128) or 77 (D 102); automatic contrast 15; shadow D;
//  - step 7 (automatic exposure, deep dynamics): contrast 0 + 30 ->
//    setContrastValue(50) -> curve (65 + D, 0); setExposureValue(0) ->
//    brightening (128, 130) applied automatic + 1 times; intensity
//    R(100 x 0.28) = 28; a pixel becomes D + R((f(D) - D) x 28 / 100).
struct TUniformCase {
    const char* name;
    int grey;
    std::string settings;
    TRGB expected;
};

TEST_F(ToneRoad, UniformGreyThroughTheAutomaticRoadAndSettingsFiles) {
    const TUniformCase cases[] = {
        // plus^68(128) = 246, curve(193, 0)[246] = 196: 128 + R(68 x 0.28 = 19.04) = 147.
        {"128 automatic", 128, "AUTOMATIC", {147, 147, 147}},
        // exposure 10: plus^78(128) = 255 -> 255: 128 + R(127 x 0.28 = 35.56) = 164.
        {"128 exposure 10", 128, colourSection("exposure=10"), {164, 164, 164}},
        // contrast -10: -10 + 30 + 20 + 15 + 128 = 183: curve(183, 0)[246] = 211,
        // 128 + R(83 x 0.28 = 23.24) = 151.
        {"128 contrast -10", 128, colourSection("contrast=-10"), {151, 151, 151}},
        // eq1 3 (four applications, damped to half; red is the identity):
        // green (128, 126)^4: 128 -> 120, damped 124, plus^68 244, curve 182:
        // 128 + R(54 x 0.28 = 15.12) = 143; blue (30, 32)^4: 136, damped 132,
        // 248, 212: 128 + R(84 x 0.28 = 23.52) = 152.
        {"128 eq1 3", 128, colourSection("eq1=3"), {147, 143, 152}},
        // intensity 50: R(50 x 0.28) = 14: 128 + R(68 x 0.14 = 9.52) = 138.
        {"128 intensity 50", 128, colourSection("intensity=50"), {138, 138, 138}},
        // D 102: plus^78(102) = 243, curve(167, 0)[243] = 210: 102 + R(108 x 0.28 = 30.24) = 132.
        {"60 automatic", 60, "AUTOMATIC", {132, 132, 132}},
        // exposure 10: plus^88(102) = 253, curve 247: 102 + R(145 x 0.28 = 40.6) = 143.
        {"60 exposure 10", 60, colourSection("exposure=10"), {143, 143, 143}},
        // contrast -10: curve(157, 0)[243] = 216: 102 + R(114 x 0.28 = 31.92) = 134.
        {"60 contrast -10", 60, colourSection("contrast=-10"), {134, 134, 134}},
        // eq1 3: green 102 -> 98, damped 100, plus^78 242, curve(167, 0) 208:
        // 102 + R(106 x 0.28 = 29.68) = 132; blue 110, damped 106, 245, 218:
        // 102 + R(116 x 0.28 = 32.48) = 134.
        {"60 eq1 3", 60, colourSection("eq1=3"), {132, 132, 134}},
        // intensity 50: 102 + R(108 x 0.14 = 15.12) = 117.
        {"60 intensity 50", 60, colourSection("intensity=50"), {117, 117, 117}},
    };
    for (const TUniformCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TBitmap out = corrected(uniformGrey(c.grey), c.settings);
        ASSERT_EQ(out.width(), 64);
        for (int64_t y = 0; y < out.height(); ++y)
            for (int64_t x = 0; x < out.width(); ++x)
                ASSERT_EQ(out.pixel(x, y), c.expected) << "pixel " << x << ", " << y;
    }
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
}

// The ramp with cast removal, luminosity and dynamics switched off, so the
// tone step alone acts (automatic white balance and exposure stay on):
//  - analysis: mean 127.5, 2 SD 147.8, skewness 0, kurtosis -1.2, lower
//    median 127, minimum 0, maximum 255. Rules 1 to 8 fail (rule 2 needs a
//    mean above 128, rule 6 a positive kurtosis, rule 8 2 SD <= 100); rule
//    9 gives 10 and none of its overrides holds (kurtosis not above -0.5,
//    median 127 not above R(127.5) = 128, median not below 80, skewness not
//    positive). White is present: no headroom. Automatic exposure 10,
//    contrast 15, shadow 0; the neutral ramp gives identity balance tables
//    and no automatic equaliser band.
//  - step 7: contrast 0 + 30 -> setContrastValue(50) -> curve (65, 0);
//    dynamics off: setExposureValue(0 + 5) -> 15 -> brightening 16 times;
//    intensity 28. Column x becomes x + R((curve(plus^16(x)) - x) x I / 100).
struct TRampCase {
    const char* name;
    std::string key;
    int red[9];
    int greenAndBlue[9];
};

TEST_F(ToneRoad, GreyRampThroughSettingsFilesWithoutTheAnalysisSteps) {
    const int columns[9] = {0, 10, 40, 64, 100, 128, 200, 250, 255};
    const TRampCase cases[] = {
        {"defaults", "", {0, 7, 31, 56, 96, 126, 206, 251, 255}, {0, 7, 31, 56, 96, 126, 206, 251, 255}},
        // exposure -5: 5 - 5 + 10 = 10 -> brightening 11 times.
        {"exposure -5", "exposure=-5", {0, 7, 29, 53, 92, 123, 203, 251, 255}, {0, 7, 29, 53, 92, 123, 203, 251, 255}},
        // contrast -10: -10 + 30 + 20 + 15 = 55 -> curve (55, 0).
        {"contrast -10", "contrast=-10", {0, 7, 34, 60, 98, 129, 206, 251, 255},
         {0, 7, 34, 60, 98, 129, 206, 251, 255}},
        // eq8 2: red through (30, 32) three times, damped to half, before
        // the exposure and contrast tables; green and blue as by default.
        {"eq8 2", "eq8=2", {0, 7, 32, 57, 97, 127, 206, 251, 255}, {0, 7, 31, 56, 96, 126, 206, 251, 255}},
        // intensity 50: I = 14.
        {"intensity 50", "intensity=50", {0, 9, 36, 60, 98, 127, 203, 251, 255},
         {0, 9, 36, 60, 98, 127, 203, 251, 255}},
    };
    const std::string ramp = greyRamp();
    for (const TRampCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string settings = "[ColorCorrection]\r\nautomaticLuminosity=FALSE\r\ncolorCastRemove=FALSE\r\n" +
                                     c.key + "\r\n[DynamicsEnhancement]\r\nDoDynamicsEnhancement=FALSE\r\n";
        const TBitmap out = corrected(ramp, settings);
        ASSERT_EQ(out.width(), 256);
        for (int64_t y = 0; y < out.height(); ++y)
            for (size_t k = 0; k < 9; ++k) {
                const TRGB p = out.pixel(columns[k], y);
                ASSERT_EQ(p.r, c.red[k]) << "column " << columns[k] << ", row " << y;
                ASSERT_EQ(p.g, c.greenAndBlue[k]) << "column " << columns[k] << ", row " << y;
                ASSERT_EQ(p.b, c.greenAndBlue[k]) << "column " << columns[k] << ", row " << y;
            }
    }
}

// The ramp through the AUTOMATIC road. The chain, column by column:
//  - white-balance tool: the 160-pixel nearest-neighbour copy ends at
//    column 254, the brightest unsaturated pixels; every channel's mean
//    over them is 254/255 of full scale, so all three coefficients are
//    255/254 and the cast removal makes c -> R(c x 255 / 254), clamped;
//  - luminosity: meanValue R(128.0) = 128, layer 127, XFader at 0.5;
//  - dynamics: the blurred, grey, inverted copy of a ramp is the inverted
//    ramp itself (a symmetric blur keeps a straight line), overlaid in full;
//    the ramp, narrower than the work width, is blurred at its own width;
//  - analysis of the result: mean 127.3, 2 SD 117.1, skewness 0.004,
//    kurtosis -0.27, lower median 128, maximum 254: rule 9 with override 1
//    (skewness below 0.5, kurtosis between -0.5 and 0) gives 25, then the
//    rounded mean 127 below the median with a skewness above 0 gives 20
//    (the sign of a ramp's skewness is chance: the blur's edges decide it),
//    headroom R(1 / 2.7) + 10 = 10: automatic exposure 30, contrast 15,
//    shadow 0;
//  - step 7: curve (65, 0) after brightening 31 times, intensity 28.
// The blur and the resampling round each pixel of the dynamics layer on
// their own: the result may differ by up to 3 from this derivation.
TEST_F(ToneRoad, GreyRampThroughTheAutomaticRoad) {
    const struct {
        int column, value;
    } expected[] = {{0, 0},     {16, 29},   {32, 57},   {48, 81},   {64, 101},  {80, 117},
                    {96, 128},  {112, 135}, {128, 138}, {144, 141}, {160, 147}, {176, 158},
                    {192, 175}, {208, 192}, {224, 212}, {240, 235}, {255, 254}};
    const TBitmap out = corrected(greyRamp(), "AUTOMATIC");
    ASSERT_EQ(out.width(), 256);
    for (int64_t y = 0; y < out.height(); ++y)
        for (const auto& e : expected) {
            const TRGB p = out.pixel(e.column, y);
            EXPECT_NEAR(p.r, e.value, 3) << "column " << e.column << ", row " << y;
            ASSERT_EQ(p.g, p.r) << "a grey photo stays grey";
            ASSERT_EQ(p.b, p.r) << "a grey photo stays grey";
        }
    // Monotone within the tolerance: nothing folds over.
    for (int64_t x = 1; x < out.width(); ++x) EXPECT_GE(out.pixel(x, 32).r + 3, out.pixel(x - 1, 32).r) << x;
}

}  // namespace
