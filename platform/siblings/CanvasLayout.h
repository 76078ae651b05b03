#pragma once
// A photo placed on a canvas: scaled to fit inside the canvas less its
// margin on every side, aspect kept, centred.
#include <cstdint>
#include <string>

#include "platform/imagepack/Bitmap.h"

namespace standins {

struct TCanvasSettings {
    int32_t width = 800;
    int32_t height = 600;
    int32_t margin = 10;
    imagepack::TRGB colour{255, 255, 255};
};

struct TPlacement {
    int64_t x = 0, y = 0, width = 0, height = 0;
};

// Throws rtl::EConvertError when the canvas is not larger than twice its
// margin or larger than the image pack holds.
TPlacement fitOnCanvas(const TCanvasSettings& canvas, int64_t photoWidth, int64_t photoHeight);

// "#RRGGBB" (any case), or the words "white" and "black"; others throw
// rtl::EConvertError.
imagepack::TRGB canvasColour(const std::string& text);

imagepack::TBitmap placeOnCanvas(const imagepack::TBitmap& photo, const TCanvasSettings& canvas);

}  // namespace standins
