#pragma once
// The ImageMagick command lines the engine runs itself: the resolution
// question and the two grey repairs before colour management. Each builder
// gives the argument vector that is started and the one-line text kept
// for people; the program path is passed in (the caller chooses the
// folder). Callers judge a run by the file it leaves, never by its status.
#include <string>

#include "helpers/CommandLine.h"

namespace engine::magick {

// identify prints the first frame's horizontal resolution in dots per inch
// as a whole number (0 when the file states none), reading the header
// only. The photo path must be absolute: "[0]" is appended to it.
helpers::TCommandLine identifyResolution(const std::string& identifyPath, const std::string& photo);

// convert IN -type TrueColor -colorspace RGB OUT
helpers::TCommandLine convertToTrueColorRgb(const std::string& convertPath, const std::string& input,
                                            const std::string& output);

// convert IN -define tiff:rows-per-strip=8 OUT
helpers::TCommandLine convertToStripTiff(const std::string& convertPath, const std::string& input,
                                         const std::string& output);

// convert IN -type TrueColor -colorspace RGB -quality 100 OUT
helpers::TCommandLine convertToTrueColorRgbBest(const std::string& convertPath, const std::string& input,
                                                const std::string& output);

}  // namespace engine::magick
