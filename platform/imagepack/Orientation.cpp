/*
 * Turns a bitmap upright by its EXIF orientation, writing into a new bitmap. For each output
 * pixel, TSourceOf names the source pixel to copy. Orientations 5 to 8 swap width and height.
 * Alpha, when present, is copied by the same mapping. The result then replaces the input.
 */
#include "Orientation.h"

#include <cstring>
#include <utility>

namespace imagepack {

namespace {

// Where the output pixel (x, y) comes from in a w x h source.
struct TSourceOf {
    int32_t orientation;
    int64_t w, h;
    // Orientation 6 on a 4 x 3 source gives a 3 x 4 output. Output (0, 0) reads source (0, 2), the
    // bottom-left pixel, which is a quarter turn clockwise. Cases 5 to 8 use y for sx, so they
    // need w and h of the source, not of the output.
    void operator()(int64_t x, int64_t y, int64_t& sx, int64_t& sy) const {
        switch (orientation) {
            case 2: sx = w - 1 - x; sy = y; break;
            case 3: sx = w - 1 - x; sy = h - 1 - y; break;
            case 4: sx = x; sy = h - 1 - y; break;
            case 5: sx = y; sy = x; break;
            case 6: sx = y; sy = h - 1 - x; break;
            case 7: sx = w - 1 - y; sy = h - 1 - x; break;
            case 8: sx = w - 1 - y; sy = x; break;
            default: sx = x; sy = y; break;
        }
    }
};

}  // namespace

void applyExifOrientation(TBitmap& bitmap, int32_t orientation) {
    if (orientation < 2 || orientation > 8 || bitmap.empty()) return;
    const int64_t w = bitmap.width(), h = bitmap.height();
    // Orientations 5 to 8 transpose the axes, so the output is h wide and w high.
    const bool swapsSides = orientation >= 5;
    TBitmap out(swapsSides ? h : w, swapsSides ? w : h);
    if (bitmap.hasAlpha()) out.addAlpha();
    const TSourceOf sourceOf{orientation, w, h};
    const int64_t ow = out.width(), oh = out.height();
    const bool alpha = bitmap.hasAlpha();
#pragma omp parallel for schedule(static)
    for (int64_t y = 0; y < oh; ++y) {
        uint8_t* d = out.scanline(y);
        uint8_t* da = alpha ? out.alphaScanline(y) : nullptr;
        for (int64_t x = 0; x < ow; ++x) {
            int64_t sx, sy;
            sourceOf(x, y, sx, sy);
            std::memcpy(d + 3 * x, bitmap.scanline(sy) + 3 * sx, 3);
            if (da) da[x] = bitmap.alphaScanline(sy)[sx];
        }
    }
    // The input is kept untouched until every pixel has been read, because output and source
    // differ in shape for 5 to 8.
    bitmap = std::move(out);
}

}  // namespace imagepack
