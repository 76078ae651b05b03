// The colour boost through the real ImageMagick of the program folder, and
// through stand-ins that fail the way ImageMagick can fail.
#include "engine/colorBoost.h"

#include <sys/stat.h>

#include <algorithm>

#include "vantorellEngineV4TestPhotos.h"

namespace {

using imagepack::TBitmap;
using imagepack::TImageView;
using imagepack::TRGB;

class ColorBoost : public enginetest::PhotoTest {
protected:
    // A muted photo: soft colours around the middle grey.
    static TBitmap mutedPhoto() {
        TBitmap b;
        b.allocate(64, 48);
        for (int64_t y = 0; y < 48; ++y)
            for (int64_t x = 0; x < 64; ++x)
                b.setPixel(x, y, TRGB{uint8_t(110 + x / 4), uint8_t(120 + y / 4), uint8_t(130 - x / 8)});
        return b;
    }
    static TImageView viewWith(const TBitmap& photo) {
        TImageView view;
        view.bitmap() = photo;
        view.addLayer();
        view.copyLayer(0, 1);
        return view;
    }
    // Largest channel difference inside each pixel, summed: how colourful.
    static int64_t colourfulness(const TBitmap& b) {
        int64_t sum = 0;
        for (int64_t y = 0; y < b.height(); ++y)
            for (int64_t x = 0; x < b.width(); ++x) {
                const TRGB p = b.pixel(x, y);
                sum += std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b});
            }
        return sum;
    }
    // An executable stand-in for convert: the shell text runs with the
    // input as $1 and the result name as $2.
    std::string standIn(const std::string& name, const std::string& body) {
        const std::string path = work_.write(name, "#!/bin/sh\n" + body + "\n");
        ::chmod(path.c_str(), 0755);
        return path;
    }
    std::string convertPath() const { return enginetest::bin("convert"); }
};

TEST_F(ColorBoost, TheCommandHasItsFixedOptions) {
    const helpers::TCommandLine c = engine::colorBoostCommand("/p/convert", "/t/in put.bmp", "/t/out.bmp");
    const std::vector<std::string> expected{
        "/p/convert",  "/t/in put.bmp", "-colorspace", "LAB", "-channel", "R",       "-sigmoidal-contrast",
        "1,50%",       "+channel",      "-channel",    "GB",  "-level",   "30%,70%", "+channel",
        "-colorspace", "sRGB",          "/t/out.bmp"};
    EXPECT_EQ(c.argv, expected);
}

TEST_F(ColorBoost, StrengthensTheColoursAtItsStrengthAndCleansUp) {
    const TBitmap photo = mutedPhoto();
    TImageView full = viewWith(photo);
    ASSERT_TRUE(engine::boostColors(full, convertPath(), 100));
    TImageView part = viewWith(photo);
    ASSERT_TRUE(engine::boostColors(part, convertPath(), 30));

    EXPECT_GT(colourfulness(full.layer(1).bitmap), colourfulness(photo) * 3 / 2);
    EXPECT_GT(colourfulness(part.layer(1).bitmap), colourfulness(photo));
    EXPECT_LT(colourfulness(part.layer(1).bitmap), colourfulness(full.layer(1).bitmap));
    EXPECT_EQ(full.layerCount(), 2);
    EXPECT_EQ(full.currentLayerIndex(), 1);
    EXPECT_EQ(full.layer(0).bitmap, photo);
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
}

TEST_F(ColorBoost, StrengthZeroLeavesThePhotoUnchanged) {
    TImageView view = viewWith(mutedPhoto());
    engine::boostColors(view, convertPath(), 0);
    EXPECT_EQ(view.layer(1).bitmap, mutedPhoto());
}

TEST_F(ColorBoost, AFailedOrMissingResultNeverDarkensThePhoto) {
    // The stand-ins read the photo from the first argument and write their
    // result to the last, where the command names its output.
    const std::string lastArgument = "for out; do :; done; ";
    // Writes a black result of the right size, as ImageMagick does when it
    // runs out of resources, and reports the failure.
    const std::string blackResult = standIn(
        "black", lastArgument + "\"" + convertPath() + "\" \"$1\" -fill black -colorize 100 \"$out\"; exit 1");
    const std::string smallResult =
        standIn("small", lastArgument + "\"" + convertPath() + "\" \"$1\" -resize 50% \"$out\"");
    const std::string noResult = standIn("nothing", "exit 0");
    const std::string garbage = standIn("garbage", lastArgument + "echo not an image > \"$out\"");
    for (const std::string& program : {blackResult, smallResult, noResult, garbage, work_.file("not-there")}) {
        TImageView view = viewWith(mutedPhoto());
        EXPECT_FALSE(engine::boostColors(view, program, 30)) << program;
        EXPECT_EQ(view.layer(1).bitmap, mutedPhoto()) << program;
        EXPECT_EQ(view.layerCount(), 2) << program;
        EXPECT_TRUE(leftoverTemporaryFiles().empty()) << program;
    }
}

}  // namespace
