// The ratio rule and the reading of ImageMagick's mean files.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/TempDir.h"
#include "tools/hueleveller/imagemagickCommandMeanU.h"
#include "tools/hueleveller/imagemagickCommandU.h"

namespace {

using hueleveller::channelRatio;
using hueleveller::readMeanPercent;

struct RatioCase {
    const char* what;
    double maskMean, channelMean, ratio;
};

TEST(ChannelRatio, LiftsTheMaskedMeanToFullScaleAndNeverBlacksOutAChannel) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const RatioCase cases[] = {
        // Mask covers 2 % of the photo; the channel reaches 1.6 % over it,
        // i.e. 80 % of full scale on the mask pixels.
        {"ordinary channel", 2.0, 1.6, 1.25},
        {"channel at full scale on the mask", 2.0, 2.0, 1.0},
        {"channel 0 on every mask pixel", 2.0, 0.0, 1.0},
        {"no mask pixel (flat photo)", 0.0, 0.0, 1.0},
        {"no mask pixel, stray channel mean", 0.0, 0.5, 1.0},
        {"negative mask mean", -1.0, 0.5, 1.0},
        {"not-a-number mask mean", nan, 0.5, 1.0},
        {"not-a-number channel mean", 2.0, nan, 1.0},
        {"infinite channel mean", 2.0, inf, 1.0},
        {"negative channel mean", 2.0, -1.0, 1.0},
    };
    for (const RatioCase& c : cases) {
        const double ratio = channelRatio(c.maskMean, c.channelMean);
        EXPECT_TRUE(std::isfinite(ratio)) << c.what;
        EXPECT_DOUBLE_EQ(ratio, c.ratio) << c.what;
    }
}

TEST(ChannelRatio, ChannelAveragingUnderFivePercentOverTheMaskCountsAsAbsent) {
    // Mask covering 2 % of the photo: a channel mean of 0.1 % is an average
    // of 5 % over the mask pixels.
    const RatioCase cases[] = {
        {"noise on an empty channel (1 level of 255)", 2.0, 2.0 * (100.0 / 255.0) / 100.0, 1.0},
        {"just under the floor", 2.0, 0.0999, 1.0},
        {"at the floor", 2.0, 0.1, 20.0},
        {"just over the floor", 2.0, 0.1002, 2.0 / 0.1002},
        {"strong but real cast (30 %)", 2.0, 0.6, 2.0 / 0.6},
    };
    for (const RatioCase& c : cases) EXPECT_DOUBLE_EQ(channelRatio(c.maskMean, c.channelMean), c.ratio) << c.what;
    // No ratio above 20 is ever written.
    for (double channelMean = 0.0; channelMean <= 2.0; channelMean += 0.0005)
        EXPECT_LE(channelRatio(2.0, channelMean), 20.0 + 1e-9) << channelMean;
}

TEST(MeanFile, FirstLineIsTheMeanOnTheSixteenBitScale) {
    testsupport::TempDir dir;
    EXPECT_DOUBLE_EQ(*readMeanPercent(dir.write("half.txt", "32767.5")), 50.0);
    EXPECT_DOUBLE_EQ(*readMeanPercent(dir.write("full.txt", "65535\r\nrest\r\n")), 100.0);
    EXPECT_DOUBLE_EQ(*readMeanPercent(dir.write("exp.txt", "1.3107e+04\n")), 20.0);
    EXPECT_DOUBLE_EQ(*readMeanPercent(dir.write("zero.txt", "0")), 0.0);
}

TEST(MeanFile, MissingOrUnreadableMeanIsNoMeasurement) {
    testsupport::TempDir dir;
    EXPECT_FALSE(readMeanPercent(dir.file("missing.txt")));
    EXPECT_FALSE(readMeanPercent(dir.write("empty.txt", "")));
    EXPECT_FALSE(readMeanPercent(dir.write("word.txt", "nan")));
    EXPECT_FALSE(readMeanPercent(dir.write("comma.txt", "1130,48")));
}

}  // namespace
