/*
 * Tests for the resampling module, run on small synthetic bitmaps. resolveResampleSize turns
 * requested sizes into final ones. resample works in place and resampleTo writes a separate
 * target, and they are checked against hand-worked kernel values and against each other.
 * resamplePlaneRows streams rows to a callback and must yield the same bytes that resampleTo
 * stores. Several tests also require identical output from one thread and from many.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "OpsTestImages.h"
#include "platform/imagepack/Resample.h"

using namespace imagepack;
using imagepack::testing::gradientBitmap;
using imagepack::testing::noiseBitmap;
using imagepack::testing::runWithOneAndManyThreads;

namespace {

// Each loop over filters walks this array, so a filter left out here is covered by none of the
// per-filter tests.
const TResampleFilter AllFilters[] = {rfNone,   rfTriangle,   rfHermite,  rfBell,       rfBSpline,
                                      rfLanczos3, rfMitchell, rfFastLinear, rfBilinear, rfBicubic};

struct SizeCase {
    int64_t sw, sh, w, h;
    TBitmapSize expected;
};

TEST(ResampleSize, FollowsTheSizeConvention) {
    // Proportional sides are worked from the source ratio. For example, 1600 x 3000/4000 gives
    // 1200, and 320 x 700/1000 gives 224. For 1000 x 1 at width 10, the height 0.01 is raised to
    // the minimum of 1.
    const SizeCase cases[] = {
        {4000, 3000, 1600, -1, {1600, 1200}},  // proportional height
        {4000, 3000, -1, 600, {800, 600}},     // proportional width
        {4000, 3000, 800, 0, {800, 3000}},     // 0 keeps that side
        {4000, 3000, 0, 0, {4000, 3000}},
        {200, 100, -300, -1, {300, 150}},      // other negatives are their absolute value
        {200, 100, -300, -7, {300, 7}},
        {200, 100, -1, -1, {200, 100}},        // nothing to follow: kept
        {1000, 1, 10, -1, {10, 1}},            // never below 1
        {3, 2, -1, 3, {4, 3}},                 // 4.5 rounds to even
        {5, 2, -1, 3, {8, 3}},                 // 7.5 rounds to even
        {1000, 700, 320, -1, {320, 224}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sw << "x" << c.sh << " -> " << c.w << "," << c.h);
        EXPECT_EQ(resolveResampleSize(c.sw, c.sh, c.w, c.h), c.expected);
    }
}

// Both calls keep the size: 0 keeps the height of 23, and in resampleTo the 0 keeps width 37 while
// -1 follows it proportionally to 23. Every filter must then leave the bytes untouched.
TEST(Resample, SameSizeChangesNothing) {
    const TBitmap input = noiseBitmap(37, 23, 1, true);
    for (auto f : AllFilters) {
        TBitmap b = input;
        resample(b, 37, 0, f);
        EXPECT_EQ(b, input) << f;
        TBitmap target;
        resampleTo(input, target, 0, -1, f);
        EXPECT_EQ(target, input) << f;
    }
}

// Exact equality for every filter and scale, including 1 x 1, means the kernel weights must
// reproduce a flat colour with no rounding drift. The alpha plane of 77 must survive as well.
TEST(Resample, UniformColourStaysExactForEveryFilterAndScale) {
    TBitmap input(29, 31);
    input.fill({17, 128, 250});
    input.addAlpha(77);
    for (auto f : AllFilters)
        for (auto [w, h] : {std::pair<int64_t, int64_t>{7, 5}, {100, 90}, {29, 60}, {1, 1}}) {
            SCOPED_TRACE(::testing::Message() << f << " " << w << "x" << h);
            TBitmap out;
            resampleTo(input, out, w, h, f);
            ASSERT_EQ(out.width(), w);
            ASSERT_EQ(out.height(), h);
            ASSERT_TRUE(out.hasAlpha());
            for (int64_t y = 0; y < h; ++y)
                for (int64_t x = 0; x < w; ++x) {
                    ASSERT_EQ(out.pixel(x, y), (TRGB{17, 128, 250}));
                    ASSERT_EQ(out.alphaScanline(y)[x], 77);
                }
        }
}

TEST(Resample, TriangleShrinkWidensTheKernel) {
    // Halving: each output covers four source pixels with weights
    // 1/2, 3/8, 1/8 at the edge (the edge pixel repeats).
    TBitmap row(4, 1);
    row.setPixel(0, 0, {0, 0, 0});
    row.setPixel(1, 0, {80, 80, 80});
    row.setPixel(2, 0, {160, 160, 160});
    row.setPixel(3, 0, {240, 240, 240});
    // Halving to 2 pixels. Output 0 is 0·1/2 + 80·3/8 + 160·1/8 = 30 + 20 = 50. Output 1 mirrors
    // it from the right: 240·1/2 + 160·3/8 + 80·1/8 = 120 + 60 + 10 = 190.
    resample(row, 2, 1, rfTriangle);
    EXPECT_EQ(row.pixel(0, 0).r, 50);
    EXPECT_EQ(row.pixel(1, 0).r, 190);
}

TEST(Resample, NearestTakesCentreAlignedPixels) {
    TBitmap row(4, 1);
    for (int x = 0; x < 4; ++x) row.setPixel(x, 0, {uint8_t(x), 0, 0});
    TBitmap down;
    // Output centres map to source x = 2·(x + 0.5), giving 1.0 and 3.0, so pixels 1 and 3 are
    // taken rather than 0 and 2.
    resampleTo(row, down, 2, 1, rfNone);
    EXPECT_EQ(down.pixel(0, 0).r, 1);
    EXPECT_EQ(down.pixel(1, 0).r, 3);
    TBitmap up;
    // Doubling maps output x to source (x + 0.5)/2. For example, x = 5 gives 2.75 and so pixel 2,
    // which makes every output pixel equal x / 2. Row 1 checks that the single source row is
    // repeated vertically too.
    resampleTo(row, up, 8, 2, rfNone);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(up.pixel(x, 1).r, x / 2);
}

TEST(Resample, UpThenDownKeepsASmoothImage) {
    const TBitmap input = gradientBitmap(60, 40);
    for (auto f : {rfTriangle, rfBicubic, rfLanczos3, rfMitchell}) {
        TBitmap b = input;
        // Width 150 with -1 gives a height of 40·150/60 = 100. Only the interior, two pixels in
        // from each edge, is compared afterwards, with a tolerance of 2.
        resample(b, 150, -1, f);
        EXPECT_EQ(b.height(), 100);
        resample(b, 60, 40, f);
        int worst = 0;
        for (int64_t y = 2; y < 38; ++y)
            for (int64_t x = 2; x < 58; ++x) worst = std::max(worst, std::abs(b.pixel(x, y).r - input.pixel(x, y).r));
        EXPECT_LE(worst, 2) << f;
    }
}

TEST(Resample, RefusesItselfAsTarget) {
    TBitmap b = noiseBitmap(4, 4, 2);
    // Reading from and writing to the same bitmap is refused with EImageError rather than
    // producing a result.
    EXPECT_THROW(resampleTo(b, b, 2, 2, rfTriangle), EImageError);
}

TEST(Resample, SameBytesWithOneOrManyThreads) {
    const TBitmap input = noiseBitmap(151, 97, 3, true);
    for (auto f : AllFilters)
        for (auto [w, h] : {std::pair<int64_t, int64_t>{64, 41}, {320, 203}}) {
            SCOPED_TRACE(::testing::Message() << f << " " << w << "x" << h);
            // runWithOneAndManyThreads runs the same operation on copies of the input and returns
            // both results. Byte equality shows the split into threads never changes the output.
            const auto runs = runWithOneAndManyThreads(input, [&](TBitmap& b) { resample(b, w, h, f); });
            EXPECT_EQ(runs.single, runs.many);
        }
}

}  // namespace

namespace {

// The row-by-row form hands on exactly the rows the stored form makes,
// each row once, for every filter, growing and shrinking.
TEST(ResamplePlaneRows, GivesTheRowsResampleToStores) {
    const TBitmap source = noiseBitmap(37, 23, 11);
    // The first size is the identity and the last collapses to 1 x 1, so sizes equal to, above,
    // below and mixed against the source are all exercised.
    const std::pair<int64_t, int64_t> sizes[] = {{37, 23}, {90, 61}, {15, 9}, {80, 7}, {1, 1}};
    for (TResampleFilter filter : AllFilters) {
        for (const auto& [w, h] : sizes) {
            SCOPED_TRACE(::testing::Message() << "filter " << int(filter) << " to " << w << "x" << h);
            TBitmap expected;
            resampleTo(source, expected, w, h, filter);
            TBitmap rows(w, h);
            std::vector<int> seen(std::size_t(h), 0);
            // The source is passed as a raw 3-channel plane. The callback copies each delivered
            // row into the matching scanline of rows.
            resamplePlaneRows(source.data(), source.width(), source.height(), 3, w, h, filter,
                              [&](int64_t y, const uint8_t* row) {
                                  std::copy(row, row + rows.rowBytes(), rows.scanline(y));
                                  ++seen[std::size_t(y)];  // rows differ per call: no race
                              });
            EXPECT_EQ(rows, expected);
            // Every entry of seen must be exactly 1, so no row is skipped or delivered twice.
            EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), h);
        }
    }
}

}  // namespace
