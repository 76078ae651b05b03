#pragma once
// Colour boost: ImageMagick raises the contrast of the lightness in the
// LAB colour space with a sigmoid (strength 1, centre 50 %) and stretches
// both colour channels from 30 %..70 % to the full range, which
// strengthens the colours; the result is blended back over the edited
// photo (layer 1) at the chosen strength.
#include <cstdint>
#include <string>

#include "helpers/CommandLine.h"
#include "platform/imagepack/ImageView.h"

namespace engine {

// convert IN -colorspace LAB -channel R -sigmoidal-contrast 1,50% +channel
//   -channel GB -level 30%,70% +channel -colorspace sRGB OUT
helpers::TCommandLine colorBoostCommand(const std::string& convertPath, const std::string& input,
                                        const std::string& output);

// Runs the boost on layer 1 through temporary BMP files (removed on every
// exit path) and merges the result at strength percent. When convert fails,
// leaves no result or one of another size, layer 1 stays as it was (a
// black or missing result must never darken the photo); the result is then
// false.
bool boostColors(imagepack::TImageView& view, const std::string& convertPath, int32_t strength);

}  // namespace engine
