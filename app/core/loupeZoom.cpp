/*
 * Keeps loupe zooms within the slider's range and builds the caption's ending, for example " ::
 * [250 %]".
 */
#include "app/core/loupeZoom.h"

#include <algorithm>

#include "platform/rtl/SysUtils.h"

namespace glimora {

int clampLoupeZoom(int zoom) { return std::clamp(zoom, loupeMinimumZoom, loupeMaximumZoom); }

std::string loupeZoomCaptionSuffix(int zoom) { return " :: [" + rtl::IntToStr(zoom) + " %]"; }

}  // namespace glimora
