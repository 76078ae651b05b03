#pragma once
// Small files of every readable format whose headers claim a far larger
// picture than the data they hold: honest files made by the real
// ImageMagick (and libtiff for the camera RAW), then patched to claim
// 30000 x 30000 pixels. Shared by the readers' tests and their benchmark.
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/ProgramRun.h"
#include "support/RawFixture.h"
#include "support/TempDir.h"

namespace testsupport {

inline constexpr uint32_t LyingSide = 30000;

using TBytes = std::vector<uint8_t>;

inline uint32_t getBe(const TBytes& b, std::size_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | b.at(at + i);
    return v;
}
inline void putBe(TBytes& b, std::size_t at, int n, uint32_t v) {
    for (int i = n - 1; i >= 0; --i, v >>= 8) b.at(at + i) = uint8_t(v);
}
inline uint32_t getLe(const TBytes& b, std::size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | b.at(at + i);
    return v;
}
inline void putLe(TBytes& b, std::size_t at, int n, uint32_t v) {
    for (int i = 0; i < n; ++i, v >>= 8) b.at(at + i) = uint8_t(v);
}

// The frame header (SOF0..SOF15 but DHT, JPG and DAC) of a JPEG.
inline void patchJpegSize(TBytes& b, uint32_t w, uint32_t h) {
    for (std::size_t at = 2; at + 9 < b.size();) {
        if (b[at] != 0xFF) throw std::runtime_error("JPEG marker expected");
        const uint8_t m = b[at + 1];
        if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
            putBe(b, at + 5, 2, h);
            putBe(b, at + 7, 2, w);
            return;
        }
        at += 2 + getBe(b, at + 2, 2);
    }
    throw std::runtime_error("no JPEG frame header");
}

// IHDR, with its CRC made good again so that only the size lies.
inline void patchPngSize(TBytes& b, uint32_t w, uint32_t h) {
    if (b.size() < 33 || std::memcmp(&b[12], "IHDR", 4) != 0) throw std::runtime_error("no PNG header");
    putBe(b, 16, 4, w);
    putBe(b, 20, 4, h);
    putBe(b, 29, 4, uint32_t(crc32(0, &b[12], 17)));
}

// ImageWidth and ImageLength of the first directory of a classic TIFF.
inline void patchTiffSize(TBytes& b, uint32_t w, uint32_t h) {
    const bool le = b.at(0) == 'I';
    auto get = [&](std::size_t at, int n) { return le ? getLe(b, at, n) : getBe(b, at, n); };
    auto put = [&](std::size_t at, int n, uint32_t v) { le ? putLe(b, at, n, v) : putBe(b, at, n, v); };
    const std::size_t ifd = get(4, 4);
    const uint32_t count = get(ifd, 2);
    int patched = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const std::size_t e = ifd + 2 + 12 * i;
        const uint32_t tag = get(e, 2), type = get(e + 2, 2);
        if (tag != 256 && tag != 257) continue;
        const uint32_t v = tag == 256 ? w : h;
        if (type == 3)
            put(e + 8, 2, v);
        else
            put(e + 8, 4, v);
        ++patched;
    }
    if (patched != 2) throw std::runtime_error("no TIFF size tags");
}

inline void patchBmpSize(TBytes& b, uint32_t w, uint32_t h) {
    putLe(b, 18, 4, w);
    putLe(b, 22, 4, h);
}

inline void patchPsdSize(TBytes& b, uint32_t w, uint32_t h) {
    putBe(b, 14, 4, h);
    putBe(b, 18, 4, w);
}

// The logical screen and the first image descriptor.
inline void patchGifSize(TBytes& b, uint32_t w, uint32_t h) {
    putLe(b, 6, 2, w);
    putLe(b, 8, 2, h);
    std::size_t at = 13;
    if (b.at(10) & 0x80) at += 3u << ((b[10] & 7) + 1);
    while (at < b.size() && b[at] == 0x21) {  // extensions
        at += 2;
        while (b.at(at) != 0) at += b[at] + 1;
        ++at;
    }
    if (b.at(at) != 0x2C) throw std::runtime_error("no GIF image descriptor");
    putLe(b, at + 5, 2, w);
    putLe(b, at + 7, 2, h);
}

// The codestream's SIZ marker (the picture size; the tiles keep theirs,
// so the header now declares thousands of tiles the file lacks) and, in a
// JP2 file, the image header box.
inline void patchJp2Size(TBytes& b, uint32_t w, uint32_t h) {
    for (std::size_t at = 0; at + 4 < b.size(); ++at)
        if (std::memcmp(&b[at], "ihdr", 4) == 0) {
            putBe(b, at + 4, 4, h);
            putBe(b, at + 8, 4, w);
            break;
        }
    for (std::size_t at = 0; at + 30 < b.size(); ++at)
        if (b[at] == 0xFF && b[at + 1] == 0x51) {
            putBe(b, at + 6, 4, w);
            putBe(b, at + 10, 4, h);
            return;
        }
    throw std::runtime_error("no JPEG 2000 SIZ marker");
}

struct TLyingFile {
    std::string name;     // what it is, e.g. "TIFF, LZW tiles"
    std::string path;
    std::string refusal;  // what the reader's message says of it
};

// Makes one lying file of each readable format in the folder (with lie
// false, the honest files they are made from). Throws when a tool fails
// to make its honest file.
inline std::vector<TLyingFile> makeLyingFiles(const std::string& folder, bool lie = true) {
    const std::string base = folder + "/base.png";
    auto convert = [&](std::vector<std::string> args, const std::string& out) {
        args.insert(args.begin(), base);
        args.push_back(out);
        runProgram("convert", args);
        if (readAll(out).empty()) throw std::runtime_error("convert did not make " + out);
    };
    runProgram("convert", {"-size", "320x240", "plasma:fractal", "-blur", "0x1", base});
    if (readAll(base).empty()) throw std::runtime_error("convert did not make the base picture");

    struct TMaker {
        std::string name, file, refusal;
        std::vector<std::string> convertArgs;  // empty: made otherwise
        void (*patch)(TBytes&, uint32_t, uint32_t);
    };
    const std::vector<TMaker> makers = {
        {"JPEG, baseline", "lying.jpg", "is not a readable JPEG", {"-quality", "90"}, patchJpegSize},
        {"JPEG, progressive", "lying-progressive.jpg", "is not a readable JPEG", {"-quality", "90", "-interlace", "JPEG"}, patchJpegSize},
        {"PNG", "lying.png", "is not a readable PNG", {"-define", "png:color-type=2"}, patchPngSize},
        {"PNG, interlaced", "lying-interlaced.png", "is not a readable PNG", {"-interlace", "PNG"}, patchPngSize},
        {"TIFF, LZW strips", "lying-strips.tif", "is not a readable TIFF", {"-compress", "LZW"}, patchTiffSize},
        {"TIFF, uncompressed strips", "lying-plain.tif", "is not a readable TIFF", {"-compress", "None"}, patchTiffSize},
        {"TIFF, LZW tiles", "lying-tiles.tif", "is not a readable TIFF", {"-compress", "LZW", "-define", "tiff:tile-geometry=64x64"},
         patchTiffSize},
        {"BMP", "lying.bmp", "is not a readable BMP", {}, patchBmpSize},
        {"PSD", "lying.psd", "is not a readable PSD", {}, patchPsdSize},
        {"GIF", "lying.gif", "is not a readable GIF", {}, patchGifSize},
        {"JPEG 2000", "lying.jp2", "is not a readable JPEG 2000 file", {}, patchJp2Size},
        {"JPEG 2000 codestream", "lying.j2k", "is not a readable JPEG 2000 file", {}, patchJp2Size},
        {"camera RAW (DNG)", "lying.dng", "is not a readable camera RAW file", {}, patchTiffSize},
    };
    std::vector<TLyingFile> files;
    for (const TMaker& m : makers) {
        const std::string path = folder + "/" + m.file;
        if (m.file == "lying.dng") {
            if (!writeTinyDng(path, 320, 240)) throw std::runtime_error("cannot write " + path);
        } else {
            convert(m.convertArgs, path);
        }
        const std::string honest = readAll(path);
        TBytes bytes(honest.begin(), honest.end());
        if (lie) m.patch(bytes, LyingSide, LyingSide);
        writeFile(path, std::string(bytes.begin(), bytes.end()));
        files.push_back({m.name, path, m.refusal});
    }
    return files;
}

}  // namespace testsupport
