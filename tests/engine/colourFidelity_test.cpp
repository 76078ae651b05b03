// The main job on real photos that need it most: photos darkened or given
// a strong cast, corrected by the engine program's AUTOMATIC road. The
// corrected photo's mean colour must come nearer the original's (the angle
// between the two mean colours as vectors of red, green and blue), in
// every case where the correction before the rule for channels of noise
// did so, and no farther over each photo's cases than it did.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "platform/imagepack/ImageIO.h"
#include "platform/rtl/SysUtils.h"
#include "PhotoDegradations.h"
#include "RealPhotos.h"
#include "support/ProgramRun.h"
#include "vantorellEngineV4TestPhotos.h"

namespace {

using TMeanColour = std::array<double, 3>;

TMeanColour meanColour(const std::string& file) {
    imagepack::TIOParams params;
    const imagepack::TBitmap b = imagepack::loadImageFile(file, params);
    std::array<uint64_t, 3> sum{};
    for (int64_t y = 0; y < b.height(); ++y) {
        const uint8_t* p = b.scanline(y);
        for (int64_t x = 0; x < b.width(); ++x, p += 3)
            for (std::size_t c = 0; c < 3; ++c) sum[c] += p[c];
    }
    const double n = double(b.pixelCount());
    return {double(sum[0]) / n, double(sum[1]) / n, double(sum[2]) / n};
}

// Degrees between two mean colours; 0 for the same hue at any brightness.
double angleBetween(const TMeanColour& a, const TMeanColour& b) {
    double dot = 0.0, na = 0.0, nb = 0.0;
    for (std::size_t c = 0; c < 3; ++c) {
        dot += a[c] * b[c];
        na += a[c] * a[c];
        nb += b[c] * b[c];
    }
    const double cosine = std::clamp(dot / std::sqrt(na * nb), -1.0, 1.0);
    return std::acos(cosine) * 180.0 / M_PI;
}

std::string text(const TMeanColour& m) {
    return rtl::FloatToStrFixed(m[0], 0) + "/" + rtl::FloatToStrFixed(m[1], 0) + "/" + rtl::FloatToStrFixed(m[2], 0);
}

struct Degradation {
    const char* name;
    std::vector<std::string> args;  // convert arguments after the photo
};

const Degradation degradations[] = {
    {"dark 0.25", {"-evaluate", "multiply", "0.25"}},
    {"dark 0.4", {"-evaluate", "multiply", "0.4"}},
    {"R 0.15", {"-channel", "R", "-evaluate", "multiply", "0.15", "+channel"}},
    {"G 0.15", {"-channel", "G", "-evaluate", "multiply", "0.15", "+channel"}},
    {"B 0.15", {"-channel", "B", "-evaluate", "multiply", "0.15", "+channel"}},
    {"R 0.5", {"-channel", "R", "-evaluate", "multiply", "0.5", "+channel"}},
    {"G 0.5", {"-channel", "G", "-evaluate", "multiply", "0.5", "+channel"}},
    {"B 0.5", {"-channel", "B", "-evaluate", "multiply", "0.5", "+channel"}},
};
constexpr std::size_t degradationCount = std::size(degradations);

// The angle, in degrees, between each corrected photo's mean colour and
// the original's as the correction gave it before the rule for channels of
// noise: rows in the order of realPhotoNames, columns in the order of
// degradations.
constexpr double before[8][degradationCount] = {
    {0.55, 0.54, 13.96, 2.44, 5.86, 0.80, 0.80, 0.86},  // astronaut.png
    {1.41, 1.37, 16.64, 1.32, 2.72, 5.16, 1.38, 1.46},  // coffee.png
    {2.33, 2.46, 20.70, 4.10, 3.91, 6.90, 2.38, 2.28},  // chelsea.png
    {0.52, 0.62, 15.98, 2.24, 5.88, 4.22, 0.80, 0.45},  // motorcycle_left.png
    {3.66, 3.58, 9.84, 6.55, 7.99, 4.40, 4.35, 1.45},  // rocket.jpg
    {1.34, 1.34, 17.70, 14.50, 13.12, 10.70, 5.39, 10.21},  // baboon.jpg
    {3.32, 3.40, 19.67, 9.57, 4.05, 8.97, 8.96, 2.93},  // fruits.jpg
    {0.59, 0.74, 11.26, 7.91, 11.29, 2.84, 1.08, 1.99},  // building.jpg
};

class ColourFidelityOfEmptiedChannels : public enginetest::PhotoTest {};

// One photo a test, so that the photos run side by side.
class ColourFidelity : public enginetest::PhotoTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(ColourFidelity, DarkAndStronglyCastRealPhotosComeNearerTheirOriginalColour) {
    ASSERT_TRUE(enginetest::realPhotosPresent()) << "no real photos in " << enginetest::realPhotoFolder()
                                                 << ": run scripts/fetch-test-photos (make test-photos)";
    const std::size_t p = GetParam();
    const std::string& name = enginetest::realPhotoNames()[p];
    const TMeanColour original = meanColour(enginetest::realPhoto(name));
    double sumBefore = 0.0, sumNow = 0.0, sumInput = 0.0;
    for (std::size_t d = 0; d < degradationCount; ++d) {
        const std::string what = name + ", " + degradations[d].name;
        std::vector<std::string> args = {enginetest::realPhoto(name)};
        args.insert(args.end(), degradations[d].args.begin(), degradations[d].args.end());
        args.insert(args.end(), {"-quality", "90"});
        const std::string in = convert(args, "degraded.jpg");
        const std::string out = photo("corrected.jpg");
        const auto run = testsupport::runProgram("vantorellEngine", {in, out, "AUTOMATIC"});
        ASSERT_EQ(run.status, 0) << what << "\n" << run.output;
        const TMeanColour degraded = meanColour(in), corrected = meanColour(out);
        const double inputAngle = angleBetween(degraded, original);
        const double angle = angleBetween(corrected, original);
        if (before[p][d] < inputAngle) {
            EXPECT_LT(angle, inputAngle) << what << ": " << text(degraded) << " became " << text(corrected)
                                         << ", the original " << text(original);
        }
        // No photo comes out of another colour than before (an
        // underexposed one once came out solid red, 30 degrees off).
        EXPECT_LE(angle, before[p][d] + 1.0) << what << ": " << text(degraded) << " became " << text(corrected);
        // An underexposed photo is lifted.
        if (d < 2) {
            EXPECT_GT(corrected[0] + corrected[1] + corrected[2], 1.5 * (degraded[0] + degraded[1] + degraded[2]))
                << what << ": " << text(degraded) << " became " << text(corrected);
        }
        std::cout << what << ": " << rtl::FloatToStrFixed(inputAngle, 2) << " -> " << rtl::FloatToStrFixed(angle, 2)
                  << " degrees (before " << rtl::FloatToStrFixed(before[p][d], 2) << "), " << text(degraded) << " -> "
                  << text(corrected) << "\n";
        sumBefore += before[p][d];
        sumNow += angle;
        sumInput += inputAngle;
    }
    const double n = double(degradationCount);
    std::cout << name << ": mean angle input " << rtl::FloatToStrFixed(sumInput / n, 2) << ", corrected "
              << rtl::FloatToStrFixed(sumNow / n, 2) << ", before " << rtl::FloatToStrFixed(sumBefore / n, 2) << "\n";
    // Over the photo's cases no farther than before. The figures above are
    // rounded to a hundredth of a degree, and another build of the JPEG
    // codec that makes the degraded photos may move them a little.
    EXPECT_LE(sumNow / n, sumBefore / n + 0.1) << name;
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(RealPhotos, ColourFidelity, ::testing::Range<std::size_t>(0, std::size(before)),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             std::string name = enginetest::realPhotoNames()[info.param];
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// Percent of the pixels whose channel c is 254 or more.
double clippedPercent(const std::string& file, std::size_t c) {
    imagepack::TIOParams params;
    const imagepack::TBitmap b = imagepack::loadImageFile(file, params);
    uint64_t clipped = 0;
    for (int64_t y = 0; y < b.height(); ++y) {
        const uint8_t* p = b.scanline(y);
        for (int64_t x = 0; x < b.width(); ++x, p += 3) clipped += p[c] >= 254;
    }
    return double(clipped) / double(b.pixelCount()) * 100.0;
}

// A photo with an emptied channel is corrected from the channels that
// carry its picture: they come out as they would in the whole photo. Once
// the emptied channel counted in the photo's brightness and made every
// pixel saturated for the white-balance tool, and red and green of a cat
// with blue set to 0 came out with half their pixels at 255.
TEST_F(ColourFidelityOfEmptiedChannels, TheOtherChannelsAreNotBlownOut) {
    ASSERT_TRUE(enginetest::realPhotosPresent()) << "no real photos in " << enginetest::realPhotoFolder()
                                                 << ": run scripts/fetch-test-photos (make test-photos)";
    std::size_t emptied = 0;
    for (const std::string& name : enginetest::realPhotoNames()) {
        const std::string channel = std::string(1, "RGB"[emptied]);
        const std::string whole = convert({enginetest::realPhoto(name), "-resize", "50%", "-quality", "85"}, "whole.jpg");
        const std::string without = convert(
            {whole, "-channel", channel, "-evaluate", "set", "0", "+channel", "-quality", "85"}, "emptied.jpg");
        const std::string wholeOut = photo("whole-corrected.jpg"), withoutOut = photo("emptied-corrected.jpg");
        ASSERT_EQ(testsupport::runProgram("vantorellEngine", {whole, wholeOut, "AUTOMATIC"}).status, 0) << name;
        ASSERT_EQ(testsupport::runProgram("vantorellEngine", {without, withoutOut, "AUTOMATIC"}).status, 0) << name;
        for (std::size_t c = 0; c < 3; ++c) {
            if (c == emptied) continue;
            const double asWhole = clippedPercent(wholeOut, c), now = clippedPercent(withoutOut, c);
            EXPECT_LE(now, asWhole + 5.0) << name << ", " << channel << " emptied: channel " << "RGB"[c] << " has "
                                          << rtl::FloatToStrFixed(now, 1) << " % at 254 or more, "
                                          << rtl::FloatToStrFixed(asWhole, 1) << " % corrected whole";
            std::cout << name << ", " << channel << " emptied, channel " << "RGB"[c] << ": "
                      << rtl::FloatToStrFixed(now, 1) << " % at 254 or more (whole " << rtl::FloatToStrFixed(asWhole, 1)
                      << " %)\n";
        }
        emptied = (emptied + 1) % 3;
    }
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
}

// The standard deviation of channel c over the photo, in levels.
double channelDeviation(const std::string& file, std::size_t c) {
    imagepack::TIOParams params;
    const imagepack::TBitmap b = imagepack::loadImageFile(file, params);
    double sum = 0.0, squares = 0.0;
    for (int64_t y = 0; y < b.height(); ++y) {
        const uint8_t* p = b.scanline(y);
        for (int64_t x = 0; x < b.width(); ++x, p += 3) {
            sum += p[c];
            squares += double(p[c]) * double(p[c]);
        }
    }
    const double n = double(b.pixelCount()), mean = sum / n;
    return std::sqrt(std::max(0.0, squares / n - mean * mean));
}

// A channel set to one level over the photo, away from the ends, holds
// only what JPEG scattered around that level. Once it was stretched like a
// picture: its ringing came out as mottled purple blocks (here a spread of
// 7 to 9 levels became 28 to 51) and the other channels blew out (a
// quarter of the cat's pixels at 254 or more). It keeps its spread (at most
// half as much again, and a level and a half for the re-encoding), and the
// other channels come out as in the whole photo.
TEST_F(ColourFidelityOfEmptiedChannels, AChannelSetToOneLevelKeepsItsSpreadAndTheOthersAreNotBlownOut) {
    ASSERT_TRUE(enginetest::realPhotosPresent()) << "no real photos in " << enginetest::realPhotoFolder()
                                                 << ": run scripts/fetch-test-photos (make test-photos)";
    struct Level {
        const char* name;
        const char* percent;  // of 255
    };
    const Level levels[] = {{"10", "3.9216%"}, {"20", "7.8431%"}, {"60", "23.5294%"}, {"128", "50.1961%"}};
    for (const std::string name : {"chelsea.png", "fruits.jpg"}) {
        const std::string whole = convert({enginetest::realPhoto(name), "-resize", "50%", "-quality", "85"}, "whole.jpg");
        const std::string wholeOut = photo("whole-corrected.jpg");
        ASSERT_EQ(testsupport::runProgram("vantorellEngine", {whole, wholeOut, "AUTOMATIC"}).status, 0) << name;
        for (const Level& level : levels) {
            const std::string what = name + ", blue set to " + level.name;
            const std::string set = convert(
                {whole, "-channel", "B", "-evaluate", "set", level.percent, "+channel", "-quality", "85"}, "set.jpg");
            const std::string setOut = photo("set-corrected.jpg");
            ASSERT_EQ(testsupport::runProgram("vantorellEngine", {set, setOut, "AUTOMATIC"}).status, 0) << what;
            const double before = channelDeviation(set, 2), after = channelDeviation(setOut, 2);
            EXPECT_LE(after, 1.5 * before + 1.5) << what << ": blue spread " << rtl::FloatToStrFixed(before, 1)
                                                  << " became " << rtl::FloatToStrFixed(after, 1);
            for (std::size_t c = 0; c < 2; ++c) {
                const double asWhole = clippedPercent(wholeOut, c), now = clippedPercent(setOut, c);
                EXPECT_LE(now, asWhole + 5.0) << what << ": channel " << "RGB"[c] << " has "
                                              << rtl::FloatToStrFixed(now, 1) << " % at 254 or more, "
                                              << rtl::FloatToStrFixed(asWhole, 1) << " % corrected whole";
            }
            std::cout << what << ": blue spread " << rtl::FloatToStrFixed(before, 1) << " -> "
                      << rtl::FloatToStrFixed(after, 1) << "\n";
        }
    }
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
}

// Thumbnails of photos with a strong cast, and undegraded strips of a
// photo a few pixels high: too few macroblocks to tell a dim channel from
// noise by them. Once such a channel was left at its level as noise and
// the thumbnail kept its cast (a cat at 120 pixels with red at a tenth
// came out 43 degrees off, against 25 as a picture) or took one of its
// own (a strip of a cat, 80 by 21 pixels, 9 degrees against 2.5). Each comes out as near its original's
// colour as when every dim channel was corrected as a picture (the angle
// measured so, "before"), within a degree and a half, and no farther over
// all of them.
struct ThumbnailCase {
    const char* photo;
    std::vector<std::string> geometry;  // convert arguments that make the thumbnail
    std::vector<std::string> args;      // then the degradation
    double before;
};

class ColourFidelityOfThumbnails : public enginetest::PhotoTest {};

TEST_F(ColourFidelityOfThumbnails, DimAndCastChannelsAreCorrectedAsPictures) {
    using enginetest::box, enginetest::strip, enginetest::times, enginetest::underwater, enginetest::tungsten;
    ASSERT_TRUE(enginetest::realPhotosPresent()) << "no real photos in " << enginetest::realPhotoFolder()
                                                 << ": run scripts/fetch-test-photos (make test-photos)";
    const ThumbnailCase cases[] = {
        {"chelsea.png", box("120"), times("R", "0.1"), 24.90},
        {"chelsea.png", box("120"), times("G", "0.1"), 9.05},
        {"aero1.jpg", box("120"), times("B", "0.1"), 16.91},
        {"motorcycle_left.png", box("120"), times("R", "0.1"), 21.34},
        {"fruits.jpg", box("120"), times("B", "0.1"), 5.16},
        {"home.jpg", box("120"), times("B", "0.1"), 17.36},
        {"squirrel_cls.jpg", box("160"), times("B", "0.1"), 2.02},
        {"chelsea.png", box("200"), times("B", "0.1"), 10.39},
        {"squirrel_cls.jpg", box("320"), times("B", "0.1"), 2.43},
        {"aero1.jpg", box("80"), times("R", "0.2"), 6.97},
        {"baboon.jpg", box("80"), times("G", "0.1"), 12.60},
        {"chelsea.png", box("80"), times("G", "0.3"), 2.39},
        {"chelsea.png", box("80"), underwater, 14.71},
        {"motorcycle_left.png", box("80"), underwater, 10.54},
        {"squirrel_cls.jpg", box("80"), tungsten, 2.33},
        {"chelsea.png", strip("Center", "80"), {}, 2.51},
    };
    double sumBefore = 0.0, sumNow = 0.0;
    for (const ThumbnailCase& c : cases) {
        std::vector<std::string> originalArgs = {enginetest::realPhoto(c.photo)};
        originalArgs.insert(originalArgs.end(), c.geometry.begin(), c.geometry.end());
        const std::string original = convert(originalArgs, "original.png");
        std::vector<std::string> args = {original};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"-quality", "90"});
        const std::string in = convert(args, "degraded.jpg");
        const std::string out = photo("corrected.jpg");
        std::string what = c.photo;
        for (const std::string& a : c.geometry) what += " " + a;
        for (const std::string& a : c.args) what += " " + a;
        const auto run = testsupport::runProgram("vantorellEngine", {in, out, "AUTOMATIC"});
        ASSERT_EQ(run.status, 0) << what << "\n" << run.output;
        const TMeanColour reference = meanColour(original), corrected = meanColour(out);
        const double angle = angleBetween(corrected, reference);
        EXPECT_LE(angle, c.before + 1.5) << what << ": " << text(meanColour(in)) << " became " << text(corrected)
                                         << ", the original " << text(reference);
        std::cout << what << ": " << rtl::FloatToStrFixed(angle, 2) << " degrees (before "
                  << rtl::FloatToStrFixed(c.before, 2) << ")\n";
        sumBefore += c.before;
        sumNow += angle;
    }
    const double n = double(std::size(cases));
    EXPECT_LE(sumNow / n, sumBefore / n + 0.1);
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
}

// The dark range and night looks, against ImageMagick's per-channel
// auto-level of the same degraded photo, which stretches each channel to
// the full scale: a dark photo's channels must be balanced and stretched
// together, never one left at its level while the others are lifted (a
// photo darkened to a twentieth once came out yellow, 28.7 degrees off).
struct DarkKind {
    const char* name;
    std::vector<std::string> args;  // convert arguments after the photo
    bool uniform;                   // every channel darkened alike
};

const DarkKind darkKinds[] = {
    {"dark_0_1", {"-evaluate", "multiply", "0.1"}, true},
    {"dark_0_07", {"-evaluate", "multiply", "0.07"}, true},
    {"dark_0_05", {"-evaluate", "multiply", "0.05"}, true},
    {"night_gamma_0_25", {"-gamma", "0.25", "-channel", "G", "-evaluate", "multiply", "0.6", "-channel", "B",
                          "-evaluate", "multiply", "0.25", "+channel"},
     false},
    {"night_gamma_0_4", {"-gamma", "0.4", "-channel", "G", "-evaluate", "multiply", "0.5", "-channel", "B",
                         "-evaluate", "multiply", "0.15", "+channel"},
     false},
};

// One kind a test, every real photo at half size, so that the kinds run
// side by side.
class ColourFidelityInTheDark : public enginetest::PhotoTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(ColourFidelityInTheDark, EachKindComesAsNearTheOriginalAsAPerChannelAutoLevel) {
    ASSERT_TRUE(enginetest::realPhotosPresent()) << "no real photos in " << enginetest::realPhotoFolder()
                                                 << ": run scripts/fetch-test-photos (make test-photos)";
    const DarkKind& kind = darkKinds[GetParam()];
    double sumNow = 0.0, sumAutoLevel = 0.0;
    for (const std::string& name : enginetest::realPhotoNames()) {
        const std::string what = name + ", " + kind.name;
        const std::string original = convert({enginetest::realPhoto(name), "-resize", "50%"}, "original.png");
        std::vector<std::string> args = {original};
        args.insert(args.end(), kind.args.begin(), kind.args.end());
        args.insert(args.end(), {"-quality", "90"});
        const std::string in = convert(args, "degraded.jpg");
        const std::string out = photo("corrected.jpg");
        const auto run = testsupport::runProgram("vantorellEngine", {in, out, "AUTOMATIC"});
        ASSERT_EQ(run.status, 0) << what << "\n" << run.output;
        const std::string autoLevel = convert({in, "-channel", "RGB", "-auto-level", "-quality", "90"}, "auto.jpg");
        const TMeanColour reference = meanColour(original), degraded = meanColour(in), corrected = meanColour(out);
        const double angle = angleBetween(corrected, reference);
        const double autoLevelAngle = angleBetween(meanColour(autoLevel), reference);
        if (kind.uniform) {
            // The input is within a degree or two of the original's colour:
            // the correction must not add a cast of its own.
            EXPECT_LE(angle, 15.0) << what << ": " << text(degraded) << " became " << text(corrected)
                                   << ", the original " << text(reference);
        }
        std::cout << what << ": input " << rtl::FloatToStrFixed(angleBetween(degraded, reference), 2) << ", corrected "
                  << rtl::FloatToStrFixed(angle, 2) << ", auto-level " << rtl::FloatToStrFixed(autoLevelAngle, 2)
                  << " degrees; " << text(degraded) << " -> " << text(corrected) << "\n";
        sumNow += angle;
        sumAutoLevel += autoLevelAngle;
    }
    const double n = double(enginetest::realPhotoNames().size());
    std::cout << kind.name << ": mean angle corrected " << rtl::FloatToStrFixed(sumNow / n, 2) << ", auto-level "
              << rtl::FloatToStrFixed(sumAutoLevel / n, 2) << "\n";
    EXPECT_LE(sumNow / n, sumAutoLevel / n + 1.5) << kind.name;
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(RealPhotos, ColourFidelityInTheDark, ::testing::Range<std::size_t>(0, std::size(darkKinds)),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return std::string(darkKinds[info.param].name);
                         });

}  // namespace
