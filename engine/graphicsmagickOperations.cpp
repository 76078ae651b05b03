/*
 * Builds GraphicsMagick convert commands that move the 8BIM block between files and write JPEGs.
 * Two local helpers append the shared pieces: the 8bim: block argument, which embed8bim shares
 * with extract8bim, and the quality and sampling options, which it shares with convertToJpeg.
 */
#include "engine/graphicsmagickOperations.h"

#include "helpers/HelperFunctions.h"
#include "platform/rtl/SysUtils.h"

namespace engine::graphicsmagick {

using helpers::QuoteIfContainsSpace;
using helpers::TCommandLine;

namespace {

// "8bim:" glued to the block file; only the path part is quoted in the text.
TCommandLine& blockArgument(TCommandLine& command, const std::string& blockFile) {
    return command.arg("8bim:" + blockFile, "8bim:" + QuoteIfContainsSpace(blockFile));
}

TCommandLine& jpegQuality(TCommandLine& command, int32_t quality) {
    // Sampling factor 1x1 means no chroma subsampling; the quality goes in as decimal text.
    return command.arg("-quality").arg(rtl::IntToStr(quality)).arg("-sampling-factor").arg("1x1");
}

}  // namespace

TCommandLine extract8bim(const std::string& gmPath, const std::string& image, const std::string& blockFile) {
    TCommandLine command;
    command.arg(gmPath).arg("convert").arg(image);
    return blockArgument(command, blockFile);
}

TCommandLine embed8bim(const std::string& gmPath, const std::string& image, const std::string& blockFile,
                       int32_t quality, const std::string& target) {
    TCommandLine command;
    command.arg(gmPath).arg("convert").arg(image).arg("-profile");
    blockArgument(command, blockFile);
    jpegQuality(command, quality);
    // The target is appended last, after every option, so the options apply to the file written.
    return command.arg(target);
}

TCommandLine convertToJpeg(const std::string& gmPath, const std::string& input, int32_t quality,
                           const std::string& output) {
    TCommandLine command;
    command.arg(gmPath).arg("convert").arg(input);
    jpegQuality(command, quality);
    return command.arg(output);
}

}  // namespace engine::graphicsmagick
