// The ratio rule, the reading of ImageMagick's mean files and the mask
// worker's hand-over to the channel workers.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <future>
#include <limits>

#include "support/TempDir.h"
#include "tools/hueleveller/imagemagickCommandMaskMeanU.h"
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

TEST(ChannelRatio, AChannelFarBelowFullScaleOnTheMaskGetsItsMeasuredRatio) {
    // Mask covering 2 % of the photo: a channel mean of 0.1 % is an average
    // of 5 % over the mask pixels. The tool once gave 1 below 5 %, and in a
    // photo darkened to a twentieth, whose channels straddle that line,
    // stretched one channel twenty times and left the others: whether a
    // channel holds only noise is the engine's to judge, from the whole
    // photo.
    const RatioCase cases[] = {
        {"one level of 255 on the mask", 2.0, 2.0 * (100.0 / 255.0) / 100.0, 255.0},
        {"just under 5 %", 2.0, 0.0999, 2.0 / 0.0999},
        {"at 5 %", 2.0, 0.1, 20.0},
        {"a channel of a photo darkened to a twentieth", 2.0, 0.08, 25.0},
        {"strong but real cast (30 %)", 2.0, 0.6, 2.0 / 0.6},
    };
    for (const RatioCase& c : cases) EXPECT_DOUBLE_EQ(channelRatio(c.maskMean, c.channelMean), c.ratio) << c.what;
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

helpers::TCommandLine commandOf(std::initializer_list<std::string> words) {
    helpers::TCommandLine command;
    for (const std::string& word : words) command.arg(word);
    return command;
}

// The channel workers need the mask file only: the mask worker lets them
// go as soon as its mask command has ended, while its mean still runs.
TEST(MaskWorker, MaskIsHandedOverBeforeItsMeanEnds) {
    testsupport::TempDir dir;
    const std::string gate = dir.file("gate");
    ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    hueleveller::TimagemagickCommandMaskMean mask;
    mask.commandline1 = commandOf({"/bin/true"});
    mask.commandline2 = commandOf({"/bin/cat", gate});  // blocks until the gate is written
    mask.mask_mean_file = dir.file("mean.txt");
    mask.Start();

    auto handedOver = std::async(std::launch::async, [&] { mask.WaitForMask(); });
    const bool beforeTheMean = handedOver.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    std::ofstream(gate) << "open\n";  // lets the mean command end either way
    mask.WaitFor();
    handedOver.wait();
    EXPECT_TRUE(beforeTheMean);
    EXPECT_FALSE(mask.measured);  // cat wrote no mean file
}

TEST(MaskWorker, FailedMaskStillLetsTheChannelWorkersGoAndMeasuresNothing) {
    testsupport::TempDir dir;
    hueleveller::TimagemagickCommandMaskMean mask;
    mask.commandline1 = commandOf({dir.file("no-such-convert")});
    mask.commandline2 = commandOf({"/bin/true"});
    mask.mask_mean_file = dir.write("mean.txt", "32767.5");
    mask.Start();
    mask.WaitForMask();
    mask.WaitFor();
    EXPECT_FALSE(mask.measured);
    EXPECT_EQ(mask.maskmean_value, 0.0);
}

TEST(ChannelWorker, RatioIsFormedWithTheMaskMeanGivenAfterwards) {
    testsupport::TempDir dir;
    hueleveller::TimagemagickCommandMean channel;
    channel.commandline1 = commandOf({"/bin/true"});
    channel.commandline2 = commandOf({"/bin/true"});
    channel.mean_file = dir.write("mean.txt", "13107");  // 20 %
    channel.Start();
    channel.WaitFor();
    channel.setMaskMean(25.0);
    EXPECT_DOUBLE_EQ(channel.mean_value, 20.0);
    EXPECT_DOUBLE_EQ(channel.average_value, 80.0);
    EXPECT_DOUBLE_EQ(channel.ratio_value, 1.25);

    hueleveller::TimagemagickCommandMean unmeasured;
    unmeasured.commandline1 = commandOf({dir.file("no-such-convert")});
    unmeasured.Start();
    unmeasured.WaitFor();
    unmeasured.setMaskMean(25.0);
    EXPECT_EQ(unmeasured.ratio_value, 1.0);
}

}  // namespace
