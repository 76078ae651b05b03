#pragma once
// The EXIF thumbnail that written JPEG and TIFF files carry.
#include <cstdint>

#include "Bitmap.h"
#include "IOParams.h"

namespace imagepack {

// The bitmap reduced with a triangle filter to fit within maxSide x maxSide,
// keeping its aspect (400 x 300 gives 160 x 120). Smaller bitmaps are
// copied unchanged; alpha is not carried.
TBitmap makeThumbnailBitmap(const TBitmap& source, int32_t maxSide = 160);

// Replaces the EXIF thumbnail of the parameters with one made from the
// bitmap (within 160 x 160).
void updateExifThumbnail(const TBitmap& source, TIOParams& params);

}  // namespace imagepack
