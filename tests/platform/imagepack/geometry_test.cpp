/*
 * Checks the geometry operations on TBitmap against exact pixel positions and sizes: rotation by
 * any angle, rotation with a crop to the rectangle free of background, inclusive-rectangle crop,
 * and flips. Each test copies a noise or flat-filled bitmap and applies an operation. It then
 * compares the result with the source, or with another route to the same result, such as a half
 * turn against two flips. Quarter turns and flips must move colour and alpha without resampling,
 * so those results are compared byte for byte. A last test runs every operation once on one thread
 * and once on many, and requires identical bytes.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "OpsTestImages.h"
#include "platform/imagepack/Geometry.h"

using namespace imagepack;
using imagepack::testing::noiseBitmap;
using imagepack::testing::runWithOneAndManyThreads;

namespace {

const TRGB Black{0, 0, 0};
const TRGB White{255, 255, 255};

TEST(Rotate, QuarterTurnsAreExact) {
    const TBitmap input = noiseBitmap(7, 4, 1, true);
    TBitmap b = input;
    rotate(b, 90, false, Black);
    // A quarter turn swaps the sides, so the 7x4 input becomes 4x7.
    ASSERT_EQ(b.width(), 4);
    ASSERT_EQ(b.height(), 7);
    // Counter-clockwise: the top-right source pixel lands top-left.
    EXPECT_EQ(b.pixel(0, 0), input.pixel(6, 0));
    // The bottom-right of the 4x7 result, (3,6), must hold the bottom-left source pixel (0,3).
    EXPECT_EQ(b.pixel(3, 6), input.pixel(0, 3));
    // Alpha travels with the colour: alpha row 0, column 0 of the result comes from source column
    // 6.
    EXPECT_EQ(b.alphaScanline(0)[0], input.alphaScanline(0)[6]);
    // These turns pass smoothing on and a white background, yet four quarter turns still return
    // the exact input. So quarter turns ignore both the smoothing flag and the background: no
    // pixel is resampled and no corner is left uncovered.
    for (int i = 0; i < 3; ++i) rotate(b, 90, true, White);
    EXPECT_EQ(b, input) << "four quarter turns";

    TBitmap c = input;
    rotate(c, -90, false, Black);
    EXPECT_EQ(c.pixel(0, 0), input.pixel(0, 3)) << "clockwise: bottom-left to top-left";
    // 450 is 360 + 90, so this undoes the -90 turn and must give back the exact input.
    rotate(c, 450, false, Black);
    EXPECT_EQ(c, input);

    TBitmap half = input;
    // A half turn with smoothing on must still equal mirroring both axes, so 180 degrees also
    // takes the exact path.
    rotate(half, 180, true, Black);
    TBitmap flipped = input;
    flip(flipped, fdVertical);
    flip(flipped, fdHorizontal);
    EXPECT_EQ(half, flipped);
}

TEST(Rotate, ZeroAndFullTurnsChangeNothing) {
    const TBitmap input = noiseBitmap(9, 5, 2);
    // 0, one full turn and two turns backwards all reduce to no turn, so the bytes must stay the
    // same even with smoothing on.
    for (double a : {0.0, 360.0, -720.0}) {
        TBitmap b = input;
        rotate(b, a, true, White);
        EXPECT_EQ(b, input) << a;
    }
}

TEST(Rotate, FreeAngleGrowsToTheBoundingBoxWithBackgroundCorners) {
    TBitmap b(100, 50);
    b.fill(White);
    // The background (1,2,3) differs from white and black, so any corner pixel is recognisable as
    // background.
    rotate(b, 45, false, {1, 2, 3});
    // The box of a w x h picture turned by 45 degrees measures (w + h) * cos 45 on each side; 107
    // here shows the fractional size is rounded up, not to the nearest.
    EXPECT_EQ(b.width(), 107);  // 150 * cos 45 = 106.07
    EXPECT_EQ(b.height(), 107);
    EXPECT_EQ(b.pixel(0, 0), (TRGB{1, 2, 3}));
    EXPECT_EQ(b.pixel(106, 106), (TRGB{1, 2, 3}));
    // The centre (53,53) lies inside the turned picture, so it keeps the fill colour.
    EXPECT_EQ(b.pixel(53, 53), White);
    // Without anti-aliasing only the two colours occur.
    for (int64_t y = 0; y < b.height(); ++y)
        for (int64_t x = 0; x < b.width(); ++x) {
            const TRGB p = b.pixel(x, y);
            ASSERT_TRUE(p == White || p == (TRGB{1, 2, 3}));
        }
}

TEST(Rotate, AntialiasingSoftensTheBorder) {
    TBitmap b(60, 40);
    b.fill(White);
    // At 10 degrees the top edge of the picture runs across row 3. There, smoothing must leave at
    // least one red value strictly between the black background and white.
    rotate(b, 10, true, Black);
    bool between = false;
    for (int64_t x = 0; x < b.width(); ++x) {
        const int v = b.pixel(x, 3).r;
        between = between || (v > 0 && v < 255);
    }
    EXPECT_TRUE(between);
    EXPECT_EQ(b.pixel(b.width() / 2, b.height() / 2), White);
}

TEST(RotateAndCrop, KeepsTheLargestRectangleWithoutBackground) {
    // Turning by 5 degrees either way gives the same 165x82, and the last argument at 0 gives a
    // larger 170x85; both stay close to the 2:1 shape of the 200x100 source.
    EXPECT_EQ(straightenedCropSize(200, 100, 5, 1.3), (TBitmapSize{165, 82}));
    EXPECT_EQ(straightenedCropSize(200, 100, -5, 1.3), (TBitmapSize{165, 82}));
    EXPECT_EQ(straightenedCropSize(200, 100, 5, 0), (TBitmapSize{170, 85}));
    for (double angle : {5.0, -5.0, 19.0, -13.0, 1.0}) {
        TBitmap b(200, 100);
        b.fill(White);
        // Whatever the angle, the kept rectangle must lie wholly inside the turned white picture,
        // so any black pixel means background got in.
        rotateAndCrop(b, angle, 1.3, Black);
        const TBitmapSize expected = straightenedCropSize(200, 100, angle, 1.3);
        ASSERT_EQ(b.width(), expected.width) << angle;
        ASSERT_EQ(b.height(), expected.height) << angle;
        for (int64_t y = 0; y < b.height(); ++y)
            for (int64_t x = 0; x < b.width(); ++x) ASSERT_EQ(b.pixel(x, y), White) << angle << " at " << x << "," << y;
    }
}

TEST(RotateAndCrop, QuarterTurnIsNotCropped) {
    const TBitmap input = noiseBitmap(8, 6, 3);
    TBitmap b = input;
    // A quarter turn leaves no background corners, so nothing is cropped and only the sides swap:
    // 8x6 becomes 6x8.
    rotateAndCrop(b, 90, 1.3, Black);
    EXPECT_EQ(b.width(), 6);
    EXPECT_EQ(b.height(), 8);
}

TEST(Crop, KeepsTheInclusiveRectangle) {
    const TBitmap input = noiseBitmap(200, 100, 4, true);
    TBitmap b = input;
    // Right and bottom are inclusive: columns 0..99 and rows 0..49 give 100x50.
    crop(b, 0, 0, 99, 49, Black);
    ASSERT_EQ(b.width(), 100);
    ASSERT_EQ(b.height(), 50);
    EXPECT_EQ(b.pixel(99, 49), input.pixel(99, 49));
    EXPECT_EQ(b.alphaScanline(49)[99], input.alphaScanline(49)[99]);

    b = input;
    // Equal corners give a single pixel.
    crop(b, 10, 20, 10, 20, Black);
    ASSERT_EQ(b.width(), 1);
    EXPECT_EQ(b.pixel(0, 0), input.pixel(10, 20));
}

TEST(Crop, WholeOrInvertedRectangleChangesNothing) {
    const TBitmap input = noiseBitmap(20, 10, 5);
    // The whole bitmap, a rectangle with left 5 past right 4, and one with top 5 past bottom 4
    // must all leave the input unchanged.
    for (auto [l, t, r, btm] : {std::tuple{0, 0, 19, 9}, {5, 0, 4, 9}, {0, 5, 19, 4}}) {
        TBitmap b = input;
        crop(b, l, t, r, btm, White);
        EXPECT_EQ(b, input) << l << "," << t << "," << r << "," << btm;
    }
}

TEST(Crop, PartsOutsideTheBitmapGetTheBackground) {
    TBitmap b = noiseBitmap(4, 4, 8, true);
    const TBitmap input = b;
    // Left -2 to right 4 spans 7 columns and top -1 to bottom 3 spans 5 rows. So source (0,0)
    // lands at (2,1) and source (3,3) at (5,4), while column 6 maps to source column 4, one past
    // the 4-wide bitmap.
    crop(b, -2, -1, 4, 3, {7, 7, 7});
    ASSERT_EQ(b.width(), 7);
    ASSERT_EQ(b.height(), 5);
    EXPECT_EQ(b.pixel(0, 0), (TRGB{7, 7, 7}));
    EXPECT_EQ(b.pixel(6, 1), (TRGB{7, 7, 7}));
    // Pixels taken from outside the bitmap are fully transparent as well as background coloured.
    EXPECT_EQ(b.alphaScanline(0)[0], 0);
    EXPECT_EQ(b.pixel(2, 1), input.pixel(0, 0));
    EXPECT_EQ(b.pixel(5, 4), input.pixel(3, 3));
}

TEST(Flip, TwiceIsIdentityAndMovesRowsOrColumns) {
    const TBitmap input = noiseBitmap(5, 3, 6, true);
    for (auto d : {fdVertical, fdHorizontal}) {
        TBitmap b = input;
        flip(b, d);
        // In the 5x3 bitmap a vertical flip swaps rows 0 and 2, and a horizontal flip swaps
        // columns 0 and 4.
        if (d == fdVertical) {
            EXPECT_EQ(b.pixel(1, 0), input.pixel(1, 2));
            EXPECT_EQ(b.alphaScanline(0)[1], input.alphaScanline(2)[1]);
        } else {
            EXPECT_EQ(b.pixel(0, 1), input.pixel(4, 1));
            EXPECT_EQ(b.alphaScanline(1)[0], input.alphaScanline(1)[4]);
        }
        EXPECT_EQ(b.pixel(2, 1), input.pixel(2, 1)) << "the centre stays";
        flip(b, d);
        EXPECT_EQ(b, input);
    }
}

TEST(Geometry, SameBytesWithOneOrManyThreads) {
    const TBitmap input = noiseBitmap(173, 119, 7, true);
    // Each entry pairs a label for SCOPED_TRACE with one operation. The odd 173x119 size and a
    // crop reaching past the right and bottom edges give sizes that do not divide into equal
    // parts.
    const std::pair<const char*, std::function<void(TBitmap&)>> ops[] = {
        {"rotate 90", [](TBitmap& b) { rotate(b, 90, false, Black); }},
        {"rotate 270", [](TBitmap& b) { rotate(b, 270, false, Black); }},
        {"rotate 5 antialiased", [](TBitmap& b) { rotate(b, 5, true, {9, 8, 7}); }},
        {"rotate -33 nearest", [](TBitmap& b) { rotate(b, -33, false, {9, 8, 7}); }},
        {"rotateAndCrop", [](TBitmap& b) { rotateAndCrop(b, 7, 1.3, Black); }},
        {"crop", [](TBitmap& b) { crop(b, -5, 3, 150, 200, White); }},
        {"flip vertical", [](TBitmap& b) { flip(b, fdVertical); }},
        {"flip horizontal", [](TBitmap& b) { flip(b, fdHorizontal); }},
    };
    for (const auto& [name, op] : ops) {
        SCOPED_TRACE(name);
        const auto runs = runWithOneAndManyThreads(input, op);
        EXPECT_EQ(runs.single, runs.many);
        // Each operation must really change the input, so equal results on one and many threads
        // cannot come from both doing nothing.
        EXPECT_NE(runs.single, input);
    }
}

}  // namespace
