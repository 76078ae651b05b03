#pragma once
// Red-eye removal inside a selection. A selected pixel counts as red when
// its red exceeds one and a half times the mean of its green and blue
// (4r > 3(g + b)); its red then becomes that mean, (g + b) / 2 rounded
// half-to-even, which leaves a dark, neutral pupil. Skin and highlights
// stay as they are; pixels outside the selection are untouched.
#include "Bitmap.h"
#include "Selection.h"

namespace imagepack {

void removeRedEyes(TBitmap& bitmap, const TSelection& selection);

}  // namespace imagepack
