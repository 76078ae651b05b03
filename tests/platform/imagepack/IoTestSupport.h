#pragma once
// Fixtures for the file input and output tests: a temporary folder per
// test, the real ImageMagick, GraphicsMagick and ExifTool from the program
// folder (through the shared test support), and small synthetic pictures.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "helpers/HelperFunctions.h"
#include "platform/imagepack/Bitmap.h"
#include "platform/rtl/SysUtils.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace imagepack::iotest {

using testsupport::exifTag;
using testsupport::programFolder;
using testsupport::runTool;
using TempFolder = testsupport::TempDir;

inline std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Smooth colour ramps: survive JPEG with small errors, tell rows and
// columns apart.
inline TBitmap rampBitmap(int64_t width, int64_t height) {
    TBitmap bmp(width, height);
    for (int64_t y = 0; y < height; ++y)
        for (int64_t x = 0; x < width; ++x)
            bmp.setPixel(x, y, TRGB{uint8_t(x * 255 / std::max<int64_t>(1, width - 1)),
                                    uint8_t(y * 255 / std::max<int64_t>(1, height - 1)),
                                    uint8_t(128 + (x - y) / 4)});
    return bmp;
}

// Pseudo-random pixels: lossless formats must keep every bit.
inline TBitmap noisyBitmap(int64_t width, int64_t height, uint32_t seed) {
    TBitmap bmp(width, height);
    uint32_t s = seed * 747796405u + 2891336453u;
    for (int64_t y = 0; y < height; ++y) {
        uint8_t* p = bmp.scanline(y);
        for (std::size_t i = 0; i < bmp.rowBytes(); ++i) {
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            p[i] = uint8_t(s >> 11);
        }
    }
    return bmp;
}

inline int maxChannelDifference(const TBitmap& a, const TBitmap& b) {
    if (a.width() != b.width() || a.height() != b.height()) return 256;
    int worst = 0;
    for (int64_t y = 0; y < a.height(); ++y)
        for (std::size_t i = 0; i < a.rowBytes(); ++i)
            worst = std::max(worst, std::abs(int(a.scanline(y)[i]) - int(b.scanline(y)[i])));
    return worst;
}

}  // namespace imagepack::iotest
