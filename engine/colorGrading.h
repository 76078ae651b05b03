#pragma once
// Colour grading and the reconstruction of dark and light colours on the
// edited photo (layer 1 of the working view), and the blend-mode words of
// the settings.
//
// Every step here works through layers of the view: a work layer is added
// above layer 1, blended in by its opacity and blend operation (the image
// pack's merge rule, rounded to a byte after every merge) and taken out
// again; layer 1 is current afterwards.
#include <cstdint>
#include <optional>
#include <vector>
#include <string>

#include "platform/imagepack/ImageView.h"

namespace engine {

class TEngineSettings;

// The operation a blend-mode word names ("SOFTLIGHT", "OVERLAY", "NORMAL",
// "LUMINOSITY", "SATURATION", "COLOR", "EXCLUSION", "INVERT", "LIGHTEN",
// "DARKEN"; exact upper case); none for any other word. "SOFTLIGHT" is the
// soft fade ielXFader, "INVERT" the division, "LIGHTEN" the screen.
std::optional<imagepack::TBlendOperation> blendOperationForWord(const std::string& word);
// Sets the layer's operation from the word; an unknown word leaves it.
void setLayerOperation(const std::string& word, imagepack::TImageLayer& layer);
// The final mix of the grading knows only "NORMAL", "SOFTLIGHT" and
// "OVERLAY"; every other word mixes normally.
imagepack::TBlendOperation gradingMixOperation(const std::string& word);

// One uniform colour layer of the grading.
struct TGradingLayer {
    imagepack::TRGB colour;
    int32_t level = 0;  // percent: the layer's opacity
    std::string mode;   // blend-mode word
};
// The grading layers that the settings switch on, in their fixed order:
// colour 1, 2, 3, white, black. All three colour texts are read whether
// their switches are on or not, so a bad text fails the step either way
// (rtl::EConvertError).
std::vector<TGradingLayer> gradingLayers(const TEngineSettings& settings);

// Blends each grading layer over layer 1, then lays the ungraded photo
// back over the result at (100 - level) percent with the mix operation of
// mixMode: level 20 lets 20 % of the grading show.
void gradeColors(imagepack::TImageView& view, const std::vector<TGradingLayer>& layers, int32_t level,
                 const std::string& mixMode);

// A byte taken from a level of the settings: its low byte (300 gives 44),
// and 0 for a negative level, which a hand-written file may hold and which
// would otherwise wrap to a strong correction.
uint8_t levelByte(int32_t level);

// Manual reconstruction: the pack's levels stretch of layer 1 between the
// dark threshold d (when darkOn) and 255 - l (when lightOn).
void reconstructManually(imagepack::TImageView& view, bool darkOn, int32_t darkLevel, bool lightOn,
                         int32_t lightLevel);

// Thresholds from the grey histogram's cumulative percentage pct(i):
// low = the first level with pct above darkPercentile (0 when none); high =
// the first level with pct above 100 - lightPercentile, minus one (255
// when none; -1 when already level 0 is above it).
struct TReconstructLimits {
    int32_t low = 0;
    int32_t high = 255;
};
TReconstructLimits autoReconstructLimits(const imagepack::TBitmap& bitmap, double darkPercentile,
                                         double lightPercentile);

// Automatic reconstruction: the stretch between the limits' low bytes (each
// side only when switched on), applied fully at strength 100 and otherwise
// blended in from a stretched copy at strength percent.
void reconstructAutomatically(imagepack::TImageView& view, const TReconstructLimits& limits, bool darkOn,
                              bool lightOn, int32_t strength);

}  // namespace engine
