// The size of the small copies the engine measures (white balance, 160
// pixels nominal) and blurs (dynamics, 320): as before for photos whose
// sides are within 1:4, following the area beyond.
#include "engine/analysisSample.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using engine::analysisSampleSize;
using engine::TSampleSize;

struct SizeCase {
    int64_t width, height, nominal;
    TSampleSize expected;
};

void expectSizes(const SizeCase* begin, const SizeCase* end) {
    for (const SizeCase* c = begin; c != end; ++c)
        EXPECT_EQ(analysisSampleSize(c->width, c->height, c->nominal), c->expected)
            << c->width << " x " << c->height << " at " << c->nominal;
}

TEST(AnalysisSample, SidesWithinOneToFourKeepTheNominalWidthAndTheirProportions) {
    // The height in proportion, rounded half to even, as a resampling to
    // the nominal width gives it; narrower photos are taken whole.
    const SizeCase cases[] = {
        {6000, 4000, 160, {160, 107}},  // 106.67
        {4000, 6000, 160, {160, 240}},
        {1003, 677, 160, {160, 108}},   // 107.99
        {640, 160, 160, {160, 40}},     // 4:1
        {160, 640, 160, {160, 640}},    // 1:4, the largest copy: 102400 pixels
        {6400, 1600, 160, {160, 40}},
        {1000, 1000, 320, {320, 320}},
        {100, 400, 160, {100, 400}},
        {159, 40, 160, {159, 40}},
        {1, 1, 160, {1, 1}},
        {3, 1, 320, {3, 1}},
    };
    expectSizes(std::begin(cases), std::end(cases));
}

TEST(AnalysisSample, LongPhotosFollowTheirArea) {
    const SizeCase cases[] = {
        // A 60000 x 150 strip was measured from a copy 160 x 1; upright,
        // from all its 9 megapixels. Now both from 102400 pixels, one the
        // other's quarter turn.
        {60000, 150, 160, {6400, 16}},
        {150, 60000, 160, {16, 6400}},
        {60000, 150, 320, {12800, 32}},
        {150, 60000, 320, {32, 12800}},
        // Just beyond 4:1 and 1:4 the copy is what it was at the limit.
        {641, 160, 160, {160, 40}},
        {160, 641, 160, {160, 640}},
        // Wider than 4:1, the rows of a 4:1 photo's copy while the area allows.
        {2000, 100, 160, {800, 40}},
        {2000, 100, 320, {1600, 80}},
        // Strips lower than those rows are taken whole while the area allows.
        {2000, 5, 160, {2000, 5}},
        {20000, 1, 160, {20000, 1}},
        {1, 20000, 160, {1, 20000}},
        // At the area limit the short side keeps eight rows where it has them.
        {20000, 10, 160, {12800, 8}},
        {10, 20000, 160, {8, 12800}},
        {200000, 3, 160, {34133, 3}},
        // Rounded over the limit: the long side gives way.
        {12000, 60, 160, {4452, 23}},
        {60, 12000, 160, {23, 4452}},
    };
    expectSizes(std::begin(cases), std::end(cases));
}

TEST(AnalysisSample, NeverLargerThanThePhotoNorOverTheLimitNorThinnerThanEightRows) {
    const int64_t sides[] = {1, 2, 5, 7, 8, 9, 30, 39, 40, 41, 100, 159, 160, 161, 319, 320, 321, 640, 641,
                             1000, 2560, 4000, 9999, 20000, 60000, 250000};
    for (const int64_t nominal : {int64_t(160), int64_t(320)}) {
        const int64_t limit = 4 * nominal * nominal;
        for (const int64_t w : sides)
            for (const int64_t h : sides) {
                const TSampleSize s = analysisSampleSize(w, h, nominal);
                const std::string what = std::to_string(w) + " x " + std::to_string(h) + " at " + std::to_string(nominal);
                EXPECT_GE(s.width, 1) << what;
                EXPECT_GE(s.height, 1) << what;
                EXPECT_LE(s.width, w) << what;
                EXPECT_LE(s.height, h) << what;
                EXPECT_LE(s.width * s.height, limit) << what;
                EXPECT_GE(std::min(s.width, s.height), std::min({w, h, engine::MinimumSampleRows})) << what;
            }
    }
}

TEST(AnalysisSample, AnEmptyPhotoGivesItsOwnSize) {
    EXPECT_EQ(analysisSampleSize(0, 0, 160), (TSampleSize{0, 0}));
    EXPECT_EQ(analysisSampleSize(0, 50, 160), (TSampleSize{0, 50}));
}

}  // namespace
