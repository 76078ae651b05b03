#pragma once
// ImageMagick arguments that make a thumbnail of a real photo and degrade
// it as a camera, a scanner or a careless edit would: the noise and
// fidelity tests of thumbnails cut and cast their photos the same way.
#include <string>
#include <vector>

namespace enginetest {

using TConvertArgs = std::vector<std::string>;

// Fits the photo in a square of side pixels.
inline TConvertArgs box(const char* side) { return {"-resize", std::string(side) + "x" + side}; }

// A band 40 % of the photo's height taken at gravity, then width pixels
// wide: a strip a few pixels high.
inline TConvertArgs strip(const char* gravity, const char* width) {
    return {"-gravity", gravity, "-crop", "100%x40%+0+0", "+repage", "-resize", std::string(width) + "x"};
}

// One channel's levels times factor (a dim channel), or set to one level
// (percent of the scale) over the whole photo.
inline TConvertArgs times(const char* channel, const char* factor) {
    return {"-channel", channel, "-evaluate", "multiply", factor, "+channel"};
}
inline TConvertArgs setTo(const char* channel, const char* percent) {
    return {"-channel", channel, "-evaluate", "set", percent, "+channel"};
}

// Under water red fades most and green a little; under tungsten light
// blue fades most.
inline const TConvertArgs underwater = {"-channel", "R", "-evaluate", "multiply", "0.3", "-channel", "G",
                                        "-evaluate", "multiply", "0.85", "+channel"};
inline const TConvertArgs tungsten = {"-channel", "B", "-evaluate", "multiply", "0.3", "-channel", "G",
                                      "-evaluate", "multiply", "0.8", "+channel"};

}  // namespace enginetest
