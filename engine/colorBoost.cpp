/*
 * Boosts the colours of layer 1 by running an external convert command on a temporary BMP copy and
 * blending its output back. boostColors saves the layer, runs the command from colorBoostCommand,
 * waits, reloads the result and, only if it matches the layer's size, merges it on at strength
 * percent; any failure returns false with layer 1 unchanged. TBoostFiles removes both work files
 * when it goes out of scope, on every return.
 */
#include "engine/colorBoost.h"

#include <exception>

#include "helpers/HelperFunctions.h"
#include "helpers/WinExecAndWaitU.h"
#include "platform/imagepack/ImageIO.h"
#include "platform/imagepack/LayerMerge.h"
#include "platform/rtl/FileNames.h"

namespace engine {

namespace {

// The two BMP files of one boost, gone however the step ends.
struct TBoostFiles {
    // Each instance gets two unique temporary names, created when it is constructed.
    std::string input = helpers::GetUniqueTempFileNameExt(".bmp");
    std::string result = helpers::GetUniqueTempFileNameExt(".bmp");
    TBoostFiles() = default;
    // Copying is deleted so the files are removed by exactly one destructor.
    TBoostFiles(const TBoostFiles&) = delete;
    TBoostFiles& operator=(const TBoostFiles&) = delete;
    ~TBoostFiles() {
        rtl::DeleteFile(input);
        rtl::DeleteFile(result);
    }
};

}  // namespace

helpers::TCommandLine colorBoostCommand(const std::string& convertPath, const std::string& input,
                                        const std::string& output) {
    helpers::TCommandLine command;
    command.arg(convertPath).arg(input);
    for (const char* option : {"-colorspace", "LAB", "-channel", "R", "-sigmoidal-contrast", "1,50%", "+channel",
                               "-channel", "GB", "-level", "30%,70%", "+channel", "-colorspace", "sRGB"})
        command.arg(option);
    command.arg(output);
    return command;
}

bool boostColors(imagepack::TImageView& view, const std::string& convertPath, int32_t strength) {
    view.setCurrentLayer(1);
    const imagepack::TBitmap& edited = view.layer(1).bitmap;
    if (edited.empty()) return false;

    TBoostFiles files;
    // Scratch parameters: the photo's own (metadata, file type of the last
    // file) stay untouched by these work files.
    imagepack::TIOParams scratch;
    imagepack::saveImageFile(files.input, edited, scratch, imagepack::ioBMP);

    const helpers::TProcessResult run = helpers::runAndWait(colorBoostCommand(convertPath, files.input, files.result));
    // A failed run, or a result whose size reads as zero or less, ends here before layer 1 is
    // touched.
    if (!run.succeeded() || helpers::FileSizeByName(files.result) <= 0) return false;

    imagepack::TBitmap boosted;
    try {
        imagepack::TIOParams resultParams;
        boosted = imagepack::loadImageFile(files.result, resultParams);
    } catch (const std::exception&) {
        return false;
    }
    if (boosted.width() != edited.width() || boosted.height() != edited.height()) return false;

    const int work = view.addLayer();
    imagepack::TImageLayer& layer = view.layer(work);
    layer.bitmap = std::move(boosted);
    // A strength of 40 gives an opacity of 0.4 in the merge.
    layer.opacity = double(strength) / 100.0;
    layer.operation = imagepack::ielNormal;
    imagepack::mergeLayersRemovingUpper(view, 1, work);
    return true;
}

}  // namespace engine
