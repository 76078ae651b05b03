#pragma once
// Colour models of one pixel: HSL in fractions (the blend operations and the
// colour picker use it) and HSV in whole numbers (the colour picker).
#include <algorithm>
#include <cstdint>

#include "Bitmap.h"

namespace imagepack {

// Hue, saturation and lightness, each 0..1.
struct THSL {
    double h = 0, s = 0, l = 0;
};

// Hue 0..359, saturation and value 0..99.
struct THSV {
    int32_t h = 0, s = 0, v = 0;
    friend bool operator==(const THSV&, const THSV&) = default;
};

// Channels as fractions c/255; L = (max + min) / 2; S = 0 for grey, else
// (max - min) / (max + min) below L 0.5 and (max - min) / (2 - max - min)
// from 0.5 on; H from the dominant channel, in sixths, wrapped into 0..1.
inline THSL rgbToHsl(TRGB c);
// The inverse; each channel is rounded half-to-even from its 0..1 value
// times 255.
inline TRGB hslToRgb(const THSL& hsl);

// Channels first scaled to 0..99 (rounded half-to-even), then the integer
// hexcone model with truncating division.
THSV rgbToHsv(TRGB c);

// Per-pixel work of the blend operations: defined here so that the pixel
// loops can inline them.

namespace colorspace_detail {

// v in 0..1 times 255, rounded half-to-even (v is clamped first).
inline uint8_t unitToByte(double v) {
    const double x = std::clamp(v, 0.0, 1.0) * 255;
    const int32_t whole = int32_t(x);  // x >= 0: truncation is the floor
    const double fraction = x - double(whole);
    return uint8_t(whole + ((fraction > 0.5 || (fraction == 0.5 && (whole & 1))) ? 1 : 0));
}

inline double hueToChannel(double p, double q, double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

}  // namespace colorspace_detail

inline THSL rgbToHsl(TRGB c) {
    // Sums and differences in whole bytes, one division each: a lightness
    // of k + 1/2 bytes then comes back as an exact tie (35 and 34 give
    // 34.5, which rounds to 34), as it would not through c / 255 fractions.
    const int r = c.r, g = c.g, b = c.b;
    const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const int sum = mx + mn;
    THSL out;
    out.l = sum / 510.0;
    if (mx == mn) return out;
    const int d = mx - mn;
    out.s = double(d) / double(sum < 255 ? sum : 510 - sum);
    double h;
    if (r == mx)
        h = double(g - b) / d;
    else if (g == mx)
        h = 2 + double(b - r) / d;
    else
        h = 4 + double(r - g) / d;
    out.h = h / 6;
    if (out.h < 0) out.h += 1;
    return out;
}

inline TRGB hslToRgb(const THSL& hsl) {
    using namespace colorspace_detail;
    const double l = std::clamp(hsl.l, 0.0, 1.0), s = std::clamp(hsl.s, 0.0, 1.0);
    if (s == 0) {
        const uint8_t v = unitToByte(l);
        return {v, v, v};
    }
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    return {unitToByte(hueToChannel(p, q, hsl.h + 1.0 / 3)), unitToByte(hueToChannel(p, q, hsl.h)),
            unitToByte(hueToChannel(p, q, hsl.h - 1.0 / 3))};
}

}  // namespace imagepack
