/*
 * Remaps the three interleaved channels of every pixel in place, each through its own 256-entry
 * table. For large bitmaps the rows are split across threads.
 */
#include "ChannelLuts.h"
#include "ParallelRows.h"

namespace imagepack {

void applyChannelLuts(TBitmap& bitmap, const TChannelLut& red, const TChannelLut& green, const TChannelLut& blue) {
    const int64_t h = bitmap.height(), w = bitmap.width();
#pragma omp parallel for schedule(static) if (worthParallel(w, h))
    for (int64_t y = 0; y < h; ++y) {
        uint8_t* p = bitmap.scanline(y);
        for (int64_t x = 0; x < w; ++x) {
            p[3 * x] = red[p[3 * x]];
            p[3 * x + 1] = green[p[3 * x + 1]];
            p[3 * x + 2] = blue[p[3 * x + 2]];
        }
    }
}

}  // namespace imagepack
