/*
 * Blurs a bitmap in place with a separable Gaussian in integer fixed point. blur turns the radius
 * into a kernel reach and weights once. blurPlane then runs on the colour plane and, when one
 * exists, on the alpha plane. Each call does a row pass into a 16-bit buffer that keeps eight
 * extra bits, then a column pass that rounds back to bytes.
 */
#include "Blur.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ParallelRows.h"
#include "platform/rtl/SysUtils.h"

namespace imagepack {

namespace {

constexpr int WeightBits = 16;  // weights sum to 1 << 16
constexpr int MidBits = 8;      // between the passes: 1/256 level
constexpr std::size_t Chunk = 2048;

// Gaussian weights for offsets -reach..reach in fixed point, summing
// exactly to one (the rounding remainder goes to the centre).
std::vector<uint32_t> gaussianWeights(double sigma, int64_t reach) {
    std::vector<double> w(std::size_t(2 * reach + 1));
    double total = 0;
    for (int64_t i = -reach; i <= reach; ++i) total += w[std::size_t(i + reach)] = std::exp(-double(i * i) / (2 * sigma * sigma));
    std::vector<uint32_t> fixed(w.size());
    int64_t sum = 0;
    for (std::size_t k = 0; k < w.size(); ++k) sum += fixed[k] = uint32_t(rtl::roundHalfEven(w[k] / total * (1 << WeightBits)));
    // Rounding each weight on its own can leave the sum a few units above or below 65536. Adding
    // the difference to the centre makes the weights sum to exactly one, so a flat area keeps its
    // value.
    fixed[std::size_t(reach)] = uint32_t(int64_t(fixed[std::size_t(reach)]) + (int64_t(1) << WeightBits) - sum);
    return fixed;
}

void blurPlane(uint8_t* data, int64_t width, int64_t height, int ch, const std::vector<uint32_t>& weights, int64_t reach) {
    const std::size_t rowLen = std::size_t(width) * std::size_t(ch);
    const int64_t taps = int64_t(weights.size());
    std::vector<uint16_t> mid(rowLen * std::size_t(height));

#pragma omp parallel if (worthParallel(width, height))
    {
        // The row with `reach` edge pixels repeated on both sides.
        std::vector<uint8_t> padded(std::size_t(width + 2 * reach) * std::size_t(ch));
        std::vector<uint32_t> acc(rowLen);
#pragma omp for schedule(static)
        for (int64_t y = 0; y < height; ++y) {
            const uint8_t* in = data + std::size_t(y) * rowLen;
            for (int64_t x = -reach; x < width + reach; ++x) {
                const int64_t sx = std::clamp<int64_t>(x, 0, width - 1);
                for (int c = 0; c < ch; ++c) padded[std::size_t((x + reach) * ch + c)] = in[sx * ch + c];
            }
            std::fill(acc.begin(), acc.end(), 0u);
            for (std::size_t c0 = 0; c0 < rowLen; c0 += Chunk) {  // the sums of a chunk stay in cache
                const std::size_t c1 = std::min(rowLen, c0 + Chunk);
                for (int64_t k = 0; k < taps; ++k) {
                    const uint32_t w = weights[std::size_t(k)];
                    if (w == 0) continue;
                    // Tap k reads the padded row from pixel k onward, so output x sums the source
                    // pixels x - reach .. x + reach, with the edge pixels repeated.
                    const uint8_t* p = padded.data() + k * ch;
                    uint32_t* a = acc.data();
#pragma omp simd
                    for (std::size_t i = c0; i < c1; ++i) a[i] += w * p[i];
                }
            }
            uint16_t* out = mid.data() + std::size_t(y) * rowLen;
#pragma omp simd
            // Keeps 8 of the 16 fraction bits, rounding; the largest possible sum, 255 * 65536,
            // becomes 65280.
            for (std::size_t i = 0; i < rowLen; ++i)
                out[i] = uint16_t((acc[i] + (1u << (WeightBits - MidBits - 1))) >> (WeightBits - MidBits));
        }

#pragma omp for schedule(static)
        // The implicit barrier at the end of the row loop makes sure every row of mid is written
        // before any thread reads columns from it.
        for (int64_t y = 0; y < height; ++y) {
            std::fill(acc.begin(), acc.end(), 0u);
            for (std::size_t c0 = 0; c0 < rowLen; c0 += Chunk) {
                const std::size_t c1 = std::min(rowLen, c0 + Chunk);
                for (int64_t k = 0; k < taps; ++k) {
                    const uint32_t w = weights[std::size_t(k)];
                    if (w == 0) continue;
                    const uint16_t* in = mid.data() + std::size_t(std::clamp<int64_t>(y + k - reach, 0, height - 1)) * rowLen;
                    uint32_t* a = acc.data();
#pragma omp simd
                    for (std::size_t i = c0; i < c1; ++i) a[i] += w * in[i];
                }
            }
            uint8_t* out = data + std::size_t(y) * rowLen;
#pragma omp simd
            // Drops the remaining 24 fraction bits with rounding. The worst sum, 65280 * 65536
            // plus the rounding bias, is 4286578688, still below 2^32, so the uint32_t
            // accumulators cannot wrap.
            for (std::size_t i = 0; i < rowLen; ++i)
                out[i] = uint8_t((acc[i] + (1u << (WeightBits + MidBits - 1))) >> (WeightBits + MidBits));
        }
    }
}

}  // namespace

void blur(TBitmap& bitmap, double radius) {
    if (!(radius > 0) || bitmap.empty()) return;
    const double sigma = std::min(radius, 1000.0);
    const int64_t reach = int64_t(std::ceil(3 * sigma));
    const std::vector<uint32_t> weights = gaussianWeights(sigma, reach);
    // Example: radius 0.1 gives reach 1 and outer weights near e^-50. Those round to zero, so all
    // 65536 sits on the centre and blurring would change nothing.
    if (weights[std::size_t(reach)] == (1u << WeightBits)) return;  // too narrow to reach a neighbour
    blurPlane(bitmap.data(), bitmap.width(), bitmap.height(), 3, weights, reach);
    if (bitmap.hasAlpha()) blurPlane(bitmap.alphaData(), bitmap.width(), bitmap.height(), 1, weights, reach);
}

}  // namespace imagepack
