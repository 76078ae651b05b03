// The engine's white-balance measurement and colour-cast removal: the
// pipeline's step 3 and the cast part of step 5.
#include "engine/colorCastRemoval.h"
#include "engine/vantorellEngineV4.h"

namespace engine {

namespace {

// Both the clipping check and the guarded removal build their guard here, so both use the same
// area and tolerance settings.
THighlightGuard highlightGuard(const TEngineSettings& settings) {
    return {settings.avoid_highlights_clipping_area_start, settings.avoid_highlights_clipping_area_stop,
            settings.avoid_highlights_clipping_tolerance};
}

}  // namespace

void TVantorellEngine::VTremoveColorCast(imagepack::TBitmap& proc, long double r_coeff, long double g_coeff,
                                         long double b_coeff, int32_t Intensity) {
    removeColorCast(proc, {r_coeff, g_coeff, b_coeff}, Intensity);
}

// Returns true only when a measurement is pending, and the caller must then call
// finishWhiteBalanceMeasurement. It returns false once coefficients exist or no run needs them.
bool TVantorellEngine::startWhiteBalanceMeasurement() {
    if (colorcast_calculated) return false;
    // The interactive engine measures only once a run needs the result: a
    // photo first shown without cast removal still gets its coefficients
    // when the removal is switched on later.
    const bool needed = kitbenchEngine || glimora_memory_fix || settings.automatic_color_cast_remove;
    if (!needed) return false;
    const imagepack::TBitmap& original = imageToProcess.layer(0).bitmap;
    const TNoiseChannels& noise = channelsOfNoise();
    // A running measurement is kept only if it measures this same original with the same noise
    // channels. Otherwise it is restarted, so results for another photo never become the
    // coefficients.
    if (!whiteBalanceMeasurement || !whiteBalanceMeasurement->measuresTheSameAs(original, noise)) {
        whiteBalanceMeasurement.reset();
        whiteBalanceMeasurement.emplace(original, noise, utilProgram("hueleveller"));
    }
    return true;
}

void TVantorellEngine::finishWhiteBalanceMeasurement() {
    // Drops the measurement on every way out, even when result() throws. Then the next start
    // begins fresh, and colorcast_calculated stays false after a failure.
    struct TRelease {
        std::optional<TWhiteBalanceMeasurement>& measurement;
        ~TRelease() { measurement.reset(); }
    } release{whiteBalanceMeasurement};
    // Dereferences the optional, so a start that returned true must come first.
    const TWhiteBalanceCoefficients k = whiteBalanceMeasurement->result();
    colorcast_coeff_red = k.red;
    colorcast_coeff_green = k.green;
    colorcast_coeff_blue = k.blue;
    colorcast_calculated = true;
}

bool TVantorellEngine::highlightsClipped() {
    // Layer 1 is left current; the original (layer 0) is compared with the edited photo (layer 1).
    imageToProcess.setCurrentLayer(1);
    return engine::highlightsClipped(imageToProcess.layer(0).bitmap, imageToProcess.layer(1).bitmap,
                                     highlightGuard(settings));
}

void TVantorellEngine::removeColorCastWithGuard() {
    TColorCastRemoval removal;
    removal.level = settings.automatic_color_cast_remove_level;
    removal.guardOn = settings.avoid_highlights_clipping;
    removal.guard = highlightGuard(settings);
    removal.correction = settings.avoid_highlights_clipping_correction;
    // Uses the coefficients last stored by finishWhiteBalanceMeasurement.
    engine::removeColorCastWithGuard(
        imageToProcess, {colorcast_coeff_red, colorcast_coeff_green, colorcast_coeff_blue}, removal, channelsOfNoise());
}

}  // namespace engine
