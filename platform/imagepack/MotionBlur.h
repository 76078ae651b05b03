#pragma once
// Motion blur: every pixel becomes the weighted mean of the pixels behind
// it along a line. Tap i (0..radius) lies i pixels away in the direction of
// the angle (degrees, counter-clockwise from the positive x axis, rounded
// to whole pixels half-to-even) and weighs exp(-i^2 / (2 sigma^2)); a sigma
// of 0 or less weighs all taps alike. Pixels beyond the edge repeat the
// edge pixel. A radius below 1 changes nothing; radii above 1000 count as
// 1000. The alpha plane is left as it is.
#include "Bitmap.h"

namespace imagepack {

void motionBlur(TBitmap& bitmap, double angle, double radius, double sigma);

}  // namespace imagepack
