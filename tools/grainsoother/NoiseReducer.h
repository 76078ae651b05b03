#pragma once
// The noise reducer: GraphicsMagick's despeckle filter, optionally
// followed by enhance passes, blended over the unfiltered picture at an
// opacity and written as a BMP.
//
//   grainsoother INPUT OUTPUT PASSES OPACITY [ignored ...]
//
// INPUT and OUTPUT may be the same file: the input is read completely
// before the output replaces it. The filter's result lives in a private
// work folder under the temporary folder that is gone when the run ends.
#include <cstdint>
#include <string>
#include <vector>

#include "helpers/CommandLine.h"
#include "platform/imagepack/Bitmap.h"

namespace grainsoother {

inline constexpr const char* Banner = "Vantorell Engine Noise Reducer 1.1";

struct TNoiseReductionParameters {
    std::string input;
    std::string output;
    int32_t enhancePasses = 0;  // 0 or less: none
    int32_t opacity = 0;        // percent of the filtered picture
};

// The positional parameters; further ones are ignored. A missing or
// non-integer pass count or opacity throws rtl::EConvertError.
TNoiseReductionParameters readParameters(const std::vector<std::string>& args);

// gm convert INPUT -despeckle [-enhance ...] RESULT. The text puts two
// blanks before "-despeckle" and one on each side of every "-enhance".
// Passes stop being added once the text is over the launcher's limit: the
// launcher refuses such a command however long it is.
helpers::TCommandLine despeckleCommand(const std::string& gmPath, const std::string& input, int32_t enhancePasses,
                                       const std::string& result);

// The normal blend: unfiltered * (1 - a) + filtered * a, a = opacity / 100
// (limited to 0..1), rounded half to even. Throws rtl::EInOutError when
// the sizes differ.
void blendFiltered(imagepack::TBitmap& unfiltered, const imagepack::TBitmap& filtered, int32_t opacity);

// The whole run: prints the banner and the gm command line, writes OUTPUT.
// Throws (with OUTPUT untouched) when a parameter is wrong, the input does
// not decode or GraphicsMagick left no usable result.
void reduceNoise(const std::vector<std::string>& args);

}  // namespace grainsoother
