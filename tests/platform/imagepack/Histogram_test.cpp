// Histograms of a bitmap: the four 256-bin channels and the hue channel.
#include <gtest/gtest.h>
#include <omp.h>

#include <numeric>

#include "platform/imagepack/Histogram.h"
#include "platform/imagepack/PackSettings.h"

using imagepack::TBitmap;
using imagepack::TRGB;

namespace {

// A one-row bitmap whose width is the number of pixels given, pixel i at x = i.
TBitmap bitmapOf(std::initializer_list<TRGB> pixels) {
    TBitmap bmp(int64_t(pixels.size()), 1);
    int64_t x = 0;
    for (const TRGB& p : pixels) bmp.setPixel(x++, 0, p);
    return bmp;
}

// Sum of all 256 bins as uint64_t, which is the number of pixels counted.
uint64_t total(const imagepack::THistogram256& h) { return std::accumulate(h.begin(), h.end(), uint64_t(0)); }

}  // namespace

// Pixels sharing a value in one channel only are counted twice there and once elsewhere: green 20
// twice though red differs. Every channel, grey included, totals the three pixels.
TEST(ChannelHistograms, CountsEachChannelOnItsOwn) {
    const TBitmap bmp = bitmapOf({{10, 20, 30}, {10, 99, 30}, {200, 20, 0}});
    const auto h = imagepack::channelHistograms(bmp, {21, 71, 8});
    EXPECT_EQ(h.red[10], 2u);
    EXPECT_EQ(h.red[200], 1u);
    EXPECT_EQ(h.green[20], 2u);
    EXPECT_EQ(h.green[99], 1u);
    EXPECT_EQ(h.blue[30], 2u);
    EXPECT_EQ(h.blue[0], 1u);
    for (const auto* channel : {&h.red, &h.green, &h.blue, &h.grey}) EXPECT_EQ(total(*channel), 3u);
}

TEST(ChannelHistograms, GreyLevelIsTheWeightedSumDividedBy100) {
    // (100 * 21 + 200 * 71 + 50 * 8) div 100 = 16700 div 100 = 167;
    // (1 * 21 + 1 * 71 + 1 * 8) = 100 -> 1; (0, 1, 0) -> 71 div 100 = 0.
    const TBitmap bmp = bitmapOf({{100, 200, 50}, {1, 1, 1}, {0, 1, 0}});
    const auto h = imagepack::channelHistograms(bmp, {21, 71, 8});
    EXPECT_EQ(h.grey[167], 1u);
    EXPECT_EQ(h.grey[1], 1u);
    EXPECT_EQ(h.grey[0], 1u);
}

// Weights need not sum to 100 and may be negative. 150 * 255 / 100 = 382 is clamped to 255, and
// -50 * 255 / 100 falls below zero and is clamped to 0. A lone weight of 100 picks that channel's
// value. greyLevel and the histogram's bin agree in each case.
TEST(ChannelHistograms, GreyLevelIsClampedToTheByteRange) {
    const struct {
        imagepack::TGreyCoefficients weights;
        TRGB pixel;
        int grey;
    } cases[] = {
        {{50, 50, 50}, {255, 255, 255}, 255},  // 382 clamps
        {{-50, 10, 10}, {255, 0, 0}, 0},       // negative clamps
        {{100, 0, 0}, {77, 3, 250}, 77},
        {{0, 0, 100}, {77, 3, 250}, 250},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(imagepack::greyLevel(c.pixel.r, c.pixel.g, c.pixel.b, c.weights), c.grey);
        const auto h = imagepack::channelHistograms(bitmapOf({c.pixel}), c.weights);
        EXPECT_EQ(h.grey[size_t(c.grey)], 1u);
    }
}

// The overload without weights reads the process-wide coefficients at each call, so the second
// setting gives 200 * 50 / 100 = 100. The saved setting is put back for later tests.
TEST(ChannelHistograms, UsesTheProcessWideGreyCoefficients) {
    const imagepack::TGreyCoefficients saved = imagepack::greyCoefficients();
    const TBitmap bmp = bitmapOf({{200, 0, 0}});
    imagepack::setGreyCoefficients({21, 71, 8});
    EXPECT_EQ(imagepack::channelHistograms(bmp).grey[42], 1u);  // 200 * 21 / 100
    imagepack::setGreyCoefficients({50, 25, 25});
    EXPECT_EQ(imagepack::channelHistograms(bmp).grey[100], 1u);
    imagepack::setGreyCoefficients(saved);
}

// A default TBitmap has no pixels, so every bin of every channel stays zero.
TEST(ChannelHistograms, EmptyBitmapGivesEmptyHistograms) {
    const auto h = imagepack::channelHistograms(TBitmap(), {21, 71, 8});
    EXPECT_EQ(total(h.red) + total(h.green) + total(h.blue) + total(h.grey), 0u);
}

// A 333 by 211 bitmap, 70263 varied pixels, is counted with one OpenMP thread and then with eight.
// All five results must match, the grey total must equal the pixel count, and the original thread
// maximum is restored.
TEST(Histograms, SameCountsWithOneOrManyThreads) {
    TBitmap bmp(333, 211);
    for (int64_t y = 0; y < bmp.height(); ++y)
        for (int64_t x = 0; x < bmp.width(); ++x)
            bmp.setPixel(x, y, {uint8_t(x * 13 + y), uint8_t(x ^ y), uint8_t(y * 7)});
    const int saved = omp_get_max_threads();
    omp_set_num_threads(1);
    const auto one = imagepack::channelHistograms(bmp, {21, 71, 8});
    const auto hueOne = imagepack::hueHistogram(bmp);
    omp_set_num_threads(8);
    const auto many = imagepack::channelHistograms(bmp, {21, 71, 8});
    const auto hueMany = imagepack::hueHistogram(bmp);
    omp_set_num_threads(saved);
    EXPECT_EQ(one.red, many.red);
    EXPECT_EQ(one.green, many.green);
    EXPECT_EQ(one.blue, many.blue);
    EXPECT_EQ(one.grey, many.grey);
    EXPECT_EQ(hueOne, hueMany);
    EXPECT_EQ(total(one.grey), uint64_t(bmp.pixelCount()));
}

// hueDegrees truncates to whole degrees, and hueHistogram puts the pixel in that same bin. Grey
// (128, 128, 128) and black land in bin 0.
TEST(HueHistogram, WholeDegreesRoundedDown) {
    const struct {
        TRGB pixel;
        int hue;
    } cases[] = {
        {{255, 0, 0}, 0},   {{255, 255, 0}, 60},  {{0, 255, 0}, 120}, {{0, 255, 255}, 180},
        {{0, 0, 255}, 240}, {{255, 0, 255}, 300}, {{255, 0, 1}, 359},  // 359.76
        {{128, 128, 128}, 0}, {{0, 0, 0}, 0},
        {{255, 128, 0}, 30},  // 60 * 128 / 255 = 30.1
    };
    for (const auto& c : cases) {
        EXPECT_EQ(imagepack::hueDegrees(c.pixel.r, c.pixel.g, c.pixel.b), c.hue)
            << int(c.pixel.r) << "," << int(c.pixel.g) << "," << int(c.pixel.b);
        const auto h = imagepack::hueHistogram(bitmapOf({c.pixel}));
        EXPECT_EQ(h[size_t(c.hue)], 1u);
    }
}

TEST(GreyHistogram, CountsWhatTheFullCountGivesForGrey) {
    // Odd widths leave a last pixel without a partner; weights that clamp
    // at both ends are included.
    for (int64_t width : {1, 2, 7, 333})
        for (const imagepack::TGreyCoefficients weights :
             {imagepack::TGreyCoefficients{21, 71, 8}, {50, 50, 50}, {-50, 10, 10}}) {
            TBitmap bmp(width, 5);
            for (int64_t y = 0; y < bmp.height(); ++y)
                for (int64_t x = 0; x < bmp.width(); ++x)
                    bmp.setPixel(x, y, {uint8_t(x * 13 + y), uint8_t(x ^ (y * 31)), uint8_t(y * 7 + x)});
            // Compared as whole 256-bin arrays, so every bin must agree, not just the totals.
            EXPECT_EQ(imagepack::greyHistogram(bmp, weights), imagepack::channelHistograms(bmp, weights).grey)
                << width << " wide, weights " << weights.red << " " << weights.green << " " << weights.blue;
        }
    // greyHistogram without weights also uses the process-wide setting: 200 * 50 / 100 = 100.
    const imagepack::TGreyCoefficients saved = imagepack::greyCoefficients();
    imagepack::setGreyCoefficients({50, 25, 25});
    EXPECT_EQ(imagepack::greyHistogram(bitmapOf({{200, 0, 0}}))[100], 1u) << "the process-wide weights";
    imagepack::setGreyCoefficients(saved);
}
