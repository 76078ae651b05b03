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

// One photo a test, so that the photos run side by side.
class ColourFidelity : public enginetest::PhotoTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(ColourFidelity, DarkAndStronglyCastRealPhotosComeNearerTheirOriginalColour) {
    ASSERT_TRUE(enginetest::realPhotosPresent()) << "no real photos in " << enginetest::realPhotoFolder()
                                                 << ": run scripts/install-deps";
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

}  // namespace
