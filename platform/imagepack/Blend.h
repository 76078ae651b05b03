#pragma once
// The blend of one bitmap over another: the arithmetic of the layer merge.
//
// For every covered pixel and channel, with t the upper value, b the lower
// value and f the operation:
//   a      = opacity * min(transparency, upper alpha) / 255
//            (alpha 255 when the upper bitmap has none)
//   result = f(t, b) * a + b * (1 - a), rounded half-to-even.
// The opacity is taken as an exact fraction: a whole percentage when it is
// one (the engine's opacities all are), else a fraction of 2^24; so the
// result is exact integer arithmetic and ties really are ties.
#include <cstdint>

#include "Bitmap.h"
#include "ImageView.h"

namespace imagepack {

// f(t, b) of an operation that works channel by channel. The three whole-
// pixel operations (luminosity, saturation, colour) return b here; use
// blendPixel for them.
int blendChannel(TBlendOperation operation, int upper, int lower);
// f of a whole pixel, for every operation.
TRGB blendPixel(TBlendOperation operation, TRGB upper, TRGB lower);
// True for the operations that work on whole pixels in the HSL model.
bool isWholePixelOperation(TBlendOperation operation);

struct TBlendParams {
    double opacity = 1.0;        // 0..1, clamped
    int32_t transparency = 255;  // 0..255, clamped
    TBlendOperation operation = ielNormal;
    // Position of the upper bitmap's top-left pixel over the lower bitmap.
    int64_t offsetX = 0, offsetY = 0;
};

// Blends upper into lower where they overlap; the lower bitmap keeps its
// size, its alpha plane and every pixel the upper one does not cover.
void blendBitmap(TBitmap& lower, const TBitmap& upper, const TBlendParams& params);

}  // namespace imagepack
