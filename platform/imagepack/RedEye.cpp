/*
 * Clips the selection's bounding box to the bitmap, then tests every pixel inside the clipped box,
 * spreading rows over threads, and lowers red in place for each red pixel the selection contains.
 */
#include "RedEye.h"
#include "ParallelRows.h"

#include <algorithm>

namespace imagepack {

void removeRedEyes(TBitmap& bitmap, const TSelection& selection) {
    if (selection.empty() || bitmap.empty()) return;
    const TSelectionArea box = selection.bounds();
    const int64_t x0 = std::max<int64_t>(0, box.left), x1 = std::min<int64_t>(bitmap.width() - 1, box.right);
    const int64_t y0 = std::max<int64_t>(0, box.top), y1 = std::min<int64_t>(bitmap.height() - 1, box.bottom);
#pragma omp parallel for schedule(static) if (worthParallel(x1 - x0 + 1, y1 - y0 + 1))
    for (int64_t y = y0; y <= y1; ++y) {
        uint8_t* row = bitmap.scanline(y);
        for (int64_t x = x0; x <= x1; ++x) {
            uint8_t* p = row + 3 * x;
            const int r = p[0], gb = p[1] + p[2];
            if (4 * r <= 3 * gb || !selection.contains(x, y)) continue;
            // Half-to-even mean of green and blue.
            const int half = gb >> 1;
            // For example, g + b = 151 gives half 75, and both low bits are set, so red becomes
            // 76; g + b = 149 gives half 74 with an even low bit, so red stays at 74.
            p[0] = uint8_t(half + ((gb & 1) & (half & 1)));
        }
    }
}

}  // namespace imagepack
