/*
 * Turns one RGB pixel into every text the colour picker shows. pickerColumn builds the swatch and
 * the decimal RGB values. It takes the CMYK percentages from rgbToCmyk followed by
 * cmykMaximizeBlack, and HSL and HSV from the image library's converters.
 */
#include "app/core/colorspaceU.h"

#include <algorithm>

#include "platform/imagepack/ColorSpace.h"
#include "platform/rtl/SysUtils.h"

namespace glimora {

TpackedCmyk rgbToCmyk(TpackedColor color) {
    // Example: red 200, green 100, blue 50 gives 55, 155, 205; black takes the common 55, leaving
    // 0, 100, 150, 55.
    TpackedCmyk cmyk{uint8_t(255 - color[0]), uint8_t(255 - color[1]), uint8_t(255 - color[2]), 0};
    const uint8_t k = std::min({cmyk[0], cmyk[1], cmyk[2]});
    cmyk[3] = k;
    for (int i = 0; i < 3; ++i) cmyk[i] = uint8_t(cmyk[i] - k);
    return cmyk;
}

TpackedCmyk cmykMaximizeBlack(TpackedCmyk cmyk) {
    int m = std::min({cmyk[0], cmyk[1], cmyk[2]});
    // The clamp keeps black at most 255. For example, 10, 20, 30, 250 moves only 5, giving 5, 15,
    // 25, 255.
    if (m + cmyk[3] > 255) m = 255 - cmyk[3];
    return {uint8_t(cmyk[0] - m), uint8_t(cmyk[1] - m), uint8_t(cmyk[2] - m), uint8_t(cmyk[3] + m)};
}

std::string swatchText(imagepack::TRGB color) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "#FF";
    for (uint8_t byte : {color.r, color.g, color.b}) {
        // High nibble first, so byte 171 becomes "AB".
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// Example: 255 gives exactly "100 %", and 1 gives 100 / 255 = 0.39, rounded to "0 %".
std::string cmykPercentText(uint8_t value) {
    // value * 100 / 255 never lies halfway between two whole numbers.
    return rtl::IntToStr(rtl::roundHalfEven(int64_t(value) * 100, 255)) + " %";
}

TpickerColumn pickerColumn(imagepack::TRGB color) {
    TpickerColumn column;
    column.swatch = swatchText(color);
    column.r = rtl::IntToStr(color.r);
    column.g = rtl::IntToStr(color.g);
    column.b = rtl::IntToStr(color.b);
    const TpackedCmyk cmyk = cmykMaximizeBlack(rgbToCmyk({color.r, color.g, color.b, 0}));
    column.c = cmykPercentText(cmyk[0]);
    column.m = cmykPercentText(cmyk[1]);
    column.y = cmykPercentText(cmyk[2]);
    column.k = cmykPercentText(cmyk[3]);
    const imagepack::THSL hsl = imagepack::rgbToHsl(color);
    column.hslH = rtl::FloatToStr(hsl.h);
    column.hslS = rtl::FloatToStr(hsl.s);
    column.hslL = rtl::FloatToStr(hsl.l);
    const imagepack::THSV hsv = imagepack::rgbToHsv(color);
    column.hsvH = rtl::IntToStr(hsv.h);
    column.hsvS = rtl::IntToStr(hsv.s);
    column.hsvV = rtl::IntToStr(hsv.v);
    return column;
}

}  // namespace glimora
