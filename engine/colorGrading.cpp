/*
 * Builds the colour grading and the dark and light reconstruction from layer merges on the working
 * view, with layer 1 as the edited photo. Blend-mode words become image-pack operations through
 * one lookup table, which the grading layers' modes use. gradeColors keeps an ungraded copy of
 * layer 1 on top, merges each uniform colour layer into layer 1 beneath it, then mixes the copy
 * back. The reconstructions stretch layer 1's levels with histEqualize: directly, through a
 * stretched copy merged at partial opacity, or through per-channel tables measured on a 256-value
 * grey ramp.
 */
#include "engine/colorGrading.h"

#include <vector>

#include "engine/enginesettings.h"
#include "helpers/HelperFunctions.h"
#include "platform/imagepack/Blend.h"
#include "platform/imagepack/ChannelLuts.h"
#include "platform/imagepack/ColorOps.h"
#include "platform/imagepack/Histogram.h"
#include "platform/imagepack/LayerMerge.h"

namespace engine {

using imagepack::TBlendOperation;
using imagepack::TImageView;
using imagepack::TRGB;

std::optional<TBlendOperation> blendOperationForWord(const std::string& word) {
    struct TWord {
        const char* word;
        TBlendOperation operation;
    };
    // Looked up by a linear scan on exact, case-sensitive text; the words are distinct, so the
    // order of the entries does not change any result.
    static constexpr TWord words[] = {
        {"SOFTLIGHT", imagepack::ielXFader},       {"OVERLAY", imagepack::ielOverlay},
        {"NORMAL", imagepack::ielNormal},          {"LUMINOSITY", imagepack::ielLuminosity},
        {"SATURATION", imagepack::ielSaturation},  {"COLOR", imagepack::ielColor},
        {"EXCLUSION", imagepack::ielExclusion},    {"INVERT", imagepack::ielDiv},
        {"LIGHTEN", imagepack::ielScreen},         {"DARKEN", imagepack::ielMIN},
    };
    for (const TWord& entry : words)
        if (word == entry.word) return entry.operation;
    return std::nullopt;
}

void setLayerOperation(const std::string& word, imagepack::TImageLayer& layer) {
    if (const auto operation = blendOperationForWord(word)) layer.operation = *operation;
}

TBlendOperation gradingMixOperation(const std::string& word) {
    if (word == "SOFTLIGHT") return imagepack::ielXFader;
    if (word == "OVERLAY") return imagepack::ielOverlay;
    return imagepack::ielNormal;
}

namespace {

// Red in the lowest byte, green next, blue third.
TRGB colourOfText(const std::string& text) {
    const uint32_t value = helpers::ColorTextToColor(text);
    // Only the three low bytes are kept; whatever ColorTextToColor puts in bits 24..31 is dropped.
    return TRGB{uint8_t(value & 0xFFu), uint8_t((value >> 8) & 0xFFu), uint8_t((value >> 16) & 0xFFu)};
}

// No clamping: level 80 gives 0.8, and a level outside 0..100 passes through unchanged as an
// opacity outside 0..1.
double percentOpacity(int32_t level) { return double(level) / 100.0; }

// A new layer above layer 1 holding a copy of it; returns its index.
int addCopyOfEdited(TImageView& view) {
    view.setCurrentLayer(1);
    const int copy = view.addLayer();
    view.copyLayer(1, copy);
    return copy;
}

}  // namespace

std::vector<TGradingLayer> gradingLayers(const TEngineSettings& s) {
    const TRGB c1 = colourOfText(s.color_grading_color1_color);
    const TRGB c2 = colourOfText(s.color_grading_color2_color);
    const TRGB c3 = colourOfText(s.color_grading_color3_color);
    std::vector<TGradingLayer> layers;
    // Pushed in the fixed order colour 1, 2, 3, white, black, which is also the order gradeColors
    // merges them, so later layers blend over earlier results.
    if (s.color_grading_color1) layers.push_back({c1, s.color_grading_color1_level, s.color_grading_color1_mode});
    if (s.color_grading_color2) layers.push_back({c2, s.color_grading_color2_level, s.color_grading_color2_mode});
    if (s.color_grading_color3) layers.push_back({c3, s.color_grading_color3_level, s.color_grading_color3_mode});
    if (s.color_grading_white)
        layers.push_back({TRGB{255, 255, 255}, s.color_grading_white_level, s.color_grading_white_mode});
    if (s.color_grading_black)
        layers.push_back({TRGB{0, 0, 0}, s.color_grading_black_level, s.color_grading_black_mode});
    return layers;
}

void gradeColors(TImageView& view, const std::vector<TGradingLayer>& layers, int32_t level,
                 const std::string& mixMode) {
    // Layer 2 keeps the ungraded photo on top while each colour layer is
    // slipped in beneath it and merged into layer 1.
    const int ungraded = addCopyOfEdited(view);
    // With an empty list the loop is skipped and only the final mix runs, laying the copy back
    // over a layer 1 that still equals it.
    for (const TGradingLayer& grading : layers) {
        view.setCurrentLayer(1);
        const int added = view.addLayer();
        // Once the fresh layer is moved, index `ungraded` names it and the ungraded copy sits
        // above it; the merge below removes the filled layer, so the copy is back at index
        // `ungraded` for the next pass and for the final mix.
        view.moveLayer(ungraded, added);
        imagepack::TImageLayer& colourLayer = view.layer(ungraded);
        colourLayer.bitmap.fill(grading.colour);
        colourLayer.opacity = percentOpacity(grading.level);
        // An unknown mode word keeps the operation the fresh layer was created with.
        setLayerOperation(grading.mode, colourLayer);
        imagepack::mergeLayersRemovingUpper(view, 1, ungraded);
    }
    imagepack::TImageLayer& mix = view.layer(ungraded);
    mix.opacity = percentOpacity(100 - level);
    mix.operation = gradingMixOperation(mixMode);
    imagepack::mergeLayersRemovingUpper(view, 1, ungraded);
    view.setCurrentLayer(1);
}

namespace {

// The stretch blended in from a stretched copy of layer 1 at strength
// percent.
void blendStretchedCopy(TImageView& view, TRGB low, TRGB high, int32_t strength) {
    const int copy = addCopyOfEdited(view);
    view.setCurrentLayer(copy);
    imagepack::TImageLayer& stretched = view.layer(copy);
    imagepack::histEqualize(stretched.bitmap, low, high);
    stretched.opacity = percentOpacity(strength);
    imagepack::mergeLayersRemovingUpper(view, 1, copy);
}

// What blendStretchedCopy makes of every value: a grey ramp 0..255 in a
// layer with the edited layer's properties, put through it.
imagepack::TBitmap stretchedRamp(imagepack::TImageLayer& edited, TRGB low, TRGB high, int32_t strength) {
    TImageView probe;
    probe.addLayer();
    {
        // The edited layer's properties without its pixels.
        imagepack::TBitmap photo = std::move(edited.bitmap);
        // The bitmap is moved out so that copying the layer's properties does not copy the photo's
        // pixels, then moved back into the edited layer.
        probe.layer(1) = edited;
        edited.bitmap = std::move(photo);
    }
    imagepack::TImageLayer& ramp = probe.layer(1);
    // The ramp is placed at the origin and given one row of 256 pixels, so pixel v of the merged
    // result is what the stretch and merge make of value v in every channel.
    ramp.posX = ramp.posY = 0;
    ramp.bitmap.allocate(256, 1);
    for (int v = 0; v < 256; ++v) ramp.bitmap.setPixel(v, 0, TRGB{uint8_t(v), uint8_t(v), uint8_t(v)});
    blendStretchedCopy(probe, low, high, strength);
    return probe.layer(1).bitmap;
}

}  // namespace

uint8_t levelByte(int32_t level) { return level < 0 ? uint8_t(0) : uint8_t(uint32_t(level) & 0xFFu); }

void reconstructManually(TImageView& view, bool darkOn, int32_t darkLevel, bool lightOn, int32_t lightLevel) {
    TRGB low{0, 0, 0};
    TRGB high{255, 255, 255};
    if (darkOn) {
        const uint8_t d = levelByte(darkLevel);
        low = TRGB{d, d, d};
    }
    if (lightOn) {
        // Level 15 gives a high of 240; with darkLevel 15 as well, the stretch runs between 15 and
        // 240.
        const uint8_t l = uint8_t(255 - levelByte(lightLevel));
        high = TRGB{l, l, l};
    }
    view.setCurrentLayer(1);
    imagepack::histEqualize(view.layer(1).bitmap, low, high);
}

TReconstructLimits autoReconstructLimits(const imagepack::TBitmap& bitmap, double darkPercentile,
                                         double lightPercentile) {
    const imagepack::THistogram256 grey = imagepack::greyHistogram(bitmap);
    uint64_t total = 0;
    for (uint32_t count : grey) total += count;

    TReconstructLimits limits;
    bool lowFound = false;
    bool highFound = false;
    const double lightThreshold = 100.0 - lightPercentile;
    uint64_t cumulative = 0;
    // Stops as soon as both limits are found; otherwise a limit that never crosses keeps its
    // default (0 or 255).
    for (int i = 0; i < 256 && !(lowFound && highFound); ++i) {
        cumulative += grey[std::size_t(i)];
        // An empty bitmap keeps pct at 0, so neither strict comparison passes for non-negative
        // percentiles and the defaults 0 and 255 stand.
        const double pct = total == 0 ? 0.0 : double(cumulative) / double(total) * 100.0;
        if (!lowFound && pct > darkPercentile) {
            limits.low = i;
            lowFound = true;
        }
        if (!highFound && pct > lightThreshold) {
            // One below the crossing level: the last level whose cumulative share is still at most
            // the threshold. With lightPercentile 1 the threshold is 99; if pct first exceeds 99
            // at level 250, high is 249.
            limits.high = i - 1;
            highFound = true;
        }
    }
    return limits;
}

void reconstructAutomatically(TImageView& view, const TReconstructLimits& limits, bool darkOn, bool lightOn,
                              int32_t strength) {
    TRGB low{0, 0, 0};
    TRGB high{255, 255, 255};
    if (darkOn) {
        // From the histogram loop, low is always within 0..255, so the mask keeps it.
        const uint8_t l = uint8_t(uint32_t(limits.low) & 0xFFu);
        low = TRGB{l, l, l};
    }
    if (lightOn) {
        // A high limit of -1 (already level 0 above the percentile) gives 255.
        const uint8_t h = uint8_t(uint32_t(limits.high) & 0xFFu);
        high = TRGB{h, h, h};
    }
    if (strength == 100) {
        view.setCurrentLayer(1);
        imagepack::histEqualize(view.layer(1).bitmap, low, high);
        return;
    }
    imagepack::TImageLayer& edited = view.layer(1);
    // A layer with alpha, or a blend that mixes the channels together, does not reduce to one
    // table per channel, so the stretched copy is merged for real.
    if (edited.bitmap.hasAlpha() || imagepack::isWholePixelOperation(edited.operation)) {
        blendStretchedCopy(view, low, high, strength);
        return;
    }
    // Without alpha, and with a blend that works channel by channel, the
    // stretched copy merged back gives each channel a value that depends
    // on that channel's own value alone: the merge is made once on a ramp
    // of every value and applied as tables, without a photo-sized copy.
    const imagepack::TBitmap ramp = stretchedRamp(edited, low, high, strength);
    imagepack::TChannelLut red, green, blue;
    for (int v = 0; v < 256; ++v) {
        // Each channel's table entry v is the merged ramp's value at v, in that channel.
        const TRGB merged = ramp.pixel(v, 0);
        red[size_t(v)] = merged.r;
        green[size_t(v)] = merged.g;
        blue[size_t(v)] = merged.b;
    }
    // Made current to match the other paths, which all leave layer 1 current.
    view.setCurrentLayer(1);
    imagepack::applyChannelLuts(edited.bitmap, red, green, blue);
}

}  // namespace engine
