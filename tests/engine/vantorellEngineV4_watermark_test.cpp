// The watermark's rules: the nine positions, the transparency of an
// opacity, fitting into the photo, and the tiled variant's command.
#include "engine/vantorellEngineV4_watermark.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
// Failure messages show positions as (left, top).
void PrintTo(const TWatermarkPosition& p, std::ostream* os) { *os << "(" << p.left << ", " << p.top << ")"; }
}  // namespace engine

namespace {

using engine::TWatermarkPosition;
using imagepack::TBitmap;
using imagepack::TRGB;

// The east words put the watermark at the left edge and the west words at the right: NE, E and SE
// have left 0, while NW, W and SW have left 699, which is 1000 − 301. The N row has top 0 and the
// S row top 699, which is 800 − 101.
TEST(WatermarkPosition, NineWordsWithEastAndWestMirrored) {
    // Photo 1000 x 800, watermark 301 x 101: the centre is 349.5, rounded to
    // the even 350 on both axes.
    const struct {
        const char* word;
        TWatermarkPosition at;
    } cases[] = {
        {"NE", {0, 0}},     {"N", {350, 0}},     {"NW", {699, 0}},
        {"E", {0, 350}},    {"C", {350, 350}},   {"W", {699, 350}},
        {"SE", {0, 699}},   {"S", {350, 699}},   {"SW", {699, 699}},
    };
    // The arguments are the word, the photo width and height, then the watermark width and height.
    for (const auto& c : cases) EXPECT_EQ(engine::watermarkPosition(c.word, 1000, 800, 301, 101), c.at) << c.word;
}

TEST(WatermarkPosition, CentreRoundsHalvesToEven) {
    // 100 - 33 = 67 -> 33.5 -> 34; 100 - 35 = 65 -> 32.5 -> 32.
    EXPECT_EQ(engine::watermarkPosition("C", 100, 100, 33, 35), (TWatermarkPosition{34, 32}));
}

// Words match exactly, case and blanks included. Any other word, the empty one too, gives the
// top-left corner (0, 0).
TEST(WatermarkPosition, AnyOtherWordStaysAtTheCorner) {
    for (const char* word : {"c", "sw", "Nw", "", "CENTER", " C", "C "})
        EXPECT_EQ(engine::watermarkPosition(word, 1000, 800, 301, 101), (TWatermarkPosition{0, 0})) << word;
}

// In exact decimal the products land on halves that go to the even neighbour: 127.5 → 128, 76.5 →
// 76, 25.5 → 26. Then 2.55 → 3, and opacities past 100 or below 0 give 255 and 0.
TEST(WatermarkTransparency, IsOpacityTimesTwoPointFiveFiveRoundedExactly) {
    const struct {
        int32_t opacity, transparency;
    } cases[] = {{50, 128}, {100, 255}, {0, 0}, {1, 3}, {30, 76}, {10, 26}, {150, 255}, {-5, 0}};
    for (const auto& c : cases) EXPECT_EQ(engine::watermarkTransparency(c.opacity), c.transparency) << c.opacity;
}

// A watermark of four quadrants, so a cut and a scale are told apart.
TBitmap quadrants(int64_t w, int64_t h) {
    // Left half red 250 and right half red 10; top half green 250 and bottom half green 10. Each
    // quadrant has its own colour, so a cut keeps one quadrant at a corner while a scale keeps all
    // four.
    TBitmap b(w, h);
    for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x)
            b.setPixel(x, y, {uint8_t(x < w / 2 ? 250 : 10), uint8_t(y < h / 2 ? 250 : 10), 0});
    return b;
}

// A 2000 x 1000 watermark on an 800 x 600 photo is cut to the photo size from the top-left corner.
// Column 799 lies before the middle column 1000, and row 599 lies past the middle row 500.
TEST(FitWatermark, WithoutScalingCutsToTheTopLeft) {
    TBitmap wm = quadrants(2000, 1000);
    engine::fitWatermark(wm, 800, 600, false);
    ASSERT_EQ(wm.width(), 800);
    ASSERT_EQ(wm.height(), 600);
    EXPECT_EQ(wm.pixel(799, 0), (TRGB{250, 250, 0}));  // still the left half
    EXPECT_EQ(wm.pixel(0, 599), (TRGB{250, 10, 0}));   // rows below the middle
}

// The fit keeps the aspect ratio. For 2000 x 1000 in 800 x 600, fitting the height gives 1200 x
// 600 and then fitting the width gives 800 x 400. For 300 x 1200, fitting the height gives 150 x
// 600, which already fits the width.
TEST(FitWatermark, WithScalingFitsTheHeightThenTheWidth) {
    TBitmap wm = quadrants(2000, 1000);
    engine::fitWatermark(wm, 800, 600, true);
    ASSERT_EQ(wm.width(), 800);
    ASSERT_EQ(wm.height(), 400);
    // All four quadrants survive, scaled.
    EXPECT_EQ(wm.pixel(100, 100), (TRGB{250, 250, 0}));
    EXPECT_EQ(wm.pixel(700, 100), (TRGB{10, 250, 0}));
    EXPECT_EQ(wm.pixel(100, 300), (TRGB{250, 10, 0}));
    EXPECT_EQ(wm.pixel(700, 300), (TRGB{10, 10, 0}));

    TBitmap tall = quadrants(300, 1200);
    engine::fitWatermark(tall, 800, 600, true);
    EXPECT_EQ(tall.width(), 150);
    EXPECT_EQ(tall.height(), 600);
}

// A watermark that already fits inside the photo comes back unchanged, whether or not scaling is
// asked for.
TEST(FitWatermark, SmallerWatermarksKeepTheirSizeEitherWay) {
    for (bool scale : {false, true}) {
        const TBitmap original = quadrants(301, 101);
        TBitmap wm = original;
        engine::fitWatermark(wm, 1000, 800, scale);
        EXPECT_EQ(wm, original) << scale;
    }
}

// The alpha channel is cut with the pixels: after 40 x 40 becomes 30 x 20, the last alpha value,
// row 19 column 29, still holds the 77 given.
TEST(FitWatermark, AlphaFollowsTheCut) {
    TBitmap wm = quadrants(40, 40);
    wm.addAlpha(77);
    engine::fitWatermark(wm, 30, 20, false);
    ASSERT_TRUE(wm.hasAlpha());
    EXPECT_EQ(wm.alphaScanline(19)[29], 77);
}

// The text form has two blanks after the program path, and the opacity becomes a percent after
// -dissolve. argv holds seven items, with none for the doubled blank.
TEST(TiledWatermarkCommand, SpacesTheTextAsItsReadersExpect) {
    const auto command = engine::tiledWatermarkCommand("/opt/bin/composite", "/photos/logo.png", 30,
                                                       "/tmp/in.bmp", "/tmp/out.bmp");
    EXPECT_EQ(command.text, "/opt/bin/composite  -tile /photos/logo.png -dissolve 30% /tmp/in.bmp /tmp/out.bmp");
    EXPECT_EQ(command.argv, (std::vector<std::string>{"/opt/bin/composite", "-tile", "/photos/logo.png", "-dissolve",
                                                      "30%", "/tmp/in.bmp", "/tmp/out.bmp"}));
}

// Only the paths with a blank are wrapped in quotes in the text, so /t/c.bmp stays bare and the
// semicolon is left as it is. argv keeps each path whole.
TEST(TiledWatermarkCommand, BlanksAreQuotedInTheTextOnly) {
    const auto command = engine::tiledWatermarkCommand("/my tools/composite", "/my photos/logo; rm.png", 100,
                                                       "/t/a b.bmp", "/t/c.bmp");
    EXPECT_EQ(command.text,
              "\"/my tools/composite\"  -tile \"/my photos/logo; rm.png\" -dissolve 100% \"/t/a b.bmp\" /t/c.bmp");
    EXPECT_EQ(command.argv[2], "/my photos/logo; rm.png");
    EXPECT_EQ(command.argv.size(), 7u);
}

}  // namespace
