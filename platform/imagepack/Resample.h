#pragma once
// Resampling to a new size. Separable: rows first, then columns; pixel
// centres aligned (output pixel x samples the source at (x + 0.5) * s - 0.5
// with s = source / target size); when shrinking, the filter is widened by
// the scale so every source pixel contributes; weights normalised to 1;
// pixels beyond the edge repeat the edge pixel. An alpha plane is resampled
// the same way. rfNone takes the nearest source pixel.
//
// Size convention: a size of -1 follows the other side in proportion
// (rounded half-to-even, never below 1; both -1 keep the size); 0 keeps
// the current size of that side; other negative sizes count as their
// absolute value. Resampling to the same size changes nothing.
#include <cstdint>
#include <functional>

#include "Bitmap.h"
#include "ResampleFilter.h"

namespace imagepack {

struct TBitmapSize {
    int64_t width = 0, height = 0;
    friend bool operator==(const TBitmapSize&, const TBitmapSize&) = default;
};

// The size the convention gives for a source of sourceWidth x sourceHeight.
TBitmapSize resolveResampleSize(int64_t sourceWidth, int64_t sourceHeight, int64_t newWidth, int64_t newHeight);

// Resamples the bitmap in place.
void resample(TBitmap& bitmap, int64_t newWidth, int64_t newHeight, TResampleFilter filter);
// Resamples source into target (any previous content of target is
// replaced); source and target may not be the same bitmap.
void resampleTo(const TBitmap& source, TBitmap& target, int64_t newWidth, int64_t newHeight, TResampleFilter filter);

// Resamples one plane of `channels` interleaved bytes a pixel to
// targetWidth x targetHeight (both positive) without storing the result:
// every row goes to sink(y, row) (targetWidth * channels bytes, valid
// during the call), each row exactly once, from several threads at once,
// with the values resampleTo gives. A caller that only folds the result
// into another bitmap saves a whole plane that way. The same size hands
// the source rows on unchanged.
using TResampledRowSink = std::function<void(int64_t y, const uint8_t* row)>;
void resamplePlaneRows(const uint8_t* source, int64_t sourceWidth, int64_t sourceHeight, int channels,
                       int64_t targetWidth, int64_t targetHeight, TResampleFilter filter, const TResampledRowSink& sink);

}  // namespace imagepack
