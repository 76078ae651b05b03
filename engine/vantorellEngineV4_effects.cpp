// The pipeline's effects that run as external programs. Each one writes
// layer 1 to a temporary BMP, starts its program from utilsfolder, and
// takes the program's result file back into layer 1 (whose size may
// change: the canvas does). Exit codes are not looked at: a result that
// is missing or does not decode leaves layer 1 as it was, so a missing
// tool costs its effect and nothing else.
#include <string>
#include <string_view>
#include <vector>

#include "engine/externalEffects.h"
#include "engine/vantorellEngineV4.h"
#include "helpers/HelperFunctions.h"
#include "helpers/WinExecAndWaitU.h"
#include "platform/imagepack/ImageError.h"
#include "platform/imagepack/ImageIO.h"
#include "platform/rtl/FileNames.h"

namespace engine {

namespace {

// Temporary files of one step, deleted in the order they were made on
// every way out of the step.
class TStepFiles {
public:
    TStepFiles() = default;
    TStepFiles(const TStepFiles&) = delete;
    TStepFiles& operator=(const TStepFiles&) = delete;
    ~TStepFiles() {
        for (const std::string& name : names_)
            if (rtl::FileExists(name)) rtl::DeleteFile(name);
    }
    std::string make(std::string_view ext) {
        names_.push_back(helpers::GetUniqueTempFileNameExt(ext));
        return names_.back();
    }

private:
    std::vector<std::string> names_;
};

// Replaces the layer's picture by the result file when there is one that
// decodes to a picture; the format is found from the content. Reading
// into the bitmap leaves the view's IO parameters alone.
void takeResult(imagepack::TImageLayer& layer, const std::string& result) {
    if (!rtl::FileExists(result)) return;
    imagepack::TBitmap picture;
    try {
        picture = imagepack::loadBitmapFile(result);
    } catch (const imagepack::EImageError&) {
        return;
    }
    if (!picture.empty()) layer.bitmap = std::move(picture);
}

// The shared round trip: layer 1 out as a BMP, the program run on it, its
// result back in. buildCommand gets the input and the result names.
template <class BuildCommand>
void roundTrip(imagepack::TImageView& view, BuildCommand buildCommand) {
    TStepFiles files;
    const std::string input = files.make(".bmp");
    const std::string result = files.make(".bmp");
    imagepack::saveBitmapFile(input, view.layer(1).bitmap);
    helpers::WinExecAndWait(buildCommand(input, result));
    takeResult(view.layer(1), result);
}

}  // namespace

void TVantorellEngine::selectiveColorAdjustment() {
    roundTrip(imageToProcess, [&](const std::string& input, const std::string& result) {
        return effects::selectiveColor(utilProgram("huezoner"), input, result,
                                       settings.selectiveColorAdjustmentConfigFile);
    });
}

void TVantorellEngine::applyCurvesFile(const std::string& curvesFile) {
    // The tool blends the curves at the level itself: its result is taken
    // as it comes.
    roundTrip(imageToProcess, [&](const std::string& input, const std::string& result) {
        return effects::toneCurves(utilProgram("tonebender"), input, result, curvesFile, settings.tonebenderLevel,
                                   settings.tonebenderBlending);
    });
}

void TVantorellEngine::reduceNoise() {
    // One file goes out and comes back: the tool overwrites its input and
    // leaves it untouched when it has nothing better. The write goes
    // through the view's IO on purpose: saving looks at the type of the
    // last file written there.
    TStepFiles files;
    const std::string file = files.make(".bmp");
    imageToProcess.setCurrentLayer(1);
    imageToProcess.saveToFileBMP(file);
    const int64_t width = imageToProcess.layer(1).bitmap.width();
    helpers::WinExecAndWait(
        effects::noiseReduction(utilProgram("grainsoother"), file, settings.softening, settings.denoise, width));
    takeResult(imageToProcess.layer(1), file);
}

void TVantorellEngine::gmSharpen() {
    roundTrip(imageToProcess, [&](const std::string& input, const std::string& result) {
        return effects::sharpen(utilProgram("gm"), input, settings.sharpening, result);
    });
}

void TVantorellEngine::gmUnsharpMask() {
    roundTrip(imageToProcess, [&](const std::string& input, const std::string& result) {
        return effects::unsharpMask(utilProgram("gm"), input, settings.usmAmount, settings.usmRadius,
                                    settings.usmThreshold, result);
    });
}

void TVantorellEngine::addCanvas() {
    roundTrip(imageToProcess, [&](const std::string& input, const std::string& result) {
        return effects::canvas(utilProgram("borderframer"), input, result, orbitane_workflow_settings_file);
    });
}

void TVantorellEngine::stampLabel() {
    roundTrip(imageToProcess, [&](const std::string& input, const std::string& result) {
        return effects::label(utilProgram("captionstamp"), orbitane_workflow_original_file, input, result,
                              orbitane_workflow_settings_file);
    });
}

}  // namespace engine
