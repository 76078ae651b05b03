/*
 * Builds the command lines of the effects that run as external programs, each as an argument
 * vector to start plus a one-line text. Two local helpers make the unsharp geometries, and both
 * the text builders and the command builders use them through gmUnsharp, so the option text and
 * the started gm command carry the same geometry. The remaining builders chain TCommandLine::arg
 * in each tool's argument order and add nothing else.
 */
#include "engine/externalEffects.h"

#include "helpers/HelperFunctions.h"
#include "platform/rtl/SysUtils.h"

namespace engine::effects {

using helpers::QuoteIfContainsSpace;
using helpers::TCommandLine;

namespace {

// The unsharp geometry of gm: radius x sigma + amount + threshold.
std::string sharpeningGeometry(int32_t sharpening) {
    // Only exactly 100 gets amount 2; any other value is spliced after "1.", so 25 gives
    // "3x1+1.25+0".
    if (sharpening == 100) return "3x1+2+0";
    return "3x1+1." + rtl::IntToStr(sharpening) + "+0";
}

std::string unsharpGeometry(int32_t usmAmount, int32_t usmRadius, int32_t usmThreshold) {
    // The width is radius plus 2, widened to 64 bits first so a radius near the int32 limit does
    // not overflow; radius 1, amount 50, threshold 0 gives "3x1+0.5+0".
    return rtl::IntToStr(int64_t(usmRadius) + 2) + "x" + rtl::IntToStr(usmRadius) + "+" +
           rtl::FloatToStr(usmAmount / 100.0) + "+" + rtl::FloatToStr(usmThreshold / 250.0);
}

// gm convert IN -unsharp GEOMETRY OUT. The text glues the parts as
// written: the option text carries its own blanks on both sides.
TCommandLine gmUnsharp(const std::string& gm, const std::string& input, const std::string& geometry,
                       const std::string& result) {
    TCommandLine command;
    command.argv = {gm, "convert", input, "-unsharp", geometry, result};
    // The blank after the input and the option's leading blank make two spaces before -unsharp,
    // the spacing sharpeningText gives. The geometry stays unquoted in the text and is one element
    // in argv.
    command.text = QuoteIfContainsSpace(gm) + " convert " + QuoteIfContainsSpace(input) + " " + " -unsharp " +
                   geometry + " " + QuoteIfContainsSpace(result);
    return command;
}

}  // namespace

std::string sharpeningText(int32_t sharpening) { return " -unsharp " + sharpeningGeometry(sharpening) + " "; }

std::string unsharpText(int32_t usmAmount, int32_t usmRadius, int32_t usmThreshold) {
    return " -unsharp " + unsharpGeometry(usmAmount, usmRadius, usmThreshold) + " ";
}

TCommandLine selectiveColor(const std::string& huezoner, const std::string& input, const std::string& result,
                            const std::string& workflowFile) {
    TCommandLine command;
    command.arg(huezoner).arg(input).arg(result).arg(workflowFile);
    return command;
}

TCommandLine toneCurves(const std::string& tonebender, const std::string& input, const std::string& result,
                        const std::string& curvesFile, int32_t level, const std::string& blending) {
    TCommandLine command;
    command.arg(tonebender).arg(input).arg(result).arg(curvesFile).arg(rtl::IntToStr(level));
    // Passing the blend word as both forms keeps it one argv element and unquoted in the text,
    // even when it holds a blank.
    return command.arg(blending, blending);
}

TCommandLine noiseReduction(const std::string& grainsoother, const std::string& file, int32_t softening,
                            int32_t denoise, int64_t width) {
    TCommandLine command;
    // The same file is given twice, so it serves as both input and result.
    command.arg(grainsoother).arg(file).arg(file);
    return command.arg(rtl::IntToStr(softening)).arg(rtl::IntToStr(denoise)).arg(rtl::IntToStr(width));
}

TCommandLine sharpen(const std::string& gm, const std::string& input, int32_t sharpening, const std::string& result) {
    return gmUnsharp(gm, input, sharpeningGeometry(sharpening), result);
}

TCommandLine unsharpMask(const std::string& gm, const std::string& input, int32_t usmAmount, int32_t usmRadius,
                         int32_t usmThreshold, const std::string& result) {
    return gmUnsharp(gm, input, unsharpGeometry(usmAmount, usmRadius, usmThreshold), result);
}

TCommandLine canvas(const std::string& borderframer, const std::string& input, const std::string& result,
                    const std::string& workflowFile) {
    TCommandLine command;
    command.arg(borderframer).arg(input).arg(result).arg(workflowFile);
    return command;
}

TCommandLine label(const std::string& captionstamp, const std::string& originalPhoto, const std::string& input,
                   const std::string& result, const std::string& workflowFile) {
    TCommandLine command;
    command.arg(captionstamp).arg(originalPhoto).arg(input).arg(result).arg(workflowFile);
    return command;
}

}  // namespace engine::effects
