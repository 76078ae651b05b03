#pragma once
// Small bitmaps for the processing-operation tests, made at test time.
#include <omp.h>

#include <cstdint>
#include <functional>

#include "platform/imagepack/Bitmap.h"

namespace imagepack::testing {

// Deterministic pseudo-random pixels (and alpha, when asked).
inline TBitmap noiseBitmap(int64_t width, int64_t height, uint32_t seed, bool withAlpha = false) {
    TBitmap bmp(width, height);
    uint32_t s = seed * 2654435761u + 1;
    auto next = [&s] {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return uint8_t(s >> 7);
    };
    for (int64_t y = 0; y < height; ++y) {
        uint8_t* p = bmp.scanline(y);
        for (std::size_t i = 0; i < bmp.rowBytes(); ++i) p[i] = next();
    }
    if (withAlpha) {
        bmp.addAlpha();
        for (int64_t y = 0; y < height; ++y)
            for (int64_t x = 0; x < width; ++x) bmp.alphaScanline(y)[x] = next();
    }
    return bmp;
}

// A smooth gradient with some structure: easier to reason about than noise.
inline TBitmap gradientBitmap(int64_t width, int64_t height) {
    TBitmap bmp(width, height);
    for (int64_t y = 0; y < height; ++y)
        for (int64_t x = 0; x < width; ++x)
            bmp.setPixel(x, y, {uint8_t(x * 255 / (width > 1 ? width - 1 : 1)), uint8_t(y * 255 / (height > 1 ? height - 1 : 1)),
                                uint8_t((x + y) % 256)});
    return bmp;
}

// Runs the operation on copies of the input with one thread and with many;
// returns both results.
struct TThreadRuns {
    TBitmap single, many;
};
inline TThreadRuns runWithOneAndManyThreads(const TBitmap& input, const std::function<void(TBitmap&)>& operation) {
    const int before = omp_get_max_threads();
    TThreadRuns runs{input, input};
    omp_set_num_threads(1);
    operation(runs.single);
    omp_set_num_threads(before > 4 ? before : 7);  // an odd count splits rows unevenly
    operation(runs.many);
    omp_set_num_threads(before);
    return runs;
}

}  // namespace imagepack::testing
