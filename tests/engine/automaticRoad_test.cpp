// The engine program's AUTOMATIC road on natural photos given a colour
// cast with ImageMagick: the full automatic correction (white-balance tool,
// cast removal, luminosity, dynamics, tone tables) must reduce the cast and
// clip hardly any pixel. Runs the built vantorellEngine and hueleveller of
// the program folder.
#include <algorithm>
#include <array>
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

}  // namespace
