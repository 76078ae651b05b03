/*
 * Reads the first page of a TIFF into a TRasterImage and writes a raster back as a one-page TIFF,
 * through libtiff. Both directions open the file with openTiff, which installs this file's error
 * handlers and clears the last message. Every failure goes through fail, which throws ETiffError
 * with libtiff's last error text appended. readTiff checks the tags, picks the colour model,
 * copies profile and resolution, sizes the pixel buffer, then fills it from tiles or strips.
 * writeTiff sets the matching tags and writes the buffer one row at a time in contiguous planar
 * layout.
 */
#include "platform/siblings/TiffRaster.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace siblings {

namespace {

// libtiff reports through handlers; the last error becomes the message.
thread_local std::string lastTiffError;

// Error handler for libtiff: keeps only the latest message, prefixed with the module name when
// libtiff gives one. vsnprintf cuts the text to 511 characters.
void collectError(const char* module, const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    lastTiffError = module ? std::string(module) + ": " + text : text;
}
// Warnings are dropped so they never show up in an error message.
void ignoreWarning(const char*, const char*, va_list) {}

// Lets unique_ptr close the TIFF handle on every exit path, including the exceptions thrown by
// fail.
struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TTiff = std::unique_ptr<TIFF, TiffCloser>;

// Installs the handlers and clears the last message before each open, so an error text always
// belongs to this file. A failed open throws with libtiff's reason when it gave one.
TTiff openTiff(const std::string& path, const char* mode) {
    TIFFSetErrorHandler(collectError);
    TIFFSetWarningHandler(ignoreWarning);
    lastTiffError.clear();
    TTiff tif(TIFFOpen(path.c_str(), mode));
    if (!tif) throw ETiffError("cannot open " + path + (lastTiffError.empty() ? "" : ": " + lastTiffError));
    return tif;
}

// Uses whatever libtiff reported last; with no report the message is just `what`.
[[noreturn]] void fail(const std::string& what) {
    throw ETiffError(lastTiffError.empty() ? what : what + ": " + lastTiffError);
}

// Copies each tile into the row-major, chunky pixel buffer. Edge tiles stick out past the image,
// so only the part inside is copied. For example, width 300 with tile width 256 gives cols 256 and
// then 44. The source offset still steps by the full tileWidth, because each tile's rows have the
// full tile width.
void readContiguousTiles(TIFF* tif, TRasterImage& image) {
    uint32_t tileWidth = 0, tileHeight = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileHeight);
    if (!tileWidth || !tileHeight) fail("bad tile size");
    const size_t pixelBytes = static_cast<size_t>(image.samplesPerPixel()) * image.bytesPerSample;
    // One buffer of TIFFTileSize bytes is reused for every tile.
    std::vector<uint8_t> tile(static_cast<size_t>(TIFFTileSize(tif)));
    for (uint32_t y0 = 0; y0 < static_cast<uint32_t>(image.height); y0 += tileHeight)
        for (uint32_t x0 = 0; x0 < static_cast<uint32_t>(image.width); x0 += tileWidth) {
            // Plane 0 only. Tiled files with separate planes are rejected before this function is
            // called.
            if (TIFFReadTile(tif, tile.data(), x0, y0, 0, 0) < 0) fail("cannot read a tile");
            const uint32_t rows = std::min<uint32_t>(tileHeight, image.height - y0);
            const uint32_t cols = std::min<uint32_t>(tileWidth, image.width - x0);
            for (uint32_t r = 0; r < rows; ++r)
                std::memcpy(image.pixels.data() + image.rowBytes() * (y0 + r) + x0 * pixelBytes,
                            tile.data() + r * tileWidth * pixelBytes, cols * pixelBytes);
        }
}

// Fills the buffer row by row. Contiguous data goes straight into the image row. With separate
// planes, each sample's scanline is read on its own and spread into the pixel slots. For 8-bit
// RGB, sample 1 of pixel 2 lands at byte (2*3+1)*1 = 7 of the row.
void readStrips(TIFF* tif, TRasterImage& image, bool separatePlanes) {
    const size_t sampleBytes = image.bytesPerSample;
    const int32_t samples = image.samplesPerPixel();
    std::vector<uint8_t> line(static_cast<size_t>(TIFFScanlineSize(tif)));
    for (int32_t y = 0; y < image.height; ++y) {
        uint8_t* row = image.pixels.data() + image.rowBytes() * static_cast<size_t>(y);
        if (!separatePlanes) {
            if (TIFFReadScanline(tif, row, static_cast<uint32_t>(y), 0) < 0) fail("cannot read a row");
            continue;
        }
        for (int32_t s = 0; s < samples; ++s) {
            if (TIFFReadScanline(tif, line.data(), static_cast<uint32_t>(y), static_cast<uint16_t>(s)) < 0)
                fail("cannot read a row");
            for (int32_t x = 0; x < image.width; ++x)
                std::memcpy(row + (static_cast<size_t>(x) * samples + s) * sampleBytes,
                            line.data() + static_cast<size_t>(x) * sampleBytes, sampleBytes);
        }
    }
}

}  // namespace

TRasterImage readTiff(const std::string& path) {
    TTiff tif = openTiff(path, "r");
    uint32_t width = 0, height = 0;
    uint16_t bits = 1, samples = 1, photometric = 0, planar = PLANARCONFIG_CONTIG, compression = 1;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_COMPRESSION, &compression);
    if (!TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric)) fail("no photometric tag");
    if (width == 0 || height == 0) fail("empty image");
    // Bit depths other than 8 and 16 are refused here, so bytesPerSample is always 1 or 2.
    if (bits != 8 && bits != 16) fail("only 8 and 16 bits per sample are read");

    TRasterImage image;
    image.width = static_cast<int32_t>(width);
    image.height = static_cast<int32_t>(height);
    image.bytesPerSample = bits / 8;
    image.tiffCompression = compression;
    switch (photometric) {
    case PHOTOMETRIC_MINISBLACK: image.model = TColorModel::Grey; break;
    case PHOTOMETRIC_RGB: image.model = TColorModel::RGB; break;
    case PHOTOMETRIC_YCBCR:
        // Only JPEG-compressed YCbCr, which the codec hands out as RGB.
        if (compression != COMPRESSION_JPEG) fail("YCbCr data is not read");
        // With JPEGCOLORMODE_RGB, libtiff's JPEG codec hands back converted RGB samples. The
        // raster then records no compression, so a later writeTiff does not carry JPEG over.
        TIFFSetField(tif.get(), TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        image.model = TColorModel::RGB;
        image.tiffCompression = COMPRESSION_NONE;
        break;
    // Separated data is accepted only with the CMYK ink set; a missing InkSet tag counts as CMYK.
    case PHOTOMETRIC_SEPARATED: {
        uint16_t inkset = INKSET_CMYK;
        TIFFGetFieldDefaulted(tif.get(), TIFFTAG_INKSET, &inkset);
        if (inkset != INKSET_CMYK) fail("only CMYK inks are read");
        image.model = TColorModel::CMYK;
        break;
    }
    default: fail("unsupported photometric interpretation");
    }
    // Any samples beyond the colour model's channels are kept as extra channels. Fewer samples
    // than the model needs is an error.
    image.colorChannels = channelsOf(image.model);
    if (samples < image.colorChannels) fail("too few samples per pixel");
    image.extraChannels = samples - image.colorChannels;

    uint32_t iccLength = 0;
    void* icc = nullptr;
    // The profile bytes are copied out, because they belong to the open TIFF handle.
    if (TIFFGetField(tif.get(), TIFFTAG_ICCPROFILE, &iccLength, &icc) && icc && iccLength)
        image.iccProfile.assign(static_cast<const char*>(icc), iccLength);
    float resolutionX = 0, resolutionY = 0;
    uint16_t unit = RESUNIT_INCH;
    // Resolution is taken only when both X and Y exist; the unit then defaults to inch.
    if (TIFFGetField(tif.get(), TIFFTAG_XRESOLUTION, &resolutionX) &&
        TIFFGetField(tif.get(), TIFFTAG_YRESOLUTION, &resolutionY)) {
        TIFFGetFieldDefaulted(tif.get(), TIFFTAG_RESOLUTIONUNIT, &unit);
        image.resolutionX = resolutionX;
        image.resolutionY = resolutionY;
        image.resolutionUnit = unit;
    }

    // Sized before reading: rowBytes times height. Both readers write into it by offset.
    image.pixels.resize(image.rowBytes() * static_cast<size_t>(image.height));
    if (TIFFIsTiled(tif.get())) {
        if (planar != PLANARCONFIG_CONTIG) fail("tiled TIFF with separate planes is not read");
        readContiguousTiles(tif.get(), image);
    } else {
        readStrips(tif.get(), image, planar == PLANARCONFIG_SEPARATE);
    }
    return image;
}

void writeTiff(const TRasterImage& image, const std::string& path) {
    TTiff tif = openTiff(path, "w");
    TIFF* t = tif.get();
    // Only uncompressed, LZW, PackBits and the two Deflate codes are written. Any other recorded
    // compression, JPEG included, falls back to none.
    uint16_t compression = static_cast<uint16_t>(image.tiffCompression);
    if (compression != COMPRESSION_LZW && compression != COMPRESSION_PACKBITS &&
        compression != COMPRESSION_ADOBE_DEFLATE && compression != COMPRESSION_DEFLATE)
        compression = COMPRESSION_NONE;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(image.width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(image.height));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(image.bytesPerSample * 8));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(image.samplesPerPixel()));
    // Always contiguous and top-left, matching the layout of the pixel buffer.
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    switch (image.model) {
    case TColorModel::Grey: TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK); break;
    case TColorModel::RGB: TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB); break;
    case TColorModel::CMYK:
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
        TIFFSetField(t, TIFFTAG_INKSET, INKSET_CMYK);
        break;
    }
    if (image.extraChannels > 0) {
        // The first extra sample is marked as unassociated alpha and the rest as unspecified. For
        // example, 2 extra channels give {UNASSALPHA, UNSPECIFIED}.
        std::vector<uint16_t> kinds(static_cast<size_t>(image.extraChannels), EXTRASAMPLE_UNSPECIFIED);
        kinds[0] = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, static_cast<uint16_t>(kinds.size()), kinds.data());
    }
    // The TIFF ResolutionUnit values are 1 (none), 2 (inch) and 3 (centimetre). Other units, or
    // non-positive resolutions, leave the resolution tags out.
    if (image.resolutionUnit >= 1 && image.resolutionUnit <= 3 && image.resolutionX > 0 &&
        image.resolutionY > 0) {
        TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(image.resolutionX));
        TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(image.resolutionY));
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, static_cast<uint16_t>(image.resolutionUnit));
    }
    if (!image.iccProfile.empty())
        TIFFSetField(t, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(image.iccProfile.size()),
                     image.iccProfile.data());
    // A rows-per-strip value of 0 asks libtiff to pick its default strip height.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));

    std::vector<uint8_t> row(image.rowBytes());
    for (int32_t y = 0; y < image.height; ++y) {
        // The encoder may scribble on the row it is given.
        std::memcpy(row.data(), image.pixels.data() + image.rowBytes() * static_cast<size_t>(y), row.size());
        if (TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0) < 0) fail("cannot write " + path);
    }
    // Writes the directory, so the file is complete before the handle is closed.
    if (!TIFFWriteDirectory(t)) fail("cannot write " + path);
}

}  // namespace siblings
