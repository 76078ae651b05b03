#pragma once
// JPEG files as grey, RGB or CMYK rasters with their ICC profile and
// density, through libjpeg.
#include <stdexcept>
#include <string>

#include "platform/siblings/RasterImage.h"

namespace siblings {

class EJpegError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws EJpegError for a file that is not a readable JPEG.
TRasterImage readJpeg(const std::string& path);
// Writes 8-bit grey, RGB or CMYK (CMYK inverted, as Adobe readers expect),
// 4:4:4, embedding the raster's profile when it has one. Throws EJpegError.
void writeJpeg(const TRasterImage& image, const std::string& path, int quality);

}  // namespace siblings
