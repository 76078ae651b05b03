// The working bitmap, the layered view and the process-wide settings.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/imagepack/Bitmap.h"
#include "platform/imagepack/ImageView.h"
#include "platform/imagepack/PackSettings.h"

using namespace imagepack;

// A fresh bitmap stores three bytes per pixel with no padding, so a width of 5 gives 15 row bytes.
// It starts all black and has no alpha plane until one is added.
TEST(Bitmap, NewBitmapIsBlackWithoutAlpha) {
    TBitmap bmp(5, 3);
    EXPECT_EQ(bmp.width(), 5);
    EXPECT_EQ(bmp.height(), 3);
    EXPECT_EQ(bmp.rowBytes(), 15u);
    EXPECT_FALSE(bmp.hasAlpha());
    for (int64_t y = 0; y < 3; ++y)
        for (int64_t x = 0; x < 5; ++x) EXPECT_EQ(bmp.pixel(x, y), (TRGB{0, 0, 0}));
}

// The size checks must fire before any memory is requested. MaxBitmapPixels by 2 is over the pixel
// cap. 2^40 by 2^40 is 2^80 pixels, a product that cannot be held in 64 bits. A 0 by 0 bitmap is
// accepted and reports empty.
TEST(Bitmap, RefusesNegativeAndOversizedSizesBeforeAllocating) {
    EXPECT_THROW(TBitmap(-1, 10), EImageError);
    EXPECT_THROW(TBitmap(10, -1), EImageError);
    // Over the cap, and a product that would overflow 64 bits.
    EXPECT_THROW(TBitmap(MaxBitmapPixels, 2), EImageError);
    EXPECT_THROW(TBitmap(int64_t(1) << 40, int64_t(1) << 40), EImageError);
    TBitmap ok(0, 0);
    EXPECT_TRUE(ok.empty());
}

// addAlpha takes the fill value for the new plane, 7 here. A later allocate drops that plane and
// clears the colour back to black, so code that reallocates must add alpha again if it still needs
// it.
TEST(Bitmap, AllocateDropsAlphaAndFillSetsEveryPixel) {
    TBitmap bmp(4, 4);
    bmp.addAlpha(7);
    EXPECT_TRUE(bmp.hasAlpha());
    EXPECT_EQ(bmp.alphaScanline(3)[3], 7);
    bmp.fill(TRGB{1, 2, 3});
    EXPECT_EQ(bmp.pixel(3, 3), (TRGB{1, 2, 3}));
    bmp.allocate(2, 2);
    EXPECT_FALSE(bmp.hasAlpha());
    EXPECT_EQ(bmp.pixel(1, 1), (TRGB{0, 0, 0}));
}

namespace {

// Builds a 4 by 3 view whose layers are named L0 upward in stack order. Each addLayer makes the
// new layer current, so the last one added is current on return.
TImageView viewWithNamedLayers(int count) {
    TImageView view;
    view.bitmap().allocate(4, 3);
    view.currentLayer().name = "L0";
    for (int i = 1; i < count; ++i) {
        view.addLayer();
        view.currentLayer().name = "L" + std::to_string(i);
    }
    return view;
}

}  // namespace

// Also pins the default save parameters of a new view: unknown file type, auto orientation on,
// JPEG quality 95 and no TIFF compression.
TEST(ImageView, StartsWithOneEmptyCurrentLayer) {
    TImageView view;
    EXPECT_EQ(view.layerCount(), 1);
    EXPECT_EQ(view.currentLayerIndex(), 0);
    EXPECT_TRUE(view.bitmap().empty());
    EXPECT_EQ(view.params().fileType, ioUnknown);
    EXPECT_TRUE(view.params().autoOrientation);
    EXPECT_EQ(view.params().jpegQuality, 95);
    EXPECT_EQ(view.params().tiffCompression, TTiffCompression::None);
}

TEST(ImageView, AddedLayerTakesTheCurrentSizeAndDefaultsAndBecomesCurrent) {
    TImageView view;
    view.bitmap().allocate(6, 4);
    view.bitmap().fill(TRGB{9, 9, 9});
    view.currentLayer().opacity = 0.3;
    const int index = view.addLayer();
    EXPECT_EQ(index, 1);
    EXPECT_EQ(view.currentLayerIndex(), 1);
    const TImageLayer& added = view.layer(1);
    EXPECT_EQ(added.bitmap.width(), 6);
    EXPECT_EQ(added.bitmap.height(), 4);
    EXPECT_EQ(added.bitmap.pixel(5, 3), (TRGB{0, 0, 0}));
    EXPECT_DOUBLE_EQ(added.opacity, 1.0);
    EXPECT_EQ(added.transparency, 255);
    EXPECT_EQ(added.operation, ielNormal);
    EXPECT_EQ(added.posX, 0);
    EXPECT_EQ(added.posY, 0);
    EXPECT_TRUE(added.visible);
    EXPECT_FALSE(added.cropped);
}

// Each case starts again from three layers, L0 to L2. The table names the layer that must be
// current after the removal. It covers removing the current layer, one below it and one above it.
TEST(ImageView, RemoveKeepsTheCurrentLayerPointingAtALayer) {
    struct Case {
        int current, removed;
        const char* expectedCurrentName;
    };
    const Case cases[] = {
        {2, 2, "L1"},  // removing the current top layer: the one below
        {2, 0, "L2"},  // removing below the current one: same layer
        {0, 1, "L0"},  // removing above: unchanged
        {0, 0, "L1"},  // removing the current bottom layer: the new bottom
    };
    for (const Case& c : cases) {
        TImageView view = viewWithNamedLayers(3);
        view.setCurrentLayer(c.current);
        view.removeLayer(c.removed);
        EXPECT_EQ(view.layerCount(), 2);
        EXPECT_EQ(view.currentLayer().name, c.expectedCurrentName) << c.current << " " << c.removed;
    }
}

// A view with a single layer refuses to drop it, so a current layer always exists. Out-of-range
// indices for selecting, reading or copying throw rather than clamp.
TEST(ImageView, TheLastLayerAndBadIndicesAreRefused) {
    TImageView view;
    EXPECT_THROW(view.removeLayer(0), EImageError);
    EXPECT_THROW(view.setCurrentLayer(1), EImageError);
    EXPECT_THROW(view.layer(-1), EImageError);
    EXPECT_THROW(view.copyLayer(0, 3), EImageError);
}

// Moving L3 from index 3 to index 0 shifts L0 to L2 up by one place. The current layer L1
// therefore goes from index 1 to 2, and the current index follows it rather than staying at 1.
TEST(ImageView, MoveShiftsLayersAndCurrentFollowsItsLayer) {
    TImageView view = viewWithNamedLayers(4);
    view.setCurrentLayer(1);
    view.moveLayer(3, 0);
    EXPECT_EQ(view.layer(0).name, "L3");
    EXPECT_EQ(view.layer(1).name, "L0");
    EXPECT_EQ(view.layer(3).name, "L2");
    EXPECT_EQ(view.currentLayer().name, "L1");
    view.moveLayer(2, 3);  // the current layer itself
    EXPECT_EQ(view.currentLayerIndex(), 3);
    EXPECT_EQ(view.currentLayer().name, "L1");
}

// copyLayer(1, 0) overwrites layer 0 with layer 1, name included. The write to the source
// afterwards must leave the copy black, which shows the bitmap is copied pixel by pixel and not
// shared.
TEST(ImageView, CopyLayerCopiesBitmapAndEveryProperty) {
    TImageView view = viewWithNamedLayers(2);
    TImageLayer& source = view.layer(1);
    source.bitmap.allocate(2, 2);
    source.bitmap.addAlpha(10);
    source.bitmap.setPixel(1, 1, TRGB{1, 2, 3});
    source.opacity = 0.25;
    source.transparency = 100;
    source.operation = ielOverlay;
    source.posX = 5;
    source.posY = -2;
    source.cropped = true;
    source.visible = false;
    source.drawingFilter = rfBSpline;
    view.copyLayer(1, 0);
    const TImageLayer& copy = view.layer(0);
    EXPECT_EQ(copy.bitmap, source.bitmap);
    EXPECT_EQ(copy.name, "L1");
    EXPECT_DOUBLE_EQ(copy.opacity, 0.25);
    EXPECT_EQ(copy.transparency, 100);
    EXPECT_EQ(copy.operation, ielOverlay);
    EXPECT_EQ(copy.posX, 5);
    EXPECT_EQ(copy.posY, -2);
    EXPECT_TRUE(copy.cropped);
    EXPECT_FALSE(copy.visible);
    EXPECT_EQ(copy.drawingFilter, rfBSpline);
    // A copy, not a share.
    view.layer(1).bitmap.setPixel(0, 0, TRGB{200, 200, 200});
    EXPECT_EQ(view.layer(0).bitmap.pixel(0, 0), (TRGB{0, 0, 0}));
}

// With a white background, each channel becomes colour*alpha/255 + background*(255-alpha)/255,
// rounded, and the alpha plane is removed. Alpha 0 gives the pure background; alpha 255 keeps the
// colour.
TEST(ImageView, MergeAlphaComposesOntoTheBackground) {
    TImageView view;
    view.setBackground(TRGB{255, 255, 255});
    TBitmap& bmp = view.bitmap();
    bmp.allocate(3, 1);
    bmp.fill(TRGB{0, 100, 200});
    bmp.addAlpha();
    bmp.alphaScanline(0)[0] = 0;
    bmp.alphaScanline(0)[1] = 128;
    bmp.alphaScanline(0)[2] = 255;
    view.mergeAlphaToBackground(0);
    EXPECT_FALSE(bmp.hasAlpha());
    EXPECT_EQ(bmp.pixel(0, 0), (TRGB{255, 255, 255}));
    // 0*128/255 + 255*127/255 = 127.0; 100*128/255 + 255*127/255 = 177.2; 200: 227.4
    EXPECT_EQ(bmp.pixel(1, 0), (TRGB{127, 177, 227}));
    EXPECT_EQ(bmp.pixel(2, 0), (TRGB{0, 100, 200}));
}

// Grey weights are percentages: 21, 71 and 8 add up to 100.
TEST(PackSettings, DefaultsAsBothProgramsExpect) {
    EXPECT_EQ(greyCoefficients(), (TGreyCoefficients{21, 71, 8}));
    EXPECT_FALSE(colorManagement());
    EXPECT_EQ(defaultResolution(), 72);
    EXPECT_TRUE(useCmykProfile());
    EXPECT_NE(genericCmykProfilePath().find("GenericCMYKProfile.icc"), std::string::npos);
}

// Two threads flip the grey weights between two sets while all four threads read them. A read
// matching neither set would mean a reader saw the channels half updated. The last line restores
// the default, because the setting is shared by every later test in the process.
TEST(PackSettings, GreyCoefficientsChangeAtomicallyUnderConcurrentUse) {
    const TGreyCoefficients a{21, 71, 8}, b{30, 59, 11};
    std::vector<std::thread> threads;
    std::atomic<bool> torn{false};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20000; ++i) {
                if (t % 2 == 0) setGreyCoefficients((i % 2) ? a : b);
                const TGreyCoefficients seen = greyCoefficients();
                if (!(seen == a) && !(seen == b)) torn = true;
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_FALSE(torn);
    setGreyCoefficients(a);
}
