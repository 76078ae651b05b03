#pragma once
// Gaussian blur: sigma = radius, kernel reaching ceil(3 * sigma) pixels on
// each side, separable (rows, then columns), pixels beyond the edge repeat
// the edge pixel. A radius of 0 or less changes nothing; radii above 1000
// count as 1000. An alpha plane is blurred the same way.
#include "Bitmap.h"

namespace imagepack {

void blur(TBitmap& bitmap, double radius);

}  // namespace imagepack
