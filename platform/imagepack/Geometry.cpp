/*
 * Rearranges a bitmap's pixels. Flips and quarter turns move bytes without changing them, other
 * angles resample into the turned bounding box, and crop copies the overlap of a rectangle into a
 * background-filled bitmap. Flip works in place; rotation and crop, when they change anything,
 * build a fresh bitmap and move it over the caller's. The alpha plane goes through each path next
 * to the colour plane. rotateAndCrop calls straightenedCropSize, rotate and crop in that order,
 * and the row loops run under OpenMP only when worthParallel accepts the size.
 */
#include "Geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "ParallelRows.h"

namespace imagepack {

// Each loop step touches only its own pair of rows (vertical) or its own row (horizontal), so
// parallel steps never write the same bytes.
void flip(TBitmap& bitmap, TFlipDirection direction) {
    const int64_t w = bitmap.width(), h = bitmap.height();
    const bool alpha = bitmap.hasAlpha();
    if (direction == fdVertical) {
#pragma omp parallel for schedule(static) if (worthParallel(w, h))
        // Rows y and h - 1 - y swap for y below h / 2; with odd h the middle row stays, e.g. h = 5
        // swaps 0 with 4 and 1 with 3.
        for (int64_t y = 0; y < h / 2; ++y) {
            std::swap_ranges(bitmap.scanline(y), bitmap.scanline(y) + bitmap.rowBytes(), bitmap.scanline(h - 1 - y));
            if (alpha) std::swap_ranges(bitmap.alphaScanline(y), bitmap.alphaScanline(y) + w, bitmap.alphaScanline(h - 1 - y));
        }
        return;
    }
#pragma omp parallel for schedule(static) if (worthParallel(w, h))
    for (int64_t y = 0; y < h; ++y) {
        uint8_t* p = bitmap.scanline(y);
        // Swaps the three-byte pixels x and w - 1 - x; the alpha row, one byte per pixel, is
        // simply reversed.
        for (int64_t x = 0; x < w / 2; ++x) std::swap_ranges(p + 3 * x, p + 3 * x + 3, p + 3 * (w - 1 - x));
        if (alpha) std::reverse(bitmap.alphaScanline(y), bitmap.alphaScanline(y) + w);
    }
}

namespace {

// Quarter turns counter-clockwise (1..3). Output row y reads a straight
// line of the source: a column for one or three turns, a row backwards for
// two. Tiles keep the rows read and written in cache.
template <int Channels>
void turnPlane(const uint8_t* src, int64_t w, int64_t h, uint8_t* dst, int turns) {
    // One or three turns swap the sides, e.g. 4 x 3 becomes 3 x 4; two turns keep them.
    const int64_t ow = turns == 2 ? w : h, oh = turns == 2 ? h : w;
    // Both planes are addressed as packed rows, w * Channels and ow * Channels bytes apart.
    const int64_t srcRow = w * Channels, dstRow = ow * Channels;
    constexpr int64_t Tile = 64;
#pragma omp parallel for schedule(static) if (worthParallel(w, h))
    // Threads split the output into bands of 64 rows, and each output byte is written by exactly
    // one iteration.
    for (int64_t ty = 0; ty < oh; ty += Tile)
        for (int64_t tx = 0; tx < ow; tx += Tile) {
            const int64_t yEnd = std::min(oh, ty + Tile), xEnd = std::min(ow, tx + Tile);
            for (int64_t y = ty; y < yEnd; ++y) {
                // Source of output (tx, y) and the step to (tx + 1, y).
                const uint8_t* s;
                int64_t step;
                switch (turns) {
                    // One turn: output (x, y) reads source column w - 1 - y, row x, so the
                    // source's top-right pixel lands at output (0, 0).
                    case 1: s = src + tx * srcRow + (w - 1 - y) * Channels, step = srcRow; break;
                    // Two turns: source (w - 1 - x, h - 1 - y), walking a source row backwards.
                    case 2: s = src + (h - 1 - y) * srcRow + (w - 1 - tx) * Channels, step = -Channels; break;
                    // Three turns: source column y read from its bottom row up, source (y, h - 1 -
                    // x).
                    default: s = src + (h - 1 - tx) * srcRow + y * Channels, step = -srcRow; break;
                }
                uint8_t* d = dst + y * dstRow + tx * Channels;
                for (int64_t x = tx; x < xEnd; ++x, s += step, d += Channels)
                    for (int c = 0; c < Channels; ++c) d[c] = s[c];
            }
        }
}

void quarterTurns(TBitmap& bitmap, int turns) {
    const int64_t w = bitmap.width(), h = bitmap.height();
    // A new bitmap is needed because odd turns swap width and height.
    TBitmap out(turns == 2 ? w : h, turns == 2 ? h : w);
    turnPlane<3>(bitmap.data(), w, h, out.data(), turns);
    if (bitmap.hasAlpha()) {
        // The output gets alpha only when the source has it, turned by the same code with one
        // channel.
        out.addAlpha();
        turnPlane<1>(bitmap.alphaData(), w, h, out.alphaData(), turns);
    }
    bitmap = std::move(out);
}

// The number of quarter turns when the angle is a multiple of 90, else -1.
int quarterTurnsOf(double angle) {
    const double q = angle / 90;
    // A non-integer quotient, such as 45 / 90, means a free rotation.
    if (!std::isfinite(q) || q != std::floor(q)) return -1;
    // The remainder is taken before the integer conversion so huge multiples of 90 stay in range;
    // fmod keeps the sign, so + 4 then % 4 maps negatives: -90 gives q = -1 and 3 turns, 450 gives
    // 1.
    return int(((int64_t(std::fmod(q, 4.0)) % 4) + 4) % 4);
}

void rotateFree(TBitmap& bitmap, double angle, bool antialias, TRGB background) {
    // Reduced mod 360 first, so the value handed to cos and sin stays below 2 pi in magnitude.
    const double theta = std::fmod(angle, 360.0) * std::numbers::pi / 180;
    const double c = std::cos(theta), s = std::sin(theta);
    const int64_t w = bitmap.width(), h = bitmap.height();
    const double bw = double(w) * std::fabs(c) + double(h) * std::fabs(s);
    const double bh = double(w) * std::fabs(s) + double(h) * std::fabs(c);
    // The 1e-9 keeps rounding noise from adding a column, so a bound of 100.0000000001 still gives
    // 100. Example: 100 x 50 at 45 degrees gives 106.07, so 107 wide.
    const int64_t ow = std::max<int64_t>(1, int64_t(std::ceil(bw - 1e-9)));
    const int64_t oh = std::max<int64_t>(1, int64_t(std::ceil(bh - 1e-9)));
    TBitmap out(ow, oh);
    const bool alpha = bitmap.hasAlpha();
    // Alpha starts at 0, so output pixels no source pixel reaches stay transparent; without alpha
    // they only get the background colour.
    if (alpha) out.addAlpha(0);
    const uint8_t bg[4] = {background.r, background.g, background.b, 0};
    const uint8_t* src = bitmap.data();
    const int64_t srcRow = 3 * w;

#pragma omp parallel for schedule(static) if (worthParallel(ow, oh))
    for (int64_t y = 0; y < oh; ++y) {
        uint8_t* o = out.scanline(y);
        uint8_t* oa = alpha ? out.alphaScanline(y) : nullptr;
        // u and v place the output pixel centre relative to the output centre; turned back by the
        // angle and shifted by the source centre they give the source point (fx, fy).
        const double v = double(y) + 0.5 - double(oh) / 2;
        for (int64_t x = 0; x < ow; ++x) {
            const double u = double(x) + 0.5 - double(ow) / 2;
            // Turned back into the source; pixel i covers [i, i + 1).
            const double fx = u * c - v * s + double(w) / 2;
            const double fy = u * s + v * c + double(h) / 2;
            uint8_t* px = o + 3 * x;
            if (!antialias) {
                // The nearest pixel is the floor; outside the source the background is written and
                // alpha stays 0.
                const int64_t ix = int64_t(std::floor(fx)), iy = int64_t(std::floor(fy));
                if (ix < 0 || iy < 0 || ix >= w || iy >= h) {
                    px[0] = bg[0], px[1] = bg[1], px[2] = bg[2];
                    continue;
                }
                const uint8_t* sp = bitmap.scanline(iy) + 3 * ix;
                px[0] = sp[0], px[1] = sp[1], px[2] = sp[2];
                if (alpha) oa[x] = bitmap.alphaScanline(iy)[ix];
                continue;
            }
            // The half-pixel shift measures from pixel centres, so (x0, y0) is the top-left of the
            // four neighbours; gx <= -1 or gx >= w means all four lie outside.
            const double gx = fx - 0.5, gy = fy - 0.5;
            if (gx <= -1 || gy <= -1 || gx >= double(w) || gy >= double(h)) {
                px[0] = bg[0], px[1] = bg[1], px[2] = bg[2];
                continue;
            }
            const int64_t x0 = int64_t(std::floor(gx)), y0 = int64_t(std::floor(gy));
            // Fractions in 1/256 steps; the four products always sum to 65536, so adding 32768 and
            // shifting by 16 rounds the mix. E.g. wx = 128, wy = 0 gives the two upper neighbours
            // 32768 each, their mean.
            const int32_t wx = int32_t((gx - double(x0)) * 256), wy = int32_t((gy - double(y0)) * 256);  // 0..255
            const int32_t weight[4] = {(256 - wx) * (256 - wy), wx * (256 - wy), (256 - wx) * wy, wx * wy};
            // The fast path reads the four neighbours straight from the packed source; it is
            // skipped when there is alpha, which must be mixed too.
            if (x0 >= 0 && y0 >= 0 && x0 + 1 < w && y0 + 1 < h && !alpha) {  // the common case: all four inside
                const uint8_t* p0 = src + y0 * srcRow + 3 * x0;
                const uint8_t* p1 = p0 + srcRow;
                for (int ch = 0; ch < 3; ++ch)
                    px[ch] = uint8_t((weight[0] * p0[ch] + weight[1] * p0[ch + 3] + weight[2] * p1[ch] + weight[3] * p1[ch + 3] + 32768) >> 16);
                continue;
            }
            // Neighbours outside the source count as background colour with alpha 0, which fades
            // the border.
            int32_t acc[4] = {0, 0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                const int64_t sx = x0 + (k & 1), sy = y0 + (k >> 1);
                const bool inside = sx >= 0 && sy >= 0 && sx < w && sy < h;
                const uint8_t* sp = inside ? bitmap.scanline(sy) + 3 * sx : bg;
                for (int ch = 0; ch < 3; ++ch) acc[ch] += weight[k] * sp[ch];
                if (alpha) acc[3] += weight[k] * (inside ? bitmap.alphaScanline(sy)[sx] : 0);
            }
            for (int ch = 0; ch < 3; ++ch) px[ch] = uint8_t((acc[ch] + 32768) >> 16);
            if (alpha) oa[x] = uint8_t((acc[3] + 32768) >> 16);
        }
    }
    bitmap = std::move(out);
}

}  // namespace

void rotate(TBitmap& bitmap, double angle, bool antialias, TRGB background) {
    // An empty bitmap or an infinite or NaN angle leaves the bitmap unchanged.
    if (bitmap.empty() || !std::isfinite(angle)) return;
    const int turns = quarterTurnsOf(angle);
    // Multiples of 360 change nothing, so no resampling blur is introduced.
    if (turns == 0) return;
    if (turns > 0)
        quarterTurns(bitmap, turns);
    else
        rotateFree(bitmap, angle, antialias, background);
}

TBitmapSize straightenedCropSize(int64_t width, int64_t height, double angle, double rate) {
    const double theta = std::fmod(angle, 360.0) * std::numbers::pi / 180;
    const double c = std::fabs(std::cos(theta)), s = std::fabs(std::sin(theta));
    const double w = double(width), h = double(height);
    // Example: 400 x 300 at 10 degrees gives k = min(400 / 446.0, 300 / 364.9) = 0.822; rate 2
    // takes 4 / 300 off, k' = 0.809, size 323 x 242.
    const double k = std::min(w / (w * c + h * s), h / (w * s + h * c));
    // A negative rate counts as 0 and k' never drops below 0; the floor is then lifted to at least
    // 1.
    const double tight = std::max(0.0, k - 2 * std::max(0.0, rate) / std::min(w, h));
    return {std::max<int64_t>(1, int64_t(std::floor(tight * w))), std::max<int64_t>(1, int64_t(std::floor(tight * h)))};
}

void rotateAndCrop(TBitmap& bitmap, double angle, double rate, TRGB background) {
    if (bitmap.empty() || !std::isfinite(angle)) return;
    if (quarterTurnsOf(angle) >= 0) {
        rotate(bitmap, angle, true, background);
        return;
    }
    // Computed from the size before rotation, since rotate replaces the bitmap with its larger
    // bounding box.
    const TBitmapSize keep = straightenedCropSize(bitmap.width(), bitmap.height(), angle, rate);
    rotate(bitmap, angle, true, background);
    // Centred by integer division, e.g. a bounding box 450 wide and a crop of 323 give left 63;
    // right and bottom are inclusive, hence the - 1.
    const int64_t left = (bitmap.width() - keep.width) / 2, top = (bitmap.height() - keep.height) / 2;
    crop(bitmap, left, top, left + keep.width - 1, top + keep.height - 1, background);
}

void crop(TBitmap& bitmap, int64_t left, int64_t top, int64_t right, int64_t bottom, TRGB background) {
    const int64_t w = bitmap.width(), h = bitmap.height();
    if (right < left || bottom < top) return;
    if (left == 0 && top == 0 && right == w - 1 && bottom == h - 1) return;
    TBitmap out(right - left + 1, bottom - top + 1);
    // The output is filled with background first, and only the overlap with the bitmap is copied
    // over it; alpha outside that overlap stays 0.
    out.fill(background);
    const bool alpha = bitmap.hasAlpha();
    if (alpha) out.addAlpha(0);
    // The part of the rectangle inside the bitmap.
    const int64_t x0 = std::max<int64_t>(left, 0), x1 = std::min(right + 1, w);
    const int64_t y0 = std::max<int64_t>(top, 0), y1 = std::min(bottom + 1, h);
    if (x0 < x1) {
#pragma omp parallel for schedule(static) if (worthParallel(x1 - x0, y1 - y0))
        for (int64_t y = y0; y < y1; ++y) {
            std::copy(bitmap.scanline(y) + 3 * x0, bitmap.scanline(y) + 3 * x1, out.scanline(y - top) + 3 * (x0 - left));
            if (alpha) std::copy(bitmap.alphaScanline(y) + x0, bitmap.alphaScanline(y) + x1, out.alphaScanline(y - top) + (x0 - left));
        }
    }
    bitmap = std::move(out);
}

}  // namespace imagepack
