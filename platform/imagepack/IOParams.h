#pragma once
// The input and output parameters of one image view: what the last load
// found and what the next save writes. Every load and save through a view
// updates them (a bitmap loaded on its own leaves them alone).
#include <cstdint>
#include <string>

#include <exiv2/exif.hpp>
#include <exiv2/iptc.hpp>

#include "FileFormat.h"

namespace imagepack {

enum class TTiffCompression { None, LZW, PackBits, Deflate };

// How LibRaw develops a camera RAW file.
struct TRawOptions {
    bool cameraWhiteBalance = true;  // the camera's, when the file has it
    bool autoWhiteBalance = true;    // otherwise averaged over the photo
    bool quickInterpolation = false; // bilinear instead of the quality below
    int32_t quality = 3;             // demosaicing quality (3: AHD)
    int32_t noiseThreshold = 100;    // wavelet denoising threshold, 0: off
};

struct TIOParams {
    // The type of the last file loaded or saved through the view.
    TFileType fileType = ioUnknown;

    // What the photo was before conversion to 8-bit RGB: 1 grey, 3 RGB,
    // 4 CMYK; 8 or 16 bits per sample (1, 2, 4 for palettes).
    int32_t samplesPerPixel = 3;
    int32_t bitsPerSample = 8;

    // Resolution in dots per inch: horizontal, vertical and the common
    // value that callers read and set together with the two.
    int32_t dpiX = 72, dpiY = 72, dpi = 72;
    void setResolution(int32_t value) { dpiX = dpiY = dpi = value; }

    // JPEG output: quality 1..100, optimised Huffman coding, progressive.
    int32_t jpegQuality = 95;
    bool jpegOptimize = false;
    bool jpegProgressive = false;

    TTiffCompression tiffCompression = TTiffCompression::None;

    // Metadata as read, written back by the JPEG and TIFF writers. The XMP
    // packet is kept as bytes, exactly as it stood in the file or was set.
    Exiv2::ExifData exif;
    Exiv2::IptcData iptc;
    std::string xmpPacket;
    // The ICC profile the pixels are in; empty when they are plain sRGB or
    // were converted on load.
    std::string iccProfile;

    // Written into the EXIF software tag; empty: the process-wide name.
    std::string exifSoftware;

    TRawOptions raw;

    // Orientations 2..8 from EXIF are applied to the pixels on load and
    // the held tag becomes 1; off: pixels and tag as stored.
    bool autoOrientation = true;

    // Forgets what a previous load found; output choices stay.
    void resetInput();
};

}  // namespace imagepack
