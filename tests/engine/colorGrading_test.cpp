// Blend-mode words, colour grading and the reconstruction of dark and
// light colours on bitmaps made in memory. Expected bytes are worked out by
// hand from the blend formulas (rounding half to even after every merge).
#include "engine/colorGrading.h"
#include "platform/imagepack/Blend.h"
#include "platform/imagepack/ColorOps.h"

#include <gtest/gtest.h>

#include "WorkingViews.h"

#include "engine/enginesettings.h"
#include "platform/rtl/Exceptions.h"

namespace {

using engine::TGradingLayer;
using imagepack::TBitmap;
using imagepack::TBlendOperation;
using imagepack::TImageView;
using imagepack::TRGB;

using enginetest::flat;
using enginetest::viewWith;

// One pixel per grey level 0..255 in a 16 x 16 bitmap.
TBitmap greyRamp() {
    TBitmap b;
    b.allocate(16, 16);
    for (int v = 0; v < 256; ++v) b.setPixel(v % 16, v / 16, TRGB{uint8_t(v), uint8_t(v), uint8_t(v)});
    return b;
}

TEST(BlendModeWords, EachWordNamesItsOperationAndOthersChangeNothing) {
    using namespace imagepack;
    const std::pair<const char*, TBlendOperation> words[] = {
        {"SOFTLIGHT", ielXFader},       {"OVERLAY", ielOverlay}, {"NORMAL", ielNormal},
        {"LUMINOSITY", ielLuminosity}, {"SATURATION", ielSaturation}, {"COLOR", ielColor},
        {"EXCLUSION", ielExclusion},   {"INVERT", ielDiv},           {"LIGHTEN", ielScreen},
        {"DARKEN", ielMIN},
    };
    for (const auto& [word, operation] : words) {
        TImageLayer layer;
        layer.operation = ielSoftLight;
        engine::setLayerOperation(word, layer);
        EXPECT_EQ(layer.operation, operation) << word;
    }
    for (const char* unknown : {"softlight", "Overlay", "MULTIPLY", "", "NORMAL "}) {
        TImageLayer layer;
        layer.operation = ielExclusion;
        engine::setLayerOperation(unknown, layer);
        EXPECT_EQ(layer.operation, ielExclusion) << '"' << unknown << '"';
    }
}

TEST(BlendModeWords, TheFinalMixKnowsOnlyThreeWords) {
    using namespace imagepack;
    EXPECT_EQ(engine::gradingMixOperation("NORMAL"), ielNormal);
    EXPECT_EQ(engine::gradingMixOperation("SOFTLIGHT"), ielXFader);
    EXPECT_EQ(engine::gradingMixOperation("OVERLAY"), ielOverlay);
    for (const char* other : {"LUMINOSITY", "DARKEN", "overlay", ""})
        EXPECT_EQ(engine::gradingMixOperation(other), ielNormal) << other;
}

TEST(ColorGrading, OneSoftLightColourMixedBackAtTwentyPercent) {
    // Colour 1 at its defaults: "#FFC79902" = (199, 153, 2), level 80,
    // "SOFTLIGHT"; grading level 20, mix "NORMAL". Photo (100, 150, 200).
    // XFader at 0.8:
    //  r: m = 199*100 div 256 = 77, s = 255 - 56*155 div 256 = 222,
    //     f = 77 + (145*100 >> 8) = 133; 0.8*133 + 0.2*100 = 126.4 -> 126
    //  g: m = 153*150 div 256 = 89, s = 255 - 102*105 div 256 = 214,
    //     f = 89 + (125*150 >> 8) = 162; 129.6 + 30 = 159.6 -> 160
    //  b: m = 2*200 div 256 = 1, s = 255 - 253*55 div 256 = 201,
    //     f = 1 + (200*200 >> 8) = 157; 125.6 + 40 = 165.6 -> 166
    // The ungraded photo over it at 0.8, normal:
    //  r: 80 + 25.2 = 105.2 -> 105; g: 120 + 32 = 152; b: 160 + 33.2 -> 193
    engine::TEngineSettings s;
    s.color_grading_white = s.color_grading_black = false;
    const std::vector<TGradingLayer> layers = engine::gradingLayers(s);
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].colour, (TRGB{199, 153, 2}));

    TImageView view = viewWith(flat(3, 2, {100, 150, 200}));
    engine::gradeColors(view, layers, s.color_grading_level, s.color_grading_mode);
    EXPECT_EQ(view.layer(1).bitmap.pixel(1, 1), (TRGB{105, 152, 193}));
    EXPECT_EQ(view.layerCount(), 2);
    EXPECT_EQ(view.currentLayerIndex(), 1);
    EXPECT_EQ(view.layer(0).bitmap.pixel(1, 1), (TRGB{100, 150, 200}));
}

TEST(ColorGrading, LayersAreBlendedInTheirOrderEachRoundedToBytes) {
    // White "SOFTLIGHT" 40 then black "OVERLAY" 40 over grey 100, grading
    // level 100 (the ungraded copy at opacity 0 changes nothing).
    //  white: XFader(255, 100): m = 99, s = 255, f = 99 + (156*100 >> 8) =
    //         159; 0.4*159 + 0.6*100 = 123.6 -> 124
    //  black: overlay(0, 124): (124*0) >> 7 = 0; 0.6*124 = 74.4 -> 74
    // The other order would give: black first 60, then white XFader(255, 60)
    // = 59 + (196*60 >> 8) = 104, 0.4*104 + 36 = 77.6 -> 78.
    engine::TEngineSettings s;
    s.color_grading_color1 = false;
    s.color_grading_level = 100;
    TImageView view = viewWith(flat(2, 2, {100, 100, 100}));
    engine::gradeColors(view, engine::gradingLayers(s), s.color_grading_level, s.color_grading_mode);
    EXPECT_EQ(view.layer(1).bitmap.pixel(0, 0), (TRGB{74, 74, 74}));
}

TEST(ColorGrading, ALuminosityMixWordMixesNormally) {
    // Only the ungraded copy at 0.5 over a fully normal black layer:
    // "LUMINOSITY" would keep the black's hue with the copy's lightness;
    // the mix stays normal: (0 + 100) / 2 = 50, (0 + 200) / 2 = 100.
    const std::vector<TGradingLayer> black{{TRGB{0, 0, 0}, 100, "NORMAL"}};
    TImageView view = viewWith(flat(2, 2, {100, 200, 40}));
    engine::gradeColors(view, black, 50, "LUMINOSITY");
    EXPECT_EQ(view.layer(1).bitmap.pixel(0, 0), (TRGB{50, 100, 20}));
}

TEST(ColorGrading, ABadColourTextFailsEvenWhenItsLayerIsOff) {
    engine::TEngineSettings s;
    s.color_grading_color3 = false;
    s.color_grading_color3_color = "#FFZZ0000";
    EXPECT_THROW(engine::gradingLayers(s), rtl::EConvertError);
    s.color_grading_color3_color = "red";  // not the colour form: black
    s.color_grading_color3 = true;
    const auto layers = engine::gradingLayers(s);
    ASSERT_EQ(layers.size(), 4u);
    EXPECT_EQ(layers[1].colour, (TRGB{0, 0, 0}));
}

TEST(ManualReconstruction, ThresholdsComeFromTheLowBytesOfTheLevels) {
    EXPECT_EQ(engine::levelByte(15), 15);
    EXPECT_EQ(engine::levelByte(300), 44);
    EXPECT_EQ(engine::levelByte(-5), 0) << "a negative level never wraps to a strong stretch";

    // Both at 15: 15..240 spread onto 0..255; grey 100 becomes
    // round(85 * 255 / 225) = round(96.33) = 96.
    TImageView view = viewWith(greyRamp());
    engine::reconstructManually(view, true, 15, true, 15);
    const TBitmap& out = view.layer(1).bitmap;
    EXPECT_EQ(out.pixel(15 % 16, 15 / 16).r, 0);
    EXPECT_EQ(out.pixel(10, 0).r, 0);
    EXPECT_EQ(out.pixel(100 % 16, 100 / 16).r, 96);
    EXPECT_EQ(out.pixel(240 % 16, 240 / 16).r, 255);

    // Only the light side: 0..240.  100 -> round(100 * 255 / 240) = 106.
    TImageView light = viewWith(greyRamp());
    engine::reconstructManually(light, false, 15, true, 15);
    EXPECT_EQ(light.layer(1).bitmap.pixel(100 % 16, 100 / 16).r, 106);
    EXPECT_EQ(light.layer(1).bitmap.pixel(10, 0).r, 11);
}

// A grey photo of 1000 pixels with the given count at each level.
TBitmap greyCounts(const std::vector<std::pair<int, int>>& levelCounts) {
    TBitmap b;
    b.allocate(1000, 1);
    int64_t x = 0;
    for (const auto& [level, count] : levelCounts)
        for (int i = 0; i < count; ++i, ++x) b.setPixel(x, 0, TRGB{uint8_t(level), uint8_t(level), uint8_t(level)});
    return b;
}

TEST(AutomaticReconstruction, LimitsFromTheCumulativeGreyPercentages) {
    // 0.1 % at level 5, 0.2 % more at 12 (cumulative 0.3 > 0.2 first at 12),
    // 99.5 % at 128 (99.8), 0.1 % at 200 (99.9, not above 99.9) and the rest
    // at 247 (100): low 12, high 246.
    const TBitmap photo = greyCounts({{5, 1}, {12, 2}, {128, 995}, {200, 1}, {247, 1}});
    const auto limits = engine::autoReconstructLimits(photo, 0.2, 0.1);
    EXPECT_EQ(limits.low, 12);
    EXPECT_EQ(limits.high, 246);

    // Everything at level 0: pct(0) = 100 is above both thresholds.
    const auto black = engine::autoReconstructLimits(greyCounts({{0, 1000}}), 0.2, 0.1);
    EXPECT_EQ(black.low, 0);
    EXPECT_EQ(black.high, -1);

    // An empty photo: every percentage is 0, nothing is above.
    const auto none = engine::autoReconstructLimits(TBitmap{}, 0.2, 0.1);
    EXPECT_EQ(none.low, 0);
    EXPECT_EQ(none.high, 255);
}

TEST(AutomaticReconstruction, FullStrengthStretchesAndLessBlendsTheStretchedCopy) {
    // Limits 12..246: grey 100 -> round(88 * 255 / 234) = round(95.90) = 96.
    const engine::TReconstructLimits limits{12, 246};
    TImageView full = viewWith(greyRamp());
    engine::reconstructAutomatically(full, limits, true, true, 100);
    EXPECT_EQ(full.layer(1).bitmap.pixel(100 % 16, 100 / 16).r, 96);
    EXPECT_EQ(full.layerCount(), 2);

    // At 60: 0.6*96 + 0.4*100 = 97.6 -> 98.
    TImageView part = viewWith(greyRamp());
    engine::reconstructAutomatically(part, limits, true, true, 60);
    EXPECT_EQ(part.layer(1).bitmap.pixel(100 % 16, 100 / 16).r, 98);
    EXPECT_EQ(part.layerCount(), 2);
    EXPECT_EQ(part.currentLayerIndex(), 1);

    // Only the dark side: 12..255. 100 -> round(88 * 255 / 243) = 92.
    TImageView dark = viewWith(greyRamp());
    engine::reconstructAutomatically(dark, limits, true, false, 100);
    EXPECT_EQ(dark.layer(1).bitmap.pixel(100 % 16, 100 / 16).r, 92);

    // A high limit of -1 becomes 255: with the dark side off nothing moves.
    TImageView none = viewWith(greyRamp());
    engine::reconstructAutomatically(none, engine::TReconstructLimits{0, -1}, false, true, 100);
    EXPECT_EQ(none.layer(1).bitmap, greyRamp());
}

}  // namespace

namespace {

// Colour noise, so that the three channels take different paths.
TBitmap colourNoise(int64_t width, int64_t height) {
    TBitmap bitmap(width, height);
    uint32_t s = 12345;
    for (int64_t y = 0; y < height; ++y)
        for (size_t i = 0; i < bitmap.rowBytes(); ++i) {
            s = s * 1103515245u + 12345u;
            bitmap.scanline(y)[i] = uint8_t(s >> 16);
        }
    return bitmap;
}

// The stretched copy of the photo, merged at the strength by the layer
// merge itself.
TBitmap stretchedCopyMerged(const TBitmap& photo, imagepack::TRGB low, imagepack::TRGB high, int32_t strength,
                            TBlendOperation operation) {
    TBitmap stretched = photo;
    imagepack::histEqualize(stretched, low, high);
    TBitmap merged = photo;
    imagepack::TBlendParams params;
    params.opacity = strength / 100.0;
    params.operation = operation;
    imagepack::blendBitmap(merged, stretched, params);
    return merged;
}

}  // namespace

TEST(AutomaticReconstruction, APartialStrengthGivesWhatMergingTheStretchedCopyGives) {
    // The copy takes the edited layer's blend operation; every operation
    // that works channel by channel, and one on whole pixels.
    const engine::TReconstructLimits limits{17, 231};
    const TBitmap photo = colourNoise(67, 41);
    for (TBlendOperation operation :
         {imagepack::ielNormal, imagepack::ielOverlay, imagepack::ielScreen, imagepack::ielLuminosity})
        for (int32_t strength : {1, 37, 60, 99}) {
            SCOPED_TRACE(::testing::Message() << "operation " << operation << ", strength " << strength);
            TImageView view = viewWith(photo);
            view.layer(1).operation = operation;
            engine::reconstructAutomatically(view, limits, true, true, strength);
            EXPECT_EQ(view.layer(1).bitmap,
                      stretchedCopyMerged(photo, {17, 17, 17}, {231, 231, 231}, strength, operation));
            EXPECT_EQ(view.layerCount(), 2);
            EXPECT_EQ(view.currentLayerIndex(), 1);
        }
}
