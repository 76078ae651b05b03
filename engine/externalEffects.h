#pragma once
// The command lines of the pipeline's effects that run as external
// programs: selective colour (huezoner), tone curves (tonebender), noise
// reduction (grainsoother), sharpening and unsharp mask (gm), canvas
// (borderframer) and label (captionstamp).
//
// Each builder gives the argument vector that is started and the one-line
// text kept for people and for the launcher's length limit. Program paths
// are passed in whole (the tools folder plus the program name). The tools
// themselves take every argument as one element, so a blank inside a value
// (a path, the curves blend word) never splits it.
#include <cstdint>
#include <string>

#include "helpers/CommandLine.h"

namespace engine::effects {

// " -unsharp 3x1+2+0 " for 100, else " -unsharp 3x1+1." + value + "+0 ":
// the amount is "1." followed by the setting's digits (7 gives 1.7, 10
// gives 1.10), which the workflow files have always relied on.
std::string sharpeningText(int32_t sharpening);

// " -unsharp (radius+2)xradius+amount+threshold " with amount = amount/100
// and threshold = threshold/250 in general number format ("." always).
std::string unsharpText(int32_t usmAmount, int32_t usmRadius, int32_t usmThreshold);

// huezoner IN OUT WORKFLOW
helpers::TCommandLine selectiveColor(const std::string& huezoner, const std::string& input,
                                     const std::string& result, const std::string& workflowFile);

// tonebender IN OUT CURVES LEVEL BLENDING -- the blend word stays one
// argument and appears unquoted in the text.
helpers::TCommandLine toneCurves(const std::string& tonebender, const std::string& input,
                                 const std::string& result, const std::string& curvesFile, int32_t level,
                                 const std::string& blending);

// grainsoother FILE FILE SOFTENING DENOISE WIDTH -- one file serves as
// input and result.
helpers::TCommandLine noiseReduction(const std::string& grainsoother, const std::string& file, int32_t softening,
                                     int32_t denoise, int64_t width);

// gm convert IN -unsharp 3x1+A+0 OUT, text spaced as sharpeningText gives.
helpers::TCommandLine sharpen(const std::string& gm, const std::string& input, int32_t sharpening,
                              const std::string& result);

// gm convert IN -unsharp GEOMETRY OUT, text spaced as unsharpText gives.
helpers::TCommandLine unsharpMask(const std::string& gm, const std::string& input, int32_t usmAmount,
                                  int32_t usmRadius, int32_t usmThreshold, const std::string& result);

// borderframer IN OUT WORKFLOW
helpers::TCommandLine canvas(const std::string& borderframer, const std::string& input, const std::string& result,
                             const std::string& workflowFile);

// captionstamp ORIGINAL IN OUT WORKFLOW
helpers::TCommandLine label(const std::string& captionstamp, const std::string& originalPhoto,
                            const std::string& input, const std::string& result, const std::string& workflowFile);

}  // namespace engine::effects
