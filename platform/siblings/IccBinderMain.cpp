/*
 * Runs one conversion for either variant of the tool: it parses the line, reads the input,
 * converts it to the output profile, writes it to the atomic file's work path and commits. Each
 * failure prints one line prefixed with the tool name and returns 1.
 */
#include "platform/siblings/IccBinderMain.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/rtl/TextFiles.h"
#include "platform/siblings/IccBinderOptions.h"
#include "platform/siblings/JpegRaster.h"
#include "platform/siblings/ProfileTransform.h"
#include "platform/siblings/TiffRaster.h"

namespace siblings {

namespace {

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return a == b || std::filesystem::equivalent(a, b, error);
}

// The failed JPEG conversion's mark: an empty file under the output name
// (never the input's, should both name the same file).
void leaveEmptyOutput(const TIccBinderOptions& options) {
    if (options.output.empty() || sameFile(options.input, options.output)) return;
    if (FILE* file = std::fopen(options.output.c_str(), "wb")) std::fclose(file);
}

}  // namespace

int runIccBinder(int argc, char** argv, TIccBinderVariant variant) {
    const char* name = variant == TIccBinderVariant::Jpeg ? "jpegiccbinder" : "tifficcbinder";
    TIccBinderOptions options;
    try {
        options = parseIccBinderOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", name, e.what());
        // A malformed line returns before any output name is known, so no empty mark is made.
        return 1;
    }
    try {
        // The result appears under its name only when complete.
        rtl::TAtomicFile output(options.output);
        if (variant == TIccBinderVariant::Jpeg) {
            // JPEG output is forced to one byte per sample; the TIFF variant's 0 keeps the photo's
            // depth.
            const TRasterImage converted = convertToProfile(readJpeg(options.input), options, 1);
            writeJpeg(converted, output.tempPath(), options.quality);
        } else {
            const TRasterImage converted = convertToProfile(readTiff(options.input), options, 0);
            writeTiff(converted, output.tempPath());
        }
        output.commit();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", name, e.what());
    }
    // This runs after the try block has ended, so the atomic file object is already destroyed when
    // the empty mark is made.
    if (variant == TIccBinderVariant::Jpeg) leaveEmptyOutput(options);
    return 1;
}

}  // namespace siblings
