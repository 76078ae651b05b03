#include "FileFormat.h"

#include <libraw/libraw.h>
#include <tiffio.h>

#include <cstdarg>

#include <cstring>
#include <fstream>
#include <memory>

#include "ImageError.h"
#include "platform/rtl/FileNames.h"

namespace imagepack {

namespace {

bool has(const unsigned char* h, std::size_t n, std::size_t at, const char* sig, std::size_t len) {
    return n >= at + len && std::memcmp(h + at, sig, len) == 0;
}

bool isTiffHeader(const unsigned char* h, std::size_t n) {
    return has(h, n, 0, "II*\0", 4) || has(h, n, 0, "MM\0*", 4) || has(h, n, 0, "II+\0", 4) ||
           has(h, n, 0, "MM\0+", 4);
}

bool isBmpHeader(const unsigned char* h, std::size_t n) {
    if (!has(h, n, 0, "BM", 2) || n < 18) return false;
    const uint32_t dib = h[14] | (h[15] << 8) | (h[16] << 16) | (uint32_t(h[17]) << 24);
    return dib == 12 || dib == 16 || dib == 40 || dib == 52 || dib == 56 || dib == 64 || dib == 108 ||
           dib == 124;
}

// LibRaw recognises camera RAW files, TIFF-based ones included (CR2, NEF,
// DNG, ARW); plain TIFF files it refuses.
bool libRawAccepts(const std::string& path) {
    auto raw = std::make_unique<LibRaw>();
    raw->set_dataerror_handler([](void*, const char*, int) {}, nullptr);
    const int rc = raw->open_file(path.c_str());
    const bool ok = rc == LIBRAW_SUCCESS && raw->imgdata.idata.raw_count > 0 &&
                    raw->imgdata.sizes.raw_width > 0 && raw->imgdata.sizes.raw_height > 0;
    raw->recycle();
    return ok;
}

int quietTiff(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// LibRaw also takes ordinary grey and CMYK TIFFs that name a camera maker
// (editors keep Make and Model on export) for sensor data. A TIFF whose
// one directory is an ordinary picture - no sub-directories, no DNG
// version, a plain photometric model - is a TIFF whatever LibRaw says:
// camera RAW files keep their sensor data in a directory of its own or
// mark it as a colour filter array.
bool isPlainTiffPicture(const std::string& path) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, quietTiff, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, quietTiff, nullptr);
    TIFF* t = TIFFOpenExt(path.c_str(), "r", options);
    TIFFOpenOptionsFree(options);
    if (!t) return false;
    uint16_t photometric = 0xFFFF;
    uint16_t subIfdCount = 0;
    uint64_t* subIfds = nullptr;
    uint8_t* dngVersion = nullptr;
    const bool hasPhotometric = TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric) != 0;
    const bool ordinaryModel = hasPhotometric && (photometric == PHOTOMETRIC_MINISWHITE ||
                                                  photometric == PHOTOMETRIC_MINISBLACK ||
                                                  photometric == PHOTOMETRIC_RGB || photometric == PHOTOMETRIC_PALETTE ||
                                                  photometric == PHOTOMETRIC_SEPARATED || photometric == PHOTOMETRIC_YCBCR);
    const bool plain = ordinaryModel && TIFFGetField(t, TIFFTAG_SUBIFD, &subIfdCount, &subIfds) == 0 &&
                       TIFFGetField(t, TIFFTAG_DNGVERSION, &dngVersion) == 0 && TIFFNumberOfDirectories(t) == 1;
    TIFFClose(t);
    return plain;
}

}  // namespace

TFileType detectFileFormat(const std::string& path) {
    // Detection reads the file: a FIFO would block it, a device feed it forever.
    if (rtl::IsSpecialFile(path)) throw EImageError("The file \"" + path + "\" is not a regular file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw EImageError("The file \"" + path + "\" cannot be opened");
    unsigned char h[64] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    const std::size_t n = std::size_t(in.gcount());
    in.close();

    if (has(h, n, 0, "\xFF\xD8\xFF", 3)) return ioJPEG;
    if (has(h, n, 0, "\x89PNG\r\n\x1A\n", 8)) return ioPNG;
    if (has(h, n, 0, "GIF87a", 6) || has(h, n, 0, "GIF89a", 6)) return ioGIF;
    if (has(h, n, 0, "8BPS\0\x01", 6)) return ioPSD;
    if (isBmpHeader(h, n)) return ioBMP;
    if (has(h, n, 0, "\0\0\0\x0CjP  \r\n\x87\n", 12) || has(h, n, 0, "\xFF\x4F\xFF\x51", 4)) return ioJP2;
    if (has(h, n, 0, "RIFF", 4) && has(h, n, 8, "AVI ", 4)) return ioAVI;
    if (has(h, n, 0, "%PDF-", 5)) return ioPDF;
    if (has(h, n, 0, "%!PS", 4) || has(h, n, 0, "\xC5\xD0\xD3\xC6", 4)) return ioPS;
    if (has(h, n, 0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16)) return ioWMV;
    if (has(h, n, 0, "\0\0\x01\xBA", 4) || has(h, n, 0, "\0\0\x01\xB3", 4)) return ioMPEG;
    // TIFF and everything unrecognised: a camera RAW file first.
    if (n > 0 && libRawAccepts(path) && !(isTiffHeader(h, n) && isPlainTiffPicture(path))) return ioRAW;
    if (isTiffHeader(h, n)) return ioTIFF;
    return ioUnknown;
}

}  // namespace imagepack
