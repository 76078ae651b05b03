/*
 * Tests for TSelection and for removeRedEyes. TSelection is checked on how it rasterises
 * rectangles and ellipses through contains, its bounds, its binary stored form and stream round
 * trip, its refusal of bad bytes, and moveToFit. removeRedEyes is checked to change only
 * red-dominant pixels inside a selection, clipped to the bitmap, with the same result on one or
 * many threads.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "OpsTestImages.h"
#include "platform/imagepack/RedEye.h"
#include "platform/imagepack/Selection.h"

using namespace imagepack;
using imagepack::testing::noiseBitmap;
using imagepack::testing::runWithOneAndManyThreads;

namespace {

// Renders the selection as text: '#' for a contained pixel and '.' otherwise, with '/' closing
// each row, so a whole shape compares as one string.
std::string mask(const TSelection& s, int w, int h) {
    std::string out;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) out += s.contains(x, y) ? '#' : '.';
        out += '/';
    }
    return out;
}

TEST(Selection, RectanglesAndEllipsesHoldTheirPixels) {
    TSelection ellipse;
    ellipse.addEllipse(0, 0, 4, 2);
    EXPECT_EQ(mask(ellipse, 6, 4), ".###../#####./.###../....../");
    TSelection both;
    // The corners are normalised, giving x 1..4 and y 2..3 inclusive. The degenerate ellipse at
    // 0,0 still holds its single pixel, and the bounds become the union 0,0..4,3.
    both.addRectangle(4, 3, 1, 2);  // corners in any order
    both.addEllipse(0, 0, 0, 0);
    EXPECT_EQ(mask(both, 6, 4), "#...../....../.####./.####./");
    EXPECT_EQ(both.bounds(), (TSelectionArea{ssRectangle, 0, 0, 4, 3}));
    EXPECT_FALSE(TSelection().contains(0, 0));
}

TEST(Selection, StoredFormIsStable) {
    TSelection s;
    s.addRectangle(1, 2, 3, 4);
    s.addEllipse(-1, 0, 5, 6);
    // Layout: the magic 'VSEL', a version byte 1, the area count as a 32-bit little-endian value,
    // then per area a shape byte (0 rectangle, 1 ellipse) and four 32-bit little-endian signed
    // coordinates. For example, -1 is stored as FF FF FF FF.
    const std::vector<uint8_t> expected = {
        'V', 'S', 'E', 'L', 1, 2, 0, 0, 0,
        0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0,
        1, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0,
    };
    EXPECT_EQ(s.save(), expected);
    EXPECT_EQ(TSelection::load(expected), s);
}

TEST(Selection, StreamRoundTripReadsFromTheCurrentPosition) {
    TSelection s;
    s.addEllipse(10, 20, 30, 40);
    std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
    s.saveToStream(stream);
    stream.seekg(0);
    EXPECT_EQ(TSelection::loadFromStream(stream), s);
    std::stringstream empty;
    // A stream holding no bytes is refused with EImageError rather than giving an empty selection.
    EXPECT_THROW(TSelection::loadFromStream(empty), EImageError);
}

TEST(Selection, RefusesBytesThatHoldNoSelection) {
    TSelection s;
    s.addRectangle(0, 0, 1, 1);
    std::vector<uint8_t> good = s.save();
    std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
    std::vector<uint8_t> badMagic = good;
    badMagic[0] = 'X';
    std::vector<uint8_t> badVersion = good;
    badVersion[4] = 9;
    std::vector<uint8_t> badShape = good;
    // Byte 9 is the first shape byte, and 7 is neither rectangle nor ellipse. Byte 8 is the
    // count's top byte, so 0xFF there claims more areas than the bytes can hold.
    badShape[9] = 7;
    std::vector<uint8_t> hugeCount = good;
    hugeCount[8] = 0xFF;
    for (const auto& bytes : {std::vector<uint8_t>{}, truncated, badMagic, badVersion, badShape, hugeCount})
        EXPECT_THROW(TSelection::load(bytes), EImageError);
}

TEST(Selection, MoveToFitShiftsTheWholeSelectionInside) {
    TSelection s;
    s.addRectangle(90, 5, 109, 10);
    s.addEllipse(95, -3, 99, 2);
    // The bounds of 90..109 x -3..10 are shifted 10 left and 3 down to fit 100 x 50. Each area
    // moves by the same offset, so the ellipse becomes 85,0..89,5.
    s.moveToFit(100, 50);
    EXPECT_EQ(s.bounds(), (TSelectionArea{ssRectangle, 80, 0, 99, 13}));
    EXPECT_EQ(s.areas()[1], (TSelectionArea{ssEllipse, 85, 0, 89, 5}));
    TSelection big;
    big.addRectangle(5, 5, 300, 20);
    // Too wide to fit: the left edge is put at 0 (a shift of -5) and the right end stays outside.
    // y = 5..20 already fits, so it is kept.
    big.moveToFit(100, 50);
    EXPECT_EQ(big.bounds(), (TSelectionArea{ssRectangle, 0, 5, 295, 20}));
}

TEST(RemoveRedEyes, NeutralisesRedPixelsInsideTheSelectionOnly) {
    TBitmap b(6, 1);
    b.setPixel(0, 0, {200, 40, 40});    // red pupil
    b.setPixel(1, 0, {220, 170, 140});  // skin
    b.setPixel(2, 0, {255, 200, 200});  // highlight
    b.setPixel(3, 0, {31, 9, 12});      // dark red: mean 10.5 rounds to 10
    b.setPixel(4, 0, {32, 10, 11});     // 4r > 3(g+b): 128 > 63; mean 10.5 rounds to 10
    b.setPixel(5, 0, {200, 40, 40});    // red, but outside
    TSelection s;
    s.addRectangle(0, 0, 4, 0);
    // A pixel counts as red when 4r > 3(g+b). For example, pixel 0 gives 800 > 240. Its red is
    // then replaced by the mean of green and blue, rounded half to even. The skin pixel (880 vs
    // 930) and the highlight (1020 vs 1200) fail the test and are kept.
    removeRedEyes(b, s);
    EXPECT_EQ(b.pixel(0, 0), (TRGB{40, 40, 40}));
    EXPECT_EQ(b.pixel(1, 0), (TRGB{220, 170, 140}));
    EXPECT_EQ(b.pixel(2, 0), (TRGB{255, 200, 200}));
    EXPECT_EQ(b.pixel(3, 0), (TRGB{10, 9, 12}));
    EXPECT_EQ(b.pixel(4, 0), (TRGB{10, 10, 11}));
    EXPECT_EQ(b.pixel(5, 0), (TRGB{200, 40, 40}));
}

TEST(RemoveRedEyes, SelectionBeyondTheBitmapIsClipped) {
    TBitmap b(3, 3);
    b.fill({250, 20, 30});
    TSelection s;
    s.addEllipse(-100, -100, 100, 100);
    // The ellipse spans far beyond the 3 x 3 bitmap and only its overlap is processed. 4·250 >
    // 3·50, so red becomes (20 + 30)/2 = 25.
    removeRedEyes(b, s);
    EXPECT_EQ(b.pixel(2, 2), (TRGB{25, 20, 30}));
}

TEST(RemoveRedEyes, SameBytesWithOneOrManyThreads) {
    const TBitmap input = noiseBitmap(131, 97, 1);
    TSelection s;
    s.addEllipse(10, 5, 120, 90);
    s.addRectangle(0, 60, 30, 96);
    const auto runs = runWithOneAndManyThreads(input, [&](TBitmap& b) { removeRedEyes(b, s); });
    EXPECT_EQ(runs.single, runs.many);
    // The inequality check makes sure the shapes actually hit red pixels, so the thread comparison
    // is not vacuous.
    EXPECT_NE(runs.single, input);
}

}  // namespace
