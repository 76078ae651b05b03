// Damaged files: truncated and bit-flipped copies of a fixture of every
// format either load or raise EImageError; nothing crashes, hangs or
// throws anything else. (Worth running under -DVANTORELL_SANITIZE=ON.)
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>

#include "IoTestSupport.h"
#include "support/EnvGuard.h"
#include "support/RawFixture.h"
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

// Big-endian and little-endian fields for hand-made headers.
void be16(std::vector<uint8_t>& b, uint32_t v) { b.push_back(uint8_t(v >> 8)); b.push_back(uint8_t(v)); }
void be32(std::vector<uint8_t>& b, uint32_t v) { be16(b, v >> 16); be16(b, v & 0xFFFF); }
void le16(std::vector<uint8_t>& b, uint32_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); }
void le32(std::vector<uint8_t>& b, uint32_t v) { le16(b, v & 0xFFFF); le16(b, v >> 16); }

// A PSD header of a 30000 x 30000 RGB picture with the given compression
// and nothing behind it but the row counts of run-length data.
[[maybe_unused]] std::vector<uint8_t> hugeEmptyPsd(uint16_t compression) {
    std::vector<uint8_t> b{'8', 'B', 'P', 'S'};
    be16(b, 1);
    b.insert(b.end(), 6, 0);
    be16(b, 3);
    be32(b, 30000);
    be32(b, 30000);
    be16(b, 8);
    be16(b, 3);
    be32(b, 0);  // colour mode data
    be32(b, 0);  // resources
    be32(b, 0);  // layers
    be16(b, compression);
    if (compression == 1)
        for (int i = 0; i < 3 * 30000; ++i) be16(b, 2);  // rows claiming 2 bytes each
    return b;
}

// A GIF whose screen and frame are just under the pixel cap, with two
// bytes of picture data.
[[maybe_unused]] std::vector<uint8_t> hugeEmptyGif() {
    std::vector<uint8_t> b{'G', 'I', 'F', '8', '9', 'a'};
    le16(b, 65535);
    le16(b, 16383);
    b.insert(b.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255});  // two-colour table
    b.push_back(0x2C);
    le16(b, 0);
    le16(b, 0);
    le16(b, 65535);
    le16(b, 16383);
    b.insert(b.end(), {0, 2, 2, 0x44, 0x01, 0, 0x3B});
    return b;
}

// The address space the process uses now, in bytes.
[[maybe_unused]] std::size_t addressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    return pages * std::size_t(sysconf(_SC_PAGESIZE));
}

}  // namespace

// Files whose headers promise more than they hold: 52-byte BMP headers
// with four colour masks, which only fit a 56-byte header.
TEST(Robustness, BmpMasksBeyondTheHeaderAreNotRead) {
    TempFolder tmp;
    for (const uint32_t compression : {3u, 6u}) {
        std::vector<uint8_t> b{'B', 'M'};
        le32(b, 66);
        le32(b, 0);
        le32(b, 62);  // the one pixel overlaps the header's tail
        le32(b, 52);
        le32(b, 1);
        le32(b, 1);
        le16(b, 1);
        le16(b, 32);
        le32(b, compression);
        b.resize(14 + 40, 0);
        le32(b, 0x00FF0000);
        le32(b, 0x0000FF00);
        le32(b, 0x000000FF);
        ASSERT_EQ(b.size(), 66u);
        const std::string path = tmp.file("masks" + std::to_string(compression) + ".bmp");
        writeBytes(path, b);
        TIOParams params;
        if (compression == 3) {
            // Three masks fit behind the 40 bytes of the header proper.
            const TBitmap bmp = loadImageFile(path, params);
            EXPECT_EQ(bmp.width(), 1);
            EXPECT_EQ(bmp.height(), 1);
        } else {
            try {
                loadImageFile(path, params);
                ADD_FAILURE() << "four masks read beyond the file";
            } catch (const EImageError& e) {
                EXPECT_NE(std::string(e.what()).find("missing colour masks"), std::string::npos) << e.what();
            }
        }
    }
}

// No memory is taken for a picture before the file shows that it holds the
// data; in a child process limited to 1 GiB more address space, a header
// of a gigapixel picture must give a plain error, not an allocation failure.
// AddressSanitizer reserves terabytes of address space for itself, so under
// it the child refuses every single allocation over 1 GiB instead (the
// death test starts the child anew, with the options set here).
TEST(Robustness, HeadersPromisingHugePicturesAreRefusedBeforeAllocating) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
#if defined(__SANITIZE_ADDRESS__)
    const char* inherited = std::getenv("ASAN_OPTIONS");
    const testsupport::EnvGuard allocationLimit(
        "ASAN_OPTIONS", std::string(inherited ? inherited : "") + ":max_allocation_size_mb=1024");
#endif
    TempFolder tmp;
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
        {"raw.psd", hugeEmptyPsd(0)}, {"rle.psd", hugeEmptyPsd(1)}, {"frame.gif", hugeEmptyGif()}};
    for (const auto& [name, bytes] : files) {
        const std::string path = tmp.file(name);
        writeBytes(path, bytes);
        // The threadsafe death test runs the test anew in the child, which
        // makes a folder of its own: it goes before the child's _Exit.
        const auto attempt = [&path, &tmp] {
#if !defined(__SANITIZE_ADDRESS__)
            const rlim_t limit = addressSpaceInUse() + (rlim_t(1) << 30);
            const rlimit lim{limit, limit};
            setrlimit(RLIMIT_AS, &lim);
#endif
            int status = 2;
            try {
                TIOParams params;
                loadImageFile(path, params);
                status = 3;
            } catch (const EImageError&) {
                status = 0;
            } catch (...) {
            }
            std::error_code ignored;
            std::filesystem::remove_all(tmp.path(), ignored);
            std::_Exit(status);
        };
        EXPECT_EXIT(attempt(), ::testing::ExitedWithCode(0), "") << name;
    }
}

TEST(Robustness, DamagedCopiesOfEveryFormatLoadOrRaiseAnError) {
    TempFolder tmp;
    const std::string base = tmp.file("base.png");
    runTool("convert", {"-size", "48x40", "gradient:none-teal", "-swirl", "60", base});
    // Written by ImageMagick, GraphicsMagick and the pack itself.
    std::vector<std::string> fixtures;
    for (const char* name : {"f.jpg", "f.tif", "f.png", "f.bmp", "f.gif", "f.psd", "f.jp2", "f.j2k"}) {
        runTool("convert", {base, tmp.file(name)});
        fixtures.push_back(tmp.file(name));
    }
    runTool("convert", {base, "-colorspace", "CMYK", tmp.file("cmyk.jpg")});
    runTool("convert", {base, "-compress", "None", "-depth", "16", tmp.file("raw16.psd")});
    runTool("gm", {"convert", base, tmp.file("gm.bmp")});
    runTool("convert", {base, "-type", "Palette", "-define", "bmp:format=bmp3", tmp.file("pal.bmp")});
    for (const char* name : {"cmyk.jpg", "raw16.psd", "gm.bmp", "pal.bmp"}) fixtures.push_back(tmp.file(name));
    ASSERT_TRUE(testsupport::writeTinyDng(tmp.file("camera.dng")));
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
