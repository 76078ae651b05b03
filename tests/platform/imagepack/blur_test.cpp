/*
 * Tests the Gaussian blur and the motion blur on small bitmaps. The cases cover radii that change
 * nothing, exact results on a uniform colour, symmetry and the sampled Gaussian profile around a
 * point and a line, and blurring of the alpha plane. They also cover the direction and weighting
 * of the motion-blur taps, and identical output with one or many OpenMP threads.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "OpsTestImages.h"
#include "platform/imagepack/Blur.h"
#include "platform/imagepack/MotionBlur.h"

using namespace imagepack;
using imagepack::testing::noiseBitmap;
using imagepack::testing::runWithOneAndManyThreads;

namespace {

// Zero, negative and NaN radii, and even 0.1, must each leave the bitmap byte-identical.
TEST(Blur, RadiusZeroOrLessChangesNothing) {
    const TBitmap input = noiseBitmap(33, 21, 1, true);
    for (double r : {0.0, -3.0, std::numeric_limits<double>::quiet_NaN(), 0.1}) {
        TBitmap b = input;
        blur(b, r);
        EXPECT_EQ(b, input) << r;
    }
}

// Weights that add up to one return the same colour, so any rounding drift in the kernel would
// show up on a uniform image.
TEST(Blur, UniformColourStaysExact) {
    TBitmap b(40, 30);
    b.fill({3, 128, 254});
    const TBitmap before = b;
    blur(b, 7.5);
    EXPECT_EQ(b, before);
}

// The blur is treated as radius 2 = sigma 2, so nothing may reach beyond 6 pixels. Mirror symmetry
// and symmetry under transposition show that both axes are blurred alike. The total stays at most
// 255 because the rounded-off tails are lost, not added back.
TEST(Blur, SpreadsAPointSymmetricallyLikeAGaussian) {
    TBitmap b(21, 21);
    b.setPixel(10, 10, {255, 255, 255});
    blur(b, 2);
    int total = 0;
    for (int64_t y = 0; y < 21; ++y)
        for (int64_t x = 0; x < 21; ++x) {
            const int v = b.pixel(x, y).g;
            total += v;
            EXPECT_EQ(v, b.pixel(20 - x, y).g);
            EXPECT_EQ(v, b.pixel(y, x).g);
            if (std::abs(x - 10) > 6 || std::abs(y - 10) > 6) {
                EXPECT_EQ(v, 0) << "beyond 3 sigma";
            }
        }
    // Peak 255 / (2 pi sigma^2) = 10.1; the other channels alike.
    EXPECT_NEAR(b.pixel(10, 10).r, 10, 1);
    EXPECT_GT(b.pixel(11, 10).r, b.pixel(12, 10).r);
    EXPECT_LE(total, 255);  // the faint tails round away, nothing is added
}

// Expected values use exp(-d^2/8) = exp(-d^2/(2*2^2)), normalised over the 13 taps from -6 to 6.
// The 0.51 tolerance allows rounding to the nearest byte, and the row sum stays within 3 of the
// original 255.
TEST(Blur, ProfileOfALineFollowsTheGaussian) {
    TBitmap b(21, 5);
    for (int64_t y = 0; y < 5; ++y) b.setPixel(10, y, {255, 255, 255});
    blur(b, 2);
    double norm = 0;
    for (int i = -6; i <= 6; ++i) norm += std::exp(-i * i / 8.0);
    int total = 0;
    for (int64_t x = 0; x < 21; ++x) {
        const int d = int(x) - 10;
        const double expected = std::abs(d) > 6 ? 0 : 255 * std::exp(-d * d / 8.0) / norm;
        EXPECT_NEAR(b.pixel(x, 2).b, expected, 0.51) << x;
        EXPECT_EQ(b.pixel(x, 0), b.pixel(x, 4)) << "edge rows repeat";
        total += b.pixel(x, 2).b;
    }
    EXPECT_NEAR(total, 255, 3);
}

// A single opaque alpha dot must spread into its neighbour and drop at the centre, so the alpha
// plane goes through the same blur as the colour.
TEST(Blur, BlursTheAlphaPlaneToo) {
    TBitmap b(9, 9);
    b.addAlpha(0);
    b.alphaScanline(4)[4] = 255;
    blur(b, 1);
    EXPECT_GT(b.alphaScanline(4)[5], 0);
    EXPECT_LT(b.alphaScanline(4)[4], 255);
}

// With sigma 0 the three taps weigh the same. A pixel whose taps include column 5 gets 255/3 = 85,
// which holds for x from 3 to 5. At angle 90, row y samples y, y-1 and y-2, so rows 5 to 7 reach
// the white row.
TEST(MotionBlur, AveragesAlongTheDirection) {
    TBitmap column(10, 10);  // a white column at x = 5
    for (int64_t y = 0; y < 10; ++y) column.setPixel(5, y, {255, 255, 255});
    TBitmap b = column;
    motionBlur(b, 0, 2, 0);  // three equal taps: x, x+1, x+2
    for (int64_t x = 0; x < 10; ++x) EXPECT_EQ(b.pixel(x, 4).r, (x >= 3 && x <= 5) ? 85 : 0) << x;

    TBitmap row(10, 10);  // a white row at y = 5
    for (int64_t x = 0; x < 10; ++x) row.setPixel(x, 5, {255, 255, 255});
    b = row;
    motionBlur(b, 0, 2, 0);
    EXPECT_EQ(b, row) << "a line along the motion stays";
    motionBlur(b, 90, 2, 0);  // upwards: y, y-1, y-2
    for (int64_t y = 0; y < 10; ++y) EXPECT_EQ(b.pixel(4, y).g, (y >= 5 && y <= 7) ? 85 : 0) << y;
}

// At angle 180, pixel x samples x down to x-3. Pixel 3 reaches the dot at distance 0, pixel 4 at
// distance 1 and pixel 5 at distance 2, so with sigma 1 the values fall off. Pixel 2 has no tap
// reaching column 3.
TEST(MotionBlur, SigmaFavoursTheNearTaps) {
    TBitmap b(10, 1);
    b.setPixel(3, 0, {255, 255, 255});
    motionBlur(b, 180, 3, 1);  // samples x, x-1, x-2, x-3
    EXPECT_GT(b.pixel(3, 0).r, b.pixel(4, 0).r);
    EXPECT_GT(b.pixel(4, 0).r, b.pixel(5, 0).r);
    EXPECT_EQ(b.pixel(2, 0).r, 0);
}

// Radius 0 changes nothing even with a large sigma.
TEST(MotionBlur, RadiusBelowOneChangesNothing) {
    const TBitmap input = noiseBitmap(12, 12, 2);
    TBitmap b = input;
    motionBlur(b, 45, 0, 7);
    EXPECT_EQ(b, input);
}

// Odd sizes with alpha, plus a non-integer radius, make the threads split the rows unevenly.
// EXPECT_NE confirms each run really changed the bitmap.
TEST(Blur, SameBytesWithOneOrManyThreads) {
    const TBitmap input = noiseBitmap(143, 211, 3, true);
    for (double r : {0.7, 3.0, 9.0}) {
        const auto runs = runWithOneAndManyThreads(input, [&](TBitmap& b) { blur(b, r); });
        EXPECT_EQ(runs.single, runs.many) << r;
        EXPECT_NE(runs.single, input);
    }
    const auto runs = runWithOneAndManyThreads(input, [](TBitmap& b) { motionBlur(b, 33, 8, 7); });
    EXPECT_EQ(runs.single, runs.many);
    EXPECT_NE(runs.single, input);
}

}  // namespace
