// The geometry and pack-effect steps on a working view: which layers each
// step changes, what the settings pass to the pack, and where a marker
// pixel ends up.
#include "engine/vantorellEngineV4_geometry.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

#include "platform/imagepack/ColorOps.h"
#include "platform/imagepack/Geometry.h"
#include "platform/imagepack/ImageError.h"
#include "platform/imagepack/PackSettings.h"
#include "platform/imagepack/Resample.h"
#include "platform/imagepack/Selection.h"

namespace {

using engine::TEngineSettings;
using imagepack::TBitmap;
using imagepack::TImageView;
using imagepack::TRGB;

// Grey fills every photo and the two markers differ from it, so exact pixel equality tells whether
// a position holds a marker, and which one.
constexpr TRGB Grey{100, 100, 100};
constexpr TRGB Red{255, 0, 0};
constexpr TRGB Blue{0, 0, 255};

// A w x h grey photo with a red marker in its top-left pixel and a blue one
// in its top-right pixel, so every turn and flip is told apart.
TBitmap markedPhoto(int64_t w, int64_t h) {
    TBitmap b(w, h);
    b.fill(Grey);
    b.setPixel(0, 0, Red);
    // On a one-pixel-wide photo w - 1 is 0, so blue overwrites red and the two markers can no
    // longer be told apart; every caller passes a width of at least 4.
    b.setPixel(w - 1, 0, Blue);
    return b;
}

// A smooth photo, so resampling filters give different pixels.
TBitmap gradientPhoto(int64_t w, int64_t h) {
    // Each channel follows its own formula, so neighbouring pixels differ. Pixel (3, 2), for
    // example, is (3*7+2, 2*5, 3*2) = (23, 10, 6). Values wrap modulo 256, so wide photos repeat
    // their ramps instead of saturating.
    TBitmap b(w, h);
    for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x)
            b.setPixel(x, y, {uint8_t((x * 7 + y) % 256), uint8_t((y * 5) % 256), uint8_t((x * y) % 256)});
    return b;
}

// A working view as the pipeline has it after step 7: layer 0 the photo as
// opened, layer 1 the edited copy, layer 1 current.
TImageView workingView(const TBitmap& photo) {
    // Both layers get the same bitmap, so any later difference between them comes only from the
    // step under test.
    TImageView view;
    view.addLayer();
    view.layer(0).bitmap = photo;
    view.layer(1).bitmap = photo;
    // Several tests set layer 0 current before a step and then expect layer 1 current afterwards,
    // so this starting state is part of what they check.
    view.setCurrentLayer(1);
    return view;
}

// The tests rely on resetSettings switching off every step used here; StepsThatAreOffChangeNothing
// asserts this for the defaults it touches.
TEngineSettings noSteps() {
    TEngineSettings s;
    s.resetSettings();
    return s;
}

// Also used as a pixel coordinate, with w as x and h as y, for marker positions and corners.
struct TSize {
    int64_t w, h;
};
TSize sizeOf(const TBitmap& b) { return {b.width(), b.height()}; }
// These let EXPECT_EQ compare sizes and print them as "WxH" when an assertion fails.
bool operator==(TSize a, TSize b) { return a.w == b.w && a.h == b.h; }
std::ostream& operator<<(std::ostream& os, TSize s) { return os << s.w << "x" << s.h; }

// ---------------------------------------------------------------------
// Which layers the geometry steps change

TEST(GeometryLayers, CommandLineModeLeavesTheOriginalAlone) {
    // False is command-line mode: only layer 1 should change. The crop edges are right and bottom
    // coordinates, so 0..20 keeps 21 by 21 whatever size the earlier steps left, as long as it is
    // larger.
    TEngineSettings s = noSteps();
    s.straighten = 3;
    s.resize = true;
    s.xsize = 100;
    s.saveRatio = true;
    s.rotate = 90;
    s.cropwidth = 20;
    s.cropheight = 20;
    const TBitmap photo = markedPhoto(200, 100);
    TImageView view = workingView(photo);
    engine::straightenStep(view, s, false);
    // An opened width of 200 equals the photo's width, so the resize compares 100 against 200.
    engine::resizeStep(view, s, 200, false);
    engine::rotateStep(view, s, false);
    engine::cropStep(view, s, false);
    // The original must survive all four steps unchanged, byte for byte.
    EXPECT_EQ(view.layer(0).bitmap, photo);
    EXPECT_EQ(sizeOf(view.layer(1).bitmap), (TSize{21, 21}));
    EXPECT_EQ(view.currentLayerIndex(), 1);
}

// In interactive mode, layer 0 must receive exactly the geometry layer 1 gets. The crop rectangle
// lies inside the turned photo, so it keeps 60 - 5 + 1 = 56 by 100 - 10 + 1 = 91.
TEST(GeometryLayers, InteractiveModeGivesBothLayersTheSameGeometry) {
    TEngineSettings s = noSteps();
    s.straighten = -4;
    s.resize = true;
    s.xsize = 150;
    s.ysize = 90;
    s.rotate = -90;
    s.cropxpos = 5;
    s.cropypos = 10;
    s.cropwidth = 60;
    s.cropheight = 100;
    TImageView view = workingView(gradientPhoto(200, 100));
    engine::straightenStep(view, s, true);
    engine::resizeStep(view, s, 200, true);
    engine::rotateStep(view, s, true);
    engine::cropStep(view, s, true);
    EXPECT_EQ(view.layer(0).bitmap, view.layer(1).bitmap);
    EXPECT_EQ(sizeOf(view.layer(1).bitmap), (TSize{56, 91}));
    EXPECT_EQ(view.currentLayerIndex(), 1);
}

TEST(GeometryLayers, StepsThatAreOffChangeNothing) {
    const TBitmap photo = gradientPhoto(64, 48);
    TImageView view = workingView(photo);
    // A resolution other than the dpi setting, so a resize that wrongly applied dpi = 300 would
    // show here.
    view.params().setResolution(240);
    TEngineSettings s = noSteps();
    s.cropwidth = 10;  // a crop needs both edges
    s.dpi = 300;       // a resolution needs a resize
    engine::straightenStep(view, s, true);
    engine::resizeStep(view, s, 64, true);
    engine::rotateStep(view, s, true);
    engine::cropStep(view, s, true);
    engine::blackAndWhiteStep(view, s);
    engine::motionBlurStep(view, s);
    engine::flipAndMirrorStep(view, s);
    EXPECT_EQ(view.layer(0).bitmap, photo);
    EXPECT_EQ(view.layer(1).bitmap, photo);
    // Resize is off, so the dpi setting must not reach the view's parameters.
    EXPECT_EQ(view.params().dpi, 240);
}

// ---------------------------------------------------------------------
// Straighten

TEST(Straighten, TurnsAndCutsToTheCoveredRectangle) {
    // The expected size comes from the pack's own function with the engine's crop rate, so the
    // test follows that formula rather than fixed numbers.
    TEngineSettings s = noSteps();
    s.straighten = 5;
    TImageView view = workingView(markedPhoto(400, 300));
    engine::straightenStep(view, s, false);
    const TBitmap& out = view.layer(1).bitmap;
    const imagepack::TBitmapSize kept = imagepack::straightenedCropSize(400, 300, 5, engine::StraightenCropRate);
    EXPECT_EQ(sizeOf(out), (TSize{kept.width, kept.height}));
    // Proves the cut actually happened, since a five-degree turn of a 400-wide photo must lose
    // some width.
    EXPECT_LT(out.width(), 400);
    // The uncovered black corners of the turn are cut away entirely.
    for (TSize corner : {TSize{0, 0}, TSize{out.width() - 1, 0}, TSize{0, out.height() - 1},
                         TSize{out.width() - 1, out.height() - 1}})
        EXPECT_EQ(out.pixel(corner.w, corner.h), Grey) << corner;
}

// ---------------------------------------------------------------------
// Resize

TEST(Resize, FilterComparesWithTheOpenedWidth) {
    // The first argument is the target width and the second the opened width: a target below the
    // opened width gives bicubic, and an equal or larger one gives triangle. A target of 0 counts
    // as below.
    EXPECT_EQ(engine::resizeFilterFor(1600, 4000), imagepack::rfBicubic);
    EXPECT_EQ(engine::resizeFilterFor(4000, 4000), imagepack::rfTriangle);
    EXPECT_EQ(engine::resizeFilterFor(5000, 4000), imagepack::rfTriangle);
    EXPECT_EQ(engine::resizeFilterFor(0, 4000), imagepack::rfBicubic);
}

// One row of the parameterised resize table. The expected filter is used to build the reference
// bitmap, so a wrong filter fails even when the size is right.
struct TResizeCase {
    const char* name;
    int64_t photoW, photoH;  // the photo as it stands at the step
    int32_t orgXsize;        // the width as opened
    bool saveRatio;
    int32_t xsize, ysize;
    TSize expected;
    imagepack::TResampleFilter filter;
};

// Lets gtest print a case by its name instead of dumping raw struct bytes.
void PrintTo(const TResizeCase& c, std::ostream* os) { *os << c.name; }

class ResizeCases : public ::testing::TestWithParam<TResizeCase> {};

TEST_P(ResizeCases, GiveTheSizeAndFilterOfTheRules) {
    const TResizeCase& c = GetParam();
    const TBitmap photo = gradientPhoto(c.photoW, c.photoH);
    TEngineSettings s = noSteps();
    s.resize = true;
    s.saveRatio = c.saveRatio;
    s.xsize = c.xsize;
    s.ysize = c.ysize;
    TImageView view = workingView(photo);
    engine::resizeStep(view, s, c.orgXsize, false);
    EXPECT_EQ(sizeOf(view.layer(1).bitmap), c.expected);
    // The reference is the same photo resampled by the pack with the expected size and filter, so
    // the test checks pixels as well as size.
    TBitmap expected = photo;
    imagepack::resample(expected, c.expected.w, c.expected.h, c.filter);
    EXPECT_EQ(view.layer(1).bitmap, expected);
}

// Traces: 160 wide with ratio gives 160*300/400 = 120 high; -100 and -60 become 100 and 60; 800 >=
// 400 picks triangle; 350 on a 300x200 photo gives 350*200/300 = 233.33, kept as 233, and bicubic
// because 350 < 400.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResizeCases,
    ::testing::Values(
        // 4000 x 3000 at a tenth of the size, as the rules scale.
        TResizeCase{"ratioShrinksBicubic", 400, 300, 400, true, 160, 0, {160, 120}, imagepack::rfBicubic},
        TResizeCase{"openedWidthIsTriangle", 400, 300, 400, true, 400, 0, {400, 300}, imagepack::rfTriangle},
        TResizeCase{"noRatioZeroHeightKeepsIt", 400, 300, 400, false, 800, 0, {800, 300}, imagepack::rfTriangle},
        TResizeCase{"noRatioBothGiven", 400, 300, 400, false, 120, 50, {120, 50}, imagepack::rfBicubic},
        TResizeCase{"ratioIgnoresYsize", 400, 300, 400, true, 200, 999, {200, 150}, imagepack::rfBicubic},
        TResizeCase{"negativeCountsAsItsSize", 400, 300, 400, false, -100, -60, {100, 60}, imagepack::rfBicubic},
        // After a straighten or crop made it 300 wide: 350 still shrinks
        // against the 400 it was opened with.
        TResizeCase{"narrowedStillComparesWithOpened", 300, 200, 400, true, 350, 0, {350, 233},
                    imagepack::rfBicubic}),
    [](const auto& info) { return std::string(info.param.name); });

// The resolution changes only when resize is on, dpi is nonzero and doNotChangeDPI is off;
// otherwise all three fields keep the 72 set beforehand.
TEST(Resize, SetsTheResolutionOnlyWhenAskedAndAllowed) {
    const struct {
        bool resize;
        int32_t dpi;
        bool doNotChange;
        int32_t expected;
    } cases[] = {
        {true, 300, false, 300},
        {true, 300, true, 72},
        {true, 0, false, 72},
        {false, 300, false, 72},
    };
    for (const auto& c : cases) {
        TImageView view = workingView(gradientPhoto(40, 30));
        view.params().setResolution(72);
        TEngineSettings s = noSteps();
        s.resize = c.resize;
        s.dpi = c.dpi;
        s.doNotChangeDPI = c.doNotChange;
        engine::resizeStep(view, s, 40, false);
        // dpiX, dpiY and dpi are all checked, because the step must set them together.
        EXPECT_EQ(view.params().dpiX, c.expected);
        EXPECT_EQ(view.params().dpiY, c.expected);
        EXPECT_EQ(view.params().dpi, c.expected);
    }
}

// ---------------------------------------------------------------------
// Rotate and crop

struct TTurnCase {
    // The angle in degrees, the expected output size, and where the red and blue markers must
    // land, given as x, y.
    int32_t angle;
    TSize size;
    TSize red, blue;  // where the two markers land
};

// On a 200x100 photo, +90 moves the top-left red pixel to (0, 199), the bottom-left of a 100x200
// result, which is a counter-clockwise turn. 270 matches -90 and -270 matches 90.
TEST(Rotate, QuarterTurnsMoveTheMarkersCounterClockwiseForPositiveAngles) {
    const TTurnCase cases[] = {
        {90, {100, 200}, {0, 199}, {0, 0}},
        {-90, {100, 200}, {99, 0}, {99, 199}},
        {180, {200, 100}, {199, 99}, {0, 99}},
        {270, {100, 200}, {99, 0}, {99, 199}},
        {-270, {100, 200}, {0, 199}, {0, 0}},
    };
    for (const TTurnCase& c : cases) {
        TEngineSettings s = noSteps();
        s.rotate = c.angle;
        TImageView view = workingView(markedPhoto(200, 100));
        engine::rotateStep(view, s, true);
        const TBitmap& out = view.layer(1).bitmap;
        ASSERT_EQ(sizeOf(out), c.size) << c.angle;
        EXPECT_EQ(out.pixel(c.red.w, c.red.h), Red) << c.angle;
        EXPECT_EQ(out.pixel(c.blue.w, c.blue.h), Blue) << c.angle;
        // The step ran in interactive mode, so layer 0 must hold the identical turned bitmap.
        EXPECT_EQ(view.layer(0).bitmap, out) << c.angle;
    }
}

// A 45-degree turn grows the canvas beyond 100. The new corners take the view's background, set to
// black here, while the centre still shows the grey photo.
TEST(Rotate, OtherAnglesFillTheCornersWithTheBackground) {
    TEngineSettings s = noSteps();
    s.rotate = 45;
    TImageView view = workingView(markedPhoto(100, 100));
    view.setBackground({0, 0, 0});
    engine::rotateStep(view, s, false);
    const TBitmap& out = view.layer(1).bitmap;
    EXPECT_GT(out.width(), 100);
    EXPECT_EQ(out.pixel(0, 0), (TRGB{0, 0, 0}));
    EXPECT_EQ(out.pixel(out.width() / 2, out.height() / 2), Grey);
}

// cropwidth and cropheight act as the right and bottom edge coordinates, both included: 0..99 by
// 0..49 keeps 100 by 50.
TEST(Crop, KeepsTheRectangleWithBothEdgesIncluded) {
    TEngineSettings s = noSteps();
    s.cropxpos = 0;
    s.cropypos = 0;
    s.cropwidth = 99;
    s.cropheight = 49;
    TImageView view = workingView(markedPhoto(200, 100));
    engine::cropStep(view, s, false);
    const TBitmap& out = view.layer(1).bitmap;
    ASSERT_EQ(sizeOf(out), (TSize{100, 50}));
    EXPECT_EQ(out.pixel(0, 0), Red);
    // The blue marker sat at x = 199, which is cut away, so the right edge of the crop is grey.
    EXPECT_EQ(out.pixel(99, 0), Grey);
}

// The three rectangles are left, top, right, bottom: the whole photo, one with right before left,
// and one with bottom before top. Each must leave the photo as it was.
TEST(Crop, WholePhotoOrInvertedRectangleChangesNothing) {
    const TBitmap photo = markedPhoto(200, 100);
    for (auto [l, t, r, b] : {std::array{0, 0, 199, 99}, std::array{50, 10, 40, 60}, std::array{10, 60, 50, 40}}) {
        TEngineSettings s = noSteps();
        s.cropxpos = l;
        s.cropypos = t;
        s.cropwidth = r;
        s.cropheight = b;
        TImageView view = workingView(photo);
        engine::cropStep(view, s, false);
        EXPECT_EQ(view.layer(1).bitmap, photo) << l << "," << t << "," << r << "," << b;
    }
}

// ---------------------------------------------------------------------
// Red eyes

TEST(RedEyes, EachSelectionIsCleanedAndNothingOutsideIt) {
    // Every pixel is the same red, so the assertions show exactly which pixels the cleaning
    // reached.
    TBitmap photo(40, 20);
    photo.fill({200, 40, 40});  // red everywhere
    imagepack::TSelection left, right;
    left.addRectangle(2, 2, 5, 5);
    right.addEllipse(30, 10, 37, 17);
    const engine::TRedeyeSelectionList streams{left.save(), right.save()};
    TImageView view = workingView(photo);
    // Layer 0 is made current on purpose: the step must still write to layer 1 and leave layer 1
    // current.
    view.setCurrentLayer(0);
    engine::removeRedEyesOnLayer(view, &streams);
    const TBitmap& out = view.layer(1).bitmap;
    // (3, 3) lies inside the rectangle from 2 to 5 and (33, 13) inside the ellipse; the cleaned
    // colour takes red down to the level of green and blue, 40.
    EXPECT_EQ(out.pixel(3, 3), (TRGB{40, 40, 40}));
    EXPECT_EQ(out.pixel(33, 13), (TRGB{40, 40, 40}));
    EXPECT_EQ(out.pixel(20, 10), (TRGB{200, 40, 40}));
    // (30, 10) is a corner of the ellipse's bounding box but lies outside the ellipse itself, so
    // it stays red.
    EXPECT_EQ(out.pixel(30, 10), (TRGB{200, 40, 40}));  // the ellipse's corner
    EXPECT_EQ(view.layer(0).bitmap, photo);
    EXPECT_EQ(view.currentLayerIndex(), 1);
}

// The 4x4 rectangle at 30..33 lies wholly off a 20x20 photo. The assertions expect it to be moved
// so that it covers (18, 18) but not (15, 15).
TEST(RedEyes, SelectionOffThePhotoIsMovedInside) {
    TBitmap photo(20, 20);
    photo.fill({200, 40, 40});
    imagepack::TSelection off;
    off.addRectangle(30, 30, 33, 33);  // marked on a larger photo
    const engine::TRedeyeSelectionList streams{off.save()};
    TImageView view = workingView(photo);
    engine::removeRedEyesOnLayer(view, &streams);
    EXPECT_EQ(view.layer(1).bitmap.pixel(18, 18), (TRGB{40, 40, 40}));
    EXPECT_EQ(view.layer(1).bitmap.pixel(15, 15), (TRGB{200, 40, 40}));
}

TEST(RedEyes, NoListDoesNothingAndABadStreamIsRefused) {
    const TBitmap photo = markedPhoto(20, 20);
    TImageView view = workingView(photo);
    // A null list is accepted and changes nothing.
    engine::removeRedEyesOnLayer(view, nullptr);
    EXPECT_EQ(view.layer(1).bitmap, photo);
    // Four bytes that do not form a saved selection; loading them must raise EImageError rather
    // than being skipped.
    const engine::TRedeyeSelectionList bad{{'n', 'o', 'p', 'e'}};
    EXPECT_THROW(engine::removeRedEyesOnLayer(view, &bad), imagepack::EImageError);
}

// ---------------------------------------------------------------------
// Black and white

class BlackAndWhite : public ::testing::Test {
protected:
    // The grey weights are process-wide state that blackAndWhiteStep changes, so each test's
    // weights are saved and restored here to keep them from reaching other tests.
    void SetUp() override { saved = imagepack::greyCoefficients(); }
    void TearDown() override { imagepack::setGreyCoefficients(saved); }
    imagepack::TGreyCoefficients saved;
};

TEST_F(BlackAndWhite, UsesTheGivenWeightsThenTheContrast) {
    TBitmap photo(2, 1);
    photo.setPixel(0, 0, {200, 100, 50});
    photo.setPixel(1, 0, {10, 250, 90});
    TEngineSettings s = noSteps();
    s.doBWconvert = true;
    s.BWred = 30;
    s.BWgreen = 59;
    s.BWblue = 11;
    s.BWcontrast = 0;
    TImageView view = workingView(photo);
    engine::blackAndWhiteStep(view, s);
    // (200*30 + 100*59 + 50*11) div 100 = 124; (10*30 + 250*59 + 90*11) div 100 = 160.
    EXPECT_EQ(view.layer(1).bitmap.pixel(0, 0), (TRGB{124, 124, 124}));
    EXPECT_EQ(view.layer(1).bitmap.pixel(1, 0), (TRGB{160, 160, 160}));
    EXPECT_EQ(view.layer(0).bitmap, photo);

    // Traces: 127.5 + (124 - 127.5) * 3 = 117 and 127.5 + (160 - 127.5) * 3 = 225.
    s.BWcontrast = 50;  // 127.5 + (v - 127.5) * 3
    TImageView contrasted = workingView(photo);
    engine::blackAndWhiteStep(contrasted, s);
    EXPECT_EQ(contrasted.layer(1).bitmap.pixel(0, 0), (TRGB{117, 117, 117}));
    EXPECT_EQ(contrasted.layer(1).bitmap.pixel(1, 0), (TRGB{225, 225, 225}));
}

// The step leaves its weights installed globally. With all weight on red, a later plain
// convertToGray of (90, 200, 10) gives 90 in every channel.
TEST_F(BlackAndWhite, WeightsStaySetForLaterGreyConversions) {
    TEngineSettings s = noSteps();
    s.doBWconvert = true;
    s.BWred = 100;
    s.BWgreen = 0;
    s.BWblue = 0;
    TImageView view = workingView(markedPhoto(4, 4));
    engine::blackAndWhiteStep(view, s);
    EXPECT_EQ(imagepack::greyCoefficients(), (imagepack::TGreyCoefficients{100, 0, 0}));
    TBitmap later(1, 1);
    later.setPixel(0, 0, {90, 200, 10});
    imagepack::convertToGray(later);
    EXPECT_EQ(later.pixel(0, 0), (TRGB{90, 90, 90}));
}

// ---------------------------------------------------------------------
// Motion blur

// A black photo with one white column at x = 20 and one white row at y = 30.
TBitmap crossPhoto() {
    // The column and the row cross at (20, 30), so one photo tests both blur directions.
    TBitmap b(60, 60);
    for (int64_t i = 0; i < 60; ++i) {
        b.setPixel(20, i, {255, 255, 255});
        b.setPixel(i, 30, {255, 255, 255});
    }
    return b;
}

// At angle 0 the blur smears sideways: (17, 10), three pixels from the white column, picks up
// light, while (45, 27), three pixels above the white row, stays black. At angle 90 the roles
// swap. The radius of 8 reaches those three-pixel gaps.
TEST(MotionBlur, SmearsAcrossLinesAcrossItsAngleOnly) {
    const struct {
        double angle;
        TSize smeared, sharp;  // a pixel beside the crossed line, one beside the parallel line
    } cases[] = {
        {0, {17, 10}, {45, 27}},
        {90, {45, 33}, {17, 10}},
    };
    for (const auto& c : cases) {
        TEngineSettings s = noSteps();
        s.domotionBlur = true;
        s.motionBlurAngle = c.angle;
        s.motionBlurRadius = 8;
        TImageView view = workingView(crossPhoto());
        engine::motionBlurStep(view, s);
        const TBitmap& out = view.layer(1).bitmap;
        EXPECT_GT(out.pixel(c.smeared.w, c.smeared.h).r, 0) << c.angle;
        EXPECT_EQ(out.pixel(c.sharp.w, c.sharp.h).r, 0) << c.angle;
        // The blur must change only the edited layer.
        EXPECT_EQ(view.layer(0).bitmap, crossPhoto());
    }
}

// ---------------------------------------------------------------------
// Flip and mirror

TEST(FlipAndMirror, ActOnBothLayersInEveryMode) {
    // flip mirrors top to bottom, so red (0, 0) goes to (0, 49). mirror swaps left and right, so
    // red goes to (79, 0) and blue from (79, 0) to (0, 0). Both together move each marker to the
    // opposite corner.
    const struct {
        bool flip, mirror;
        TSize red, blue;
    } cases[] = {
        {true, false, {0, 49}, {79, 49}},
        {false, true, {79, 0}, {0, 0}},
        {true, true, {79, 49}, {0, 49}},
    };
    for (const auto& c : cases) {
        TEngineSettings s = noSteps();
        s.flip = c.flip;
        s.mirror = c.mirror;
        TImageView view = workingView(markedPhoto(80, 50));
        // Layer 0 is made current to show the step changes both layers whichever is current, and
        // leaves layer 1 current.
        view.setCurrentLayer(0);
        engine::flipAndMirrorStep(view, s);
        for (int layer : {0, 1}) {
            const TBitmap& out = view.layer(layer).bitmap;
            EXPECT_EQ(out.pixel(c.red.w, c.red.h), Red) << layer;
            EXPECT_EQ(out.pixel(c.blue.w, c.blue.h), Blue) << layer;
        }
        EXPECT_EQ(view.currentLayerIndex(), 1);
    }
}

}  // namespace
