#pragma once
// The colour picker's pixel helpers and texts: CMYK with as much black as
// possible, HSV on the 0..99 scale, HSL in fractions, and the swatch colour.
#include <array>
#include <cstdint>
#include <string>

#include "platform/imagepack/Bitmap.h"

namespace glimora {

// Packed colours: byte 0 red, 1 green, 2 blue, 3 unused; packed CMYK:
// byte 0 cyan, 1 magenta, 2 yellow, 3 black, each 0..255.
using TpackedColor = std::array<uint8_t, 4>;
using TpackedCmyk = std::array<uint8_t, 4>;

// C = 255 - red and so on; their common part becomes black.
TpackedCmyk rgbToCmyk(TpackedColor color);
// Moves the common part of cyan, magenta and yellow into black, black
// never above 255.
TpackedCmyk cmykMaximizeBlack(TpackedCmyk cmyk);

// "#FF" and the red, green and blue bytes in upper-case hexadecimal.
std::string swatchText(imagepack::TRGB color);
// A CMYK byte as a whole percentage: 128 -> "50 %".
std::string cmykPercentText(uint8_t value);

// Every text of one column of the picker.
struct TpickerColumn {
    std::string swatch;
    std::string r, g, b;
    std::string c, m, y, k;
    std::string hslH, hslS, hslL;
    std::string hsvH, hsvS, hsvV;
};
TpickerColumn pickerColumn(imagepack::TRGB color);

}  // namespace glimora
