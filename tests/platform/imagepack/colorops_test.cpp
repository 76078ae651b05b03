/*
 * Tests the per-pixel colour operations and the HSL and HSV conversions behind them. Most cases
 * run one pixel through an operation with the onePixel and applied helpers and compare it with a
 * hand-computed byte. These pin the rounding (halves to even), the clamping and the exact curve of
 * each operation. Noise bitmaps check identities such as round trips and parameters that should
 * change nothing. Each operation also runs with one and with many OpenMP threads and must give the
 * same bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "OpsTestImages.h"
#include "platform/imagepack/ColorOps.h"
#include "platform/imagepack/ColorSpace.h"

using namespace imagepack;
using imagepack::testing::noiseBitmap;
using imagepack::testing::runWithOneAndManyThreads;

namespace {

TBitmap onePixel(TRGB c) {
    TBitmap b(1, 1);
    b.setPixel(0, 0, c);
    return b;
}

// Builds a 1 by 1 bitmap of c, runs op on it in place and returns the resulting pixel. op can be a
// plain function such as negative or a lambda.
template <class Op>
TRGB applied(TRGB c, Op op) {
    TBitmap b = onePixel(c);
    op(b);
    return b.pixel(0, 0);
}

// HSL components are fractions from 0 to 1. HSV gives hue in whole degrees, and full saturation
// and full value read 99 while mid grey's value reads 50. For 255,0,128, blue leads green, so the
// hue comes out negative and is wrapped by adding 1.
TEST(ColorSpace, HslAndHsvOfThePickerExamples) {
    const THSL red = rgbToHsl({255, 0, 0});
    EXPECT_EQ(red.h, 0);
    EXPECT_EQ(red.s, 1);
    EXPECT_EQ(red.l, 0.5);
    const THSL grey = rgbToHsl({128, 128, 128});
    EXPECT_EQ(grey.h, 0);
    EXPECT_EQ(grey.s, 0);
    EXPECT_EQ(grey.l, 128 / 255.0);
    EXPECT_DOUBLE_EQ(rgbToHsl({0, 0, 255}).h, 2.0 / 3);
    EXPECT_DOUBLE_EQ(rgbToHsl({255, 0, 128}).h, 1 - 128.0 / 255 / 6);  // wrapped from a negative hue

    EXPECT_EQ(rgbToHsv({255, 0, 0}), (THSV{0, 99, 99}));
    EXPECT_EQ(rgbToHsv({128, 128, 128}), (THSV{0, 0, 50}));
    EXPECT_EQ(rgbToHsv({0, 0, 0}), (THSV{0, 0, 0}));
    EXPECT_EQ(rgbToHsv({0, 255, 0}), (THSV{120, 99, 99}));
    EXPECT_EQ(rgbToHsv({255, 0, 255}), (THSV{300, 99, 99}));  // -60 from red, wrapped
}

// Each of the 4096 noise pixels must survive RGB to HSL and back byte for byte.
TEST(ColorSpace, HslRoundTripGivesTheSameBytes) {
    const TBitmap noise = noiseBitmap(64, 64, 11);
    for (int64_t y = 0; y < noise.height(); ++y)
        for (int64_t x = 0; x < noise.width(); ++x) {
            const TRGB c = noise.pixel(x, y);
            ASSERT_EQ(hslToRgb(rgbToHsl(c)), c) << int(c.r) << " " << int(c.g) << " " << int(c.b);
        }
}

// Saturation -100 leaves only the lightness, so the grey uses the same halves-to-even rounding of
// (max + min) / 2 as the HSL model.
TEST(HslVar, SaturationMinus100GivesExactGrey) {
    TBitmap b = noiseBitmap(50, 40, 12);
    const TBitmap before = b;
    hslVar(b, 0, -100, 0);
    for (int64_t y = 0; y < b.height(); ++y)
        for (int64_t x = 0; x < b.width(); ++x) {
            const TRGB c = before.pixel(x, y);
            const int sum = std::max({c.r, c.g, c.b}) + std::min({c.r, c.g, c.b});
            // (max + min) / 2 with halves to even.
            const int grey = sum / 2 + ((sum % 2 == 1 && (sum / 2) % 2 == 1) ? 1 : 0);
            ASSERT_EQ(b.pixel(x, y), (TRGB{uint8_t(grey), uint8_t(grey), uint8_t(grey)}));
        }
    EXPECT_EQ(applied({255, 0, 0}, [](TBitmap& m) { hslVar(m, 0, -100, 0); }), (TRGB{128, 128, 128}));  // 127.5 -> 128
    EXPECT_EQ(applied({3, 0, 0}, [](TBitmap& m) { hslVar(m, 0, -100, 0); }), (TRGB{2, 2, 2}));  // 1.5 -> 2
    EXPECT_EQ(applied({5, 0, 0}, [](TBitmap& m) { hslVar(m, 0, -100, 0); }), (TRGB{2, 2, 2}));  // 2.5 -> 2
}

// Hue shifts are in degrees and wrap, so 480 acts as 120. Lightness of -100 or +100 goes all the
// way to black or white. Saturation +100 doubles the saturation, capped at 1, while lightness
// holds. All zeros must leave every byte as it was.
TEST(HslVar, ShiftsHueAndMovesLightnessAndSaturation) {
    auto var = [](double h, double s, double l) { return [=](TBitmap& m) { hslVar(m, h, s, l); }; };
    EXPECT_EQ(applied({255, 0, 0}, var(120, 0, 0)), (TRGB{0, 255, 0}));
    EXPECT_EQ(applied({255, 0, 0}, var(-120, 0, 0)), (TRGB{0, 0, 255}));
    EXPECT_EQ(applied({255, 0, 0}, var(480, 0, 0)), (TRGB{0, 255, 0}));
    EXPECT_EQ(applied({200, 30, 90}, var(0, 0, -100)), (TRGB{0, 0, 0}));
    EXPECT_EQ(applied({200, 30, 90}, var(0, 0, 100)), (TRGB{255, 255, 255}));
    const THSL before = rgbToHsl({150, 110, 100});
    const THSL after = rgbToHsl(applied({150, 110, 100}, var(0, 100, 0)));
    EXPECT_NEAR(after.s, std::min(1.0, 2 * before.s), 0.02);
    EXPECT_NEAR(after.l, before.l, 0.005);
    TBitmap b = noiseBitmap(20, 20, 13);
    const TBitmap copy = b;
    hslVar(b, 0, 0, 0);
    EXPECT_EQ(b, copy);
}

// Each channel becomes 255 - v while alpha is left alone, so applying it twice restores the exact
// input.
TEST(Negative, InvertsAndTwiceIsIdentity) {
    EXPECT_EQ(applied({0, 128, 255}, negative), (TRGB{255, 127, 0}));
    TBitmap b = noiseBitmap(31, 17, 14, true);
    const TBitmap before = b;
    negative(b);
    EXPECT_EQ(b.alphaScanline(3)[4], before.alphaScanline(3)[4]);
    negative(b);
    EXPECT_EQ(b, before);
}

// The cases fit out = 127.5 + (in - 127.5) * (100 + a) / (100 - a), clipped and rounded. For a =
// 50 the factor is 3, so 100 becomes 127.5 - 82.5 = 45. For a = -50 it is 1/3, so 0 becomes 85. At
// a = 100 the factor is unbounded and the curve becomes a threshold between 127 and 128. At a =
// -100 everything becomes 127.5, which rounds to 128.
TEST(Contrast, FollowsTheStatedCurve) {
    struct Case {
        double amount;
        uint8_t in, out;
    };
    const Case cases[] = {
        {50, 100, 45},   {50, 200, 255}, {50, 128, 129},  // 127.5 + 0.5 * 3 = 129
        {-50, 0, 85},    {-50, 255, 170}, {-50, 128, 128},
        {-100, 0, 128},  {-100, 255, 128}, {100, 127, 0}, {100, 128, 255},
        {200, 128, 255},  // clamped to 100
        {25, 0, 0},       // 127.5 - 127.5 * 5/3 clipped
        {20, 100, 86},    // 127.5 - 27.5 * 1.5 = 86.25
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.amount << " " << int(c.in));
        EXPECT_EQ(applied({c.in, c.in, c.in}, [&](TBitmap& m) { contrast(m, c.amount); }).r, c.out);
    }
    TBitmap b = noiseBitmap(20, 20, 15);
    const TBitmap copy = b;
    contrast(b, 0);
    EXPECT_EQ(b, copy);
}

// Grey = (r*wr + g*wg + b*wb) div 100, clamped to 255. For example 100*21 + 150*71 + 200*8 =
// 14350, which gives 143. 255*300/100 = 765 clamps to 255.
TEST(ConvertToGray, UsesTheWeightsAndClamps) {
    EXPECT_EQ(applied({100, 150, 200}, [](TBitmap& m) { convertToGray(m, {21, 71, 8}); }), (TRGB{143, 143, 143}));
    EXPECT_EQ(applied({50, 50, 50}, [](TBitmap& m) { convertToGray(m, {100, 100, 100}); }), (TRGB{150, 150, 150}));
    EXPECT_EQ(applied({255, 255, 255}, [](TBitmap& m) { convertToGray(m, {100, 100, 100}); }), (TRGB{255, 255, 255}));
    EXPECT_EQ(applied({99, 99, 99}, [](TBitmap& m) { convertToGray(m, {33, 33, 33}); }), (TRGB{98, 98, 98}));  // div truncates
}

// 255 * 10000000 is 2.55e9, beyond the largest 32-bit signed value, so the products must be formed
// in a wider type to clamp correctly.
TEST(ConvertToGray, WeightsFarOutsidePercentStillClampInsteadOfWrapping) {
    // The weights come from a settings file without range checks; the
    // products must not wrap around in 32 bits.
    const struct {
        TGreyCoefficients weights;
        TRGB in;
        uint8_t grey;
    } cases[] = {
        {{10000000, 0, 0}, {255, 0, 0}, 255},
        {{-10000000, 0, 0}, {255, 0, 0}, 0},
        {{20000000, -10000000, 0}, {200, 255, 0}, 255},
        {{1000000000, 1000000000, 1000000000}, {255, 255, 255}, 255},
    };
    for (const auto& c : cases)
        EXPECT_EQ(applied(c.in, [&](TBitmap& m) { convertToGray(m, c.weights); }), (TRGB{c.grey, c.grey, c.grey}))
            << c.weights.red << " " << c.weights.green << " " << c.weights.blue;
}

// The overload without weights reads the process-wide setting at call time. The setting is
// restored afterwards because other tests share it.
TEST(ConvertToGray, FollowsTheProcessWideCoefficients) {
    const TGreyCoefficients saved = greyCoefficients();
    setGreyCoefficients({0, 0, 100});
    EXPECT_EQ(applied({10, 20, 30}, [](TBitmap& m) { convertToGray(m); }), (TRGB{30, 30, 30}));
    setGreyCoefficients(saved);
}

// The cases fit a linear stretch, (in - low) * 255 / (high - low), rounded half to even and
// clamped to 0..255. For example 16 in 15..240 gives 255/225 = 1.13, which rounds to 1. The last
// check shows each channel keeps its own range: red 50 in 0..100 gives 127.5, which becomes 128.
// Green sits exactly at its low threshold and blue is below its own, so both become 0.
TEST(HistEqualize, SpreadsLevelsBetweenThresholds) {
    struct Case {
        uint8_t low, high, in, out;
    };
    const Case cases[] = {
        {15, 240, 15, 0},   {15, 240, 10, 0},    {15, 240, 16, 1},   {15, 240, 127, 127}, {15, 240, 128, 128},
        {15, 240, 240, 255}, {15, 240, 250, 255}, {0, 2, 1, 128},      // 127.5 -> 128
        {0, 6, 3, 128},     {0, 6, 1, 42},       // 42.5 -> 42
        {200, 100, 150, 150}, {100, 100, 50, 50},  // low not below high: unchanged
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.low) << ".." << int(c.high) << " " << int(c.in));
        EXPECT_EQ(applied({c.in, c.in, c.in}, [&](TBitmap& m) { histEqualize(m, {c.low, c.low, c.low}, {c.high, c.high, c.high}); }),
                  (TRGB{c.out, c.out, c.out}));
    }
    // Each channel has its own thresholds.
    EXPECT_EQ(applied({50, 50, 50}, [](TBitmap& m) { histEqualize(m, {0, 50, 60}, {100, 255, 255}); }), (TRGB{128, 0, 0}));
}

// With a range of 0 to 255 the stretch is the identity.
TEST(HistEqualize, FullRangeChangesNothing) {
    TBitmap b = noiseBitmap(40, 30, 16);
    const TBitmap before = b;
    histEqualize(b, {0, 0, 0}, {255, 255, 255});
    EXPECT_EQ(b, before);
}

// Each operation must also change the noise input, so the single-thread and many-thread results
// are not trivially equal.
TEST(ColorOps, SameBytesWithOneOrManyThreads) {
    const TBitmap input = noiseBitmap(157, 203, 17);
    const std::pair<const char*, std::function<void(TBitmap&)>> ops[] = {
        {"hslVar grey", [](TBitmap& b) { hslVar(b, 0, -100, 0); }},
        {"hslVar mixed", [](TBitmap& b) { hslVar(b, 33, 40, -20); }},
        {"negative", [](TBitmap& b) { negative(b); }},
        {"contrast", [](TBitmap& b) { contrast(b, 37); }},
        {"convertToGray", [](TBitmap& b) { convertToGray(b, {21, 71, 8}); }},
        {"histEqualize", [](TBitmap& b) { histEqualize(b, {15, 15, 15}, {240, 240, 240}); }},
    };
    for (const auto& [name, op] : ops) {
        SCOPED_TRACE(name);
        const auto runs = runWithOneAndManyThreads(input, op);
        EXPECT_EQ(runs.single, runs.many);
        EXPECT_NE(runs.single, input);
    }
}

}  // namespace
