#pragma once
// The GraphicsMagick command lines of saving: the Photoshop resource block
// (8BIM) taken out of a photo and put into another file, and plain JPEG
// conversions. Each builder gives the argument vector that is started and
// the one-line text kept for people; the gm path is passed in. Callers
// judge a run by the file it leaves.
//
// JPEGs are asked for 4:4:4 sampling so they match the image pack's own.
#include <cstdint>
#include <string>

#include "helpers/CommandLine.h"

namespace engine::graphicsmagick {

// gm convert IMAGE 8bim:BLOCK -- a block file of more than 0 bytes when
// the image holds a block.
helpers::TCommandLine extract8bim(const std::string& gmPath, const std::string& image,
                                  const std::string& blockFile);

// gm convert IMAGE -profile 8bim:BLOCK -quality Q -sampling-factor 1x1 TARGET
helpers::TCommandLine embed8bim(const std::string& gmPath, const std::string& image,
                                const std::string& blockFile, int32_t quality,
                                const std::string& target);

// gm convert IN -quality Q -sampling-factor 1x1 OUT
helpers::TCommandLine convertToJpeg(const std::string& gmPath, const std::string& input, int32_t quality,
                                    const std::string& output);

}  // namespace engine::graphicsmagick
