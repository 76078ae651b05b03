/*
 * Colour adjustments that rewrite the three interleaved bytes of each pixel in place. Negative,
 * contrast and levels build one 256-entry table per channel and hand them to applyChannelLuts.
 * Hue, saturation and lightness go through the HSL model pixel by pixel. Grey conversion sums
 * products taken from tables.
 */
#include "ColorOps.h"
#include "ParallelRows.h"

#include <algorithm>
#include <cmath>

#include "ChannelLuts.h"
#include "ColorSpace.h"
#include "platform/rtl/SysUtils.h"

namespace imagepack {

void hslVar(TBitmap& bitmap, double hue, double saturation, double lightness) {
    // fmod keeps the sign, so a negative hue gives a negative shift, which is wrapped into 0..1
    // after it is added.
    const double hueShift = std::fmod(hue / 360, 1.0);
    const double satFactor = 1 + std::clamp(saturation, -100.0, 100.0) / 100;
    const double light = std::clamp(lightness, -100.0, 100.0) / 100;
    if (hueShift == 0 && satFactor == 1 && light == 0) return;
    const int64_t h = bitmap.height(), w = bitmap.width();
    if (satFactor == 0 && light == 0) {
        // Plain grey, the dynamics step's case: no detour through fractions.
#pragma omp parallel for schedule(static) if (worthParallel(w, h))
        for (int64_t y = 0; y < h; ++y) {
            uint8_t* p = bitmap.scanline(y);
            for (int64_t x = 0; x < w; ++x, p += 3) {
                const int sum = std::max({p[0], p[1], p[2]}) + std::min({p[0], p[1], p[2]});
                const int half = sum >> 1;
                // Example: max 200 and min 51 give sum 251 and half 125; the bits 251 & 125 & 1 =
                // 1 lift it to 126. With min 49 the sum is 249 and half is 124, with no lift, so
                // 124.5 becomes 124.
                p[0] = p[1] = p[2] = uint8_t(half + (sum & half & 1));  // halves to the even neighbour
            }
        }
        return;
    }
#pragma omp parallel for schedule(static) if (worthParallel(w, h))
    for (int64_t y = 0; y < h; ++y) {
        uint8_t* p = bitmap.scanline(y);
        for (int64_t x = 0; x < w; ++x) {
            uint8_t* px = p + 3 * x;
            THSL c = rgbToHsl({px[0], px[1], px[2]});
            // The factor runs from 0 to 2, so saturation is capped at one.
            c.s = std::min(1.0, c.s * satFactor);
            if (c.s <= 0 && light == 0) {
                // Exact grey: no detour through fractions.
                const int mx = std::max({px[0], px[1], px[2]}), mn = std::min({px[0], px[1], px[2]});
                px[0] = px[1] = px[2] = uint8_t(rtl::roundHalfEven(int64_t(mx + mn), 2));
                continue;
            }
            c.h += hueShift;
            if (c.h < 0) c.h += 1;
            if (c.h >= 1) c.h -= 1;
            // Negative lightness scales towards black and positive moves towards white: l = 0.4
            // with +50 gives 0.4 + 0.6 * 0.5 = 0.7.
            c.l = light < 0 ? c.l * (1 + light) : c.l + (1 - c.l) * light;
            const TRGB out = hslToRgb(c);
            px[0] = out.r, px[1] = out.g, px[2] = out.b;
        }
    }
}

void negative(TBitmap& bitmap) {
    TChannelLut lut;
    for (int v = 0; v < 256; ++v) lut[std::size_t(v)] = uint8_t(255 - v);
    applyChannelLuts(bitmap, lut, lut, lut);
}

void contrast(TBitmap& bitmap, double amount) {
    const double c = std::clamp(amount, -100.0, 100.0);
    if (c == 0) return;
    TChannelLut lut;
    for (int v = 0; v < 256; ++v) {
        int64_t out;
        // At 100 the divisor 100 - c would be zero, so the curve becomes a threshold at 128.
        if (c == 100) {
            out = v >= 128 ? 255 : 0;
        } else {
            // 127.5 + (v - 127.5) k with k = (100 + c) / (100 - c), all doubled
            // to stay in whole numbers: (255 (100 - c) + (2v - 255)(100 + c)) / (2 (100 - c)).
            if (c == std::floor(c)) {  // whole amounts, the usual case: exact ties
                const int64_t ci = int64_t(c);
                // Example: c = 20 and v = 200 give (20400 + 17400) / 160 = 236.25, rounded to 236.
                // At c = -100 every value becomes 51000 / 400 = 127.5, which rounds to 128.
                out = rtl::roundHalfEven(255 * (100 - ci) + (2 * int64_t(v) - 255) * (100 + ci), 2 * (100 - ci));
            } else {
                const double num = 255 * (100 - c) + (2.0 * v - 255) * (100 + c);
                out = rtl::roundHalfEven(num / (2 * (100 - c)));
            }
        }
        lut[std::size_t(v)] = uint8_t(std::clamp<int64_t>(out, 0, 255));
    }
    applyChannelLuts(bitmap, lut, lut, lut);
}

void convertToGray(TBitmap& bitmap, TGreyCoefficients weights) {
    // Per-channel products from tables; the sum and division stay exact.
    // 64 bits: the weights are not limited to percentages, and 32-bit
    // products of large ones would wrap round instead of clamping.
    std::array<int64_t, 256> wr, wg, wb;
    for (int v = 0; v < 256; ++v) {
        wr[std::size_t(v)] = int64_t(v) * weights.red;
        wg[std::size_t(v)] = int64_t(v) * weights.green;
        wb[std::size_t(v)] = int64_t(v) * weights.blue;
    }
    const int64_t h = bitmap.height(), w = bitmap.width();
#pragma omp parallel for schedule(static) if (worthParallel(w, h))
    for (int64_t y = 0; y < h; ++y) {
        uint8_t* p = bitmap.scanline(y);
        for (int64_t x = 0; x < w; ++x) {
            uint8_t* px = p + 3 * x;
            // The weights are hundredths: with 30, 59 and 11, a pure red 255 gives 7650 / 100 =
            // 76, truncated. Sums outside 0..255, such as those from negative weights, are
            // clamped.
            const int64_t grey = std::clamp<int64_t>((wr[px[0]] + wg[px[1]] + wb[px[2]]) / 100, 0, 255);
            px[0] = px[1] = px[2] = uint8_t(grey);
        }
    }
}

void convertToGray(TBitmap& bitmap) { convertToGray(bitmap, greyCoefficients()); }

namespace {

TChannelLut levelsLut(int low, int high) {
    TChannelLut lut;
    for (int v = 0; v < 256; ++v) {
        // A channel whose low is not below its high maps to itself.
        if (low >= high)
            lut[std::size_t(v)] = uint8_t(v);
        else if (v <= low)
            lut[std::size_t(v)] = 0;
        else if (v >= high)
            lut[std::size_t(v)] = 255;
        else
            lut[std::size_t(v)] = uint8_t(rtl::roundHalfEven(int64_t(v - low) * 255, int64_t(high - low)));
    }
    return lut;
}

}  // namespace

void histEqualize(TBitmap& bitmap, TRGB low, TRGB high) {
    // Returns early only when the table for every channel would be the identity.
    if (low.r >= high.r && low.g >= high.g && low.b >= high.b) return;
    applyChannelLuts(bitmap, levelsLut(low.r, high.r), levelsLut(low.g, high.g), levelsLut(low.b, high.b));
}

}  // namespace imagepack
