// Histogram statistics: extent, mode, lower median, moments and the cases
// without a mean, a deviation or a skewness.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/histogramTools.h"

using engine::THistogramCounts;

namespace {

THistogramCounts counts(std::initializer_list<std::pair<int, int32_t>> bins) {
    THistogramCounts c{};
    for (auto [bin, n] : bins) c[size_t(bin)] = n;
    return c;
}

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// Marks a value a case does not check.
constexpr double unchecked = -1e300;

void expectSame(double expected, double actual, const char* what) {
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << what << " = " << actual;
    else
        EXPECT_NEAR(actual, expected, 1e-12 * std::max(1.0, std::abs(expected))) << what;
}

struct TStatsCase {
    const char* name;
    THistogramCounts histogram;
    int32_t n;
    int minimum, maximum, mode, median;
    double mean, deviation, skewness, kurtosis;
};

}  // namespace

TEST(HistogramStatistics, SmallHandMadeHistograms) {
    // Expected values worked out by hand:
    //  - {1,2,3}: half of N is 1, reached at bin 1 (lower median); mean 2, SD sqrt((14 - 12) / 2) = 1, population variance
    //    2/3, third moment 0, fourth (1 + 1) / 3 -> (2/3) / (4/9) - 3 = -1.5.
    //  - {0,1,5}: median 0 likewise; mean 2, SD sqrt((26 - 12) / 2) = sqrt 7, variance 14/3,
    //    third moment (-8 - 1 + 27) / 3 = 6 -> 6 / (14/3)^1.5, fourth
    //    (16 + 1 + 81) / 3 = 98/3 -> (98/3) / (196/9) - 3 = -1.5.
    //  - {0:10, 255:10}: mean 127.5, the median stops at bin 0 (10 of 20
    //    reached), symmetric: skewness 0, kurtosis 1 - 3 = -2.
    //  - {10:3, 20:3, 30:1}: N 7, half 3: the running count reaches 3 at
    //    bin 10 (the lower median); mean 120/7, S2 2400.
    const TStatsCase cases[] = {
        {"empty", counts({}), 0, 255, 0, 255, 255, NaN, NaN, 0, 0},
        {"one pixel", counts({{77, 1}}), 1, 77, 77, 77, 77, 77, NaN, 0, 0},
        {"one bin", counts({{100, 9}}), 9, 100, 100, 100, 100, 100, 0, NaN, 0},
        {"1 2 3", counts({{1, 1}, {2, 1}, {3, 1}}), 3, 1, 3, 1, 1, 2, 1, 0, -1.5},
        {"0 1 5", counts({{0, 1}, {1, 1}, {5, 1}}), 3, 0, 5, 0, 0, 2, std::sqrt(7.0),
         6 / std::pow(14.0 / 3, 1.5), -1.5},
        {"black and white", counts({{0, 10}, {255, 10}}), 20, 0, 255, 0, 0, 127.5,
         std::sqrt(20 * 127.5 * 127.5 / 19), 0, -2},
        {"lower median", counts({{10, 3}, {20, 3}, {30, 1}}), 7, 10, 30, 10, 10, 120.0 / 7,
         std::sqrt((2400 - 7 * (120.0 / 7) * (120.0 / 7)) / 6), unchecked, unchecked},
        {"mode tie keeps the lower bin", counts({{40, 5}, {50, 2}, {60, 5}}), 12, 40, 60, 40, 50, 50,
         std::sqrt(1000.0 / 11), 0, unchecked},
        {"edge bins", counts({{255, 2}}), 2, 255, 255, 255, 255, 255, 0, NaN, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const engine::ThistogramStatItem s = engine::HistogramStatistics(c.histogram);
        EXPECT_EQ(s.N, c.n);
        // Bytes compared as numbers, not characters.
        EXPECT_EQ(int(s.Minimum), c.minimum);
        EXPECT_EQ(int(s.Maximum), c.maximum);
        EXPECT_EQ(int(s.Mode), c.mode);
        EXPECT_EQ(int(s.Median), c.median);
        expectSame(c.mean, s.Mean, "Mean");
        expectSame(c.deviation, s.StandardDeviation, "StandardDeviation");
        if (c.skewness != unchecked) expectSame(c.skewness, s.Skewness, "Skewness");
        if (c.kurtosis != unchecked) expectSame(c.kurtosis, s.Kurtosis, "Kurtosis");
    }
}

TEST(HistogramStatistics, OutputsGoIntoTheGivenFieldsInOrder) {
    int32_t n = -1;
    uint8_t minimum = 1, maximum = 1, mode = 1, median = 1;
    double mean = 0, sd = 0, skew = 1, kurt = 1;
    engine::HistogramStatistics(counts({{10, 3}, {20, 3}, {30, 1}}), n, minimum, maximum, mode, median, mean, sd,
                                skew, kurt);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(minimum, 10);
    EXPECT_EQ(maximum, 30);
    EXPECT_EQ(mode, 10);
    EXPECT_EQ(median, 10);
    EXPECT_DOUBLE_EQ(mean, 120.0 / 7);
    EXPECT_GT(skew, 0);
}

TEST(HistogramStatistics, SymmetricDataHasExactlyZeroSkewness) {
    // Large counts around a mean of 127.5: central moments summed directly
    // cancel exactly, so the sign tests of the exposure rules see 0.
    const THistogramCounts c = counts({{100, 1000003}, {120, 3000017}, {135, 3000017}, {155, 1000003}});
    const engine::ThistogramStatItem s = engine::HistogramStatistics(c);
    EXPECT_EQ(s.Mean, 127.5);
    EXPECT_EQ(s.Skewness, 0.0);
    EXPECT_FALSE(s.Skewness > 0);
    EXPECT_FALSE(s.Skewness < 0);
}

TEST(HistogramStatistics, LargePhotoCountsKeepFullPrecision) {
    // A 24-megapixel ramp-like spread: S2 far beyond 2^53 is summed without
    // losing the deviation.
    THistogramCounts c{};
    for (int i = 0; i < 256; ++i) c[size_t(i)] = 93750;  // 24,000,000 pixels
    const engine::ThistogramStatItem s = engine::HistogramStatistics(c);
    EXPECT_EQ(s.N, 24000000);
    EXPECT_EQ(s.Mean, 127.5);
    EXPECT_EQ(int(s.Median), 127);
    // Population variance (256^2 - 1) / 12, sample variance x N / (N - 1).
    const double sample = (256.0 * 256 - 1) / 12 * 24000000 / 23999999;
    EXPECT_NEAR(s.StandardDeviation, std::sqrt(sample), 1e-9);
    EXPECT_EQ(s.Skewness, 0.0);
    // Uniform distribution: excess kurtosis -6 (n^2 + 1) / (5 (n^2 - 1)).
    EXPECT_NEAR(s.Kurtosis, -6.0 * (65536 + 1) / (5.0 * (65536 - 1)), 1e-9);
}

TEST(HistogramMoments, HueVariantUsesAllBinsWithWholeNumbers) {
    std::vector<uint32_t> hue(360, 0);
    hue[300] = 4;
    hue[350] = 2;
    const engine::THistogramMoments m = engine::histogramMoments(hue);
    EXPECT_EQ(m.N, 6);
    EXPECT_EQ(m.Minimum, 300);
    EXPECT_EQ(m.Maximum, 350);
    EXPECT_EQ(m.Mode, 300);
    EXPECT_EQ(m.Median, 300);
    EXPECT_NEAR(m.Mean, (300.0 * 4 + 350 * 2) / 6, 1e-12);

    const engine::THistogramMoments empty = engine::histogramMoments(std::vector<uint32_t>(360, 0));
    EXPECT_EQ(empty.Minimum, 359);
    EXPECT_EQ(empty.Maximum, 0);
    EXPECT_EQ(empty.Mode, 359);
    EXPECT_EQ(empty.Median, 359);
    EXPECT_TRUE(std::isnan(empty.Mean));
    EXPECT_TRUE(std::isnan(empty.StandardDeviation));
    EXPECT_EQ(empty.Skewness, 0);
    EXPECT_EQ(empty.Kurtosis, 0);
}

TEST(HistogramMoments, CountsAreReadAsUnsigned) {
    // The window's counts are unsigned 32-bit: a count above 2^31 is a
    // count, not a negative number.
    std::vector<uint32_t> big(256, 0);
    big[10] = 3000000000u;
    big[20] = 1;
    const engine::THistogramMoments m = engine::histogramMoments(big);
    EXPECT_EQ(m.N, 3000000001);
    EXPECT_EQ(m.Mode, 10);
    EXPECT_EQ(m.Median, 10);
}
