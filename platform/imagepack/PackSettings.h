#pragma once
// Process-wide settings of the image pack. Both programs set them once at
// start; the engine's black-and-white step changes the grey coefficients
// for the rest of the process. Reads and writes are thread-safe.
#include <cstdint>

namespace imagepack {

// Weights in percent of red, green and blue in a grey value.
struct TGreyCoefficients {
    int32_t red = 21, green = 71, blue = 8;
    friend bool operator==(const TGreyCoefficients&, const TGreyCoefficients&) = default;
};

TGreyCoefficients greyCoefficients();
void setGreyCoefficients(TGreyCoefficients coefficients);

}  // namespace imagepack
