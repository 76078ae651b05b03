// PNG through libpng: every colour type and depth in, RGB or RGBA out.
#include <png.h>
#include <sys/stat.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Codecs.h"

namespace imagepack::codec {

namespace {

struct TFileCloser {
    void operator()(FILE* f) const { if (f) std::fclose(f); }
};
using TFile = std::unique_ptr<FILE, TFileCloser>;

struct TPngError {
    char message[256] = {};
};

void onPngError(png_structp png, png_const_charp msg) {
    auto* err = static_cast<TPngError*>(png_get_error_ptr(png));
    std::snprintf(err->message, sizeof err->message, "%s", msg);
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

void splitAlpha(const uint8_t* s, uint8_t* d, uint8_t* a, png_uint_32 width) {
    for (png_uint_32 x = 0; x < width; ++x) {
        d[3 * x] = s[4 * x];
        d[3 * x + 1] = s[4 * x + 1];
        d[3 * x + 2] = s[4 * x + 2];
        a[x] = s[4 * x + 3];
    }
}

}  // namespace

TDecoded readPng(const std::string& path) {
    TFile file(std::fopen(path.c_str(), "rb"));
    if (!file) fail(path, "cannot be opened");
    TPngError err;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &err, onPngError, onPngWarning);
    if (!png) fail(path, "cannot be read: out of memory");
    png_infop info = png_create_info_struct(png);
    TDecoded out;
    TPixelVector rgba;  // outside the longjmp's reach; filled as decoded
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        fail(path, std::string("is not a readable PNG: ") + err.message);
    }
    png_init_io(png, file.get());
    // Decompression bombs: no chunk may inflate beyond what a picture needs.
    png_set_chunk_malloc_max(png, 64u << 20);
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0, interlace = PNG_INTERLACE_NONE;
    png_get_IHDR(png, info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
    // Deflate packs at most 1032 bytes into one (a 258-byte match coded in
    // two bits), so the file must hold a 1032nd of the filtered rows.
    const uint64_t filteredRowBytes = (uint64_t(width) * png_get_channels(png, info) * depth + 7) / 8 + 1;
    struct stat st {};
    if (::fstat(fileno(file.get()), &st) == 0 && uint64_t(height) * filteredRowBytes / 1032 > uint64_t(st.st_size)) {
        png_destroy_read_struct(&png, &info, nullptr);
        fail(path, "is not a readable PNG: the file is too short for a picture of " + std::to_string(width) + " x " +
                       std::to_string(height) + " pixels");
    }
    // Rows are written as they are decoded; a file that ends early fails
    // before the rest of the picture is touched.
    try {
        out.bitmap.allocateUninitialized(width, height);
    } catch (...) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw;
    }
    out.bitsPerSample = depth;
    const bool grey = (colourType & PNG_COLOR_MASK_COLOR) == 0;
    out.samplesPerPixel = grey ? 1 : 3;

    png_uint_32 resX = 0, resY = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &resX, &resY, &unit) && unit == PNG_RESOLUTION_METER) {
        out.resX = resX;
        out.resY = resY;
        out.resUnit = TResolutionUnit::Metre;
    }
    png_charp iccName = nullptr;
    int compression = 0;
    png_bytep iccData = nullptr;
    png_uint_32 iccLen = 0;
    if (png_get_iCCP(png, info, &iccName, &compression, &iccData, &iccLen) && iccData && !grey)
        out.icc.assign(reinterpret_cast<const char*>(iccData), iccLen);

    const bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS);
    png_set_expand(png);  // palette to RGB, low grey depths to 8 bits, tRNS to alpha
    png_set_scale_16(png);
    if (grey) png_set_gray_to_rgb(png);
    if (!alpha) png_set_strip_alpha(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const std::size_t channels = png_get_channels(png, info);
    if (channels != (alpha ? 4u : 3u) || png_get_rowbytes(png, info) != channels * width) {
        png_destroy_read_struct(&png, &info, nullptr);
        fail(path, "has a PNG layout that cannot be read");
    }
    TBitmap& bmp = out.bitmap;
    if (!alpha) {
        rows.resize(height);
        for (png_uint_32 y = 0; y < height; ++y) rows[y] = bmp.scanline(y);
        png_read_image(png, rows.data());
    } else {
        bmp.addAlphaUninitialized();
        // Interlaced rows are completed over seven passes: they need the
        // whole picture at hand; plain rows go one at a time.
        const png_uint_32 bufferRows = interlace == PNG_INTERLACE_NONE ? 1 : height;
        rgba.resize(std::size_t(width) * bufferRows * 4);
        if (bufferRows == 1) {
            for (png_uint_32 y = 0; y < height; ++y) {
                png_read_row(png, rgba.data(), nullptr);
                splitAlpha(rgba.data(), bmp.scanline(y), bmp.alphaScanline(y), width);
            }
        } else {
            rows.resize(height);
            for (png_uint_32 y = 0; y < height; ++y) rows[y] = rgba.data() + std::size_t(y) * width * 4;
            png_read_image(png, rows.data());
            for (png_uint_32 y = 0; y < height; ++y)
                splitAlpha(rows[y], bmp.scanline(y), bmp.alphaScanline(y), width);
        }
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    out.metadataFromFile = true;
    return out;
}

void writePng(const std::string& path, const TBitmap& bitmap, const TIOParams& params) {
    TFile file(std::fopen(path.c_str(), "wb"));
    if (!file) fail(path, "cannot be created");
    TPngError err;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &err, onPngError, onPngWarning);
    if (!png) fail(path, "cannot be written: out of memory");
    png_infop info = png_create_info_struct(png);
    const bool alpha = bitmap.hasAlpha();
    const std::size_t width = std::size_t(bitmap.width());
    std::vector<uint8_t> row(width * 4);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fail(path, std::string("cannot be written as PNG: ") + err.message);
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, png_uint_32(bitmap.width()), png_uint_32(bitmap.height()), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Dots per inch to pixels per metre, rounded so that they read back equal.
    auto perMetre = [](int32_t dpi) { return png_uint_32(dpi > 0 ? (int64_t(dpi) * 10000 + 127) / 254 : 0); };
    png_set_pHYs(png, info, perMetre(params.dpiX), perMetre(params.dpiY), PNG_RESOLUTION_METER);
    // The colour profile the pixels are in. libpng checks it; one it finds
    // faulty is left out with a warning instead of failing the picture.
    if (!params.iccProfile.empty() && params.iccProfile.size() < PNG_UINT_31_MAX) {
        png_set_benign_errors(png, 1);
        png_set_iCCP(png, info, "ICC profile", PNG_COMPRESSION_TYPE_BASE,
                     reinterpret_cast<png_const_bytep>(params.iccProfile.data()),
                     png_uint_32(params.iccProfile.size()));
    }
    png_set_compression_level(png, 6);
    png_write_info(png, info);
    for (int64_t y = 0; y < bitmap.height(); ++y) {
        if (alpha) {
            const uint8_t* s = bitmap.scanline(y);
            const uint8_t* a = bitmap.alphaScanline(y);
            for (std::size_t x = 0; x < width; ++x) {
                row[4 * x] = s[3 * x];
                row[4 * x + 1] = s[3 * x + 1];
                row[4 * x + 2] = s[3 * x + 2];
                row[4 * x + 3] = a[x];
            }
            png_write_row(png, row.data());
        } else {
            png_write_row(png, const_cast<png_bytep>(bitmap.scanline(y)));
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    FILE* raw = file.release();
    if (std::ferror(raw) != 0 || std::fclose(raw) != 0) fail(path, "could not be written completely");
}

}  // namespace imagepack::codec
