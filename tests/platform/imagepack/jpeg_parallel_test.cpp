// Large JPEGs are encoded in strips on several threads and joined with
// restart markers; the result must decode - by libjpeg and by ImageMagick
// - to exactly the pixels of the encoding on one thread, with the same
// metadata. Progressive output stays sequential and so byte-identical.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>

#include "IoTestSupport.h"
#include "platform/imagepack/ImageIO.h"

using namespace imagepack;
using namespace imagepack::iotest;

namespace {

// Writes the file with the given number of threads.
void saveWithThreads(int threads, const std::string& path, const TBitmap& bitmap, TIOParams params) {
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    saveImageFile(path, bitmap, params, ioJPEG);
    omp_set_num_threads(before);
}

// A DRI segment among the markers before the scan (the bytes FF DD may
// also stand inside EXIF or ICC data, so the segments are walked).
bool hasRestartInterval(const std::vector<uint8_t>& jpeg) {
    std::size_t i = 2;  // after SOI
    while (i + 4 <= jpeg.size() && jpeg[i] == 0xFF) {
        const uint8_t marker = jpeg[i + 1];
        if (marker == 0xDD) return true;
        if (marker == 0xDA) return false;  // start of scan
        i += 2 + ((std::size_t(jpeg[i + 2]) << 8) | jpeg[i + 3]);
    }
    return false;
}

struct TCase {
    const char* name;
    int width, height;
    bool progressive;
    bool metadata;
};
// Test names and failure messages show the case by its name, never as raw
// bytes (which hold addresses and so change from run to run).
void PrintTo(const TCase& c, std::ostream* os) { *os << c.name; }

class JpegParallel : public ::testing::TestWithParam<TCase> {
protected:
    TempFolder tmp;
};

TEST_P(JpegParallel, DecodesToThePixelsOfTheSequentialEncoding) {
    const TCase& c = GetParam();
    const std::string photo = tmp.file("photo.jpg");
    runTool("convert", {"-seed", "3", "-size", std::to_string(c.width / 8) + "x" + std::to_string(c.height / 8),
                        "plasma:fractal", "-resize", std::to_string(c.width) + "x" + std::to_string(c.height) + "!",
                        "-attenuate", "0.4", "+noise", "Gaussian", "-quality", "95", photo});
    if (c.metadata)
        runTool("exiftool", {"-q", "-overwrite_original", "-Make=TestMaker", "-IPTC:Keywords=harbour",
                             "-XMP-dc:Title=Evening light",
                             "-ICC_Profile<=" + programFolder() + "/sRGB_IEC61966-2-1_black_scaled.icc", photo});
    TIOParams params;
    const TBitmap bitmap = loadImageFile(photo, params);
    ASSERT_EQ(bitmap.width(), c.width);
    ASSERT_EQ(bitmap.height(), c.height);
    params.jpegQuality = 90;
    if (c.metadata) params.exifSoftware = "Vantorell Engine V12.16";
    params.jpegProgressive = c.progressive;

    const std::string single = tmp.file("single.jpg"), parallel = tmp.file("parallel.jpg");
    saveWithThreads(1, single, bitmap, params);
    saveWithThreads(6, parallel, bitmap, params);

    const std::vector<uint8_t> singleBytes = readBytes(single), parallelBytes = readBytes(parallel);
    EXPECT_FALSE(hasRestartInterval(singleBytes));
    if (c.progressive) {
        EXPECT_EQ(parallelBytes, singleBytes);
    } else {
        EXPECT_TRUE(hasRestartInterval(parallelBytes)) << "not encoded in strips";
    }

    TIOParams readSingle, readParallel;
    EXPECT_TRUE(loadImageFile(parallel, readParallel) == loadImageFile(single, readSingle));
    EXPECT_EQ(runTool("identify", {"-format", "%m %w %h %#", parallel}),
              runTool("identify", {"-format", "%m %w %h %#", single}));
    EXPECT_EQ(runTool("identify", {"-format", "%[interlace]", parallel}), c.progressive ? "JPEG" : "None");

    for (const char* tag : {"-Make", "-IPTC:Keywords", "-XMP-dc:Title", "-ICC_Profile:ProfileDescription",
                            "-JFIF:XResolution", "-EXIF:Software"}) {
        const std::string value = exifTag(parallel, tag);
        EXPECT_EQ(value, exifTag(single, tag)) << tag;
        if (c.metadata) {
            EXPECT_FALSE(value.empty()) << tag;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, JpegParallel,
                         ::testing::Values(TCase{"wholeMcusPlain", 2048, 1536, false, false},
                                           TCase{"partMcusWithMetadata", 2051, 1539, false, true},
                                           TCase{"partMcusPlain", 1203, 2047, false, false},
                                           TCase{"progressiveWithMetadata", 2051, 1539, true, true},
                                           TCase{"progressiveWholeMcus", 2048, 1536, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
