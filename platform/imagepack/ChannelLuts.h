#pragma once
// One lookup table per channel applied to every pixel: the inner loop of
// every operation whose result depends on one byte of one channel.
#include <array>
#include <cstdint>

#include "Bitmap.h"

namespace imagepack {

using TChannelLut = std::array<uint8_t, 256>;

void applyChannelLuts(TBitmap& bitmap, const TChannelLut& red, const TChannelLut& green, const TChannelLut& blue);

}  // namespace imagepack
