#pragma once
// Histograms of a bitmap: red, green, blue and grey levels (256 bins) and
// hue in whole degrees (360 bins). Alpha is ignored: every pixel counts.
// Rows are counted in parallel; the counts do not depend on the number of
// threads.
#include <array>
#include <cstdint>

#include "Bitmap.h"
#include "PackSettings.h"

namespace imagepack {

using THistogram256 = std::array<uint32_t, 256>;
using THistogram360 = std::array<uint32_t, 360>;

struct TChannelHistograms {
    THistogram256 red{}, green{}, blue{}, grey{};
};

// The grey level of a pixel with the weights in percent:
// (r * red + g * green + b * blue) div 100, clamped to 0..255.
uint8_t greyLevel(uint8_t r, uint8_t g, uint8_t b, TGreyCoefficients weights);

// Red, green, blue and grey counts in one pass. The grey level uses the
// process-wide grey coefficients (PackSettings.h) as they stand at the call.
TChannelHistograms channelHistograms(const TBitmap& bitmap);
// The same with explicit grey weights.
TChannelHistograms channelHistograms(const TBitmap& bitmap, TGreyCoefficients weights);

// The grey counts alone, as channelHistograms counts them, in about half
// the time.
THistogram256 greyHistogram(const TBitmap& bitmap);
THistogram256 greyHistogram(const TBitmap& bitmap, TGreyCoefficients weights);

// The HSV hue of a pixel in whole degrees 0..359, rounded down; grey pixels
// (red = green = blue) have hue 0.
int32_t hueDegrees(uint8_t r, uint8_t g, uint8_t b);
THistogram360 hueHistogram(const TBitmap& bitmap);

}  // namespace imagepack
