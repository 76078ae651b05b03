/*
 * Converts one pixel to the integer HSV model: channels are scaled to 0..99 with half-to-even
 * rounding, value is their maximum, saturation the spread times 99 over value, hue in whole
 * degrees.
 */
#include "ColorSpace.h"

#include <algorithm>

#include "platform/rtl/SysUtils.h"

namespace imagepack {

THSV rgbToHsv(TRGB c) {
    const int32_t r = int32_t(rtl::roundHalfEven(int64_t(c.r) * 99, 255));
    const int32_t g = int32_t(rtl::roundHalfEven(int64_t(c.g) * 99, 255));
    const int32_t b = int32_t(rtl::roundHalfEven(int64_t(c.b) * 99, 255));
    THSV out;
    out.v = std::max({r, g, b});
    const int32_t d = out.v - std::min({r, g, b});
    out.s = out.v == 0 ? 0 : d * 99 / out.v;
    if (out.s == 0) return out;
    // Ties go to red, then green. Division truncates toward zero, so r 99, g 0, b 50 gives 60 *
    // -50 / 99 = -30, which the wrap below turns into 330.
    if (r == out.v)
        out.h = 60 * (g - b) / d;
    else if (g == out.v)
        out.h = 120 + 60 * (b - r) / d;
    else
        out.h = 240 + 60 * (r - g) / d;
    if (out.h < 0) out.h += 360;
    return out;
}

}  // namespace imagepack
