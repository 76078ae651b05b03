// The pipeline's analysis steps with their interactive cache (storage
// layers 1..3), and the colour steps that blend work layers into the
// edited photo: luminosity, dynamics, colour boost, grading and the
// reconstruction of dark and light colours.
#include "engine/colorBoost.h"
#include "engine/colorGrading.h"
#include "engine/luminosityDynamics.h"
#include "engine/vantorellEngineV4.h"

namespace engine {

namespace {

// Storage layers of the cached results.
constexpr int StoredCastRemoval = 1;
constexpr int StoredLuminosity = 2;
constexpr int StoredDynamics = 3;

}  // namespace

void TVantorellEngine::discardLeftoverWorkLayers() {
    // Whatever an interrupted step left above the edited photo is half-done
    // work: merging it would print it into the photo.
    while (imageToProcess.layerCount() > 2) imageToProcess.removeLayer(imageToProcess.layerCount() - 1);
}

void TVantorellEngine::checkAnalysisCache() {
    if (!runned_once || !isglimora) return;
    const TEngineSettings& s = settings;
    if (s.colorCorrectionLevel != latest_intensitety_value || s.automatic_color_cast_remove != latest_colorCast_value ||
        s.automatic_luminosity != latest_luminance_value) {
        colorcast_tempImage_created = false;
        luminance_tempImage_created = false;
        dynamics_tempImage_created = false;
    }
    if (s.DynamicCorrection_darkshadow != latest_dynamicsdarkshadow_value ||
        s.DynamicCorrection_blur != latest_dynamicsblur_value)
        dynamics_tempImage_created = false;
}

void TVantorellEngine::restoreCachedResult(int storageLayer) {
    imageToProcess.assignLayer(1, storageImage.layer(storageLayer));
    imageToProcess.setCurrentLayer(1);
    editedIsStoredAs = storageLayer;
}

void TVantorellEngine::cacheResult(int storageLayer, bool& flag) {
    // Every result is cached right after the step that made it: layer 1 is
    // then a copy of the storage layer, or of none without caching.
    editedIsStoredAs = -1;
    // Without caching nothing is stored, and no flag may then claim a
    // storage layer that a later run would copy.
    if (kitbenchEngine) return;
    storageImage.assignLayer(storageLayer, imageToProcess.layer(1));
    flag = true;
    editedIsStoredAs = storageLayer;
    if (storedAnalysis && storedAnalysis->storageLayer == storageLayer) storedAnalysis.reset();
}

int TVantorellEngine::cachedAnalysisStart() const {
    const TEngineSettings& s = settings;
    const bool castOrLuminosity = s.automatic_luminosity || s.automatic_color_cast_remove;
    const struct {
        bool runs;
        bool cached;
        int storageLayer;
    } steps[] = {
        {castOrLuminosity && s.automatic_color_cast_remove, colorcast_tempImage_created, StoredCastRemoval},
        {castOrLuminosity && s.automatic_luminosity, luminance_tempImage_created, StoredLuminosity},
        {s.doDynamicCorrection, dynamics_tempImage_created, StoredDynamics},
    };
    int start = -1;
    for (const auto& step : steps) {
        if (!step.runs) continue;
        if (!cachedResultUsable(step.cached)) break;
        start = step.storageLayer;
    }
    return start;
}

void TVantorellEngine::analyseEditedPhoto() {
    imageToProcess.setCurrentLayer(1);
    const TNoiseChannels& noise = channelsOfNoise();
    const imagepack::TGreyCoefficients weights = toneWeights(imagepack::greyCoefficients(), noise);
    if (editedIsStoredAs >= 0 && storedAnalysis && storedAnalysis->storageLayer == editedIsStoredAs &&
        storedAnalysis->weights == weights) {
        vantorellColorCorrection->CalculateColorCorrection(storedAnalysis->histograms, noise);
        return;
    }
    const imagepack::TChannelHistograms histograms =
        imagepack::channelHistograms(imageToProcess.layer(1).bitmap, weights);
    vantorellColorCorrection->CalculateColorCorrection(histograms, noise);
    if (editedIsStoredAs >= 0) storedAnalysis = TStoredAnalysis{editedIsStoredAs, weights, histograms};
}

void TVantorellEngine::castAndLuminosityStep(int restoredThrough) {
    // With both off the photo goes on unchanged; the analysis for the tone
    // step is made after dynamics in any case.
    if (!settings.automatic_luminosity && !settings.automatic_color_cast_remove) return;
    imageToProcess.setCurrentLayer(1);

    if (settings.automatic_color_cast_remove) {
        if (cachedResultUsable(colorcast_tempImage_created)) {
            if (StoredCastRemoval > restoredThrough) restoreCachedResult(StoredCastRemoval);
        } else {
            removeColorCastWithGuard();
            cacheResult(StoredCastRemoval, colorcast_tempImage_created);
        }
    }
    if (settings.automatic_luminosity) {
        if (cachedResultUsable(luminance_tempImage_created)) {
            if (StoredLuminosity > restoredThrough) restoreCachedResult(StoredLuminosity);
        } else {
            imageToProcess.setCurrentLayer(1);
            const TNoiseChannels& noise = channelsOfNoise();
            vantorellColorCorrection->CalculateColorCorrection(
                imagepack::channelHistograms(imageToProcess.layer(1).bitmap,
                                             toneWeights(imagepack::greyCoefficients(), noise)),
                noise);
            addLuminosityLayer(vantorellColorCorrection->meanValue);
            cacheResult(StoredLuminosity, luminance_tempImage_created);
        }
    }
}

void TVantorellEngine::dynamicsStep(int restoredThrough) {
    if (settings.doDynamicCorrection) {
        if (cachedResultUsable(dynamics_tempImage_created)) {
            if (StoredDynamics > restoredThrough) restoreCachedResult(StoredDynamics);
        } else {
            const TNoiseChannels leaveAlone = channelsOfNoise().forTone();
            blendDynamicsLayer(imageToProcess,
                               {settings.DynamicCorrection_level, settings.DynamicCorrection_blur,
                                settings.DynamicCorrection_darkshadow},
                               leaveAlone);
            cacheResult(StoredDynamics, dynamics_tempImage_created);
        }
    }
    imageToProcess.setCurrentLayer(1);
}

void TVantorellEngine::addLuminosityLayer(int32_t meanBrightness) {
    // Called right after the analysis of layer 1, which tells the channels
    // that hold only noise.
    blendLuminosityLayer(imageToProcess, meanBrightness,
                         vantorellColorCorrection->channelsHoldingOnlyNoise().forTone());
}

void TVantorellEngine::setLayerOperation(const std::string& word, imagepack::TImageLayer& layer) {
    engine::setLayerOperation(word, layer);
}

void TVantorellEngine::boostColors() {
    engine::boostColors(imageToProcess, utilProgram("convert"), settings.boost_colors_intensitety);
}

void TVantorellEngine::autoReconstructLimits(int32_t& low, int32_t& high) {
    const TReconstructLimits limits =
        engine::autoReconstructLimits(imageToProcess.bitmap(), settings.reconstruct_automatically_dark_percentile,
                                      settings.reconstruct_automatically_light_percentile);
    low = limits.low;
    high = limits.high;
}

void TVantorellEngine::colorFinishingSteps() {
    TEngineSettings& s = settings;
    imageToProcess.setCurrentLayer(1);
    if (s.boost_colors) boostColors();
    if (s.color_grading)
        gradeColors(imageToProcess, gradingLayers(s), s.color_grading_level, s.color_grading_mode);
    if (s.reconstruct_dark || s.reconstruct_light)
        reconstructManually(imageToProcess, s.reconstruct_dark, s.reconstruct_dark_manual_level, s.reconstruct_light,
                            s.reconstruct_light_manual_level);
    if (s.reconstruct_automatically_dark || s.reconstruct_automatically_light) {
        imageToProcess.setCurrentLayer(1);
        TReconstructLimits limits;
        autoReconstructLimits(limits.low, limits.high);
        s.reconstruct_dark_light_intensitety = s.DynamicCorrection_level;
        reconstructAutomatically(imageToProcess, limits, s.reconstruct_automatically_dark,
                                 s.reconstruct_automatically_light, s.reconstruct_dark_light_intensitety);
    }
    imageToProcess.setCurrentLayer(1);
}

}  // namespace engine
