// Damaged files: truncated and bit-flipped copies of a fixture of every
// format either load or raise EImageError; nothing crashes, hangs or
// throws anything else. (Worth running under -DVANTORELL_SANITIZE=ON.)
#include <gtest/gtest.h>

#include <random>

#include "IoTestSupport.h"
#include "RawFixture.h"
#include "platform/imagepack/ImageIO.h"

using namespace imagepack;
using namespace imagepack::iotest;

namespace {

// One load attempt: a picture or an EImageError, nothing else.
void expectLoadsOrRefuses(const std::string& path, const std::string& what) {
    TIOParams params;
    try {
        const TBitmap bmp = loadImageFile(path, params);
        EXPECT_FALSE(bmp.empty()) << what;
    } catch (const EImageError&) {
    } catch (const std::exception& e) {
        ADD_FAILURE() << what << ": unexpected " << typeid(e).name() << ": " << e.what();
    }
}

}  // namespace

TEST(Robustness, DamagedCopiesOfEveryFormatLoadOrRaiseAnError) {
    TempFolder tmp;
    const std::string base = tmp.file("base.png");
    runTool("convert", {"-size", "48x40", "gradient:none-teal", "-swirl", "60", base}, tmp.path());
    // Written by ImageMagick, GraphicsMagick and the pack itself.
    std::vector<std::string> fixtures;
    for (const char* name : {"f.jpg", "f.tif", "f.png", "f.bmp", "f.gif", "f.psd", "f.jp2", "f.j2k"}) {
        runTool("convert", {base, tmp.file(name)}, tmp.path());
        fixtures.push_back(tmp.file(name));
    }
    runTool("convert", {base, "-colorspace", "CMYK", tmp.file("cmyk.jpg")}, tmp.path());
    runTool("convert", {base, "-compress", "None", "-depth", "16", tmp.file("raw16.psd")}, tmp.path());
    runTool("gm", {"convert", base, tmp.file("gm.bmp")}, tmp.path());
    runTool("convert", {base, "-type", "Palette", "-define", "bmp:format=bmp3", tmp.file("pal.bmp")}, tmp.path());
    for (const char* name : {"cmyk.jpg", "raw16.psd", "gm.bmp", "pal.bmp"}) fixtures.push_back(tmp.file(name));
    ASSERT_TRUE(writeTinyDng(tmp.file("camera.dng")));
    fixtures.push_back(tmp.file("camera.dng"));
    // The pack's own writers, with metadata.
    TIOParams params;
    params.xmpPacket = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
    const TBitmap picture = noisyBitmap(30, 20, 4);
    saveImageFile(tmp.file("own.jpg"), picture, params, ioJPEG);
    saveImageFile(tmp.file("own.tif"), picture, params, ioTIFF);
    saveImageFile(tmp.file("own.psd"), picture, params, ioPSD);
    for (const char* name : {"own.jpg", "own.tif", "own.psd"}) fixtures.push_back(tmp.file(name));

    std::mt19937 random(20240611);  // fixed: failures must be reproducible
    for (const std::string& fixture : fixtures) {
        const std::vector<uint8_t> good = readBytes(fixture);
        ASSERT_GT(good.size(), 16u) << fixture;
        expectLoadsOrRefuses(fixture, fixture);
        const std::string damaged = fixture + ".damaged";
        // Cut at many points, the header included.
        for (std::size_t cut : {std::size_t(0), std::size_t(1), std::size_t(7), std::size_t(20), good.size() / 4,
                                good.size() / 2, good.size() - 1}) {
            writeBytes(damaged, std::vector<uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(cut)));
            expectLoadsOrRefuses(damaged, fixture + " cut at " + std::to_string(cut));
        }
        // Flipped bits anywhere, a few at a time.
        for (int round = 0; round < 60; ++round) {
            std::vector<uint8_t> bytes = good;
            const int flips = 1 + round % 4;
            for (int i = 0; i < flips; ++i) {
                const std::size_t at = random() % bytes.size();
                bytes[at] ^= uint8_t(1u << (random() % 8));
            }
            // Header fields are where the checks matter most: hit them often.
            if (round % 3 == 0) bytes[random() % std::min<std::size_t>(bytes.size(), 64)] ^= 0xFF;
            writeBytes(damaged, bytes);
            expectLoadsOrRefuses(damaged, fixture + " round " + std::to_string(round));
        }
    }
}
