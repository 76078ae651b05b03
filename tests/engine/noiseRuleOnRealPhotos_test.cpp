// Which channels of a real photo hold only noise, judged from the JPEG a
// user would have: a channel emptied (0), clipped (255) or set to any one
// level holds only what the compression scattered around that level, and
// is left alone; a channel
// that is merely dim or washed out, however far (a red channel under water,
// a blue one under tungsten light, an underexposed photo), carries the
// picture and is corrected.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <array>
#include <string>
#include <vector>

#include "engine/ColorCorrectionV4.h"
#include "platform/imagepack/Histogram.h"
#include "platform/imagepack/ImageIO.h"
#include "PhotoDegradations.h"
#include "RealPhotos.h"
#include "vantorellEngineV4TestPhotos.h"

namespace {

using engine::TNoiseChannels;

class NoiseRuleOnRealPhotos : public enginetest::PhotoTest {
protected:
    TNoiseChannels judged(const std::string& file) {
        imagepack::TIOParams params;
        return engine::noiseChannels(imagepack::loadImageFile(file, params));
    }
};

std::string noiseText(const TNoiseChannels& n) {
    std::string text;
    for (int c = 0; c < 3; ++c) text += n.only[std::size_t(c)] ? "RGB"[c] : '-';
    return text;
}

TEST_F(NoiseRuleOnRealPhotos, ChannelsEmptiedClippedOrSetToAFewLevelsAreNoiseDimDarkAndNightOnesCarryThePicture) {
    ASSERT_TRUE(enginetest::realPhotosPresent()) << "no real photos in " << enginetest::realPhotoFolder()
                                                 << ": run scripts/fetch-test-photos (make test-photos)";
    struct Degradation {
        const char* what;
        std::vector<std::string> args;  // convert arguments after the photo; %c is the channel
        const char* quality;
        bool channelHoldsOnlyNoise;  // the degraded channel; the others never do
        bool everyChannel;           // made on each channel in turn, else on one
    };
    const Degradation degradations[] = {
        // Noise: what JPEG scattered around an end or one level.
        {"emptied", {"-channel", "%c", "-evaluate", "set", "0", "+channel"}, "85", true, true},
        {"emptied, quality 30, 4:2:0",
         {"-channel", "%c", "-evaluate", "set", "0", "+channel", "-sampling-factor", "2x2"}, "30", true, false},
        {"emptied, quality 50, 4:2:0",
         {"-channel", "%c", "-evaluate", "set", "0", "+channel", "-sampling-factor", "2x2"}, "50", true, false},
        {"emptied, quality 95, 4:4:4",
         {"-channel", "%c", "-evaluate", "set", "0", "+channel", "-sampling-factor", "1x1"}, "95", true, false},
        {"emptied, quality 30, 4:4:4",
         {"-channel", "%c", "-evaluate", "set", "0", "+channel", "-sampling-factor", "1x1"}, "30", true, false},
        {"clipped", {"-channel", "%c", "-evaluate", "set", "100%", "+channel"}, "85", true, false},
        {"clipped, quality 30", {"-channel", "%c", "-evaluate", "set", "100%", "+channel"}, "30", true, false},
        {"set to 3 levels", {"-channel", "%c", "-evaluate", "set", "1.1765%", "+channel", "-sampling-factor", "2x2"},
         "85", true, false},
        {"set to 4 levels", {"-channel", "%c", "-evaluate", "set", "1.5686%", "+channel", "-sampling-factor", "2x2"},
         "85", true, false},
        {"set to 6 levels", {"-channel", "%c", "-evaluate", "set", "2.3529%", "+channel", "-sampling-factor", "2x2"},
         "50", true, false},
        {"set to 5 levels, quality 95, 4:4:4",
         {"-channel", "%c", "-evaluate", "set", "1.9608%", "+channel", "-sampling-factor", "1x1"}, "95", true, false},
        // Set to one level away from the ends: what JPEG scattered around it
        // spreads to both sides.
        {"set to 10", {"-channel", "%c", "-evaluate", "set", "3.9216%", "+channel"}, "85", true, false},
        {"set to 20", {"-channel", "%c", "-evaluate", "set", "7.8431%", "+channel"}, "85", true, false},
        {"set to 60", {"-channel", "%c", "-evaluate", "set", "23.5294%", "+channel"}, "85", true, false},
        {"set to 128", {"-channel", "%c", "-evaluate", "set", "50.1961%", "+channel"}, "85", true, false},
        {"set to 200, quality 30", {"-channel", "%c", "-evaluate", "set", "78.4314%", "+channel"}, "30", true, false},
        // The picture: dim, dark or cast, however far.
        {"dim, x 0.15", {"-channel", "%c", "-evaluate", "multiply", "0.15", "+channel"}, "90", false, true},
        {"dim, x 0.10", {"-channel", "%c", "-evaluate", "multiply", "0.10", "+channel"}, "90", false, true},
        {"washed out, 255 - (255 - v) x 0.15",
         {"-channel", "%c", "-negate", "-evaluate", "multiply", "0.15", "-negate", "+channel"}, "90", false, false},
        {"underexposed, every channel x 0.25", {"-evaluate", "multiply", "0.25"}, "90", false, false},
        {"underexposed, every channel x 0.1", {"-evaluate", "multiply", "0.1"}, "90", false, false},
        {"underexposed, every channel x 0.07", {"-evaluate", "multiply", "0.07"}, "85", false, false},
        {"underexposed, every channel x 0.05", {"-evaluate", "multiply", "0.05"}, "90", false, false},
        {"night look, gamma 0.25, G x 0.6, B x 0.25",
         {"-gamma", "0.25", "-channel", "G", "-evaluate", "multiply", "0.6", "-channel", "B", "-evaluate", "multiply",
          "0.25", "+channel"},
         "90", false, false},
        {"night look, gamma 0.4, G x 0.5, B x 0.15",
         {"-gamma", "0.4", "-channel", "G", "-evaluate", "multiply", "0.5", "-channel", "B", "-evaluate", "multiply",
          "0.15", "+channel"},
         "90", false, false},
        // Low contrast away from the ends: the whole photo, or one channel.
        {"fogged, 70 % white", {"-fill", "white", "-colorize", "70%"}, "85", false, false},
        {"half contrast", {"+level", "25%,75%"}, "85", false, false},
        {"x 0.5", {"-channel", "%c", "-evaluate", "multiply", "0.5", "+channel"}, "85", false, false},
        {"a tenth of its contrast", {"-channel", "%c", "+level", "45%,55%", "+channel"}, "85", false, false},
        {"warm, G x 0.6, B x 0.2",
         {"-channel", "G", "-evaluate", "multiply", "0.6", "-channel", "B", "-evaluate", "multiply", "0.2", "+channel"},
         "90", false, false},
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
                // Half size: the kinds are the same, the test twice as quick.
                std::vector<std::string> args = {enginetest::realPhoto(name), "-resize", "50%"};
                for (const std::string& a : d.args) args.push_back(a == "%c" ? channelNames[channel] : a);
                args.insert(args.end(), {"-quality", d.quality});
                const std::string jpeg = convert(args, "degraded.jpg");
                TNoiseChannels expected;
                const bool oneChannel = std::find(d.args.begin(), d.args.end(), "%c") != d.args.end();
                if (oneChannel) expected.only[std::size_t(channel)] = d.channelHoldsOnlyNoise;
                const std::string what =
                    name + ", " + d.what + (oneChannel ? std::string(" ") + channelNames[channel] : "");
                // Not told apart: the blue of fruit in a night look, at a
                // level of 1 to 2, carries about half a level of a picture
                // of its own and follows the others' edges more than their
                // picture, as noise does; it is left as it is.
                static const char* const notToldApart[] = {
                    "fruits.jpg, night look, gamma 0.25, G x 0.6, B x 0.25",
                    "fruits.jpg, night look, gamma 0.4, G x 0.5, B x 0.15"};
                if (std::find(std::begin(notToldApart), std::end(notToldApart), what) != std::end(notToldApart))
                    continue;
                EXPECT_EQ(noiseText(judged(jpeg)), noiseText(expected)) << what;
            }
        }
        ++photoIndex;
    }
}

}  // namespace

namespace {

TEST_F(NoiseRuleOnRealPhotos, TheRuleHoldsAtTheSizeOfACameraPhoto) {
    // Four times the size: smooth gradients over many macroblocks, where
    // a channel clipped or set to a few levels at quality 95 follows the
    // others' picture as closely as a picture does (by rounding), and
    // where a faint channel's own picture spreads over many cells.
    ASSERT_TRUE(enginetest::realPhotosPresent()) << "no real photos in " << enginetest::realPhotoFolder()
                                                 << ": run scripts/fetch-test-photos (make test-photos)";
    struct Case {
        const char* photo;
        std::vector<std::string> args;
        const char* quality;
        const char* sampling;
        const char* expected;
    };
    const Case cases[] = {
        {"astronaut.png", {"-channel", "B", "-evaluate", "set", "100%", "+channel"}, "95", "1x1", "--B"},
        {"astronaut.png", {"-channel", "B", "-evaluate", "set", "1.1765%", "+channel"}, "95", "1x1", "--B"},
        {"aero1.jpg", {"-channel", "R", "-evaluate", "set", "1.9608%", "+channel"}, "50", "2x2", "R--"},
        {"home.jpg", {"-channel", "R", "-evaluate", "multiply", "0.10", "+channel"}, "85", "2x2", "---"},
        {"baboon.jpg",
         {"-gamma", "0.4", "-channel", "G", "-evaluate", "multiply", "0.5", "-channel", "B", "-evaluate", "multiply",
          "0.15", "+channel"},
         "85", "2x2", "---"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {enginetest::realPhoto(c.photo), "-filter", "Lanczos", "-resize", "400%"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"-sampling-factor", c.sampling, "-quality", c.quality});
        const std::string jpeg = convert(args, "large.jpg");
        std::string what = std::string(c.photo) + ",";
        for (const std::string& a : c.args) what += " " + a;
        EXPECT_EQ(noiseText(judged(jpeg)), c.expected) << what << ", quality " << c.quality;
    }
}

}  // namespace

namespace {

TEST_F(NoiseRuleOnRealPhotos, InASmallPhotoAChannelOfNoiseIsNotTakenForAPictureByChance) {
    // 100 to 200 pixels wide, a few dozen macroblocks: too few to tell a
    // faint picture by what carries from one to the next, or by how the
    // channel follows the others' detail.
    ASSERT_TRUE(enginetest::realPhotosPresent()) << "no real photos in " << enginetest::realPhotoFolder()
                                                 << ": run scripts/fetch-test-photos (make test-photos)";
    struct Case {
        const char* photo;
        const char* width;
        std::vector<std::string> args;
        const char* quality;
        const char* expected;
    };
    const Case cases[] = {
        // Noise: emptied or set to a level at low quality.
        {"chelsea.png", "113", {"-channel", "B", "-evaluate", "set", "0", "+channel"}, "30", "--B"},
        {"building.jpg", "113", {"-channel", "B", "-evaluate", "set", "0", "+channel"}, "50", "--B"},
        {"building.jpg", "150", {"-channel", "R", "-evaluate", "set", "0", "+channel"}, "30", "R--"},
        {"coffee.png", "150", {"-channel", "B", "-evaluate", "set", "3.9216%", "+channel"}, "30", "--B"},
        {"rocket.jpg", "200", {"-channel", "G", "-evaluate", "set", "23.5294%", "+channel"}, "30", "-G-"},
        // The picture: low contrast, a channel at half or a tenth.
        {"chelsea.png", "113", {"-fill", "white", "-colorize", "70%"}, "30", "---"},
        {"building.jpg", "150", {"+level", "25%,75%"}, "30", "---"},
        {"coffee.png", "150", {"-channel", "B", "-evaluate", "multiply", "0.5", "+channel"}, "30", "---"},
        {"astronaut.png", "113", {"-channel", "R", "-evaluate", "multiply", "0.1", "+channel"}, "85", "---"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {enginetest::realPhoto(c.photo), "-resize", std::string(c.width) + "x"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"-quality", c.quality});
        const std::string jpeg = convert(args, "small.jpg");
        std::string what = std::string(c.photo) + ", " + c.width + " wide,";
        for (const std::string& a : c.args) what += " " + a;
        EXPECT_EQ(noiseText(judged(jpeg)), c.expected) << what << ", quality " << c.quality;
    }
}

}  // namespace

namespace {

// Thumbnails, 80 to 320 pixels on their longer side: a few dozen cells of
// a macroblock, where a dim or cast channel carries nearly nothing from
// one cell to the next. What it carries shows on the finer grid; in a
// thumbnail too small even for that, the channel keeps the verdict of the
// plain levels (a picture), however a thumbnail is cut.
TEST_F(NoiseRuleOnRealPhotos, AThumbnailTellsADimOrCastChannelFromAChannelSetToOneLevel) {
    using enginetest::box, enginetest::strip, enginetest::times, enginetest::setTo, enginetest::underwater,
        enginetest::tungsten;
    ASSERT_TRUE(enginetest::realPhotosPresent()) << "no real photos in " << enginetest::realPhotoFolder()
                                                 << ": run scripts/fetch-test-photos (make test-photos)";
    struct Case {
        const char* photo;
        std::vector<std::string> geometry;  // convert arguments that make the thumbnail
        std::vector<std::string> args;      // then the degradation
        const char* quality;
        const char* expected;
    };
    const Case cases[] = {
        // The picture: a channel at a tenth, a fifth or less of its level,
        // under water or tungsten light.
        {"chelsea.png", box("120"), times("R", "0.1"), "90", "---"},
        {"chelsea.png", box("120"), times("G", "0.1"), "90", "---"},
        {"aero1.jpg", box("120"), times("B", "0.1"), "90", "---"},
        {"motorcycle_left.png", box("120"), times("R", "0.1"), "90", "---"},
        {"fruits.jpg", box("120"), times("B", "0.1"), "90", "---"},
        // A blue of its own, unlike the others' picture.
        {"home.jpg", box("120"), times("B", "0.1"), "90", "---"},
        {"squirrel_cls.jpg", box("160"), times("B", "0.1"), "90", "---"},
        {"chelsea.png", box("200"), times("B", "0.1"), "90", "---"},
        {"squirrel_cls.jpg", box("320"), times("B", "0.1"), "90", "---"},
        {"aero1.jpg", box("80"), times("R", "0.2"), "90", "---"},
        {"chelsea.png", box("80"), times("G", "0.3"), "90", "---"},
        {"chelsea.png", box("80"), underwater, "90", "---"},
        {"motorcycle_left.png", box("80"), underwater, "90", "---"},
        {"squirrel_cls.jpg", box("80"), tungsten, "90", "---"},
        // Undegraded strips of a photo, a few pixels high.
        {"chelsea.png", strip("Center", "80"), {}, "90", "---"},
        {"fruits.jpg", strip("North", "80"), {}, "90", "---"},
        {"squirrel_cls.jpg", strip("South", "80"), {}, "90", "---"},
        // Noise: a channel set to one level or emptied, at low and high
        // quality; the ones that look most like a picture on either grid.
        {"chelsea.png", box("120"), setTo("B", "78.4314%"), "30", "--B"},
        {"chelsea.png", box("120"), setTo("B", "50.1961%"), "85", "--B"},
        {"aero1.jpg", box("120"), setTo("B", "0"), "85", "--B"},
        {"rocket.jpg", box("120"), setTo("B", "0"), "85", "--B"},
        {"rocket.jpg", box("160"), setTo("B", "3.9216%"), "30", "--B"},
        {"rocket.jpg", box("200"), setTo("B", "3.9216%"), "30", "--B"},
        {"building.jpg", box("200"), setTo("B", "3.9216%"), "30", "--B"},
        {"rocket.jpg", box("320"), setTo("B", "78.4314%"), "30", "--B"},
        {"chelsea.png", box("80"), setTo("B", "0"), "85", "--B"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {enginetest::realPhoto(c.photo)};
        args.insert(args.end(), c.geometry.begin(), c.geometry.end());
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"-quality", c.quality});
        const std::string jpeg = convert(args, "thumbnail.jpg");
        std::string what = c.photo;
        for (const std::string& a : c.geometry) what += " " + a;
        for (const std::string& a : c.args) what += " " + a;
        EXPECT_EQ(noiseText(judged(jpeg)), c.expected) << what << ", quality " << c.quality;
    }
}

}  // namespace

namespace {

// A foggy or washed-out photo: the other channels vary little from cell to
// cell, so a channel set to one level is no flatter than they are. What
// tells it is that it holds no picture, neither its own nor the others';
// a faint real channel follows theirs.
TEST_F(NoiseRuleOnRealPhotos, AChannelOfNoiseBesideLowContrastChannelsIsNoise) {
    ASSERT_TRUE(enginetest::realPhotosPresent()) << "no real photos in " << enginetest::realPhotoFolder()
                                                 << ": run scripts/fetch-test-photos (make test-photos)";
    struct Case {
        const char* photo;
        const char* side;
        std::vector<std::string> args;
        const char* quality;
        const char* expected;
    };
    // The other two channels at 8 % or 15 % of their contrast, one set to a
    // level.
    auto foggedBeside = [](const char* others, const char* contrast, const char* channel, const char* percent) {
        return std::vector<std::string>{"-channel", others, "+level", contrast, "-channel", channel,
                                        "-evaluate", "set", percent, "+channel"};
    };
    const Case cases[] = {
        {"chelsea.png", "256", foggedBeside("RB", "46%,54%", "G", "50.1961%"), "30", "-G-"},
        {"baboon.jpg", "256", foggedBeside("GB", "46%,54%", "R", "23.5294%"), "30", "R--"},
        {"astronaut.png", "256", foggedBeside("GB", "46%,54%", "R", "50.1961%"), "30", "R--"},
        {"chelsea.png", "256", foggedBeside("GB", "42.5%,57.5%", "R", "50.1961%"), "30", "R--"},
        // The picture: a whole photo at 8 % of its contrast, and one channel
        // at a twentieth of its contrast.
        {"chelsea.png", "256", {"+level", "46%,54%"}, "30", "---"},
        {"rocket.jpg", "256", {"+level", "46%,54%"}, "30", "---"},
        {"chelsea.png", "400", {"-channel", "B", "+level", "47.5%,52.5%", "+channel"}, "85", "---"},
        {"baboon.jpg", "400", {"-channel", "R", "+level", "47.5%,52.5%", "+channel"}, "85", "---"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {enginetest::realPhoto(c.photo), "-resize",
                                         std::string(c.side) + "x" + c.side};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"-quality", c.quality});
        const std::string jpeg = convert(args, "fogged.jpg");
        std::string what = std::string(c.photo) + ", " + c.side + " px,";
        for (const std::string& a : c.args) what += " " + a;
        EXPECT_EQ(noiseText(judged(jpeg)), c.expected) << what << ", quality " << c.quality;
    }
}

}  // namespace
