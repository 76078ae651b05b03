#include "engine/analysisSample.h"

#include <algorithm>
#include <cmath>

#include "platform/rtl/SysUtils.h"

namespace engine {

bool sidesWithinOneToFour(int64_t width, int64_t height) {
    return width <= 4 * height && height <= 4 * width;
}

TSampleSize analysisSampleSize(int64_t width, int64_t height, int64_t nominalWidth) {
    if (width <= 0 || height <= 0 || nominalWidth <= 0) return {width, height};
    const int64_t inRangeWidth = std::min(nominalWidth, width);
    // The proportional height exactly as a resampling to that width gives it.
    const int64_t inRangeHeight = std::max<int64_t>(1, rtl::roundHalfEven(inRangeWidth * height, width));
    if (sidesWithinOneToFour(width, height)) return {inRangeWidth, inRangeHeight};

    TSampleSize size{inRangeWidth, inRangeHeight};
    if (width > height) {
        // A wide strip keeps the rows of a 4:1 photo's copy.
        const int64_t rows = std::min(height, nominalWidth / 4);
        const long double proportional = (long double)width * (long double)rows / (long double)height;
        size = {std::min<int64_t>(width, rtl::roundHalfEven(proportional)), rows};
    }

    const long double limit = 4.0L * (long double)nominalWidth * (long double)nominalWidth;
    if ((long double)size.width * (long double)size.height <= limit) return size;

    // Over the limit: the photo's proportions at that area, the same for the
    // photo and its quarter turn.
    const long double scale = std::sqrt(limit / ((long double)width * (long double)height));
    auto scaled = [scale](int64_t side) {
        return std::clamp<int64_t>(rtl::roundHalfEven((long double)side * scale), 1, side);
    };
    size = {scaled(width), scaled(height)};
    const int64_t maxPixels = int64_t(limit);
    // The short side keeps a few rows; the long one gives way.
    int64_t& shortSide = width < height ? size.width : size.height;
    int64_t& longSide = width < height ? size.height : size.width;
    const int64_t photoShort = std::min(width, height), photoLong = std::max(width, height);
    shortSide = std::max(shortSide, std::min(photoShort, MinimumSampleRows));
    longSide = std::min({longSide, photoLong, std::max<int64_t>(1, maxPixels / shortSide)});
    return size;
}

}  // namespace engine
