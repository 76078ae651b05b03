/*
 * Blurs a bitmap in place along one direction. It first builds per-tap pixel offsets and
 * fixed-point weights that add up to exactly 1 << 16. Each output row then sums its weighted taps,
 * read from a copy of the input, into a per-thread 32-bit accumulator. Taps that land outside the
 * picture are clamped to the nearest edge row or column. Rows are shared among threads only when
 * worthParallel says the picture is large enough.
 */
#include "MotionBlur.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "ParallelRows.h"
#include "platform/rtl/SysUtils.h"

namespace imagepack {

void motionBlur(TBitmap& bitmap, double angle, double radius, double sigma) {
    if (!(radius >= 1) || !std::isfinite(angle) || bitmap.empty()) return;
    // Rounding is half-to-even: a radius of 2.5 gives 2 + 1 = 3 taps (i = 0, 1, 2), and a radius
    // of 3.5 gives 5.
    const int64_t taps = rtl::roundHalfEven(std::min(radius, 1000.0)) + 1;
    constexpr int WeightBits = 16;
    // fmod keeps very large angles from losing precision in cos and sin, and its sign follows the
    // angle, so -90 and 270 give the same offsets.
    const double theta = std::fmod(angle, 360.0) * std::numbers::pi / 180;
    const std::size_t tapCount = static_cast<std::size_t>(taps);
    std::vector<int64_t> dx(tapCount), dy(tapCount);
    std::vector<double> w(tapCount);
    double total = 0;
    for (int64_t i = 0; i < taps; ++i) {
        dx[std::size_t(i)] = rtl::roundHalfEven(double(i) * std::cos(theta));
        dy[std::size_t(i)] = -rtl::roundHalfEven(double(i) * std::sin(theta));  // rows run downwards
        total += w[std::size_t(i)] = sigma > 0 ? std::exp(-double(i * i) / (2 * sigma * sigma)) : 1.0;
    }
    std::vector<uint32_t> weight(tapCount);
    int64_t sum = 0;
    // Each weight is its share of 65536, rounded. For 3 equal taps, each gets 21845, and the sum
    // is 65535.
    for (std::size_t i = 0; i < weight.size(); ++i) sum += weight[i] = uint32_t(rtl::roundHalfEven(w[i] / total * (1 << WeightBits)));
    // Tap 0 takes whatever rounding left over, so the weights sum to exactly 65536 and a flat area
    // keeps its value (21845 becomes 21846 above).
    weight[0] = uint32_t(int64_t(weight[0]) + (int64_t(1) << WeightBits) - sum);

    // Taps read neighbouring rows, so they must come from this unchanged copy while the bitmap's
    // rows are overwritten.
    const TBitmap source = bitmap;
    const int64_t width = bitmap.width(), height = bitmap.height();
    const std::size_t rowLen = bitmap.rowBytes();
#pragma omp parallel if (worthParallel(width, height))
    {
        // One accumulator per thread. At most 65536 * 255 per byte, so it never overflows 32 bits.
        std::vector<uint32_t> acc(rowLen);
#pragma omp for schedule(static)
        for (int64_t y = 0; y < height; ++y) {
            std::fill(acc.begin(), acc.end(), 0u);
            uint32_t* a = acc.data();
            for (std::size_t i = 0; i < tapCount; ++i) {
                // Rows above or below the picture repeat the first or last row.
                const uint8_t* row = source.scanline(std::clamp<int64_t>(y + dy[i], 0, height - 1));
                const int64_t d = dx[i];
                const uint32_t wi = weight[i];
                // Columns whose tap falls inside the row; the rest take the edge pixel.
                const int64_t inFrom = std::clamp<int64_t>(-d, 0, width), inTo = std::clamp<int64_t>(width - d, 0, width);
                for (int64_t x = 0; x < inFrom; ++x)
                    for (int c = 0; c < 3; ++c) a[3 * x + c] += wi * row[c];
                const uint8_t* shifted = row + 3 * d;
#pragma omp simd
                for (int64_t j = 3 * inFrom; j < 3 * inTo; ++j) a[j] += wi * shifted[j];
                // max() keeps this loop from revisiting columns already filled by the left-edge
                // loop when d is at least width and inTo clamps below inFrom.
                for (int64_t x = std::max(inFrom, inTo); x < width; ++x)
                    for (int c = 0; c < 3; ++c) a[3 * x + c] += wi * row[3 * (width - 1) + c];
            }
            uint8_t* out = bitmap.scanline(y);
            // Adding half of 65536 before the shift rounds to nearest instead of truncating.
            for (std::size_t j = 0; j < rowLen; ++j) out[j] = uint8_t((a[j] + (1u << (WeightBits - 1))) >> WeightBits);
        }
    }
}

}  // namespace imagepack
