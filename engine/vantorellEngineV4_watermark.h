#pragma once
// The watermark over the edited photo: once, fitted and placed at one of
// nine positions and blended in by its opacity; or repeated over the whole
// photo by ImageMagick's composite.
#include <cstdint>
#include <string>

#include "helpers/CommandLine.h"
#include "platform/imagepack/Bitmap.h"

namespace engine {

struct TWatermarkPosition {
    int64_t left = 0, top = 0;
    friend bool operator==(const TWatermarkPosition&, const TWatermarkPosition&) = default;
};

// Top-left corner of a w x h watermark on a photoWidth x photoHeight photo
// for a position word, centres rounded half-to-even. The words are upper
// case and exact; their east and west run mirrored to the compass: "NE",
// "E" and "SE" stand on the left, "NW", "W" and "SW" on the right, "N",
// "C" and "S" in the middle. Any other word (lower case included) gives
// (0, 0).
TWatermarkPosition watermarkPosition(const std::string& word, int64_t photoWidth, int64_t photoHeight,
                                     int64_t width, int64_t height);

// The layer transparency for an opacity in percent: opacity * 2.55
// rounded half-to-even, computed in whole numbers (50 gives 128; the
// double 50 * 2.55 lies just below 127.5), limited to 0..255.
int32_t watermarkTransparency(int32_t opacityPercent);

// Makes the watermark fit the photo; it is never enlarged. Without
// scaling it is cut to the photo's height (top rows kept), then to its
// width (left columns kept). With scaling it is resampled (B-spline) to
// the photo's height in proportion, then, if still wider, to its width.
void fitWatermark(imagepack::TBitmap& watermark, int64_t photoWidth, int64_t photoHeight, bool scale);

// composite  -tile WATERMARK -dissolve N% INPUT RESULT, with the command
// text spaced exactly so (two blanks before "-tile").
helpers::TCommandLine tiledWatermarkCommand(const std::string& compositePath, const std::string& watermarkImage,
                                            int32_t opacityPercent, const std::string& input,
                                            const std::string& result);

}  // namespace engine
