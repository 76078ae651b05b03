#pragma once
// The size of the small nearest-neighbour copies the engine works on
// instead of the whole photo: the copy the white-balance tool measures and
// the copy the dynamics layer is blurred at. Each has a nominal width, the
// width it has for every photo whose sides are within 1:4; beyond that the
// copy follows the photo's area, so that a long strip is neither measured
// from a row or two nor, turned upright, measured whole.
#include <cstdint>

namespace engine {

struct TSampleSize {
    int64_t width = 0;
    int64_t height = 0;
    friend bool operator==(const TSampleSize&, const TSampleSize&) = default;
};

// Never fewer rows (or, for a tall photo, columns) than this in a copy,
// where the photo has them.
inline constexpr int64_t MinimumSampleRows = 8;

// The copy of a width x height photo:
// - sides within 1:4: nominalWidth wide (the photo's own width where it is
//   narrower), the height in proportion, rounded half to even, at least 1;
// - wider than 4:1: the rows of a 4:1 photo's copy (nominalWidth / 4, or
//   the photo's own where fewer), the width in proportion to them;
// - never more pixels than the copy of a 1:4 photo, 4 x nominalWidth^2: a
//   longer copy is scaled down to that area in the photo's proportions
//   (the same for a photo and its quarter turn), though not below
//   MinimumSampleRows rows or columns;
// - never larger than the photo on either side.
// An empty photo gives its own size.
TSampleSize analysisSampleSize(int64_t width, int64_t height, int64_t nominalWidth);

// Whether the photo's sides are within 1:4, where the copy is nominalWidth
// wide (or the photo's own width) and in proportion.
bool sidesWithinOneToFour(int64_t width, int64_t height);

}  // namespace engine
