/*
 * Tests the histogram statistics. Bins are filled by hand into the 256-bin or 360-bin array, the
 * matching GetStatistics call fills the fields, and statisticText turns the floating values into
 * shown text. A last test builds the histogram of a small bitmap, channel by channel, through
 * channelStatistics.
 */
#include "app/core/histogram_box_statistics_U.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace glimora {
namespace {

// counts lists only the non-empty bins. hue selects the 360-bin array and its statistics call.
struct StatisticsCase {
    const char* name;
    std::initializer_list<std::pair<int, uint32_t>> counts;  // bin, count
    bool hue;
    int n, minimum, maximum, mode, median;
    const char *mean, *deviation, *skewness, *kurtosis;
};

Thistogram_box_statistics computed(const StatisticsCase& c) {
    Thistogram_box_statistics s;
    for (auto [bin, count] : c.counts) (c.hue ? s.data_array_360[bin] : s.data_array_256[bin]) = count;
    c.hue ? s.GetStatistics360() : s.GetStatistics256();
    return s;
}

TEST(HistogramBoxStatistics, ComputesAndShowsEachCase) {
    // The standard deviation divides by N - 1, while skewness and excess kurtosis use moments over
    // N. For bins 0 and 255 with 10 each, the deviation is sqrt(20 * 127.5^2 / 19) = 130.812 and
    // the kurtosis is 1 - 3 = -2. For the hue case the mean is (3 * 10 + 300) / 4 = 82.5. An empty
    // histogram keeps the minimum, mode and median at the top bin and the maximum at 0.
    const StatisticsCase cases[] = {
        // The tie between the two bins keeps the lower one as mode; the
        // running count reaches half of N at bin 0.
        {"both ends", {{0, 10}, {255, 10}}, false, 20, 0, 255, 0, 0, "127.5", "130.812", "0", "-2"},
        {"one pixel", {{77, 1}}, false, 1, 77, 77, 77, 77, "77", "NAN", "0", "0"},
        {"uniform", {{40, 9}}, false, 9, 40, 40, 40, 40, "40", "0", "NAN", "0"},
        {"empty", {}, false, 0, 255, 0, 255, 255, "NAN", "NAN", "0", "0"},
        {"empty hue", {}, true, 0, 359, 0, 359, 359, "NAN", "NAN", "0", "0"},
        {"hue beyond 255", {{10, 3}, {300, 1}}, true, 4, 10, 300, 10, 10, "82.5", "145", "1.155", "-0.667"},
        // Mean 1/3 and a skewness of 0.7071...: three decimals, then the
        // shortest form.
        {"rounded", {{0, 2}, {1, 1}}, false, 3, 0, 1, 0, 0, "0.333", "0.577", "0.707", "-1.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Thistogram_box_statistics s = computed(c);
        EXPECT_EQ(s.N, c.n);
        EXPECT_EQ(s.Minimum, c.minimum);
        EXPECT_EQ(s.Maximum, c.maximum);
        EXPECT_EQ(s.Mode, c.mode);
        EXPECT_EQ(s.Median, c.median);
        EXPECT_EQ(statisticText(s.Mean), c.mean);
        EXPECT_EQ(statisticText(s.StandardDeviation), c.deviation);
        EXPECT_EQ(statisticText(s.Skewness), c.skewness);
        EXPECT_EQ(statisticText(s.Kurtosis), c.kurtosis);
    }
}

// Halves go to the even digit, so 0.0625 becomes 0.062 and 0.1875 becomes 0.188. Trailing zeros
// are dropped, and anything that rounds to zero prints as 0 without a sign.
TEST(StatisticText, RoundsToThreeDecimalsHalfToEvenThenShortest) {
    const std::pair<double, const char*> cases[] = {
        {127.5, "127.5"},  {127.5004, "127.5"}, {0.0625, "0.062"}, {0.1875, "0.188"}, {-2, "-2"},
        {-0.0004, "0"},    {1e-9, "0"},         {12345.6789, "12345.679"},
    };
    for (auto [value, text] : cases) EXPECT_EQ(statisticText(value), text) << value;
}

TEST(ChannelStatistics, CountsTheChannelOfABitmap) {
    // Left half black, right half white; one pure red pixel.
    imagepack::TBitmap bitmap(10, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 5; x < 10; ++x) bitmap.setPixel(x, y, {255, 255, 255});
    // Pixels not set here stay black: the ten right-hand pixels are white, and (0, 0) is red.
    bitmap.setPixel(0, 0, {255, 0, 0});

    const ThistogramResult red = channelStatistics(bitmap, ThistogramChannel::Red);
    EXPECT_EQ(red.counts().size(), 256u);
    // Ten white pixels plus the red one give a red mean of 11 * 255 / 20 = 140.25.
    EXPECT_EQ(red.counts()[255], 11u);
    EXPECT_EQ(red.statistics.N, 20);
    EXPECT_EQ(statisticText(red.statistics.Mean), "140.25");

    const ThistogramResult blue = channelStatistics(bitmap, ThistogramChannel::Blue);
    EXPECT_EQ(blue.counts()[0], 10u);
    // Blue is 0 in the nine black pixels and in the red one, so the running count reaches half of
    // N at bin 0.
    EXPECT_EQ(blue.statistics.Median, 0);

    // Black, white and pure red all have hue 0: a single spike.
    const ThistogramResult hue = channelStatistics(bitmap, ThistogramChannel::Hue);
    EXPECT_EQ(hue.counts().size(), 360u);
    EXPECT_EQ(hue.counts()[0], 20u);
    EXPECT_EQ(statisticText(hue.statistics.StandardDeviation), "0");
    // With every count in one bin, the deviation is 0 and the skewness comes out NAN, as in the
    // uniform case.
    EXPECT_EQ(statisticText(hue.statistics.Skewness), "NAN");
}

}  // namespace
}  // namespace glimora
