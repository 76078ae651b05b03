#pragma once
// Turning a bitmap upright by its EXIF orientation.
#include <cstdint>

#include "Bitmap.h"

namespace imagepack {

// The bitmap as it should be seen when stored with this EXIF orientation
// (1 upright, 2 mirrored, 3 turned 180, 4 flipped, 5 transposed, 6 needing
// a quarter turn clockwise, 7 transversed, 8 a quarter turn anticlockwise).
// Alpha follows the pixels. Values outside 2..8 change nothing.
void applyExifOrientation(TBitmap& bitmap, int32_t orientation);

}  // namespace imagepack
