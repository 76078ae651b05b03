/*
 * Blends an upper bitmap into a lower one in place, at an offset, with an opacity, a transparency
 * and one of several operations. blendChannel gives the result of a channel operation for an upper
 * value t and a lower value b. blendPixel does the same for a whole pixel, and does luminosity,
 * saturation and color in HSL. blendBitmap clips to the overlap and turns the opacity into an
 * exact fraction. It then builds 256 x 256 tables, so that per-channel work becomes lookups, and
 * spreads the rows over OpenMP threads.
 */
#include "Blend.h"
#include "ParallelRows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "ColorSpace.h"
#include "platform/rtl/SysUtils.h"

namespace imagepack {

// t is the upper channel and b the lower one, both in 0..255. The whole-pixel operations return b
// here because blendPixel handles them through HSL.
int blendChannel(TBlendOperation operation, int t, int b) {
    switch (operation) {
        case ielNormal:
            return t;
        case ielOverlay:
            // For example, b = 64 and t = 200 give (64 * 200) >> 7 = 100.
            return b < 128 ? (b * t) >> 7 : 255 - (((255 - t) * (255 - b)) >> 7);
        case ielXFader: {
            // m is a multiply and s a screen, and b weighs between them: t = b = 128 gives m = 64,
            // s = 192 and a result of 64 + 64 = 128.
            const int m = (t * b) / 256;
            const int s = 255 - ((255 - b) * (255 - t)) / 256;
            return m + (((s - m) * b) >> 8);
        }
        case ielScreen:
            // The whole expression truncated: (255*255 - product) / 255.
            return (255 * 255 - (255 - b) * (255 - t)) / 255;
        case ielMIN:
            return std::min(b, t);
        case ielExclusion:
            return std::clamp(b + t - (t * b) / 128, 0, 255);
        case ielDiv:
            // A zero divisor counts as 1, so the result is b. Any t above b gives 0.
            return b / (t == 0 ? 1 : t);
        case ielSoftLight:
            // Not reached by any blend-mode word; a smooth soft light:
            // b * (b + 2t(255 - b)/255) / 255 in integers.
            return (b * (255 * b + 2 * t * (255 - b))) / (255 * 255);
        case ielLuminosity:
        case ielSaturation:
        case ielColor:
            return b;
    }
    // A value outside the enum falls back to the upper channel, as ielNormal does.
    return t;
}

bool isWholePixelOperation(TBlendOperation operation) {
    return operation == ielLuminosity || operation == ielSaturation || operation == ielColor;
}

namespace {

// The HSL components straight from the byte channels: only those an
// operation needs are computed (each costs a division).
struct TChannelsRange {
    int r, g, b, mx, mn;
    explicit TChannelsRange(TRGB c)
        : r(c.r), g(c.g), b(c.b), mx(std::max({r, g, b})), mn(std::min({r, g, b})) {}
    double lightness() const { return (mx + mn) / 510.0; }
    double saturation() const {
        const int d = mx - mn, sum = mx + mn;
        if (d == 0) return 0;
        // The divisor cannot be zero: d > 0 means mx > 0 and mn < 255. For (255, 0, 0) the sum is
        // 255, so the divisor is 510 - 255 and the saturation is 1.
        return double(d) / double(sum < 255 ? sum : 510 - sum);
    }
    double hue() const {
        const int d = mx - mn;
        if (d == 0) return 0;
        double h;
        // A maximum in red gives -1..1, in green 1..3 and in blue 3..5. For (255, 0, 255) h is -1,
        // divided by 6 it is -1/6, and it wraps to 5/6.
        if (r == mx)
            h = double(g - b) / d;
        else if (g == mx)
            h = 2 + double(b - r) / d;
        else
            h = 4 + double(r - g) / d;
        h /= 6;
        return h < 0 ? h + 1 : h;
    }
};

}  // namespace

TRGB blendPixel(TBlendOperation operation, TRGB upper, TRGB lower) {
    if (isWholePixelOperation(operation)) {
        const TChannelsRange u(upper), l(lower);
        THSL mixed;
        // Luminosity takes only the upper lightness, Saturation only the upper saturation, and
        // Color the upper hue and saturation; the rest comes from the lower pixel.
        if (operation == ielLuminosity)
            mixed = {l.hue(), l.saturation(), u.lightness()};
        else if (operation == ielSaturation)
            mixed = {l.hue(), u.saturation(), l.lightness()};
        else
            mixed = {u.hue(), u.saturation(), l.lightness()};
        return hslToRgb(mixed);
    }
    return {uint8_t(blendChannel(operation, upper.r, lower.r)), uint8_t(blendChannel(operation, upper.g, lower.g)),
            uint8_t(blendChannel(operation, upper.b, lower.b))};
}

namespace {

// The opacity as numerator / denominator.
struct TFraction {
    int64_t num, den;
};

TFraction opacityFraction(double opacity) {
    // The negated test also catches NaN.
    if (!(opacity > 0)) return {0, 100};  // NaN and negatives blend nothing
    if (opacity >= 1) return {100, 100};
    const double percent = opacity * 100;
    const int64_t whole = rtl::roundHalfEven(percent);
    if (std::fabs(percent - double(whole)) < 1e-9) return {whole, 100};
    constexpr int64_t fine = int64_t(1) << 24;
    return {rtl::roundHalfEven(opacity * double(fine)), fine};
}

// Exact num / den (both >= 0, den > 0) rounded half to even.
inline int divideHalfEven(int64_t num, int64_t den) {
    // The remainder is compared with what is left to the next multiple. For 7 / 2 the tie rounds
    // the odd 3 up to 4; for 5 / 2 the even 2 stays.
    int64_t q = num / den;
    const int64_t r = num - q * den;
    const int64_t rest = den - r;
    if (r > rest || (r == rest && (q & 1))) ++q;
    return int(q);
}

using TTable = std::vector<uint8_t>;  // 256 x 256, index (first << 8) | second

// mix[f][b] = round((f * w + b * (den255 - w)) / den255).
TTable mixTable(int64_t weight, int64_t den255) {
    // At opacity 50/100 and transparency 255 the weight is 12750 of 25500, so f = 255 and b = 0
    // give 127.5, which rounds half to even to 128.
    TTable mix(65536);
    for (int f = 0; f < 256; ++f)
        for (int b = 0; b < 256; ++b) mix[(f << 8) | b] = uint8_t(divideHalfEven(f * weight + b * (den255 - weight), den255));
    return mix;
}

// f[t][b] for a channel operation.
TTable operationTable(TBlendOperation operation) {
    TTable f(65536);
    for (int t = 0; t < 256; ++t)
        for (int b = 0; b < 256; ++b) f[(t << 8) | b] = uint8_t(std::clamp(blendChannel(operation, t, b), 0, 255));
    return f;
}

}  // namespace

void blendBitmap(TBitmap& lower, const TBitmap& upper, const TBlendParams& params) {
    const TFraction opacity = opacityFraction(params.opacity);
    const int64_t transparency = std::clamp<int64_t>(params.transparency, 0, 255);
    if (opacity.num == 0 || transparency == 0 || lower.empty() || upper.empty()) return;

    // Overlap in lower coordinates.
    const int64_t x0 = std::max<int64_t>(0, params.offsetX), y0 = std::max<int64_t>(0, params.offsetY);
    const int64_t x1 = std::min(lower.width(), params.offsetX + upper.width());
    const int64_t y1 = std::min(lower.height(), params.offsetY + upper.height());
    if (x0 >= x1 || y0 >= y1) return;

    // Full weight is the opacity denominator times 255, because transparency and alpha both run to
    // 255.
    const int64_t den255 = opacity.den * 255;
    const bool wholePixel = isWholePixelOperation(params.operation);
    const bool upperAlpha = upper.hasAlpha();
    const TTable f = wholePixel ? TTable() : operationTable(params.operation);
    // Without an alpha plane the weight is the same everywhere: one table
    // then gives the whole result of a channel from (t, b).
    TTable direct, mix;
    if (!upperAlpha) {
        mix = mixTable(opacity.num * transparency, den255);
        if (!wholePixel) {
            direct.resize(65536);
            // The low byte of i is b, so each entry is mix applied to f(t, b) and b.
            for (int i = 0; i < 65536; ++i) direct[std::size_t(i)] = mix[(std::size_t(f[std::size_t(i)]) << 8) | (i & 255)];
        }
    }

#pragma omp parallel for schedule(static) if (worthParallel(x1 - x0, y1 - y0))
    for (int64_t y = y0; y < y1; ++y) {
        uint8_t* lo = lower.scanline(y) + 3 * x0;
        const uint8_t* up = upper.scanline(y - params.offsetY) + 3 * (x0 - params.offsetX);
        const uint8_t* alpha = upperAlpha ? upper.alphaScanline(y - params.offsetY) + (x0 - params.offsetX) : nullptr;
        const int64_t n = x1 - x0;
        if (!upperAlpha && !wholePixel) {
            const uint8_t* d = direct.data();
            // One table serves all three channels, so the row is walked as 3n bytes.
            for (int64_t i = 0; i < 3 * n; ++i) lo[i] = d[(unsigned(up[i]) << 8) | lo[i]];
            continue;
        }
        for (int64_t x = 0; x < n; ++x) {
            uint8_t* b = lo + 3 * x;
            const uint8_t* t = up + 3 * x;
            uint8_t fv[3];
            if (wholePixel) {
                const TRGB r = blendPixel(params.operation, {t[0], t[1], t[2]}, {b[0], b[1], b[2]});
                fv[0] = r.r, fv[1] = r.g, fv[2] = r.b;
            } else {
                for (int c = 0; c < 3; ++c) fv[c] = f[(unsigned(t[c]) << 8) | b[c]];
            }
            if (!upperAlpha) {
                for (int c = 0; c < 3; ++c) b[c] = mix[(unsigned(fv[c]) << 8) | b[c]];
                continue;
            }
            // Transparency caps the alpha. A pixel of weight zero is left as it is.
            const int64_t w = opacity.num * std::min<int64_t>(transparency, alpha[x]);
            if (w == 0) continue;
            // The weight changes per pixel, so it is divided exactly here, with the same rounding
            // as the tables.
            for (int c = 0; c < 3; ++c) b[c] = uint8_t(divideHalfEven(fv[c] * w + b[c] * (den255 - w), den255));
        }
    }
}

}  // namespace imagepack
