// The engine program's AUTOMATIC road on natural photos given a colour
// cast with ImageMagick: the full automatic correction (white-balance tool,
// cast removal, luminosity, dynamics, tone tables) must reduce the cast and
// clip hardly any pixel. Runs the built vantorellEngine and hueleveller of
// the program folder.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>

#include "platform/imagepack/ImageIO.h"
#include "platform/rtl/SysUtils.h"
#include "support/ProgramRun.h"
#include "vantorellEngineV4TestPhotos.h"

namespace {

using imagepack::TBitmap;

struct TPhotoStats {
    std::array<double, 3> mean{};  // red, green, blue
    double clippedShare = 0.0;     // pixels with a channel at 0 or 255, in percent
    double spread() const {
        return *std::max_element(mean.begin(), mean.end()) - *std::min_element(mean.begin(), mean.end());
    }
};

TPhotoStats statsOf(const std::string& file) {
    imagepack::TIOParams params;
    const TBitmap b = imagepack::loadImageFile(file, params);
    TPhotoStats s;
    std::array<double, 3> sum{};
    int64_t clipped = 0;
    for (int64_t y = 0; y < b.height(); ++y)
        for (int64_t x = 0; x < b.width(); ++x) {
            const imagepack::TRGB p = b.pixel(x, y);
            sum[0] += p.r;
            sum[1] += p.g;
            sum[2] += p.b;
            const bool atEdge = p.r == 255 || p.g == 255 || p.b == 255 || p.r == 0 || p.g == 0 || p.b == 0;
            if (atEdge) ++clipped;
        }
    const double n = double(b.pixelCount());
    for (int c = 0; c < 3; ++c) s.mean[std::size_t(c)] = sum[std::size_t(c)] / n;
    s.clippedShare = double(clipped) / n * 100.0;
    return s;
}

class AutomaticRoad : public enginetest::PhotoTest {};

// How far the colour balance of a photo lies from a reference photo's:
// the largest difference of a channel's share of the three channel means.
// Brightness changes alone leave it at 0.
double balanceDistance(const TPhotoStats& photo, const TPhotoStats& reference) {
    const double total = photo.mean[0] + photo.mean[1] + photo.mean[2];
    const double referenceTotal = reference.mean[0] + reference.mean[1] + reference.mean[2];
    double distance = 0.0;
    for (std::size_t c = 0; c < 3; ++c)
        distance = std::max(distance, std::abs(photo.mean[c] / total - reference.mean[c] / referenceTotal));
    return distance;
}

std::string means(const TPhotoStats& s) {
    return rtl::FloatToStrFixed(s.mean[0], 1) + "/" + rtl::FloatToStrFixed(s.mean[1], 1) + "/" +
           rtl::FloatToStrFixed(s.mean[2], 1);
}

TEST_F(AutomaticRoad, ACastMadeWithImageMagickIsReducedWithoutClipping) {
    for (const char* program : {"vantorellEngine", "hueleveller"})
        ASSERT_TRUE(std::filesystem::exists(enginetest::bin(program))) << program << " is not built";

    struct Photo {
        const char* name;
        std::vector<std::string> make;  // convert arguments of the clean photo
        std::vector<std::string> cast;  // convert arguments that add the cast
    };
    const Photo photos[] = {
        // The built-in photo of a rose, enlarged; blue reduced: yellow cast.
        {"rose", {"rose:", "-resize", "600%"}, {"-channel", "B", "-evaluate", "multiply", "0.8", "+channel"}},
        // Sky over a field; red and green reduced: blue cast.
        {"field",
         {"-size", "480x160", "gradient:#7fa8d8-#e8eef4", "(", "-seed", "3", "-size", "480x200",
          "plasma:#3d6b2a-#b89a6a", "-blur", "0x1", ")", "-append"},
         {"-channel", "RG", "-evaluate", "multiply", "0.82", "+channel"}},
        // Soft cloudy texture; green raised: green cast.
        {"clouds",
         {"-seed", "11", "-size", "400x300", "plasma:fractal", "-blur", "0x3", "-modulate", "100,40"},
         {"-channel", "G", "-evaluate", "multiply", "1.15", "+channel"}},
    };
    for (const Photo& p : photos) {
        const std::string name = p.name;
        std::vector<std::string> clean = p.make;
        clean.insert(clean.end(), {"-quality", "95"});
        std::vector<std::string> cast = p.make;
        cast.insert(cast.end(), p.cast.begin(), p.cast.end());
        cast.insert(cast.end(), {"-quality", "95"});
        const std::string cleanIn = convert(clean, name + "-clean.jpg");
        const std::string castIn = convert(cast, name + ".jpg");
        for (const std::string& in : {cleanIn, castIn}) {
            const std::string out = in.substr(0, in.size() - 4) + "-out.jpg";
            const auto run = testsupport::runProgram("vantorellEngine", {in, out, "AUTOMATIC"});
            ASSERT_EQ(run.status, 0) << name << "\n" << run.output;
            ASSERT_TRUE(std::filesystem::exists(out)) << out << "\n" << run.output;
        }

        const TPhotoStats before = statsOf(castIn);
        const TPhotoStats after = statsOf(photo(name + "-out.jpg"));
        // The channel means of the output lie closer together than the input's.
        EXPECT_LT(after.spread(), before.spread()) << name << ": " << means(before) << " became " << means(after);
        // And the output's balance is nearly that of the clean photo's output:
        // the cast is mostly gone, not just damped.
        const double castBefore = balanceDistance(before, statsOf(cleanIn));
        const double castAfter = balanceDistance(after, statsOf(photo(name + "-clean-out.jpg")));
        EXPECT_LT(castAfter, castBefore * 0.4)
            << name << ": cast distance " << rtl::FloatToStr(castBefore) << " became " << rtl::FloatToStr(castAfter);
        EXPECT_LT(after.clippedShare, 5.0)
            << name << ": " << rtl::FloatToStr(after.clippedShare) << " % of the pixels clipped";
        // For people reading the log: what the correction did.
        std::cout << name << ": means " << means(before) << " -> " << means(after) << ", cast distance "
                  << rtl::FloatToStrFixed(castBefore, 4) << " -> " << rtl::FloatToStrFixed(castAfter, 4) << ", clipped "
                  << rtl::FloatToStrFixed(before.clippedShare, 2) << " % -> "
                  << rtl::FloatToStrFixed(after.clippedShare, 2) << " %\n";
    }
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
}

// ---------------------------------------------------------------------
// Channels that are nearly empty or clipped: compression noise in them
// must not be stretched into streaks, speckle or edges.

uint8_t channelOf(const imagepack::TRGB& p, int channel) { return channel == 0 ? p.r : channel == 1 ? p.g : p.b; }

TBitmap load(const std::string& file) {
    imagepack::TIOParams params;
    return imagepack::loadImageFile(file, params);
}

// Largest change of the channel's row mean from one row to the next.
double largestRowJump(const TBitmap& b, int channel) {
    double largest = 0.0, previous = 0.0;
    for (int64_t y = 0; y < b.height(); ++y) {
        double sum = 0.0;
        for (int64_t x = 0; x < b.width(); ++x) sum += channelOf(b.pixel(x, y), channel);
        const double mean = sum / double(b.width());
        if (y > 0) largest = std::max(largest, std::abs(mean - previous));
        previous = mean;
    }
    return largest;
}

// Channel values that were dark (under 8) and came out bright (over 128).
int64_t darkValuesMadeBright(const TBitmap& in, const TBitmap& out) {
    int64_t count = 0;
    for (int64_t y = 0; y < in.height(); ++y)
        for (int64_t x = 0; x < in.width(); ++x)
            for (int c = 0; c < 3; ++c)
                if (channelOf(in.pixel(x, y), c) < 8 && channelOf(out.pixel(x, y), c) > 128) ++count;
    return count;
}

// Lowest output value of a channel over the pixels where it was at least
// `level` in the input.
int lowestWhereInputAtLeast(const TBitmap& in, const TBitmap& out, int channel, int level) {
    int lowest = 255;
    for (int64_t y = 0; y < in.height(); ++y)
        for (int64_t x = 0; x < in.width(); ++x)
            if (channelOf(in.pixel(x, y), channel) >= level)
                lowest = std::min(lowest, int(channelOf(out.pixel(x, y), channel)));
    return lowest;
}

class AutomaticRoadOnDegenerateChannels : public enginetest::PhotoTest {
protected:
    // Makes the photo, corrects it automatically; returns input and output.
    std::pair<TBitmap, TBitmap> corrected(const std::vector<std::string>& make, const std::string& name) {
        const std::string in = convert(make, name + ".jpg");
        const std::string out = photo(name + "-out.jpg");
        const auto run = testsupport::runProgram("vantorellEngine", {in, out, "AUTOMATIC"});
        EXPECT_EQ(run.status, 0) << name << "\n" << run.output;
        const TBitmap input = load(in), output = load(out);
        EXPECT_EQ(output.width(), input.width());
        EXPECT_EQ(output.height(), input.height());
        return {input, output};
    }
};

TEST_F(AutomaticRoadOnDegenerateChannels, GreenOfZeroOrOneInAJpegGradientMakesNoStreaks) {
    // A red-to-blue gradient: the JPEG rounds green to 0 or 1, row by row.
    // Dividing by that noise once lifted every green 1 to 255.
    const auto [in, out] = corrected({"-size", "240x160", "gradient:red-blue", "-quality", "90"}, "gradient");
    EXPECT_LE(largestRowJump(out, 1), 4.0);
    EXPECT_EQ(darkValuesMadeBright(in, out), 0);
}

TEST_F(AutomaticRoadOnDegenerateChannels, NearlyEmptyGreenInAPlasmaMakesNoSpeckle) {
    // Green 0 to 8 of noise that follows nothing in the picture, under JPEG
    // noise. (A green at a thirtieth of its level that follows the picture
    // carries it, like the blue of a night photo, and is stretched.)
    const auto [in, out] = corrected({"-seed", "4", "-size", "240x160", "plasma:fractal", "-channel", "G", "-fx",
                                      "0.0314*rand()", "+channel", "-quality", "90"},
                                     "plasma");
    EXPECT_LE(largestRowJump(out, 1), 8.0);
    EXPECT_EQ(darkValuesMadeBright(in, out), 0);
}

TEST_F(AutomaticRoadOnDegenerateChannels, RedClippedAt255StaysAtTheTopWithoutEdges) {
    // Red clipped over the whole photo but a small dark patch; JPEG noise
    // scatters it over 240..255. Its table once mapped 254 far below 255.
    const auto [in, out] = corrected({"-seed", "4", "-size", "240x160", "plasma:fractal", "-channel", "R", "-evaluate",
                                      "set", "100%", "+channel", "-fill", "#303030", "-draw",
                                      "rectangle 8,8 23,23", "-quality", "85"},
                                     "clipped");
    EXPECT_GE(lowestWhereInputAtLeast(in, out, 0, 245), 230);
    for (int c = 0; c < 3; ++c) EXPECT_LE(largestRowJump(out, c), 16.0) << "channel " << c;
    EXPECT_EQ(darkValuesMadeBright(in, out), 0);
}

TEST_F(AutomaticRoadOnDegenerateChannels, EmptyBlueLitByJpegRingingAroundBrightSpotsStaysEmpty) {
    // Blue 0 everywhere; the JPEG rings around the bright spots, which lifts
    // blue over the tool's bright, unsaturated mask far above its floor for
    // an absent channel, though the whole photo's blue averages under 2.
    // Multiplied by that ratio, blue 1 once came out about 22 levels above
    // blue 0: blue speckle in every shadow.
    const auto [in, out] = corrected({"-seed", "4", "-size", "240x160", "plasma:fractal", "-blur", "0x1", "-fill",
                                      "white", "-draw", "circle 60,50 66,56", "-draw", "circle 170,110 178,118", "-draw",
                                      "rectangle 120,20 128,60", "-channel", "B", "-evaluate", "set", "0", "+channel",
                                      "-quality", "85"},
                                     "ringing");
    // Mean output blue over the pixels of each input blue level.
    std::array<double, 2> sum{}, count{};
    for (int64_t y = 0; y < in.height(); ++y)
        for (int64_t x = 0; x < in.width(); ++x) {
            const uint8_t level = in.pixel(x, y).b;
            if (level > 1) continue;
            sum[level] += out.pixel(x, y).b;
            count[level] += 1;
        }
    ASSERT_GT(count[0], 0.0);
    ASSERT_GT(count[1], 0.0);
    const double zero = sum[0] / count[0], one = sum[1] / count[1];
    EXPECT_LE(one - zero, 3.0) << "blue 0 -> " << zero << ", blue 1 -> " << one;
    EXPECT_EQ(darkValuesMadeBright(in, out), 0);
}

// Mean output value of the channel over the pixels where the input had
// the given level.
double meanOutputAtInputLevel(const TBitmap& in, const TBitmap& out, int channel, int level) {
    double sum = 0.0, count = 0.0;
    for (int64_t y = 0; y < in.height(); ++y)
        for (int64_t x = 0; x < in.width(); ++x)
            if (channelOf(in.pixel(x, y), channel) == level) {
                sum += channelOf(out.pixel(x, y), channel);
                count += 1.0;
            }
    EXPECT_GT(count, 0.0) << "no pixel at level " << level;
    return count > 0.0 ? sum / count : 0.0;
}

double channelMean(const TBitmap& b, int channel) {
    double sum = 0.0;
    for (int64_t y = 0; y < b.height(); ++y)
        for (int64_t x = 0; x < b.width(); ++x) sum += channelOf(b.pixel(x, y), channel);
    return sum / double(b.pixelCount());
}

TEST_F(AutomaticRoadOnDegenerateChannels, AnEmptiedChannelComesOutAsItWentIn) {
    // A channel set to 0 and saved as a JPEG holds ringing along every
    // edge of the other channels. In a detailed photo that lifts its mean
    // beyond any margin of a few levels (blue and red here average about 8
    // and 7), and the white balance once multiplied it by about 6; where
    // the mean stayed low (green), the tone curves still lifted input 2 to
    // 51 and 8 to 60. Either way the ringing became coloured speckle.
    const std::vector<std::string> detailed = {"-seed", "4", "-size", "320x240", "plasma:fractal", "(", "-size",
                                               "320x240", "pattern:checkerboard", "-negate", ")", "-compose",
                                               "overlay", "-composite", "-attenuate", "1.5", "+noise", "Gaussian"};
    const std::vector<std::string> softer = {"-seed", "4", "-size", "320x240", "plasma:fractal", "-blur", "0x1", "(",
                                             "-size", "320x240", "pattern:checkerboard", "-negate", ")",
                                             "-compose", "overlay", "-composite"};
    struct Case {
        const char* what;
        const std::vector<std::string>* photo;
        const char* channelName;
        int channel;
        double meanAbove;  // the emptied channel's mean in the JPEG is above this
    };
    const Case cases[] = {
        {"blue emptied in a detailed photo", &detailed, "B", 2, 4.5},
        {"red emptied in a detailed photo", &detailed, "R", 0, 4.5},
        {"green emptied in a detailed photo", &detailed, "G", 1, 2.0},
        {"green emptied in a photo of softer detail", &softer, "G", 1, 1.0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> make = *c.photo;
        make.insert(make.end(), {"-channel", c.channelName, "-evaluate", "set", "0", "+channel", "-quality", "85"});
        const auto [in, out] = corrected(make, std::string("emptied-") + c.channelName + "-" + std::to_string(&c - cases));
        EXPECT_GT(channelMean(in, c.channel), c.meanAbove) << c.what;
        const double zero = meanOutputAtInputLevel(in, out, c.channel, 0);
        const double eight = meanOutputAtInputLevel(in, out, c.channel, 8);
        // Left alone, the levels keep their distance (the output's own JPEG
        // noise blurs it by a level or two).
        EXPECT_LE(eight - zero, 9.0) << c.what << ": 0 -> " << zero << ", 8 -> " << eight;
        EXPECT_NEAR(zero, 0.0, 3.0) << c.what;
        EXPECT_NEAR(eight, 8.0, 3.0) << c.what;
        EXPECT_EQ(darkValuesMadeBright(in, out), 0) << c.what;
    }
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
}

// ---------------------------------------------------------------------
// Photos much taller than wide: measured and blurred at their own width,
// never enlarged by their height as well.

class AutomaticRoadOnNarrowPhotos : public enginetest::PhotoTest {
protected:
    // Corrects the photo; returns the output's statistics. Prints the time
    // for people reading the log (timings are no test).
    TPhotoStats corrected(const std::string& in, const std::string& out) {
        const auto start = std::chrono::steady_clock::now();
        const auto run = testsupport::runProgram("vantorellEngine", {in, out, "AUTOMATIC"});
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::cout << std::filesystem::path(in).filename().string() << ": " << rtl::FloatToStrFixed(took.count(), 2)
                  << " s\n";
        EXPECT_EQ(run.status, 0) << in << "\n" << run.output;
        EXPECT_EQ(identify("%wx%h", out), identify("%wx%h", in));
        return statsOf(out);
    }
};

TEST_F(AutomaticRoadOnNarrowPhotos, ATallNarrowPhotoLosesItsCastAsItsQuarterTurnDoes) {
    // Bluish highlights fading to dark grey. Once, the 10-pixel-wide JPEG
    // went to the white-balance tool as a copy of 160 x 320000 pixels, which
    // ImageMagick refused, so its cast stayed; the 1-pixel-wide PNG failed
    // on a dynamics layer of 320 x 6400000 pixels.
    struct Case {
        const char* size;
        const char* extension;
        std::vector<std::string> texture;  // convert arguments after the gradient
        std::vector<std::string> output;   // and before the file name
    };
    const Case cases[] = {
        {"10x20000", ".jpg", {"-attenuate", "0.3", "+noise", "Gaussian"}, {"-quality", "90"}},
        {"1x20000", ".png", {}, {"-depth", "8"}},
    };
    for (const Case& c : cases) {
        const std::string name = std::string("narrow-") + c.size;
        std::vector<std::string> make = {"-seed", "3", "-size", c.size, "gradient:#D8E0FF-#202020"};
        make.insert(make.end(), c.texture.begin(), c.texture.end());
        make.insert(make.end(), c.output.begin(), c.output.end());
        const std::string narrow = convert(make, name + c.extension);
        std::vector<std::string> turn = {narrow, "-rotate", "90"};
        turn.insert(turn.end(), c.output.begin(), c.output.end());
        const std::string turned = convert(turn, name + "-turned" + c.extension);

        const TPhotoStats before = statsOf(narrow);
        const TPhotoStats narrowOut = corrected(narrow, photo(name + "-out" + c.extension));
        const TPhotoStats turnedOut = corrected(turned, photo(name + "-turned-out" + c.extension));
        EXPECT_LT(narrowOut.spread(), before.spread() * 0.7)
            << c.size << ": " << means(before) << " became " << means(narrowOut);
        // Nearly the colour of the turned photo's output.
        EXPECT_LT(balanceDistance(narrowOut, turnedOut), 0.01)
            << c.size << ": " << means(narrowOut) << " against " << means(turnedOut) << " turned";
        std::cout << c.size << ": means " << means(before) << " -> " << means(narrowOut) << ", turned "
                  << means(turnedOut) << "\n";
    }
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
}

TEST_F(AutomaticRoadOnNarrowPhotos, ALongDetailedStripAndItsQuarterTurnComeOutNearlyTheSameColour) {
    // Tiles of a colourful plasma, 12000 x 60. The strip was once measured
    // from a copy 160 x 1, one row of it, and came out pale blue (means
    // about 194, 193, 221 against 168, 85, 131 for its turn), while the
    // turn was measured whole.
    const std::string strip = convert({"-seed", "2", "-size", "150x60", "plasma:fractal", "-write", "mpr:tile", "+delete",
                                       "-size", "12000x60", "tile:mpr:tile", "-quality", "92"},
                                      "strip.jpg");
    const std::string turned = convert({strip, "-rotate", "90", "-quality", "92"}, "strip-turned.jpg");
    const TPhotoStats stripOut = corrected(strip, photo("strip-out.jpg"));
    const TPhotoStats turnedOut = corrected(turned, photo("strip-turned-out.jpg"));
    EXPECT_LT(balanceDistance(stripOut, turnedOut), 0.01) << means(stripOut) << " against " << means(turnedOut);
    for (std::size_t c = 0; c < 3; ++c)
        EXPECT_NEAR(stripOut.mean[c], turnedOut.mean[c], 4.0) << means(stripOut) << " against " << means(turnedOut);
    std::cout << "strip: means " << means(stripOut) << ", turned " << means(turnedOut) << "\n";
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
}

}  // namespace
