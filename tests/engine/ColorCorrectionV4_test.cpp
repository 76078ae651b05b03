// The colour analysis: statistics of a photo, white-balance tables,
// automatic exposure, contrast and equaliser decisions, the exposure,
// contrast and equaliser tables, the final tables and the pipeline's tone
// step on whole photos.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "engine/ColorCorrectionV4.h"
#include "engine/enginesettings.h"
#include "platform/rtl/SysUtils.h"

using engine::TColorCorrection;
using engine::ThistogramStatItem;
using engine::TLUT8;
using imagepack::TBitmap;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

TLUT8 curve(int64_t x, int64_t y) {
    TLUT8 t = engine::identityLUT();
    engine::MakeCurveLUT(x, y, t);
    return t;
}

TLUT8 power(const TLUT8& step, int times) {
    TLUT8 t = engine::identityLUT();
    for (int k = 0; k < times; ++k)
        for (auto& v : t) v = step[v];
    return t;
}

TBitmap uniform(imagepack::TRGB colour, int64_t w = 40, int64_t h = 30) {
    TBitmap bmp(w, h);
    bmp.fill(colour);
    return bmp;
}

// 256 columns 0..255, grey (red = green = blue, so grey = value).
TBitmap greyRamp(int64_t rows = 4) {
    TBitmap bmp(256, rows);
    for (int64_t y = 0; y < rows; ++y)
        for (int64_t x = 0; x < 256; ++x) bmp.setPixel(x, y, {uint8_t(x), uint8_t(x), uint8_t(x)});
    return bmp;
}

TBitmap pixels(std::initializer_list<imagepack::TRGB> list) {
    TBitmap bmp(int64_t(list.size()), 1);
    int64_t x = 0;
    for (const auto& p : list) bmp.setPixel(x++, 0, p);
    return bmp;
}

engine::THistogramCounts histogram(std::initializer_list<std::pair<int, int32_t>> bins) {
    engine::THistogramCounts c{};
    for (auto [bin, n] : bins) c[size_t(bin)] = n;
    return c;
}

ThistogramStatItem item(double mean, double sd, double skew, double kurt, int median = 128, int minimum = 0,
                        int maximum = 255) {
    ThistogramStatItem s;
    s.N = 1000;
    s.Mean = mean;
    s.StandardDeviation = sd;
    s.Skewness = skew;
    s.Kurtosis = kurt;
    s.Median = uint8_t(median);
    s.Mode = uint8_t(median);
    s.Minimum = uint8_t(minimum);
    s.Maximum = uint8_t(maximum);
    return s;
}

std::array<int, 10> automaticBands(const TColorCorrection& cc) {
    std::array<int, 10> bands{};
    for (int b = 1; b <= 10; ++b) bands[size_t(b - 1)] = cc.automaticWhiteBalanceEQ(b);
    return bands;
}

}  // namespace

// ---------------------------------------------------------------- creation

TEST(ColorCorrectionCreate, BuildsTheBandCurvesAndStepTables) {
    const TColorCorrection cc;
    EXPECT_TRUE(cc.automaticWhiteBalanceOn());
    EXPECT_TRUE(cc.automaticExposureOn());
    EXPECT_EQ(cc.brighteningStep().red, curve(128, 130));
    EXPECT_EQ(cc.brighteningStep().blue, curve(128, 130));
    EXPECT_EQ(cc.darkeningStep().green, curve(133, 128));
    // Band 1 raising leaves red alone and lifts blue in the shadows.
    EXPECT_EQ(cc.raisingCurves(1).red, engine::identityLUT());
    EXPECT_EQ(cc.raisingCurves(1).green, curve(128, 126));
    EXPECT_EQ(cc.raisingCurves(1).blue, curve(30, 32));
    EXPECT_GT(cc.raisingCurves(1).blue[1], 1);
    // A few more entries of the band table, including the odd ones out.
    EXPECT_EQ(cc.raisingCurves(10).red, curve(20, 22));
    EXPECT_EQ(cc.raisingCurves(6).blue, curve(128, 126));
    EXPECT_EQ(cc.loweringCurves(1).green, curve(118, 120));
    EXPECT_EQ(cc.loweringCurves(7).green, curve(132, 130));
    EXPECT_EQ(cc.loweringCurves(10).red, curve(60, 58));
    EXPECT_EQ(cc.loweringCurves(4).green, curve(60, 58));
    EXPECT_EQ(cc.loweringCurves(9).blue, engine::identityLUT());
}

TEST(ColorCorrectionCreate, EveryStepCurveIsMonotone) {
    // Repeated application settles only for monotone steps; a band curve
    // that is not would make large band values cycle.
    const TColorCorrection cc;
    auto monotone = [](const TLUT8& t) {
        for (int i = 1; i < 256; ++i)
            if (t[i] < t[i - 1]) return false;
        return true;
    };
    for (int band = 1; band <= 10; ++band)
        for (const auto* c : {&cc.raisingCurves(band), &cc.loweringCurves(band)}) {
            EXPECT_TRUE(monotone(c->red)) << band;
            EXPECT_TRUE(monotone(c->green)) << band;
            EXPECT_TRUE(monotone(c->blue)) << band;
        }
    EXPECT_TRUE(monotone(cc.brighteningStep().red));
    EXPECT_TRUE(monotone(cc.darkeningStep().red));
}

// -------------------------------------------------------------- statistics

TEST(CalculateColorCorrection, KeepsEachChannelInItsOwnSlot) {
    // One pixel (10, 20, 30): grey (10*21 + 20*71 + 30*8) div 100 = 18.
    TColorCorrection cc;
    cc.CalculateColorCorrection(pixels({{10, 20, 30}, {10, 20, 30}}));
    EXPECT_EQ(cc.histograms().redData[10], 2);
    EXPECT_EQ(cc.histograms().greenData[20], 2);
    EXPECT_EQ(cc.histograms().blueData[30], 2);
    EXPECT_EQ(cc.histograms().whiteData[18], 2);
    EXPECT_EQ(cc.statsRed().Mean, 10);
    EXPECT_EQ(cc.statsGreen().Mean, 20);
    EXPECT_EQ(cc.statsBlue().Mean, 30);
    EXPECT_EQ(cc.statsWhite().Mean, 18);
    EXPECT_EQ(cc.meanValue, 20);
}

TEST(CalculateColorCorrection, AnalysesTheViewsCurrentLayer) {
    imagepack::TImageView view;
    view.bitmap() = uniform({50, 50, 50});
    view.addLayer();
    view.bitmap() = uniform({90, 90, 90});
    TColorCorrection cc;
    cc.CalculateColorCorrection(view);
    EXPECT_EQ(cc.meanValue, 90);
    view.setCurrentLayer(0);
    cc.CalculateColorCorrection(view);
    EXPECT_EQ(cc.meanValue, 50);
}

TEST(CalculateColorCorrection, MeanValueRoundsHalfToEven) {
    // Means 0.5, 0.5 and 0.5: 1.5 / 3 = 0.5 -> 0.
    TColorCorrection cc;
    cc.CalculateColorCorrection(pixels({{0, 1, 0}, {1, 0, 1}}));
    EXPECT_EQ(cc.meanValue, 0);
    // Means 2.5, 2 and 3: 7.5 / 3 = 2.5 -> 2.
    cc.CalculateColorCorrection(pixels({{2, 2, 3}, {3, 2, 3}}));
    EXPECT_EQ(cc.meanValue, 2);
}

TEST(CalculateColorCorrection, EmptyPhotoGivesIdentityTablesAndMeanZero) {
    TColorCorrection cc;
    cc.CalculateColorCorrection(TBitmap());
    EXPECT_EQ(cc.statsWhite().N, 0);
    EXPECT_TRUE(std::isnan(cc.statsWhite().Mean));
    EXPECT_EQ(cc.meanValue, 0);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(cc.balanceLUT(c), engine::identityLUT());
    EXPECT_EQ(automaticBands(cc), (std::array<int, 10>{}));
}

// ------------------------------------------------------ white balance

TEST(WhiteBalance, EachChannelMeanIsBentOntoTheGreyMean) {
    // Uniform (100, 120, 140): grey (2100 + 8520 + 1120) div 100 = 117.
    TColorCorrection cc;
    cc.CalculateColorCorrection(uniform({100, 120, 140}));
    EXPECT_EQ(cc.balanceLUT(0), curve(100, 117));
    EXPECT_EQ(cc.balanceLUT(1), curve(120, 117));
    EXPECT_EQ(cc.balanceLUT(2), curve(140, 117));
    EXPECT_EQ(cc.balanceLUT(0)[100], 117);
    EXPECT_EQ(cc.balanceLUT(2)[140], 117);
}

TEST(WhiteBalance, NeutralPhotoGivesIdentityTables) {
    TColorCorrection cc;
    cc.CalculateColorCorrection(greyRamp());
    for (int c = 0; c < 3; ++c) EXPECT_EQ(cc.balanceLUT(c), engine::identityLUT());
}

TEST(WhiteBalance, AChannelJudgedToHoldOnlyNoiseKeepsTheIdentity) {
    // Whatever its mean: a channel of a photo darkened to a twentieth may
    // average 4.5 and carries the picture; an emptied one may average 6.
    const ThistogramStatItem grey = item(110, 40, 0, 0);
    for (const double mean : {0.0, 1.0, 4.47, 6.0, 60.0, 250.0, 253.7, 255.0})
        for (const bool onlyNoise : {false, true}) {
            TColorCorrection cc;
            // The channel under test in red, green and blue in turn; the others ordinary.
            for (int channel = 0; channel < 3; ++channel) {
                ThistogramStatItem s[3] = {item(100, 40, 0, 0), item(120, 40, 0, 0), item(90, 40, 0, 0)};
                s[channel] = item(mean, 40, 0, 0);
                engine::TNoiseChannels noise;
                noise.only[size_t(channel)] = onlyNoise;
                cc.analyseStatistics(s[0], s[1], s[2], grey, noise);
                const TLUT8 expected = onlyNoise ? engine::identityLUT() : curve(rtl::roundHalfEven(mean), 110);
                EXPECT_EQ(cc.balanceLUT(channel), expected) << "mean " << mean << ", channel " << channel;
                // The ordinary channels are bent as before.
                const int other = (channel + 1) % 3;
                EXPECT_EQ(cc.balanceLUT(other), curve(rtl::roundHalfEven(s[other].Mean), 110)) << mean;
            }
        }
}

TEST(WhiteBalance, NoChannelValueJumpsAtTheEndsOfItsTable) {
    // Before, a clipped channel (mean 253.7) mapped 254 to about 180 and
    // 255 to 255, and a channel of mean 1 mapped 0 to 0 and 1 to 62.
    for (double mean : {0.6, 1.0, 2.0, 253.7, 254.0}) {
        TColorCorrection cc;
        cc.analyseStatistics(item(mean, 3, 0, 0), item(mean, 3, 0, 0), item(mean, 3, 0, 0), item(180, 3, 0, 0),
                             engine::TNoiseChannels{{true, true, true}});
        for (int channel = 0; channel < 3; ++channel)
            for (int i = 1; i < 256; ++i)
                EXPECT_LE(cc.balanceLUT(channel)[size_t(i)] - cc.balanceLUT(channel)[size_t(i - 1)], 1)
                    << "mean " << mean << " at " << i;
    }
}

TEST(DynamicValues, ShadowIsTheHighestChannelMinimum) {
    TColorCorrection cc;
    cc.CalculateColorCorrection(pixels({{12, 30, 7}, {200, 90, 250}}));
    EXPECT_EQ(cc.automaticShadowDynamicValue(), 30);
    cc.CalculateColorCorrection(pixels({{0, 0, 0}, {200, 90, 250}}));
    EXPECT_EQ(cc.automaticShadowDynamicValue(), 0);
}

TEST(DynamicValues, AClippedChannelsLowestLevelIsNoShadow) {
    // Red clipped but for JPEG noise down to 230: taken as the shadow, its
    // lowest level would pull every channel below 230 + contrast to black.
    TBitmap photo(200, 2);
    for (int64_t x = 0; x < 200; ++x) {
        photo.setPixel(x, 0, {uint8_t(230 + x % 26), uint8_t(20 + x), uint8_t(35 + x)});
        photo.setPixel(x, 1, {255, uint8_t(20 + x), uint8_t(35 + x)});
    }
    TColorCorrection cc;
    cc.CalculateColorCorrection(photo);
    EXPECT_EQ(cc.channelsHoldingOnlyNoise(), (engine::TNoiseChannels{{true, false, false}}));
    EXPECT_EQ(cc.automaticShadowDynamicValue(), 35);
    // Every channel near 255: a bright photo, corrected as a whole; its
    // shadow is its channels'.
    TBitmap bright(200, 1);
    for (int64_t x = 0; x < 200; ++x)
        bright.setPixel(x, 0, {uint8_t(x < 120 ? 255 : 230 + x % 26), uint8_t(x % 4 ? 254 : 240),
                               uint8_t(x % 6 < 4 ? 255 : 250)});
    cc.CalculateColorCorrection(bright);
    EXPECT_EQ(cc.channelsHoldingOnlyNoise(), engine::TNoiseChannels{});
    EXPECT_EQ(cc.automaticShadowDynamicValue(), 250);
}

// ------------------------------------------------- channels of noise only

TEST(NoiseChannels, AChannelHoldsOnlyNoiseWhenItRestsAtAnEndAndFollowsNeitherThePictureNorTheOthersDim) {
    // The rule on its measurements, each line from both sides. Red and
    // green carry a picture of mean 120; blue is the channel under test,
    // carrying 1 level of its own unless a case says otherwise: enough to
    // tell, too little to be a picture by that alone.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        engine::TChannelSpread blue;
        engine::TChannelFollowing follows;
        bool onlyNoise;
    };
    auto atBlack = [](double mean, int median, double tail) {
        engine::TChannelSpread s;
        s.mean = mean;
        s.median = median;
        s.percentAwayFromBlack = tail;
        s.percentAwayFromWhite = 100.0;
        return s;
    };
    auto atWhite = [](double mean, int median, double tail) {
        engine::TChannelSpread s;
        s.mean = mean;
        s.median = median;
        s.percentAwayFromWhite = tail;
        s.percentAwayFromBlack = 100.0;
        return s;
    };
    const Case cases[] = {
        {"emptied, ringing along edges", atBlack(3.0, 0, 0.5), {0.30, 0.90, 1.0}, true},
        {"set to 5 levels, ringing along edges", atBlack(6.0, 5, 0.4), {0.40, 0.85, 1.0}, true},
        {"set to 5 levels, hardly any ringing", atBlack(5.0, 5, 0.0), {0.03, 0.01, 1.0}, true},
        {"a channel that does not vary", atBlack(0.0, 0, 0.0), {nan, nan, 0.0}, true},
        {"median 9: not at rest", atBlack(9.0, 9, 0.0), {0.0, 0.9, 1.0}, false},
        {"median 8", atBlack(8.0, 8, 0.0), {0.0, 0.9, 1.0}, true},
        {"4.9 % far from black", atBlack(6.0, 0, 4.9), {0.0, 0.9, 1.0}, true},
        {"5 % far from black: a picture", atBlack(6.0, 0, 5.0), {0.0, 0.9, 1.0}, false},
        {"follows the picture 0.56", atBlack(6.0, 4, 1.0), {0.56, 0.9, 1.0}, false},
        {"follows the picture 0.55, the detail more", atBlack(6.0, 4, 1.0), {0.55, 0.9, 1.0}, true},
        {"follows the picture 0.125 more than the detail", atBlack(6.0, 4, 1.0), {0.5, 0.375, 1.0}, false},
        {"follows the picture 0.0625 more than the detail", atBlack(6.0, 4, 1.0), {0.5, 0.4375, 1.0}, true},
        {"others without detail: the picture alone tells", atBlack(6.0, 4, 1.0), {0.30, nan, 1.0}, true},
        {"follows the picture 0.2, more than the detail", atBlack(6.0, 4, 1.0), {0.2, -0.1, 1.0}, false},
        {"follows the picture 0.19, more than the detail: a few levels without ringing", atBlack(6.0, 4, 1.0),
         {0.19, -0.1, 1.0}, true},
        {"at a fifth of the others' brightness: the photo is dark", atBlack(24.0, 4, 1.0), {0.0, 0.9, 1.0}, false},
        {"under a fifth", atBlack(23.9, 4, 1.0), {0.0, 0.9, 1.0}, true},
        {"clipped, ringing lowers it along edges", atWhite(252.0, 255, 0.5), {0.30, -0.85, 1.0}, true},
        {"clipped, following the others' detail upwards: not ringing", atWhite(252.0, 255, 0.5), {0.30, 0.05, 1.0},
         false},
        {"an ordinary channel", atBlack(110.0, 100, 80.0), {0.0, 0.9, 1.0}, false},
        {"ringing along edges, 1.4 levels of its own: a faint picture", atBlack(6.0, 4, 1.0), {0.30, 0.90, 1.4},
         false},
        {"ringing along edges, 1.39 levels of its own", atBlack(6.0, 4, 1.0), {0.30, 0.90, 1.39}, true},
        {"clipped, 1.4 levels of its own", atWhite(252.0, 255, 0.5), {0.30, -0.85, 1.4}, false},
        {"following nothing, 1.4 levels of its own", atBlack(6.0, 4, 1.0), {nan, nan, 1.4}, false},
        {"follows the picture 0.9, 0.5 levels of its own", atBlack(6.0, 4, 1.0), {0.9, 0.1, 0.5}, false},
        {"follows the picture 0.9, 0.49 levels of its own: a level's rounding", atBlack(6.0, 4, 1.0),
         {0.9, 0.1, 0.49}, true},
    };
    for (const Case& c : cases) {
        engine::TPhotoChannels photo;
        engine::TChannelSpread picture;
        picture.mean = 120.0;
        picture.median = 120;
        picture.percentAwayFromBlack = picture.percentAwayFromWhite = 90.0;
        photo.spread = {picture, picture, c.blue};
        photo.following = {engine::TChannelFollowing{0.9, 0.1}, engine::TChannelFollowing{0.9, 0.1}, c.follows};
        EXPECT_EQ(engine::judgeNoiseChannels(photo), (engine::TNoiseChannels{{false, false, c.onlyNoise}})) << c.what;
    }
}

// Red and green a picture of squares with edges; blue as given by the
// function of the pixel, of the square's level and of whether it lies on an
// edge.
template <class Blue>
TBitmap squares(Blue blue) {
    TBitmap photo(256, 256);
    for (int64_t y = 0; y < 256; ++y)
        for (int64_t x = 0; x < 256; ++x) {
            const int level = 40 + 25 * int((x / 32 + 3 * (y / 32)) % 7);
            const bool edge = x % 32 <= 1 || x % 32 >= 30 || y % 32 <= 1 || y % 32 >= 30;
            photo.setPixel(x, y, {uint8_t(level + x / 16), uint8_t(level), uint8_t(blue(x, y, level, edge))});
        }
    return photo;
}

TEST(NoiseChannels, AChannelLiftedToAFewLevelsByRingingHoldsOnlyNoiseADimOneThatFollowsThePictureDoesNot) {
    // Blue set to 5 and lifted along every edge by ringing, to a mean of
    // 6.3: its levels are those of a dim channel, but it follows the
    // others' edges, not their picture.
    const TBitmap ringing = squares([](int64_t x, int64_t y, int, bool edge) { return edge ? 5 + int((x + y) % 3) * 6 : 5; });
    EXPECT_EQ(engine::noiseChannels(ringing), (engine::TNoiseChannels{{false, false, true}}));
    // Blue at a twentieth of the picture's level, as under a strong cast.
    const TBitmap dim = squares([](int64_t, int64_t, int level, bool) { return level / 20; });
    EXPECT_EQ(engine::noiseChannels(dim), engine::TNoiseChannels{});
    // Every channel at a twentieth: a dark photo, corrected as a whole.
    TBitmap dark = squares([](int64_t, int64_t, int level, bool) { return level; });
    for (int64_t y = 0; y < dark.height(); ++y) {
        uint8_t* p = dark.scanline(y);
        for (int64_t i = 0; i < dark.width() * 3; ++i) p[i] = uint8_t(p[i] / 20);
    }
    EXPECT_EQ(engine::noiseChannels(dark), engine::TNoiseChannels{});
}

TEST(NoiseChannels, APictureOfItsOwnCarriesFromCellToCellCompressionScatterDoesNot) {
    // Blue a few levels above black, unlike the others' picture: a wave of
    // its own across the photo (as the blue of a mandrill's face at night)
    // is a picture; each 16-pixel block off by its own few levels (as JPEG
    // rounds each macroblock of a channel set to one level) is not.
    const TBitmap wave = squares([](int64_t x, int64_t, int, bool) {
        return 5 + int(std::lround(4.0 * std::sin(2.0 * M_PI * double(x) / 128.0)));
    });
    const engine::TPhotoChannels waveMeasured = engine::measurePhotoChannels(wave);
    EXPECT_LT(std::abs(waveMeasured.following[2].picture), 0.2);
    EXPECT_GE(waveMeasured.following[2].ownPicture, engine::CarriesItsOwnPicture);
    EXPECT_EQ(engine::judgeNoiseChannels(waveMeasured), engine::TNoiseChannels{});

    const TBitmap scattered = squares([](int64_t x, int64_t y, int, bool) {
        const uint32_t block = uint32_t(x / 16) * 73856093u ^ uint32_t(y / 16) * 19349663u;
        return 5 + int(block % 7) - 3;
    });
    const engine::TPhotoChannels scatteredMeasured = engine::measurePhotoChannels(scattered);
    EXPECT_LT(scatteredMeasured.following[2].ownPicture, 1.0);
    EXPECT_EQ(engine::judgeNoiseChannels(scatteredMeasured), (engine::TNoiseChannels{{false, false, true}}));
}

// Red and green ramps over the photo; blue empty but for sparse JPEG-like
// noise of 1 to 8 levels.
TBitmap emptyBlueUnderNoise() {
    TBitmap photo(256, 8);
    for (int64_t y = 0; y < 8; ++y)
        for (int64_t x = 0; x < 256; ++x)
            photo.setPixel(x, y, {uint8_t(x), uint8_t(255 - x), uint8_t((x * 7 + y * 3) % 11 < 3 ? 1 + (x + y) % 8 : 0)});
    return photo;
}

void automaticTables(TColorCorrection& cc) {
    cc.setAutomaticCorrection(true, true, true);
    cc.setContrastValue(50);
    cc.setExposureValue(30);
    cc.setEQvalues(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    cc.updateColorCorrectionLUTs(28);
}

TEST(FinalTables, AChannelHoldingOnlyNoiseKeepsTheIdentityUnlessEveryChannelDoes) {
    TColorCorrection cc;
    cc.CalculateColorCorrection(emptyBlueUnderNoise());
    automaticTables(cc);
    EXPECT_EQ(cc.channelsHoldingOnlyNoise(), (engine::TNoiseChannels{{false, false, true}}));
    EXPECT_EQ(cc.balanceLUT(2), engine::identityLUT());
    EXPECT_EQ(cc.colorCorrection_LUT_Blue, engine::identityLUT());
    EXPECT_NE(cc.colorCorrection_LUT_Red, engine::identityLUT());
    EXPECT_NE(cc.colorCorrection_LUT_Green, engine::identityLUT());

    // A photo whose every channel rests at black, most pixels within 2
    // levels of it and none far: dark as a whole, not missing a colour. No
    // channel is frozen: each is balanced and its tone corrected.
    TBitmap dark(256, 4);
    for (int64_t y = 0; y < 4; ++y)
        for (int64_t x = 0; x < 256; ++x) {
            const int rest = int(x % 3), rise = x < 160 ? 0 : int(x - 160);
            dark.setPixel(x, y, {uint8_t(rest + rise / 2), uint8_t(rest + rise / 3), uint8_t(rest + rise / 4)});
        }
    cc.CalculateColorCorrection(dark);
    automaticTables(cc);
    EXPECT_EQ(cc.channelsHoldingOnlyNoise(), engine::TNoiseChannels{});
    EXPECT_NE(cc.balanceLUT(0), engine::identityLUT());
    EXPECT_NE(cc.balanceLUT(2), engine::identityLUT());
    EXPECT_NE(cc.colorCorrection_LUT_Red, engine::identityLUT());
    EXPECT_NE(cc.colorCorrection_LUT_Green, engine::identityLUT());
    EXPECT_NE(cc.colorCorrection_LUT_Blue, engine::identityLUT());
}

TEST(DynamicValues, HighlightHeadroom) {
    const struct {
        const char* name;
        TBitmap photo;
        int expected;
    } cases[] = {
        // The grey maximum reaches 255: no headroom value.
        {"white present", pixels({{0, 0, 0}, {255, 255, 255}}), 0},
        // All channels end at 200: R(55 / 2.7) + 10 = R(20.37) + 10 = 30.
        {"all end at 200", pixels({{0, 0, 0}, {200, 200, 200}}), 30},
        // Red alone highest (250): R(5 / 2.7) + 10 = 12.
        {"red highest", pixels({{250, 10, 10}, {10, 200, 200}}), 12},
        // Blue alone highest (240): R(15 / 2.7) + 10 = R(5.56) + 10 = 16.
        {"blue highest", pixels({{10, 10, 240}, {200, 200, 10}}), 16},
        // Red and green tie at the top: neither is strictly highest, the
        // grey maximum stays: grey of (230, 230, 0) is 211 ->
        // R(44 / 2.7) + 10 = R(16.3) + 10 = 26.
        {"tie keeps grey", pixels({{230, 230, 0}, {0, 0, 100}}), 26},
    };
    for (const auto& c : cases) {
        TColorCorrection cc;
        cc.CalculateColorCorrection(c.photo);
        EXPECT_EQ(cc.automaticHighlightDynamicValue(), c.expected) << c.name;
    }
}

// --------------------------------------------------- automatic exposure

namespace {

struct TRuleCase {
    const char* name;
    engine::THistogramCounts grey;
    engine::THistogramCounts blue;  // all zero: the grey histogram
    int64_t result;
    int exposureCase;
};

}  // namespace

TEST(AutomaticExposure, OneHistogramPerRule) {
    // Each grey histogram is chosen so that its rule is the first to hold;
    // the statistics quoted are those of the histogram (sample deviation,
    // lower median).
    const TRuleCase cases[] = {
        // 2 SD 191.9 > 128, kurtosis 1.2 > 0.5, median 240 > 50.
        {"rule 1", histogram({{5, 1}, {240, 5}}), {}, -2, 1},
        // Mean 167.5 > 128, median 135 > 128.
        {"rule 2", histogram({{135, 1}, {200, 1}}), {}, -2, 2},
        // Mean 140 > 100, 2 SD 173 > median 40, skewness -0.71 < 0.
        {"rule 3", histogram({{40, 1}, {190, 2}}), {}, 0, 3},
        // Median 30 < 50, kurtosis 1.2 > 1, skewness 1.79 > 1.
        {"rule 4", histogram({{30, 5}, {125, 1}}), {}, 40, 4},
        // Median 155 > 128 (mean 121.25, skewness -1.15).
        {"rule 5", histogram({{20, 1}, {155, 3}}), {}, 30, 5},
        // Mean 120, median 110, kurtosis 0.067 in (-0.1, 0.1), skewness 1.33.
        {"rule 6, case 6", histogram({{95, 1}, {110, 3}, {175, 1}}), {}, 10, 6},
        // Mean 140, median 125, kurtosis 0.25: outside the narrow band.
        {"rule 6, case 7", histogram({{125, 4}, {200, 1}}), {}, 10, 7},
        // Median 10 < 20.
        {"rule 7", histogram({{10, 1}, {185, 1}}), {}, 10, 8},
        // 2 SD 7.1 <= 100: case stays 0.
        {"rule 8", histogram({{120, 1}, {125, 1}}), {}, 10, 0},
        // 2 SD 127.3 (> 100, not > 128), skewness 0: plain 10, case 9.
        {"rule 9", histogram({{55, 1}, {145, 1}}), histogram({{60, 1}}), 10, 9},
        // 2 SD 219 > 128: case 10.
        {"rule 9, case 10", histogram({{75, 1}, {230, 1}}), histogram({{60, 1}}), 10, 10},
        // Skewness 0.71 > 0: case 11 (the later assignment wins).
        {"rule 9, case 11", histogram({{115, 2}, {250, 1}}), {}, 10, 11},
        // Override 1: skewness -0.52 < 0.5, kurtosis -0.42 in (-0.5, 0).
        {"override 1", histogram({{0, 1}, {95, 3}, {160, 1}}), {}, 25, 9},
        // Override 2: median 120 > R(113.3) = 113, skewness 0.6 > 0.
        {"override 2", histogram({{55, 2}, {120, 3}, {210, 1}}), {}, 20, 11},
        // Override 3: blue mean 105 > 100 and median 60 < 80.
        {"override 3", histogram({{60, 1}, {150, 1}}), histogram({{105, 1}}), 35, 9},
        // Override 4: median 70 < R(101.7) = 102, skewness 0.71 > 0.2,
        // kurtosis -1.5 < -0.9, mean < 110 (blue kept below 100).
        {"override 4", histogram({{70, 2}, {165, 1}}), histogram({{60, 1}}), 30, 11},
        // Override 5: median 30 < 50.
        {"override 5", histogram({{30, 1}, {120, 1}}), histogram({{60, 1}}), 30, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ThistogramStatItem grey = engine::HistogramStatistics(c.grey);
        const bool ownBlue = std::any_of(c.blue.begin(), c.blue.end(), [](int32_t n) { return n != 0; });
        const ThistogramStatItem blue = ownBlue ? engine::HistogramStatistics(c.blue) : grey;
        TColorCorrection cc;
        cc.analyseStatistics(grey, grey, blue, grey);
        EXPECT_EQ(cc.calculateOrbitaneExposureValue(), c.result);
        EXPECT_EQ(cc.automaticExposureCase, c.exposureCase);
    }
}

TEST(AutomaticExposure, RuleOneWinsWhateverTheOtherStatistics) {
    // SD 70, kurtosis 1, median 100; the mean and skewness would satisfy
    // rules 2 and 3 as well.
    TColorCorrection cc;
    const ThistogramStatItem w = item(200, 70, -1, 1, 100);
    cc.analyseStatistics(w, w, w, w);
    EXPECT_EQ(cc.calculateOrbitaneExposureValue(), -2);
    EXPECT_EQ(cc.automaticExposureCase, 1);
}

TEST(AutomaticExposure, NarrowHistogramFallsToRuleEight) {
    TColorCorrection cc;
    const ThistogramStatItem w = item(90, 40, 0.3, 0.2, 60);
    cc.analyseStatistics(w, w, w, w);
    EXPECT_EQ(cc.calculateOrbitaneExposureValue(), 10);
    EXPECT_EQ(cc.automaticExposureCase, 0);
}

TEST(AutomaticExposure, HeadroomIsAddedAndSetsTheContrast) {
    // Uniform grey 128: rule 8 (SD 0) gives 10, headroom R(127 / 2.7) + 10
    // = 57: automatic exposure 67 and, being positive, contrast 15.
    TColorCorrection cc;
    cc.CalculateColorCorrection(uniform({128, 128, 128}));
    EXPECT_EQ(cc.automaticExposureCase, 0);
    EXPECT_EQ(cc.automaticHighlightDynamicValue(), 57);
    EXPECT_EQ(cc.automaticExposureValue(), 67);
    EXPECT_EQ(cc.makeOrbitaneExposureValue(), 67);
    EXPECT_EQ(cc.automaticContrastValue(), 15);
    // Rule 2 with white present: -2 + 0, so contrast 10.
    cc.CalculateColorCorrection(pixels({{135, 135, 135}, {255, 255, 255}, {200, 200, 200}}));
    EXPECT_EQ(cc.automaticExposureValue(), -2);
    EXPECT_EQ(cc.automaticContrastValue(), 10);
}

TEST(AutomaticExposure, SinglePixelWithoutDeviationIsDecidedWithoutNaNs) {
    // One pixel: SD is NaN, every SD comparison is false, so the wide-
    // histogram rule applies (case 9, skewness 0); the mean is a number.
    TColorCorrection cc;
    cc.CalculateColorCorrection(pixels({{90, 90, 90}}));
    EXPECT_TRUE(std::isnan(cc.statsWhite().StandardDeviation));
    EXPECT_EQ(cc.calculateOrbitaneExposureValue(), 10);
    EXPECT_EQ(cc.automaticExposureCase, 9);
}

// ------------------------------------------------- automatic equaliser

TEST(AutomaticEqualiser, GreenCastLowersNothingAndRaisesTheMiddleBands) {
    TColorCorrection cc;
    cc.analyseStatistics(item(110, 40, 0, 0), item(130, 40, 0.2, -0.5), item(100, 40, 0, 0), item(120, 40, 0, 0));
    EXPECT_EQ(automaticBands(cc), (std::array<int, 10>{0, 0, 0, 1, 1, 1, 0, 0, 0, 0}));
}

TEST(AutomaticEqualiser, RedCast) {
    // Red SD 30 below green SD 40: bands 4-6 down, 9-10 up. Grey 120 over
    // blue 110 and under red 140 also starts the blue deficit (R(10) = 10:
    // level 1).
    TColorCorrection cc;
    cc.analyseStatistics(item(140, 30, -0.2, 0.5), item(115, 40, 0, 0), item(110, 40, 0, 0),
                         item(120, 35, 0, -0.3));
    EXPECT_EQ(automaticBands(cc), (std::array<int, 10>{0, 0, 0, -2, -2, -2, 1, 1, 2, 2}));
    // Green SD 40 over grey SD 20 under red SD 30, and red kurtosis < 0:
    // bands 9 and 10 go back to 0.
    cc.analyseStatistics(item(140, 30, -0.2, -0.1), item(115, 40, 0, 0), item(110, 40, 0, 0),
                         item(120, 20, 0, -0.3));
    EXPECT_EQ(automaticBands(cc), (std::array<int, 10>{0, 0, 0, -2, -2, -2, 1, 1, 0, 0}));
    // Grey kurtosis not below 0: no red cast.
    cc.analyseStatistics(item(140, 30, -0.2, 0.5), item(115, 40, 0, 0), item(110, 40, 0, 0), item(120, 35, 0, 0));
    EXPECT_EQ(cc.automaticWhiteBalanceEQ(4), 0);
}

TEST(AutomaticEqualiser, BlueDeficitLevels) {
    // Grey 120 under red 150; the level follows R(grey - blue).
    const struct {
        double blueMean;
        int level;
    } cases[] = {{115, 1}, {109.5, 1} /* R(10.5) = 10 */, {109, 2}, {95, 2}, {94, 3}, {85, 3}, {84, 4}, {30, 4},
                 {120, 0}};
    for (const auto& c : cases) {
        TColorCorrection cc;
        cc.analyseStatistics(item(150, 40, 0, 0), item(120, 40, 0, 0), item(c.blueMean, 40, 0, 0),
                             item(120, 40, 0, 0));
        EXPECT_EQ(cc.automaticWhiteBalanceEQ(7), c.level) << c.blueMean;
        EXPECT_EQ(cc.automaticWhiteBalanceEQ(8), c.level) << c.blueMean;
    }
}

TEST(AutomaticEqualiser, BlueDeficitSkippedWhenTheBalanceLeavesMiddleGrey) {
    // Means that round to the grey mean give identity balance tables.
    TColorCorrection cc;
    cc.analyseStatistics(item(120.4, 40, 0, 0), item(120.2, 40, 0, 0), item(119.9, 40, 0, 0),
                         item(120.2, 40, 0, 0));
    EXPECT_EQ(cc.automaticWhiteBalanceEQ(7), 0);
    cc.analyseStatistics(item(121, 40, 0, 0), item(120.2, 40, 0, 0), item(119, 40, 0, 0), item(120.2, 40, 0, 0));
    EXPECT_EQ(cc.automaticWhiteBalanceEQ(7), 1);
}

// -------------------------------------------------- exposure and contrast

TEST(ExposureTables, StepsAreAppliedOneMoreTimeThanTheValue) {
    TColorCorrection cc;
    cc.setAutomaticCorrection(false, false, false);
    cc.setExposureValue(0);
    EXPECT_EQ(cc.exposureLUT(0), engine::identityLUT());
    cc.setExposureValue(1);
    EXPECT_EQ(cc.exposureLUT(0), power(curve(128, 130), 2));
    EXPECT_EQ(cc.exposureLUT(2), power(curve(128, 130), 2));
    cc.setExposureValue(-1);
    EXPECT_EQ(cc.exposureLUT(1), power(curve(133, 128), 2));
    cc.setExposureValue(-6);
    EXPECT_EQ(cc.exposureLUT(1), power(curve(133, 128), 7));
}

TEST(ExposureTables, AutomaticValueIsAddedWhenAutomaticExposureIsOn) {
    TColorCorrection cc;
    cc.CalculateColorCorrection(uniform({128, 128, 128}));  // automatic 67
    cc.setAutomaticCorrection(true, true, true);
    cc.setExposureValue(-60);
    EXPECT_EQ(cc.exposureLUT(0), power(curve(128, 130), 8));
    cc.setAutomaticCorrection(true, false, true);
    cc.setExposureValue(0);
    EXPECT_EQ(cc.exposureLUT(0), engine::identityLUT());
}

TEST(ExposureTables, AbsurdValuesSettle) {
    TColorCorrection cc;
    cc.setAutomaticCorrection(false, false, false);
    cc.setExposureValue(std::numeric_limits<int64_t>::max());
    EXPECT_EQ(cc.exposureLUT(0), power(curve(128, 130), 600));
    cc.setExposureValue(std::numeric_limits<int64_t>::min());
    EXPECT_EQ(cc.exposureLUT(0), power(curve(133, 128), 600));
}

TEST(ContrastTables, BendTheShadows) {
    TColorCorrection cc;
    cc.setAutomaticCorrection(false, false, false);
    cc.setContrastValue(0);
    EXPECT_EQ(cc.contrastLUT(0), engine::identityLUT());
    cc.setContrastValue(-4);
    EXPECT_EQ(cc.contrastLUT(0)[0], 20);
    EXPECT_EQ(cc.contrastLUT(1), curve(0, 20));
    cc.setContrastValue(40);
    EXPECT_EQ(cc.contrastLUT(2), curve(40, 0));
    EXPECT_EQ(cc.contrastLUT(2)[40], 0);
}

TEST(ContrastTables, AutomaticContrastAndShadowAreAdded) {
    // Uniform grey 128: automatic contrast 15, shadow 128.
    TColorCorrection cc;
    cc.CalculateColorCorrection(uniform({128, 128, 128}));
    cc.setContrastValue(50);
    EXPECT_EQ(cc.contrastLUT(0), curve(193, 0));
    cc.setContrastValue(-200);  // -200 + 143 = -57: black lifted to 285
    EXPECT_EQ(cc.contrastLUT(0), curve(0, 285));
    EXPECT_EQ(cc.contrastLUT(0)[0], 255);
}

// ---------------------------------------------------------- equaliser

TEST(EqualiserTables, ZerosGiveTheIdentity) {
    TColorCorrection cc;
    cc.setAutomaticCorrection(false, false, false);
    cc.setEQvalues(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(cc.eqLUT(c), engine::identityLUT());
}

TEST(EqualiserTables, BandValueOneAppliesTheCurveTwice) {
    TColorCorrection cc;
    cc.setAutomaticCorrection(false, false, false);
    cc.setEQvalues(1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(cc.eqLUT(0), engine::identityLUT());
    EXPECT_EQ(cc.eqLUT(1), power(curve(128, 126), 2));
    EXPECT_EQ(cc.eqLUT(2), power(curve(30, 32), 2));
    cc.setEQvalues(-1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(cc.eqLUT(1), power(curve(118, 120), 2));
    EXPECT_EQ(cc.eqLUT(2), power(curve(40, 38), 2));
}

TEST(EqualiserTables, BandsApplyInOrderOneToTen) {
    // Band 1 then band 3 on blue: (30, 32) twice, then (128, 130) three times.
    TColorCorrection cc;
    cc.setAutomaticCorrection(false, false, false);
    cc.setEQvalues(1, 0, 2, 0, 0, 0, 0, 0, 0, 0);
    TLUT8 expected = power(curve(30, 32), 2);
    for (auto& v : expected) v = power(curve(128, 130), 3)[v];
    EXPECT_EQ(cc.eqLUT(2), expected);
}

TEST(EqualiserTables, AutomaticBandValuesCountTwice) {
    // Grey 120 under red 150, blue 105: R(15) = 15 -> band 7 and 8 level 2.
    TColorCorrection cc;
    cc.analyseStatistics(item(150, 40, 0, 0), item(120, 40, 0, 0), item(105, 40, 0, 0), item(120, 40, 0, 0));
    ASSERT_EQ(cc.automaticWhiteBalanceEQ(7), 2);
    cc.setAutomaticCorrection(true, false, false);
    cc.setEQvalues(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    // Band 7 acts as 4 (five applications), then band 8 as 4 (red only).
    TLUT8 red = power(curve(128, 130), 5);
    for (auto& v : red) v = power(curve(30, 32), 5)[v];
    EXPECT_EQ(cc.eqLUT(0), red);
    EXPECT_EQ(cc.eqLUT(1), power(curve(128, 130), 5));
    EXPECT_EQ(cc.eqLUT(2), power(curve(128, 126), 5));
    // Without automatic white balance the automatic values are ignored.
    cc.setAutomaticCorrection(false, false, false);
    cc.setEQvalues(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(cc.eqLUT(0), engine::identityLUT());
}

// ------------------------------------------------------- final tables

TEST(FinalTables, ComposedInOrderBalanceEqualiserExposureContrast) {
    TColorCorrection cc;
    cc.CalculateColorCorrection(uniform({100, 120, 140}));
    cc.setAutomaticCorrection(true, false, false);
    cc.setExposureValue(3);
    cc.setContrastValue(40);
    cc.setEQvalues(0, 0, 0, 0, 0, 0, 0, 2, 0, 0);
    TLUT8 damped = power(curve(30, 32), 3);
    engine::blendTowardsIdentity(damped, 50);
    cc.updateColorCorrectionLUTs(100);
    const TLUT8 exposure = power(curve(128, 130), 4), contrast = curve(40, 0);
    const TLUT8& balance = cc.balanceLUT(0);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(cc.colorCorrection_LUT_Red[i], contrast[exposure[damped[balance[i]]]]) << i;
    EXPECT_EQ(cc.eqLUT(0), damped);  // damped in place
}

TEST(FinalTables, WhiteBalanceOnlyWhenAutomatic) {
    TColorCorrection cc;
    cc.CalculateColorCorrection(uniform({100, 120, 140}));
    cc.setAutomaticCorrection(false, false, false);
    cc.setExposureValue(0);
    cc.setContrastValue(0);
    cc.setEQvalues(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    cc.updateColorCorrectionLUTs(100);
    EXPECT_EQ(cc.colorCorrection_LUT_Red, engine::identityLUT());
    cc.setAutomaticCorrection(true, false, false);
    cc.updateColorCorrectionLUTs(100);
    EXPECT_EQ(cc.colorCorrection_LUT_Red, curve(100, 117));
}

TEST(FinalTables, SecondUpdateDampsTheEqualiserAgain) {
    TColorCorrection cc;
    cc.setAutomaticCorrection(false, false, false);
    cc.setExposureValue(0);
    cc.setContrastValue(0);
    cc.setEQvalues(0, 0, 0, 0, 0, 0, 0, 4, 0, 0);
    TLUT8 once = power(curve(30, 32), 5), twice;
    engine::blendTowardsIdentity(once, 50);
    twice = once;
    engine::blendTowardsIdentity(twice, 50);
    cc.updateColorCorrectionLUTs(100);
    EXPECT_EQ(cc.colorCorrection_LUT_Red, once);
    cc.updateColorCorrectionLUTs(100);
    EXPECT_EQ(cc.colorCorrection_LUT_Red, twice);
    EXPECT_NE(once, twice);
}

TEST(FinalTables, IntensityBlendsTowardsTheIdentity) {
    TColorCorrection cc;
    cc.setAutomaticCorrection(false, false, false);
    cc.setContrastValue(0);
    cc.setEQvalues(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    cc.setExposureValue(20);
    const TLUT8 full = power(curve(128, 130), 21);
    for (int64_t intensity : {int64_t(0), int64_t(28), int64_t(99), int64_t(100), int64_t(250)}) {
        cc.updateColorCorrectionLUTs(intensity);
        TLUT8 expected = full;
        if (intensity < 100) engine::blendTowardsIdentity(expected, intensity);
        EXPECT_EQ(cc.colorCorrection_LUT_Green, expected) << intensity;
    }
    cc.updateColorCorrectionLUTs(0);
    EXPECT_EQ(cc.colorCorrection_LUT_Blue, engine::identityLUT());
}

TEST(DisplayData, ListsTheFourChannels) {
    TColorCorrection cc;
    cc.CalculateColorCorrection(pixels({{10, 20, 30}}));
    std::vector<std::string> lines;
    cc.displayData(lines);
    ASSERT_EQ(lines.size(), 40u);
    EXPECT_EQ(lines[0], "RED");
    EXPECT_EQ(lines[1], "Minimum: 10");
    EXPECT_EQ(lines[4], "Median:  10");
    EXPECT_EQ(lines[5], "Mean :  10");
    EXPECT_EQ(lines[6], "StandardDeviation: NAN");
    EXPECT_EQ(lines[7], "Skewness: 0");
    EXPECT_EQ(lines[9], "");
    EXPECT_EQ(lines[10], "GREEN");
    EXPECT_EQ(lines[11], "Minimum: 20");
    EXPECT_EQ(lines[20], "BLUE");
    EXPECT_EQ(lines[30], "WHITE");
}

// ------------------------------------------------ the pipeline's tone step

namespace {

engine::TEngineSettings defaults() { return engine::TEngineSettings(); }

// Runs the analysis and the tone step as the pipeline does.
TBitmap toned(TBitmap photo, engine::TEngineSettings& settings) {
    TColorCorrection cc;
    cc.CalculateColorCorrection(photo);
    engine::applyToneAndColorTables(settings, cc, photo);
    return photo;
}

}  // namespace

TEST(ToneStep, UniformGreyThroughTheAutomaticRoad) {
    // Grey 128 everywhere: automatic exposure 67 (rule 8's 10 + headroom
    // 57), automatic contrast 15, shadow 128. Step 7: contrast 0 + 30 = 30,
    // setContrastValue(50) -> 50 + 15 + 128 = 193: curve (193, 0);
    // setExposureValue(0) -> 67: brightening applied 68 times, 128 -> 246;
    // curve (193, 0) maps 246 to 196; intensity R(100 x 0.28) = 28:
    // 128 + R(68 x 0.28) = 128 + R(19.04) = 147.
    engine::TEngineSettings s = defaults();
    const TBitmap out = toned(uniform({128, 128, 128}), s);
    EXPECT_EQ(out.pixel(0, 0), (imagepack::TRGB{147, 147, 147}));
    EXPECT_EQ(out.pixel(39, 29), (imagepack::TRGB{147, 147, 147}));
    EXPECT_EQ(s.contrast, 30);
    EXPECT_EQ(s.exposure, 0);
    EXPECT_EQ(s.colorCorrectionLevel, 100);
}

TEST(ToneStep, GreyRampThroughTheAutomaticRoad) {
    // Ramp 0..255: mean 127.5, lower median 127, 2 SD 147.8, skewness 0,
    // kurtosis -1.2: rule 9 (case 10) gives 10; no override holds (the
    // ones on the median against R(127.5) = 128 also need a positive
    // skewness); white present: no headroom. Contrast 50 + 15 + 0 = 65: curve (65, 0);
    // exposure 10: brightening 11 times; intensity 28. Pixel values:
    // x + R((curve65(plus^11(x)) - x) x 28 / 100).
    engine::TEngineSettings s = defaults();
    const TBitmap out = toned(greyRamp(), s);
    const int expected[][2] = {{0, 0},    {10, 7},    {40, 29},   {64, 53},   {65, 54},
                               {100, 92}, {128, 123}, {200, 203}, {255, 255}};
    for (const auto& e : expected)
        for (int64_t y = 0; y < out.height(); ++y)
            EXPECT_EQ(out.pixel(e[0], y), (imagepack::TRGB{uint8_t(e[1]), uint8_t(e[1]), uint8_t(e[1])}))
                << "x " << e[0];
}

TEST(ToneStep, SettingsFileValuesOnTheRamp) {
    // Automatic white balance and exposure off, so only the file's values
    // act; each expected value is x + R((f(x) - x) x I / 100) with f the
    // composed table:
    //  - exposure 2: brightening three times (128 -> 134), I = 28;
    //  - contrast -4: curve (0, 20), I = 28 (0 -> R(20 x 0.28) = 6);
    //  - eq8 1: red through (30, 32) twice, damped to half, I = 28; green
    //    and blue untouched;
    //  - exposure 2 at colorCorrectionLevel 50: I = 14.
    const int xs[] = {0, 10, 40, 64, 65, 100, 128, 200, 255};
    const struct {
        const char* name;
        int exposure, contrast, eq8, level;
        int red[9];
        bool greyOut;  // green and blue equal red
    } cases[] = {
        {"exposure 2", 2, 0, 0, 100, {0, 11, 42, 66, 66, 102, 130, 202, 255}, true},
        {"contrast -4", 0, -4, 0, 100, {6, 16, 45, 69, 70, 104, 131, 202, 255}, true},
        {"eq8 1", 0, 0, 1, 100, {0, 11, 41, 65, 66, 101, 129, 200, 255}, false},
        {"intensity 50", 2, 0, 0, 50, {0, 10, 41, 65, 66, 101, 129, 201, 255}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::TEngineSettings s = defaults();
        s.automaticWhiteBalance = false;
        s.automaticExposure = false;
        s.exposure = c.exposure;
        s.contrast = c.contrast;
        s.eq8 = c.eq8;
        s.colorCorrectionLevel = c.level;
        const TBitmap out = toned(greyRamp(1), s);
        for (size_t k = 0; k < 9; ++k) {
            const imagepack::TRGB p = out.pixel(xs[k], 0);
            EXPECT_EQ(p.r, c.red[k]) << "x " << xs[k];
            const int other = c.greyOut ? c.red[k] : xs[k];
            EXPECT_EQ(p.g, other) << "x " << xs[k];
            EXPECT_EQ(p.b, other) << "x " << xs[k];
        }
        EXPECT_EQ(s.exposure, c.exposure);  // nothing added with automatic exposure off
        EXPECT_EQ(s.contrast, c.contrast);
    }
}

TEST(ToneStep, ExposureBoostWritesBack) {
    // exposure 0 + 50, level 100 - 20 = 80 (I = R(22.4) = 22); contrast 30.
    // Exposure 50 + 67 = 117: brightening 118 times; contrast (193, 0).
    engine::TEngineSettings s = defaults();
    s.exposure_boost = true;
    const TBitmap out = toned(uniform({128, 128, 128}), s);
    EXPECT_EQ(s.exposure, 50);
    EXPECT_EQ(s.colorCorrectionLevel, 80);
    EXPECT_EQ(s.contrast, 30);
    EXPECT_EQ(out.pixel(5, 5).g, 156);

    engine::TEngineSettings low = defaults();
    low.exposure_boost = true;
    low.colorCorrectionLevel = 15;
    toned(uniform({128, 128, 128}), low);
    EXPECT_EQ(low.colorCorrectionLevel, 0);
}

TEST(ToneStep, WithoutDarkShadowAutomaticExposureAddsMore) {
    // contrast 0 + 30 + 30 = 60 -> setContrastValue(80): 80 + 15 + 128 =
    // 223; exposure 0 + 30 = 30 -> 30 + 67 = 97: 98 steps. 128 -> 164.
    engine::TEngineSettings s = defaults();
    s.DynamicCorrection_darkshadow = false;
    const TBitmap out = toned(uniform({128, 128, 128}), s);
    EXPECT_EQ(s.contrast, 60);
    EXPECT_EQ(s.exposure, 30);
    EXPECT_EQ(out.pixel(0, 0).r, 164);
}

TEST(ToneStep, WithoutDynamicsTheExposureGetsFiveMore) {
    engine::TEngineSettings s = defaults();
    s.doDynamicCorrection = false;
    s.automaticWhiteBalance = false;
    TColorCorrection cc;
    TBitmap photo = uniform({128, 128, 128});
    cc.CalculateColorCorrection(photo);
    engine::applyToneAndColorTables(s, cc, photo);
    EXPECT_EQ(cc.exposureLUT(0), power(curve(128, 130), 67 + 5 + 1));
    EXPECT_EQ(s.exposure, 0);  // the 5 is not written back
    EXPECT_FALSE(cc.automaticDynamicOn());
}

TEST(ToneStep, SecondRunWithoutRefillingAddsAgain) {
    engine::TEngineSettings s = defaults();
    s.DynamicCorrection_darkshadow = false;
    TColorCorrection cc;
    TBitmap photo = uniform({128, 128, 128});
    cc.CalculateColorCorrection(photo);
    engine::applyToneAndColorTables(s, cc, photo);
    engine::applyToneAndColorTables(s, cc, photo);
    EXPECT_EQ(s.contrast, 120);
    EXPECT_EQ(s.exposure, 60);
}

TEST(ToneStep, EmptyPhotoIsHarmless) {
    engine::TEngineSettings s = defaults();
    const TBitmap out = toned(TBitmap(), s);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(s.contrast, 30);
}

TEST(ToneStep, AbsurdSettingsFinish) {
    engine::TEngineSettings s = defaults();
    s.exposure = std::numeric_limits<int32_t>::max();
    s.contrast = std::numeric_limits<int32_t>::min();
    s.eq3 = std::numeric_limits<int32_t>::max();
    s.colorCorrectionLevel = std::numeric_limits<int32_t>::min();
    s.exposure_boost = true;
    const TBitmap out = toned(greyRamp(1), s);
    EXPECT_EQ(s.exposure, std::numeric_limits<int32_t>::max());  // saturated, not wrapped
    EXPECT_EQ(s.colorCorrectionLevel, 0);
    EXPECT_EQ(out.width(), 256);
}
