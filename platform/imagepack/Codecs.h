#pragma once
// Internal interface between the file front (ImageIO.cpp) and the
// per-format readers and writers. Not for callers outside the pack.
#include <cstdint>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "IOParams.h"
#include "ImageView.h"

namespace imagepack::codec {

enum class TResolutionUnit { None, Inch, Centimetre, Metre };

// What a reader found, before the common steps (resolution choice,
// orientation, metadata parsing) turn it into a bitmap and parameters.
struct TDecoded {
    TBitmap bitmap;
    int32_t samplesPerPixel = 3;
    int32_t bitsPerSample = 8;
    double resX = 0, resY = 0;
    TResolutionUnit resUnit = TResolutionUnit::None;
    std::string icc;        // the profile the pixels are still in
    std::string exifTiff;   // EXIF as a TIFF structure (JPEG APP1, PSD 0x0422)
    std::string xmp;
    std::string iptcIim;    // IPTC records (IIM)
    bool metadataFromFile = false;  // let Exiv2 read the file's metadata
    bool orientationApplied = false;  // the decoder already turned the pixels
};

TDecoded readJpeg(const std::string& path);
TDecoded readPng(const std::string& path);
TDecoded readTiff(const std::string& path);
TDecoded readBmp(const std::string& path);
TDecoded readPsd(const std::string& path);
TDecoded readGif(const std::string& path);
TDecoded readJp2(const std::string& path);
TDecoded readRaw(const std::string& path, const TRawOptions& options, bool autoOrientation);

// Writers take the final file name (a temporary one beside the target;
// the front renames it into place).
void writeJpeg(const std::string& path, const TBitmap& bitmap, const TIOParams& params);
void writePng(const std::string& path, const TBitmap& bitmap, const TIOParams& params);
void writeTiff(const std::string& path, const TBitmap& bitmap, const TIOParams& params);
void writeBmp(const std::string& path, const TBitmap& bitmap, const TIOParams& params);
void writePsd(const std::string& path, const std::vector<const TImageLayer*>& layers,
              const TIOParams& params);

// An in-memory JPEG of the bitmap (thumbnails).
std::vector<uint8_t> encodeJpegToMemory(const TBitmap& bitmap, int quality);

// CMYK (or inverted CMYK, as Adobe writes it) samples to sRGB through the
// embedded profile or the generic one, by the process-wide settings.
// convert() may run on several threads at once.
class TCmykConverter {
public:
    TCmykConverter(const std::string& embeddedProfile, bool inverted);
    ~TCmykConverter();
    TCmykConverter(const TCmykConverter&) = delete;
    TCmykConverter& operator=(const TCmykConverter&) = delete;
    // pixelCount * 4 bytes in, pixelCount * 3 out.
    void convert(const uint8_t* cmyk, uint8_t* rgb, int64_t pixelCount) const;

private:
    void* transform_ = nullptr;  // cmsHTRANSFORM; null: the plain ink formula
    bool inverted_;
};
// RGB pixels in the given profile to sRGB, in place (colour management on).
void convertProfileToSrgb(TBitmap& bitmap, const std::string& profile);

// EXIF encoded for a JPEG APP1 segment or a TIFF, with the software and
// resolution tags set from the parameters; empty when there is no EXIF.
Exiv2::ExifData exifForOutput(const TIOParams& params, int64_t width, int64_t height);
std::vector<uint8_t> encodeExif(const TIOParams& params, int64_t width, int64_t height);
std::vector<uint8_t> encodeIptc(const Exiv2::IptcData& iptc);

// Exact file helpers shared by the readers.
std::vector<uint8_t> readWholeFile(const std::string& path);
[[noreturn]] void fail(const std::string& path, const std::string& what);

}  // namespace imagepack::codec
