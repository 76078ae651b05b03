// The luminosity and dynamics layers on small bitmaps made in memory; the
// expected bytes are worked out by hand from the blend formulas.
#include "engine/luminosityDynamics.h"

#include <gtest/gtest.h>

#include <string>

#include "WorkingViews.h"

namespace {

using engine::TDynamicsParams;
using imagepack::TBitmap;
using imagepack::TImageView;
using imagepack::TRGB;

using enginetest::flat;
using enginetest::viewWith;

TEST(LuminosityLayer, TheLayerIsTheInverseOfTheMeansLowByte) {
    EXPECT_EQ(engine::luminosityLayerGrey(64), 191);
    EXPECT_EQ(engine::luminosityLayerGrey(128), 127);
    EXPECT_EQ(engine::luminosityLayerGrey(0), 255);
    EXPECT_EQ(engine::luminosityLayerGrey(255), 0);
    EXPECT_EQ(engine::luminosityLayerGrey(256 + 64), 191) << "only the low byte counts";
}

TEST(LuminosityLayer, SoftFadesTheInverseGreyInAtHalfStrength) {
    struct Case {
        TRGB photo;
        int32_t mean;
        TRGB expected;
    };
    // Mean 64 gives the layer 191. For b = 64: m = 191*64 div 256 = 47,
    // s = 255 - 64*191 div 256 = 208, f = 47 + (161*64 >> 8) = 87;
    // 0.5*87 + 0.5*64 = 75.5 -> 76 (half to even).
    // b = 0: f = 0, 0.  b = 200: m = 149, s = 255 - 55*64 div 256 = 242,
    // f = 149 + (93*200 >> 8) = 221, (221 + 200) / 2 = 210.5 -> 210.
    // A white photo under any layer: XFader(t, 255) >= 254 and the white
    // photo with mean 255 (layer 0): m = 0, s = 255, f = 0 + (255*255 >> 8)
    // = 254; (254 + 255) / 2 = 254.5 -> 254.
    const Case cases[] = {
        {{64, 64, 64}, 64, {76, 76, 76}},
        {{0, 0, 0}, 64, {0, 0, 0}},
        {{200, 0, 64}, 64, {210, 0, 76}},
        {{255, 255, 255}, 255, {254, 254, 254}},
    };
    for (const Case& c : cases) {
        TImageView view = viewWith(flat(4, 3, c.photo));
        engine::blendLuminosityLayer(view, c.mean);
        EXPECT_EQ(view.layerCount(), 2) << "the work layer is merged and removed";
        EXPECT_EQ(view.currentLayerIndex(), 1);
        EXPECT_EQ(view.layer(1).bitmap.pixel(2, 1), c.expected)
            << int(c.photo.r) << "," << int(c.photo.g) << "," << int(c.photo.b) << " mean " << c.mean;
        EXPECT_EQ(view.layer(0).bitmap.pixel(2, 1), c.photo) << "the original stays";
    }
}

TEST(DynamicsLayer, LevelZeroLeavesTheEditedPhotoUnchanged) {
    TBitmap photo;
    photo.allocate(500, 300);
    for (int64_t y = 0; y < 300; ++y)
        for (int64_t x = 0; x < 500; ++x) photo.setPixel(x, y, TRGB{uint8_t(x / 2), uint8_t(y), uint8_t((x + y) / 4)});
    for (bool deep : {true, false}) {
        TImageView view = viewWith(photo);
        engine::blendDynamicsLayer(view, TDynamicsParams{0, 9, deep});
        EXPECT_EQ(view.layerCount(), 2);
        EXPECT_EQ(view.layer(1).bitmap, photo) << "deep " << deep;
    }
}

TEST(DynamicsLayer, DeepOverlaysAndOtherwiseSoftFadesTheInvertedGrey) {
    // A flat photo (100, 100, 100) stays flat through the small copy, the
    // blur and both resamplings; grey 100 inverted is 155.
    // Overlay, b = 100 < 128: (100*155) >> 7 = 121.
    // XFader: m = 155*100 div 256 = 60, s = 255 - 155*100 div 256 = 195,
    // f = 60 + (135*100 >> 8) = 112.
    // Level 50 with overlay: 0.5*121 + 0.5*100 = 110.5 -> 110.
    struct Case {
        int32_t level;
        bool deep;
        uint8_t expected;
    };
    for (const Case c : {Case{100, true, 121}, Case{100, false, 112}, Case{50, true, 110}}) {
        TImageView view = viewWith(flat(640, 480, {100, 100, 100}));
        engine::blendDynamicsLayer(view, TDynamicsParams{c.level, 9, c.deep});
        EXPECT_EQ(view.layer(1).bitmap.pixel(320, 240), (TRGB{c.expected, c.expected, c.expected}))
            << "level " << c.level << " deep " << c.deep;
        EXPECT_EQ(view.layer(1).bitmap.pixel(0, 0), (TRGB{c.expected, c.expected, c.expected}));
    }
}

TEST(DynamicsLayer, ColourIsGreyedBeforeTheInversion) {
    // (200, 100, 50): HSL lightness (200 + 50) / 2 = 125, inverted 130; a
    // normal layer would carry colour, the grey one adds none: each channel
    // is overlaid with the same 130.
    // r = 200 >= 128: 255 - ((125*55) >> 7) = 255 - 53 = 202;
    // g = 100: (100*130) >> 7 = 101; b = 50: (50*130) >> 7 = 50.
    TImageView view = viewWith(flat(400, 100, {200, 100, 50}));
    engine::blendDynamicsLayer(view, TDynamicsParams{100, 9, true});
    EXPECT_EQ(view.layer(1).bitmap.pixel(200, 50), (TRGB{202, 101, 50}));
}

TEST(DynamicsLayer, BrightensShadowsAndDarkensHighlightsLocally) {
    // Left half dark, right half bright: far from the edge each side is
    // pulled towards the middle; the photo keeps its size.
    TBitmap photo;
    photo.allocate(1200, 400);
    for (int64_t y = 0; y < 400; ++y)
        for (int64_t x = 0; x < 1200; ++x) photo.setPixel(x, y, x < 600 ? TRGB{40, 40, 40} : TRGB{220, 220, 220});
    TImageView view = viewWith(photo);
    engine::blendDynamicsLayer(view, TDynamicsParams{100, 9, false});
    const TBitmap& out = view.layer(1).bitmap;
    ASSERT_EQ(out.width(), 1200);
    ASSERT_EQ(out.height(), 400);
    EXPECT_GT(out.pixel(50, 200).r, 40);
    EXPECT_LT(out.pixel(1150, 200).r, 220);
}

TEST(DynamicsLayer, APhotoNarrowerThanTheWorkWidthComesBackAtItsOwnSize) {
    TImageView view = viewWith(flat(100, 37, {100, 100, 100}));
    engine::blendDynamicsLayer(view, TDynamicsParams{100, 9, true});
    EXPECT_EQ(view.layer(1).bitmap.width(), 100);
    EXPECT_EQ(view.layer(1).bitmap.height(), 37);
    EXPECT_EQ(view.layer(1).bitmap.pixel(99, 36), (TRGB{121, 121, 121}));
    EXPECT_EQ(view.layerCount(), 2);
}

TEST(DynamicsLayer, ATallNarrowPhotoIsWorkedAtItsOwnWidth) {
    // Enlarged to the work width, a 1 x 20000 photo would become a layer of
    // 320 x 6400000 pixels, beyond what a bitmap may hold. Both roads: the
    // table merge and (with alpha) the work layer.
    for (const bool withAlpha : {false, true}) {
        TBitmap photo = flat(1, 20000, {100, 100, 100});
        if (withAlpha) photo.addAlpha(255);
        TImageView view = viewWith(photo);
        engine::blendDynamicsLayer(view, TDynamicsParams{100, 9, true});
        const TBitmap& out = view.layer(1).bitmap;
        ASSERT_EQ(out.width(), 1);
        ASSERT_EQ(out.height(), 20000);
        EXPECT_EQ(out.pixel(0, 12345), (TRGB{121, 121, 121})) << "as on any flat grey 100";
        EXPECT_EQ(view.layerCount(), 2);
    }
}

TEST(DynamicsLayer, ANarrowPhotosBlurReachesAsFarAcrossItAsAtTheWorkWidth) {
    // 64 pixels wide: radius 9 at 320 pixels is 1.8 pixels here, so the
    // blur reaches ceil(3 * 1.8) = 6 pixels. Left half dark, right half
    // bright: 8 pixels from the edge each side is as on a flat photo of its
    // grey; right at the edge the blur mixes in the other side, which
    // deepens the dark side and lifts the bright one.
    for (const bool withAlpha : {false, true}) {
        TBitmap photo;
        photo.allocate(64, 40);
        for (int64_t y = 0; y < 40; ++y)
            for (int64_t x = 0; x < 64; ++x) photo.setPixel(x, y, x < 32 ? TRGB{40, 40, 40} : TRGB{220, 220, 220});
        if (withAlpha) photo.addAlpha(255);
        auto flatResult = [&](TRGB grey) {
            TBitmap f = flat(64, 40, grey);
            if (withAlpha) f.addAlpha(255);
            TImageView view = viewWith(f);
            engine::blendDynamicsLayer(view, TDynamicsParams{100, 9, false});
            return view.layer(1).bitmap.pixel(0, 0);
        };
        TImageView view = viewWith(photo);
        engine::blendDynamicsLayer(view, TDynamicsParams{100, 9, false});
        const TBitmap& out = view.layer(1).bitmap;
        EXPECT_EQ(out.pixel(24, 20), flatResult({40, 40, 40})) << "alpha " << withAlpha;
        EXPECT_EQ(out.pixel(40, 20), flatResult({220, 220, 220})) << "alpha " << withAlpha;
        EXPECT_LT(out.pixel(31, 20).r, flatResult({40, 40, 40}).r) << "alpha " << withAlpha;
        EXPECT_GT(out.pixel(32, 20).r, flatResult({220, 220, 220}).r) << "alpha " << withAlpha;
    }
}

// ---------------------------------------------------------------------
// Channels that hold only noise are left alone, on every road of a merge.

// A photo whose channels vary over it: red across, green down, blue both.
TBitmap varied(int64_t w, int64_t h) {
    TBitmap photo;
    photo.allocate(w, h);
    for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x)
            photo.setPixel(x, y, TRGB{uint8_t(x * 255 / (w - 1)), uint8_t(y * 255 / (h - 1)), uint8_t((x + y) % 9)});
    return photo;
}

uint8_t channelOf(TRGB p, int channel) { return channel == 0 ? p.r : channel == 1 ? p.g : p.b; }

// Every pixel of `out` has the channels in `kept` of `in` and the other
// channels of `merged` (the same merge with nothing left alone).
void expectKeptAndMerged(const TBitmap& in, const TBitmap& out, const TBitmap& merged,
                         const engine::TNoiseChannels& kept, const std::string& what) {
    ASSERT_EQ(out.width(), in.width()) << what;
    ASSERT_EQ(out.height(), in.height()) << what;
    int64_t wrong = 0;
    for (int64_t y = 0; y < in.height(); ++y)
        for (int64_t x = 0; x < in.width(); ++x)
            for (int c = 0; c < 3; ++c) {
                const TBitmap& source = kept.only[std::size_t(c)] ? in : merged;
                if (channelOf(out.pixel(x, y), c) != channelOf(source.pixel(x, y), c)) ++wrong;
            }
    EXPECT_EQ(wrong, 0) << what;
}

// The roads a merge takes: channel tables over a plain layer, a whole work
// layer over a layer with alpha or off the origin.
enum class Road { Tables, Alpha, Positioned };

TImageView viewOn(const TBitmap& photo, Road road) {
    TBitmap b = photo;
    if (road == Road::Alpha) b.addAlpha(255);
    TImageView view = viewWith(b);
    if (road == Road::Positioned) view.layer(1).posX = 2;
    return view;
}

const char* roadName(Road road) { return road == Road::Tables ? "tables" : road == Road::Alpha ? "alpha" : "positioned"; }

TEST(LuminosityAndDynamics, ChannelsLeftAloneKeepTheirValuesOnEveryRoad) {
    const TBitmap photo = varied(200, 120);
    const engine::TNoiseChannels blue{{false, false, true}}, redAndGreen{{true, true, false}};
    for (const Road road : {Road::Tables, Road::Alpha, Road::Positioned})
        for (const engine::TNoiseChannels& kept : {blue, redAndGreen}) {
            const std::string what = std::string(roadName(road)) + (kept == blue ? ", blue kept" : ", red and green kept");
            {
                TImageView plain = viewOn(photo, road), leaving = viewOn(photo, road);
                engine::blendLuminosityLayer(plain, 40);
                engine::blendLuminosityLayer(leaving, 40, kept);
                EXPECT_NE(plain.layer(1).bitmap, photo) << what;
                expectKeptAndMerged(photo, leaving.layer(1).bitmap, plain.layer(1).bitmap, kept, "luminosity, " + what);
                EXPECT_EQ(leaving.layerCount(), 2) << what;
            }
            if (road == Road::Positioned) continue;  // the dynamics layer has no road of its own for it
            for (const bool deep : {true, false}) {
                TImageView plain = viewOn(photo, road), leaving = viewOn(photo, road);
                engine::blendDynamicsLayer(plain, TDynamicsParams{100, 9, deep});
                engine::blendDynamicsLayer(leaving, TDynamicsParams{100, 9, deep}, kept);
                EXPECT_NE(plain.layer(1).bitmap, photo) << what;
                expectKeptAndMerged(photo, leaving.layer(1).bitmap, plain.layer(1).bitmap, kept,
                                    std::string("dynamics, ") + (deep ? "deep, " : "") + what);
                EXPECT_EQ(leaving.layerCount(), 2) << what;
            }
        }
}

TEST(DynamicsLayer, AStripFarBeyondFourToOneAndItsTurnComeBackAtTheirOwnSize) {
    // Worked from a copy of their area (12800 x 32 for 20000 x 50), not
    // from a copy one row high or from the whole upright strip.
    for (const bool upright : {false, true}) {
        const int64_t w = upright ? 50 : 20000, h = upright ? 20000 : 50;
        TImageView view = viewWith(flat(w, h, {100, 100, 100}));
        engine::blendDynamicsLayer(view, TDynamicsParams{100, 9, true});
        const TBitmap& out = view.layer(1).bitmap;
        ASSERT_EQ(out.width(), w);
        ASSERT_EQ(out.height(), h);
        EXPECT_EQ(out.pixel(w - 1, h - 1), (TRGB{121, 121, 121})) << "as on any flat grey 100";
        EXPECT_EQ(out.pixel(w / 2, h / 2), (TRGB{121, 121, 121}));
    }
}

}  // namespace
