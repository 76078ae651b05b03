#pragma once
// TIFF files as grey, RGB or CMYK rasters (8 or 16 bits, with extra
// samples) with their ICC profile, resolution and compression, through
// libtiff.
#include <stdexcept>
#include <string>

#include "platform/siblings/RasterImage.h"

namespace siblings {

class ETiffError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The first page. Throws ETiffError for files it cannot read as such.
TRasterImage readTiff(const std::string& path);
// Writes one page with the raster's compression when it is none, LZW,
// PackBits or Deflate (else none), embedding its profile. Throws ETiffError.
void writeTiff(const TRasterImage& image, const std::string& path);

}  // namespace siblings
