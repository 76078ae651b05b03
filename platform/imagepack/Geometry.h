#pragma once
// Geometry of a bitmap: rotation, straightening, crop, flip. The alpha
// plane, when there is one, follows the pixels; areas that no source pixel
// covers get the background colour and alpha 0.
#include <cstdint>

#include "Bitmap.h"
#include "Resample.h"

namespace imagepack {

enum TFlipDirection { fdHorizontal, fdVertical };

// fdHorizontal mirrors left and right; fdVertical turns upside down.
void flip(TBitmap& bitmap, TFlipDirection direction);

// Rotates about the centre by the angle in degrees, positive counter-
// clockwise. Multiples of 90 are exact, lossless quarter turns. Other
// angles give the bounding box of the turned image, ceil(w|cos| + h|sin|)
// by ceil(w|sin| + h|cos|); each output pixel centre is turned back into
// the source and takes the nearest source pixel, or with anti-aliasing the
// bilinear mix of the four around it (those outside count as background,
// which softens the border).
void rotate(TBitmap& bitmap, double angle, bool antialias, TRGB background);

// The size that straightening keeps of a w x h photo turned by the angle:
// the largest rectangle of the photo's own aspect that the turned photo
// covers entirely, k = min(w / (w|cos| + h|sin|), h / (w|sin| + h|cos|)),
// made tighter by `rate` pixels on each side of the shorter side so the
// soft border stays out: k' = k - 2 rate / min(w, h); the size is
// floor(k' w) x floor(k' h), at least 1 x 1.
TBitmapSize straightenedCropSize(int64_t width, int64_t height, double angle, double rate);

// Rotates with anti-aliasing, then crops centred to straightenedCropSize
// (left = (rotated width - crop width) div 2, top alike). A multiple of 90
// is a plain quarter turn without crop.
void rotateAndCrop(TBitmap& bitmap, double angle, double rate, TRGB background);

// Keeps the rectangle from (left, top) to (right, bottom), both corners
// included; parts outside the bitmap get the background colour. Nothing
// happens when the rectangle is the whole bitmap or when right < left or
// bottom < top.
void crop(TBitmap& bitmap, int64_t left, int64_t top, int64_t right, int64_t bottom, TRGB background);

}  // namespace imagepack
