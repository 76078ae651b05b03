#pragma once
// Colour operations on a whole bitmap. Alpha planes are left as they are.
#include "Bitmap.h"
#include "PackSettings.h"

namespace imagepack {

// Hue shift in degrees; saturation and lightness changes in percent,
// -100..100 (clamped). Per pixel in HSL: h += hue / 360 (wrapped);
// s *= 1 + saturation / 100, at most 1; lightness towards black for
// negative values (l *= 1 + lightness / 100) and towards white for
// positive ones (l += (1 - l) * lightness / 100). Where the resulting
// saturation is 0 the pixel becomes the exact grey (max + min) / 2 of its
// channels, rounded half-to-even (before any lightness change).
void hslVar(TBitmap& bitmap, double hue, double saturation, double lightness);

// Every channel v becomes 255 - v.
void negative(TBitmap& bitmap);

// Contrast about the middle 127.5 with amount c in -100..100 (clamped):
// v' = 127.5 + (v - 127.5) * (100 + c) / (100 - c), rounded half-to-even
// and clamped. 0 changes nothing, -100 gives flat grey 128, 100 is a
// threshold (v >= 128 gives 255, else 0); c and -c undo each other up to
// rounding and clipping.
void contrast(TBitmap& bitmap, double amount);

// Each pixel becomes its grey in all three channels:
// (r * red + g * green + b * blue) div 100, clamped to 0..255.
void convertToGray(TBitmap& bitmap, TGreyCoefficients weights);
// The same with the process-wide grey coefficients as they stand.
void convertToGray(TBitmap& bitmap);

// Levels stretch between two threshold colours, channel by channel: values
// in [low, high] are spread linearly onto 0..255,
// v' = round((v - low) * 255 / (high - low)) half-to-even; values below low
// become 0, above high 255. A channel whose low is not below its high is
// left unchanged.
void histEqualize(TBitmap& bitmap, TRGB low, TRGB high);

}  // namespace imagepack
