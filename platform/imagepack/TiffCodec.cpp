// TIFF through libtiff (pixels, resolution, ICC) and Exiv2 (EXIF, IPTC, XMP
// on output). The first page only is read.
#include <tiffio.h>

#include <exiv2/exiv2.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Codecs.h"
#include "Metadata.h"
#include "PackSettings.h"

namespace imagepack::codec {

namespace {

// Holds the most recent libtiff error text for the fail messages. The error handler receives it as
// user data.
struct TTiffMessages {
    std::string lastError;
};

// Text is cut at 511 characters. Each error replaces the previous one, so only the latest is kept.
int onTiffError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, ap);
    auto* messages = static_cast<TTiffMessages*>(user);
    if (messages) messages->lastError = text;
    return 1;  // handled: nothing is printed
}

// Warnings are dropped entirely.
int onTiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TTiffCloser {
    void operator()(TIFF* t) const { if (t) TIFFClose(t); }
};
using TTiff = std::unique_ptr<TIFF, TTiffCloser>;

// The handlers keep a pointer to messages, so it must outlive the returned handle. On failure the
// handle is null and the caller reads lastError.
TTiff openTiff(const std::string& path, const char* mode, TTiffMessages& messages) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, onTiffError, &messages);
    TIFFOpenOptionsSetWarningHandlerExtR(options, onTiffWarning, &messages);
    TIFF* t = TIFFOpenExt(path.c_str(), mode, options);
    TIFFOpenOptionsFree(options);
    return TTiff(t);
}

// Contiguous 8- or 16-bit CMYK, strip by strip, converted through LittleCMS.
void readCmyk(TIFF* tif, const std::string& path, TDecoded& out, uint16_t bps, uint16_t spp,
              TTiffMessages& messages) {
    const int64_t w = out.bitmap.width(), h = out.bitmap.height();
    const tmsize_t scanline = TIFFScanlineSize(tif);
    // If w is 100, spp is 5 and bps is 16, each row needs 100 * 5 * 2 = 1000 bytes. A shorter
    // scanline would make the per-sample indexing below read past the row.
    if (int64_t(scanline) < w * spp * (bps / 8)) fail(path, "has an inconsistent CMYK layout");
    std::vector<uint8_t> raw(std::size_t(scanline) + 16);
    std::vector<uint8_t> cmyk(std::size_t(w) * 4);
    const TCmykConverter converter(out.icc, false);
    for (int64_t y = 0; y < h; ++y) {
        // Reads sample plane 0. This path is only taken for contiguous strips, where that plane
        // holds every sample.
        if (TIFFReadScanline(tif, raw.data(), uint32_t(y), 0) < 0)
            fail(path, "is not a readable TIFF: " + messages.lastError);
        for (int64_t x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                // Indexes samples, not bytes. When spp exceeds 4, only the first four samples of
                // each pixel are taken and the extra samples are skipped.
                const std::size_t i = std::size_t(x * spp + c);
                // 16-bit samples in native order after libtiff: take the high byte.
                cmyk[std::size_t(4 * x + c)] =
                    bps == 16 ? uint8_t(reinterpret_cast<const uint16_t*>(raw.data())[i] >> 8) : raw[i];
            }
        // Turns one row of w CMYK pixels into the RGB scanline.
        converter.convert(cmyk.data(), out.bitmap.scanline(y), w);
    }
    // The pixels are now RGB, so the CMYK profile no longer describes them.
    out.icc.clear();
}

// Every strip or tile must lie inside the file and hold data before any
// is decoded: a header patched to a larger size leaves strips missing or
// pointing past the end, and such a file fails here, at once.
void checkStrilesInsideFile(TIFF* tif, const std::string& path) {
    struct stat st {};
    // The file size comes from the descriptor libtiff already holds.
    if (::fstat(TIFFFileno(tif), &st) != 0) fail(path, "cannot be read");
    const uint64_t size = uint64_t(st.st_size);
    const bool tiled = TIFFIsTiled(tif) != 0;
    const uint32_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    const char* kind = tiled ? "tile" : "strip";
    for (uint32_t i = 0; i < count; ++i) {
        int error = 0;
        const uint64_t offset = TIFFGetStrileOffsetWithErr(tif, i, &error);
        // The byte count is fetched only if the offset was read without error.
        const uint64_t bytes = error ? 0 : TIFFGetStrileByteCountWithErr(tif, i, &error);
        if (error || bytes == 0)
            fail(path, std::string("is not a readable TIFF: ") + kind + " " + std::to_string(i) + " holds no data");
        // offset is checked against size first, so size - offset cannot wrap. With size 1000,
        // offset 900 and bytes 200, the check 200 > 100 fails the file.
        if (offset > size || bytes > size - offset)
            fail(path, std::string("is not a readable TIFF: ") + kind + " " + std::to_string(i) +
                           " lies outside the file");
    }
}

// Everything else: libtiff's RGBA reader, in the file's own row order,
// one band of whole strips or tile rows at a time, so the RGBA copy stays
// small and a file that ends early fails before the rest is touched.
void readRgba(TIFF* tif, const std::string& path, TDecoded& out, uint16_t orientation, TTiffMessages& messages) {
    char emsg[1024] = {};
    if (!TIFFRGBAImageOK(tif, emsg)) fail(path, std::string("is not a readable TIFF: ") + emsg);
    TIFFRGBAImage img;
    if (!TIFFRGBAImageBegin(&img, tif, 1, emsg)) fail(path, std::string("is not a readable TIFF: ") + emsg);
    // Requesting the file's own orientation leaves rows as stored.
    img.req_orientation = orientation;  // no flipping: orientation is applied later, once
    const int64_t w = out.bitmap.width(), h = out.bitmap.height();
    uint32_t unit = 0;  // rows a strip or a tile row covers
    if (TIFFIsTiled(tif))
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &unit);
    else
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &unit);
    // A missing tile length leaves unit at 0, which becomes 1. A rows-per-strip larger than the
    // picture is cut to h.
    const int64_t unitRows = std::clamp<int64_t>(unit, 1, h);
    constexpr int64_t BandBytes = int64_t(64) << 20;
    // Bands are whole units whose RGBA copy stays near 64 MiB, and are never smaller than one
    // unit. If w is 4000 and unitRows is 16, a unit is 256000 bytes. 67108864 / 256000 = 262
    // units, giving a band of 4192 rows.
    const int64_t band = unitRows * std::max<int64_t>(1, BandBytes / (unitRows * w * 4));
    const bool alpha = img.alpha != 0;
    // The alpha plane is added only when the RGBA reader reports alpha. Each of its rows is
    // written below.
    if (alpha) out.bitmap.addAlphaUninitialized();
    TPixelVector raster;
    try {
        // The raster is sized for one band, or the whole picture if smaller. If allocation throws,
        // the RGBA state is ended before rethrowing.
        raster.resize(std::size_t(w) * std::size_t(std::min(band, h)) * 4);
    } catch (...) {
        TIFFRGBAImageEnd(&img);
        throw;
    }
    for (int64_t y0 = 0; y0 < h; y0 += band) {
        const int64_t rows = std::min(band, h - y0);
        // Selects the first file row this band fetches into the raster.
        img.row_offset = int(y0);
        img.col_offset = 0;
        auto* pixels = reinterpret_cast<uint32_t*>(raster.data());
        if (!TIFFRGBAImageGet(&img, pixels, uint32_t(w), uint32_t(rows))) {
            // Ended before fail leaves the function, as in the allocation handler.
            TIFFRGBAImageEnd(&img);
            fail(path, "is not a readable TIFF: " + messages.lastError);
        }
#pragma omp parallel for schedule(static)
        // Each iteration writes its own scanline, so rows can be filled in parallel.
        for (int64_t y = 0; y < rows; ++y) {
            const uint32_t* s = pixels + std::size_t(y) * std::size_t(w);
            uint8_t* d = out.bitmap.scanline(y0 + y);
            uint8_t* da = alpha ? out.bitmap.alphaScanline(y0 + y) : nullptr;
            for (int64_t x = 0; x < w; ++x) {
                const uint32_t p = s[x];
                uint32_t r = TIFFGetR(p), g = TIFFGetG(p), b = TIFFGetB(p);
                if (da) {
                    // libtiff hands out premultiplied colour; undo it.
                    const uint32_t a = TIFFGetA(p);
                    da[x] = uint8_t(a);
                    // Rounds the unpremultiply and caps it at 255. With r = 64 and a = 128, (16320
                    // + 64) / 128 = 128. At alpha 0 or 255 the colour is kept as read.
                    if (a > 0 && a < 255) {
                        r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
                        g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
                        b = std::min<uint32_t>(255, (b * 255 + a / 2) / a);
                    }
                }
                d[3 * x] = uint8_t(r);
                d[3 * x + 1] = uint8_t(g);
                d[3 * x + 2] = uint8_t(b);
            }
        }
    }
    TIFFRGBAImageEnd(&img);
}

}  // namespace

TDecoded readTiff(const std::string& path) {
    TTiffMessages messages;
    TTiff tif = openTiff(path, "r", messages);
    // The handle is null on failure, and the error handler's text explains why.
    if (!tif) fail(path, "is not a readable TIFF: " + messages.lastError);
    TIFF* t = tif.get();

    uint32_t w = 0, h = 0;
    // These defaults stand when a tag is absent. Photometric is read without libtiff's default, so
    // a missing tag stays greyscale.
    uint16_t spp = 1, bps = 1, photometric = PHOTOMETRIC_MINISBLACK, planar = PLANARCONFIG_CONTIG,
             orientation = ORIENTATION_TOPLEFT, inkset = INKSET_CMYK, unit = RESUNIT_INCH;
    uint16_t extraCount = 0;
    uint16_t* extraTypes = nullptr;
    if (!TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h))
        fail(path, "is not a readable TIFF: no picture size");
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(t, TIFFTAG_ORIENTATION, &orientation);
    TIFFGetFieldDefaulted(t, TIFFTAG_INKSET, &inkset);
    TIFFGetFieldDefaulted(t, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
    TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &unit);

    // Strips and tiles are checked before the bitmap is allocated.
    checkStrilesInsideFile(t, path);
    TDecoded out;
    // Left uninitialised because either reader writes every row.
    out.bitmap.allocateUninitialized(w, h);
    out.bitsPerSample = bps;
    // Extra samples, such as alpha, are not colour. spp 5 with one extra gives 4. If the extras
    // are not fewer than spp, spp is kept.
    const int colourSamples = spp > extraCount ? spp - extraCount : spp;
    // Reports the file's colour model: 4 for separated, 1 for grey or palette, otherwise 3. It
    // does not describe the RGB bitmap.
    out.samplesPerPixel = photometric == PHOTOMETRIC_SEPARATED ? 4
                          : (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE ||
                             photometric == PHOTOMETRIC_PALETTE)
                              ? 1
                              : 3;
    float rx = 0, ry = 0;
    // Resolution is taken only when both axes are present. A unit other than centimetre or inch
    // becomes None.
    if (TIFFGetField(t, TIFFTAG_XRESOLUTION, &rx) && TIFFGetField(t, TIFFTAG_YRESOLUTION, &ry)) {
        out.resX = rx;
        out.resY = ry;
        out.resUnit = unit == RESUNIT_CENTIMETER ? TResolutionUnit::Centimetre
                      : unit == RESUNIT_INCH     ? TResolutionUnit::Inch
                                                 : TResolutionUnit::None;
    }
    uint32_t iccLen = 0;
    void* icc = nullptr;
    if (TIFFGetField(t, TIFFTAG_ICCPROFILE, &iccLen, &icc) && icc && iccLen > 0)
        out.icc.assign(static_cast<const char*>(icc), iccLen);

    const bool cmyk = photometric == PHOTOMETRIC_SEPARATED && inkset == INKSET_CMYK && colourSamples == 4;
    // The direct CMYK path covers only 8- or 16-bit CMYK in contiguous strips. Tiled, planar or
    // other depths go through the RGBA reader.
    if (cmyk && planar == PLANARCONFIG_CONTIG && !TIFFIsTiled(t) && (bps == 8 || bps == 16))
        readCmyk(t, path, out, bps, spp, messages);
    else {
        readRgba(t, path, out, orientation, messages);
        // The RGBA reader always yields RGB, so a grey or CMYK profile would misdescribe it.
        if (out.samplesPerPixel != 3) out.icc.clear();  // converted to RGB
    }
    out.metadataFromFile = true;
    return out;
}

namespace {

uint16_t compressionTag(TTiffCompression c) {
    switch (c) {
        case TTiffCompression::LZW: return COMPRESSION_LZW;
        case TTiffCompression::PackBits: return COMPRESSION_PACKBITS;
        case TTiffCompression::Deflate: return COMPRESSION_ADOBE_DEFLATE;
        // Any compression not listed is written uncompressed.
        default: return COMPRESSION_NONE;
    }
}

// EXIF, IPTC and XMP go in through Exiv2, which keeps the pixel layout
// that libtiff wrote.
void addMetadata(const std::string& path, const TBitmap& bitmap, const TIOParams& params) {
    Exiv2::ExifData exif = exifForOutput(params, bitmap.width(), bitmap.height());
    // In a TIFF the EXIF thumbnail would become a second directory, which
    // readers take for a broken second page: TIFFs carry no thumbnail.
    Exiv2::ExifThumb(exif).erase();
    const bool hasExif = !params.exif.empty();
    // With no EXIF, IPTC or XMP in the parameters, the file is left as libtiff wrote it.
    if (!hasExif && params.iptc.empty() && params.xmpPacket.empty()) return;
    initialiseMetadataLibrary();
    try {
        auto image = Exiv2::ImageFactory::open(path);
        image->readMetadata();
        // Each output datum replaces any tag with the same key. Tags only the file has, such as
        // strip layout, survive.
        Exiv2::ExifData merged = image->exifData();  // the file's own layout tags
        for (const auto& datum : exif) {
            auto it = merged.findKey(Exiv2::ExifKey(datum.key()));
            if (it != merged.end()) merged.erase(it);
            merged.add(datum);
        }
        image->setExifData(merged);
        image->setIptcData(params.iptc);
        // Makes Exiv2 write the given XMP packet rather than rebuild one.
        image->writeXmpFromPacket(true);
        image->setXmpPacket(params.xmpPacket);
        image->writeMetadata();
    } catch (const Exiv2::AnyError& e) {
        // Some of Exiv2's errors carry no text; the message still ends with a reason.
        const std::string reason = e.what();
        fail(path, "metadata cannot be written: " + (reason.empty() ? "the metadata library gave no reason" : reason));
    }
}

}  // namespace

void writeTiff(const std::string& path, const TBitmap& bitmap, const TIOParams& params) {
    // Picture width and height are stored as 32-bit tags.
    if (bitmap.width() > UINT32_MAX || bitmap.height() > UINT32_MAX)
        fail(path, "cannot be written: the picture is too large for TIFF");
    {
        TTiffMessages messages;
        // "w8" asks for BigTIFF once raw RGB passes 2^31 bytes. For example, 30000 x 30000 x 3 =
        // 2.7e9 bytes qualifies.
        TTiff tif = openTiff(path, bitmap.pixelCount() * 3 > (int64_t(1) << 31) ? "w8" : "w", messages);
        if (!tif) fail(path, "cannot be created: " + messages.lastError);
        TIFF* t = tif.get();
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(bitmap.width()));
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(bitmap.height()));
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
        TIFFSetField(t, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT));
        TIFFSetField(t, TIFFTAG_COMPRESSION, compressionTag(params.tiffCompression));
        // Lets libtiff choose the rows per strip.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
        // A zero or negative DPI is written as 1.
        TIFFSetField(t, TIFFTAG_XRESOLUTION, float(std::max(params.dpiX, 1)));
        TIFFSetField(t, TIFFTAG_YRESOLUTION, float(std::max(params.dpiY, 1)));
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH));
        const std::string software = params.exifSoftware.empty() ? softwareName() : params.exifSoftware;
        if (!software.empty()) TIFFSetField(t, TIFFTAG_SOFTWARE, software.c_str());
        if (!params.iccProfile.empty())
            TIFFSetField(t, TIFFTAG_ICCPROFILE, uint32_t(params.iccProfile.size()), params.iccProfile.data());
        std::vector<uint8_t> row(bitmap.rowBytes());
        for (int64_t y = 0; y < bitmap.height(); ++y) {
            std::memcpy(row.data(), bitmap.scanline(y), row.size());  // libtiff may encode in place
            if (TIFFWriteScanline(t, row.data(), uint32_t(y), 0) < 0)
                fail(path, "cannot be written: " + messages.lastError);
        }
        // The directory must be written before closing for the tags and strips to be indexed.
        if (!TIFFWriteDirectory(t)) fail(path, "cannot be written: " + messages.lastError);
        // The file is closed here so that Exiv2 reopens the finished file in addMetadata.
        TIFF* raw = tif.release();
        TIFFClose(raw);
    }
    addMetadata(path, bitmap, params);
}

}  // namespace imagepack::codec
