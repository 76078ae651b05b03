// Which channels of a real photo hold only noise, judged from the JPEG a
// user would have: a channel emptied (0) or clipped (255) holds only what
// the compression scattered around that end, and is left alone; a channel
// that is merely dim or washed out, however far (a red channel under water,
// a blue one under tungsten light, an underexposed photo), carries the
// picture and is corrected.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engine/ColorCorrectionV4.h"
#include "platform/imagepack/Histogram.h"
#include "platform/imagepack/ImageIO.h"
#include "RealPhotos.h"
#include "vantorellEngineV4TestPhotos.h"

namespace {

using engine::TNoiseChannels;

class NoiseRuleOnRealPhotos : public enginetest::PhotoTest {
protected:
    TNoiseChannels judged(const std::string& file) {
        imagepack::TIOParams params;
        return engine::noiseChannels(imagepack::channelHistograms(imagepack::loadImageFile(file, params)));
    }
};

std::string noiseText(const TNoiseChannels& n) {
    std::string text;
    for (int c = 0; c < 3; ++c) text += n.only[std::size_t(c)] ? "RGB"[c] : '-';
    return text;
}

TEST_F(NoiseRuleOnRealPhotos, EmptiedAndClippedChannelsAreNoiseDimAndWashedOnesCarryThePicture) {
    ASSERT_TRUE(enginetest::realPhotosPresent()) << "no real photos in " << enginetest::realPhotoFolder()
                                                 << ": run scripts/install-deps";
    struct Degradation {
        const char* what;
        std::vector<std::string> args;  // convert arguments after the photo; %c is the channel
        const char* quality;
        bool channelHoldsOnlyNoise;  // the degraded channel; the others never do
        bool everyChannel;           // made on each channel in turn, else on one
    };
    const Degradation degradations[] = {
        {"emptied", {"-channel", "%c", "-evaluate", "set", "0", "+channel"}, "85", true, true},
        {"emptied, quality 30", {"-channel", "%c", "-evaluate", "set", "0", "+channel"}, "30", true, false},
        {"clipped", {"-channel", "%c", "-evaluate", "set", "100%", "+channel"}, "85", true, false},
        {"dim, x 0.15", {"-channel", "%c", "-evaluate", "multiply", "0.15", "+channel"}, "90", false, true},
        {"washed out, 255 - (255 - v) x 0.15",
         {"-channel", "%c", "-negate", "-evaluate", "multiply", "0.15", "-negate", "+channel"}, "90", false, false},
        {"underexposed, every channel x 0.25", {"-evaluate", "multiply", "0.25"}, "90", false, false},
    };
    const char* channelNames[] = {"R", "G", "B"};
    int photoIndex = 0;
    for (const std::string& name : enginetest::realPhotoNames()) {
        for (const Degradation& d : degradations) {
            std::vector<int> channels;
            if (d.everyChannel)
                channels = {0, 1, 2};
            else
                channels = {photoIndex % 3};  // each photo another channel
            for (int channel : channels) {
                std::vector<std::string> args = {enginetest::realPhoto(name)};
                for (const std::string& a : d.args) args.push_back(a == "%c" ? channelNames[channel] : a);
                args.insert(args.end(), {"-quality", d.quality});
                const std::string jpeg = convert(args, "degraded.jpg");
                TNoiseChannels expected;
                const bool oneChannel = std::find(d.args.begin(), d.args.end(), "%c") != d.args.end();
                if (oneChannel) expected.only[std::size_t(channel)] = d.channelHoldsOnlyNoise;
                EXPECT_EQ(noiseText(judged(jpeg)), noiseText(expected))
                    << name << ", " << d.what << (oneChannel ? std::string(" ") + channelNames[channel] : "");
            }
        }
        ++photoIndex;
    }
}

}  // namespace
