/*
 * Tests the blending code. The first groups check blendChannel's integer formulas, blendPixel's
 * HSL-based operations and the HSL conversions those rest on. Later groups run whole merges
 * through TImageView and mergeLayersRemovingUpper. In a merge, opacity, layer transparency and the
 * alpha plane decide how much of the blended colour mixes into the lower pixel. Hand-computed
 * bytes pin the exact integer rounding. blendBitmap is also run with one and with several OpenMP
 * threads, and must give identical bytes either way.
 */
#include <gtest/gtest.h>

#include "OpsTestImages.h"
#include "platform/imagepack/Blend.h"
#include "platform/imagepack/ColorSpace.h"
#include "platform/imagepack/ImageView.h"
#include "platform/imagepack/LayerMerge.h"

using namespace imagepack;
using imagepack::testing::noiseBitmap;
using imagepack::testing::runWithOneAndManyThreads;

namespace {

// One channel case: the operation, the upper value t, the lower value b and the exact byte
// expected.
struct ChannelCase {
    TBlendOperation operation;
    int t, b, expected;
};

// Overlay switches formula on b. With b=100 it gives (100*200)>>7 = 156. With b=200 it gives 255 -
// ((155*55)>>7) = 255 - 66 = 189. With b=128 the upper formula already applies: 255 -
// ((255*127)>>7) = 255 - 253 = 2. Div gives b div t: 100/3 = 33 and 254/255 = 0.
TEST(BlendChannel, IntegerFormulasGiveTheHandComputedValues) {
    const ChannelCase cases[] = {
        {ielNormal, 200, 10, 200},
        {ielOverlay, 200, 100, 156},   // (100*200) >> 7
        {ielOverlay, 100, 200, 189},   // 255 - ((155*55) >> 7)
        {ielOverlay, 0, 128, 2},       // lower half boundary belongs to the upper formula
        {ielOverlay, 255, 127, 253},
        {ielXFader, 199, 100, 133},    // m 77, s 222
        {ielXFader, 153, 100, 111},    // m 59, s 194
        {ielXFader, 2, 100, 39},       // m 0, s 102
        {ielXFader, 191, 64, 87},      // m 47, s 208
        {ielXFader, 0, 0, 0},
        {ielXFader, 255, 255, 254},
        {ielScreen, 128, 128, 191},    // 255 - 63.25 truncated
        {ielScreen, 0, 77, 77},
        {ielScreen, 255, 3, 255},
        {ielMIN, 30, 200, 30},
        {ielMIN, 200, 30, 30},
        {ielExclusion, 200, 100, 144},  // 300 - 20000 div 128
        {ielExclusion, 255, 255, 2},
        {ielExclusion, 255, 0, 255},
        {ielDiv, 0, 77, 77},           // t 0 counts as 1
        {ielDiv, 3, 100, 33},
        {ielDiv, 255, 254, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "op " << c.operation << " t " << c.t << " b " << c.b);
        EXPECT_EQ(blendChannel(c.operation, c.t, c.b), c.expected);
    }
}

// Runs every one of the 65536 input pairs for each operation, so any formula that can overshoot is
// caught. ASSERT stops at the first bad value instead of flooding the output.
TEST(BlendChannel, EveryChannelOperationStaysInByteRange) {
    for (auto op : {ielNormal, ielOverlay, ielXFader, ielScreen, ielMIN, ielExclusion, ielDiv, ielSoftLight})
        for (int t = 0; t < 256; ++t)
            for (int b = 0; b < 256; ++b) {
                const int v = blendChannel(op, t, b);
                ASSERT_GE(v, 0) << op << " " << t << " " << b;
                ASSERT_LE(v, 255) << op << " " << t << " " << b;
            }
}

// upper is the pixel of the top layer and lower the one beneath it; expected is the blended pixel
// before any opacity mixing.
struct PixelCase {
    TBlendOperation operation;
    TRGB upper, lower, expected;
};

// The cases show which component comes from which pixel. Luminosity takes lightness from upper and
// hue and saturation from lower. Saturation takes only saturation from upper. Colour takes hue and
// saturation from upper and lightness from lower.
TEST(BlendPixel, HslOperationsTakeTheRightComponentsFromEachPixel) {
    const PixelCase cases[] = {
        // Lightness 128/255 of the grey upon the hue and saturation of red.
        {ielLuminosity, {128, 128, 128}, {255, 0, 0}, {255, 1, 1}},
        {ielLuminosity, {255, 255, 255}, {12, 200, 40}, {255, 255, 255}},
        {ielLuminosity, {0, 0, 0}, {12, 200, 40}, {0, 0, 0}},
        // Saturation 0 of the grey: red's lightness 0.5 gives 127.5, rounded to even.
        {ielSaturation, {128, 128, 128}, {255, 0, 0}, {128, 128, 128}},
        // A grey has hue 0: it takes red at the upper saturation.
        {ielSaturation, {255, 0, 0}, {100, 100, 100}, {200, 0, 0}},
        // Hue and saturation of blue on the lightness of 128-grey.
        {ielColor, {0, 0, 255}, {128, 128, 128}, {1, 1, 255}},
        {ielColor, {90, 90, 90}, {10, 50, 200}, {105, 105, 105}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "op " << c.operation);
        EXPECT_EQ(blendPixel(c.operation, c.upper, c.lower), c.expected);
    }
}

// With two equal channels and hue and saturation 0, only lightness decides the grey, so each
// ordered pair mx >= mn tests the lightness rounding alone. expected gives an odd sum's half to
// whichever of half and half+1 is even.
TEST(HslModel, LightnessIsHalfOfMaxPlusMinWithExactTies) {
    // (max + min) / 2 of the bytes, back to a byte with halves to even:
    // (35, 34, 34) has lightness 34.5 bytes and gives 34, (36, 35, 35) 36.
    for (int mx = 0; mx < 256; ++mx)
        for (int mn = 0; mn <= mx; ++mn) {
            const THSL hsl = rgbToHsl({uint8_t(mx), uint8_t(mn), uint8_t(mn)});
            const int half = (mx + mn) / 2;
            const int expected = (mx + mn) % 2 == 0 || half % 2 == 0 ? half : half + 1;
            ASSERT_EQ(hslToRgb({0, 0, hsl.l}), (TRGB{uint8_t(expected), uint8_t(expected), uint8_t(expected)}))
                << mx << " " << mn;
        }
}

// In byte terms, 2 - max - min becomes 510 - max - min. For 200,100,100 that is 100/210. For
// 200,55,100 the sum is exactly 255, so the second formula gives 145/(510-255).
TEST(HslModel, SaturationAndHueAsTheBlendOperationsSeeThem) {
    // Below lightness 0.5: (max - min) / (max + min); from 0.5 on:
    // (max - min) / (2 - max - min); hue from the dominant channel.
    EXPECT_DOUBLE_EQ(rgbToHsl({100, 50, 50}).s, 50.0 / 150);
    EXPECT_DOUBLE_EQ(rgbToHsl({200, 100, 100}).s, 100.0 / 210);
    EXPECT_DOUBLE_EQ(rgbToHsl({200, 55, 100}).s, 145.0 / 255);  // lightness exactly 0.5
    EXPECT_DOUBLE_EQ(rgbToHsl({50, 100, 50}).h, 1.0 / 3);
    EXPECT_DOUBLE_EQ(rgbToHsl({50, 50, 100}).h, 2.0 / 3);
}

// The XFader table cases, put on one pixel, come back channel by channel, so channel operations in
// blendPixel apply blendChannel to each channel independently.
TEST(BlendPixel, ChannelOperationsAgreeWithBlendChannel) {
    const TRGB t{199, 153, 2}, b{100, 100, 100};
    EXPECT_EQ(blendPixel(ielXFader, t, b), (TRGB{133, 111, 39}));
}

// One pixel of the upper layer over one of the lower, through the view.
TRGB mergeOnePixel(TRGB upper, TRGB lower, double opacity, int transparency, TBlendOperation op, int alpha = -1) {
    // Layer 0 receives the lower pixel. addLayer then makes layer 1 current, so the following
    // bitmap() calls write the upper layer, and the alpha plane goes on the upper layer only.
    // mergeLayers(0, 1) leaves the result in layer 0.
    TImageView view;
    view.bitmap().allocate(1, 1);
    view.bitmap().setPixel(0, 0, lower);
    view.addLayer();
    view.bitmap().setPixel(0, 0, upper);
    if (alpha >= 0) {
        view.bitmap().addAlpha(uint8_t(alpha));
    }
    view.currentLayer().opacity = opacity;
    view.currentLayer().transparency = transparency;
    view.currentLayer().operation = op;
    view.mergeLayers(0, 1);
    return view.layer(0).bitmap.pixel(0, 0);
}

// A merge case; what labels the case in the trace and expected is layer 0's pixel after the merge.
struct MixCase {
    const char* what;
    TRGB upper, lower;
    double opacity;
    int transparency, alpha;  // alpha -1: no alpha plane
    TBlendOperation op;
    TRGB expected;
};

// Worked mixes. Ties: 0.5 of 1 over 0 is 0.5, giving 0; 1.5 gives 2; 2.5 gives 2; 3.5 gives 4.
// Alpha 100 against transparency 128 gives 50 = 255*0.5*100/255, so only the smaller of the two
// counts, not their product. Alpha 51 gives 100 + 100*51/255 = 120. Grading: XFader gives
// 133,111,39, and mixing at 0.8 over 100 gives 126.4, 108.8 and 51.2, rounding to 126, 109 and 51.
TEST(MergeLayers, MixesByOpacityTransparencyAndAlphaRoundingHalfToEven) {
    const MixCase cases[] = {
        {"tie 0.5 rounds down to even", {1, 3, 0}, {0, 0, 1}, 0.5, 255, -1, ielNormal, {0, 2, 0}},
        {"tie 0.5 rounds up to even", {0, 5, 7}, {3, 0, 0}, 0.5, 255, -1, ielNormal, {2, 2, 4}},
        {"opacity 1 replaces", {10, 20, 30}, {200, 200, 200}, 1.0, 255, -1, ielNormal, {10, 20, 30}},
        {"opacity 0 keeps", {10, 20, 30}, {200, 201, 202}, 0.0, 255, -1, ielXFader, {200, 201, 202}},
        {"transparency scales", {255, 255, 255}, {0, 0, 0}, 0.5, 128, -1, ielNormal, {64, 64, 64}},
        {"watermark transparency 128", {255, 255, 255}, {0, 0, 0}, 1.0, 128, -1, ielNormal, {128, 128, 128}},
        {"alpha below transparency wins", {255, 255, 255}, {0, 0, 0}, 0.5, 128, 100, ielNormal, {50, 50, 50}},
        {"transparency below alpha wins", {255, 255, 255}, {0, 0, 0}, 1.0, 51, 200, ielNormal, {51, 51, 51}},
        {"alpha 51 at full opacity", {200, 200, 200}, {100, 100, 100}, 1.0, 255, 51, ielNormal, {120, 120, 120}},
        {"alpha 0 keeps", {200, 200, 200}, {100, 101, 102}, 1.0, 255, 0, ielNormal, {100, 101, 102}},
        {"grading colour by soft light at 0.8", {199, 153, 2}, {100, 100, 100}, 0.8, 255, -1, ielXFader, {126, 109, 51}},
        {"grading colour with alpha plane too", {199, 153, 2}, {100, 100, 100}, 0.8, 255, 255, ielXFader, {126, 109, 51}},
        {"luminosity layer of mean 64", {191, 191, 191}, {64, 64, 64}, 0.5, 255, -1, ielXFader, {76, 76, 76}},
        {"hsl operation mixed", {128, 128, 128}, {255, 0, 0}, 0.5, 255, -1, ielSaturation, {192, 64, 64}},
        {"a third, not a percentage", {255, 255, 255}, {0, 0, 0}, 1.0 / 3, 255, -1, ielNormal, {85, 85, 85}},
        {"opacity above 1 counts as 1", {9, 9, 9}, {0, 0, 0}, 1.5, 255, -1, ielNormal, {9, 9, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(mergeOnePixel(c.upper, c.lower, c.opacity, c.transparency, c.op, c.alpha), c.expected);
    }
}

// Layer 0 sits at x 1 and the 3 by 3 upper layer at 0,3, so the upper's columns 1 and 2 land on
// lower columns 0 and 1. Its rows 0 and 1 land on rows 3 and 4, and its row 2 falls off the
// bottom. The result keeps the lower layer's 6 by 5 size.
TEST(MergeLayers, HonoursPositionsAndLeavesUncoveredPixelsAlone) {
    TImageView view;
    view.bitmap() = noiseBitmap(6, 5, 1);
    const TBitmap before = view.bitmap();
    view.currentLayer().posX = 1;  // the lower layer's own position counts too
    view.addLayer();
    view.bitmap().allocate(3, 3);
    view.bitmap().fill({255, 255, 255});
    view.currentLayer().posX = 0;  // one column left of the lower layer
    view.currentLayer().posY = 3;
    view.mergeLayers(0, 1);
    const TBitmap& after = view.layer(0).bitmap;
    ASSERT_EQ(after.width(), 6);
    ASSERT_EQ(after.height(), 5);
    for (int64_t y = 0; y < 5; ++y)
        for (int64_t x = 0; x < 6; ++x) {
            const bool covered = x <= 1 && y >= 3;
            const TRGB expected = covered ? TRGB{255, 255, 255} : before.pixel(x, y);
            EXPECT_EQ(after.pixel(x, y), expected) << x << "," << y;
        }
}

// The black lower layer under a 9-grey upper at full opacity becomes 9. mergeLayers keeps both
// layers, leaves the upper layer unchanged and leaves it current.
TEST(MergeLayers, KeepingFormLeavesTheUpperLayerAndCurrentLayer) {
    TImageView view;
    view.bitmap().allocate(2, 2);
    view.addLayer();
    view.addLayer();
    view.bitmap().fill({9, 9, 9});
    view.mergeLayers(1, 2);
    EXPECT_EQ(view.layerCount(), 3);
    EXPECT_EQ(view.currentLayerIndex(), 2);
    EXPECT_EQ(view.layer(1).bitmap.pixel(1, 1), (TRGB{9, 9, 9}));
    EXPECT_EQ(view.layer(2).bitmap.pixel(1, 1), (TRGB{9, 9, 9}));
}

// 40-grey at opacity 0.5 over black gives 20. Dropping the upper layer takes the count from 4 to
// 3. The 1,2,3 layer moves down from index 3 to 2, and the merged layer at index 1 becomes
// current.
TEST(MergeLayers, RemovingFormDropsTheUpperLayerAndMakesTheMergedOneCurrent) {
    TImageView view;
    view.bitmap().allocate(2, 2);
    view.addLayer();
    view.addLayer();
    view.bitmap().fill({40, 40, 40});
    view.currentLayer().opacity = 0.5;
    view.addLayer();  // a layer above the merged pair keeps its place
    view.bitmap().fill({1, 2, 3});
    mergeLayersRemovingUpper(view, 1, 2);
    EXPECT_EQ(view.layerCount(), 3);
    EXPECT_EQ(view.currentLayerIndex(), 1);
    EXPECT_EQ(view.layer(1).bitmap.pixel(0, 0), (TRGB{20, 20, 20}));
    EXPECT_EQ(view.layer(2).bitmap.pixel(0, 0), (TRGB{1, 2, 3}));
}

// An invisible layer is skipped entirely, even though its opaque magenta would otherwise replace
// every pixel.
TEST(MergeLayers, InvisibleUpperLayerChangesNothing) {
    TImageView view;
    view.bitmap() = noiseBitmap(4, 4, 2);
    const TBitmap before = view.bitmap();
    view.addLayer();
    view.bitmap().fill({255, 0, 255});
    view.currentLayer().visible = false;
    view.mergeLayers(0, 1);
    EXPECT_EQ(view.layer(0).bitmap, before);
}

// Index 2 is past the last of two layers, equal indices are refused, and so is a negative lower
// index. The final count shows that a refused merge leaves the stack as it was.
TEST(MergeLayers, RefusesBadIndexes) {
    TImageView view;
    view.addLayer();
    EXPECT_THROW(view.mergeLayers(0, 2), EImageError);
    EXPECT_THROW(view.mergeLayers(1, 1), EImageError);
    EXPECT_THROW(mergeLayersRemovingUpper(view, -1, 1), EImageError);
    EXPECT_EQ(view.layerCount(), 2);
}

// A 203 by 97 upper at offset 5,-3 over a 211 by 101 lower sticks out above and leaves strips
// uncovered at the sides and bottom, so clipping also falls inside the threads' row split.
// EXPECT_NE shows the blend changed the image, so the equality check means something.
TEST(BlendBitmap, SameBytesWithOneOrManyThreads) {
    const TBitmap upperPlain = noiseBitmap(203, 97, 3);
    const TBitmap upperAlpha = noiseBitmap(203, 97, 4, true);
    const TBitmap lower = noiseBitmap(211, 101, 5);
    for (auto op : {ielNormal, ielOverlay, ielXFader, ielScreen, ielMIN, ielExclusion, ielDiv, ielLuminosity, ielSaturation,
                    ielColor, ielSoftLight})
        for (const TBitmap* upper : {&upperPlain, &upperAlpha}) {
            SCOPED_TRACE(::testing::Message() << "op " << op << (upper->hasAlpha() ? " alpha" : ""));
            TBlendParams params;
            params.opacity = 0.37;
            params.transparency = 200;
            params.operation = op;
            params.offsetX = 5;
            params.offsetY = -3;
            const auto runs = runWithOneAndManyThreads(lower, [&](TBitmap& b) { blendBitmap(b, *upper, params); });
            EXPECT_EQ(runs.single, runs.many);
            EXPECT_NE(runs.single, lower);
        }
}

}  // namespace
