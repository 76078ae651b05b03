/*
 * Builds ImageMagick commands: an identify query for the resolution and three convert runs that
 * differ only in the options between input and output. Every builder chains TCommandLine::arg with
 * the program path first.
 */
#include "engine/imagemagickOperations.h"

#include "helpers/HelperFunctions.h"

namespace engine::magick {

using helpers::QuoteIfContainsSpace;
using helpers::TCommandLine;

TCommandLine identifyResolution(const std::string& identifyPath, const std::string& photo) {
    // -ping reads the header only; "%x" alone would decode the whole photo,
    // print one value per page and report px/cm values as if they were dpi.
    const std::string frame = photo + "[0]";
    TCommandLine command;
    command.arg(identifyPath)
        .arg("-ping")
        .arg("-units")
        .arg("PixelsPerInch")
        .arg("-format")
        .arg("%[fx:round(resolution.x)]\n", "\"%[fx:round(resolution.x)]\\n\"")
        .arg(frame, "\"" + frame + "\"");
    return command;
}

TCommandLine convertToTrueColorRgb(const std::string& convertPath, const std::string& input,
                                   const std::string& output) {
    TCommandLine command;
    command.arg(convertPath).arg(input).arg("-type").arg("TrueColor").arg("-colorspace").arg("RGB").arg(output);
    return command;
}

TCommandLine convertToStripTiff(const std::string& convertPath, const std::string& input,
                                const std::string& output) {
    TCommandLine command;
    // Only the strip layout is requested here; no type or colour space change.
    command.arg(convertPath).arg(input).arg("-define").arg("tiff:rows-per-strip=8").arg(output);
    return command;
}

TCommandLine convertToTrueColorRgbBest(const std::string& convertPath, const std::string& input,
                                       const std::string& output) {
    TCommandLine command;
    command.arg(convertPath)
        .arg(input)
        .arg("-type")
        .arg("TrueColor")
        .arg("-colorspace")
        .arg("RGB")
        .arg("-quality")
        .arg("100")
        .arg(output);
    return command;
}

}  // namespace engine::magick
