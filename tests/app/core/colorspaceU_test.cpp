/*
 * Checks the colour-picker readout and the CMYK helpers against pixels worked by hand.
 * pickerColumn turns one RGB pixel into the texts of every colour model at once, while rgbToCmyk,
 * cmykMaximizeBlack and cmykPercentText are tested on their own.
 */
#include "app/core/colorspaceU.h"

#include <gtest/gtest.h>

namespace glimora {
namespace {

// One pixel and every text the picker column must show for it. CMYK is shown as rounded percents
// and HSV as whole numbers, with hue in degrees; in these cases full HSV saturation or value reads
// 99. HSL is shown as fractions of one.
struct PickerCase {
    imagepack::TRGB color;
    const char* swatch;
    const char *c, *m, *y, *k;
    const char *hsvH, *hsvS, *hsvV;
    const char *hslH, *hslS, *hslL;
};

TEST(PickerColumn, ShowsEveryModelOfAPixel) {
    // For {5, 10, 15}, blue leads with d = 10, so hue = 240 + 60 * (5 - 10) / 10 = 210. HSL
    // lightness is (15 + 5) / 2 / 255 = 0.0392 and HSL saturation is d / (max + min) = 0.5. The
    // HSL hue is the unrounded hue over 360, as 216.47 / 360 = 0.6013 for {0, 100, 255}.
    const PickerCase cases[] = {
        {{255, 0, 0}, "#FFFF0000", "0 %", "100 %", "100 %", "0 %", "0", "99", "99", "0", "1", "0.5"},
        {{128, 128, 128}, "#FF808080", "0 %", "0 %", "0 %", "50 %", "0", "0", "50", "0", "0", "0.501960784313725"},
        {{0, 0, 0}, "#FF000000", "0 %", "0 %", "0 %", "100 %", "0", "0", "0", "0", "0", "0"},
        {{255, 255, 255}, "#FFFFFFFF", "0 %", "0 %", "0 %", "0 %", "0", "0", "99", "0", "0", "1"},
        // Bytes below 16 keep their leading zero in the swatch.
        {{5, 10, 15}, "#FF050A0F", "4 %", "2 %", "0 %", "94 %", "210", "66", "6", "0.583333333333333", "0.5",
         "0.0392156862745098"},
        // Blue dominant: hue 240 + 60 * (r - g) div d, truncated toward zero.
        {{0, 100, 255}, "#FF0064FF", "100 %", "61 %", "0 %", "0 %", "217", "99", "99", "0.601307189542484", "1",
         "0.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.swatch);
        const TpickerColumn column = pickerColumn(c.color);
        EXPECT_EQ(column.swatch, c.swatch);
        EXPECT_EQ(column.c, c.c);
        EXPECT_EQ(column.m, c.m);
        EXPECT_EQ(column.y, c.y);
        EXPECT_EQ(column.k, c.k);
        EXPECT_EQ(column.hsvH, c.hsvH);
        EXPECT_EQ(column.hsvS, c.hsvS);
        EXPECT_EQ(column.hsvV, c.hsvV);
        EXPECT_EQ(column.hslH, c.hslH);
        EXPECT_EQ(column.hslS, c.hslS);
        EXPECT_EQ(column.hslL, c.hslL);
    }
    // The r and g texts are checked once, outside the table.
    const TpickerColumn red = pickerColumn({255, 0, 0});
    EXPECT_EQ(red.r, "255");
    EXPECT_EQ(red.g, "0");
}

// rgbToCmyk puts 255 minus the largest channel into black and the rest into colour. For {5, 10,
// 15} that gives K = 255 - 15 = 240, then C = 255 - 5 - 240 = 10, M = 5 and Y = 0.
TEST(Cmyk, BlackTakesTheCommonPart) {
    EXPECT_EQ(rgbToCmyk({255, 0, 0, 0}), (TpackedCmyk{0, 255, 255, 0}));
    EXPECT_EQ(rgbToCmyk({128, 128, 128, 0}), (TpackedCmyk{0, 0, 0, 127}));
    EXPECT_EQ(rgbToCmyk({5, 10, 15, 0}), (TpackedCmyk{10, 5, 0, 240}));
    // Already maximal: nothing changes.
    for (TpackedColor color : {TpackedColor{5, 10, 15, 0}, TpackedColor{0, 0, 0, 0}, TpackedColor{200, 30, 90, 0}})
        EXPECT_EQ(cmykMaximizeBlack(rgbToCmyk(color)), rgbToCmyk(color));
    // Black never passes 255; the rest of the common part stays in colour.
    EXPECT_EQ(cmykMaximizeBlack({100, 120, 140, 200}), (TpackedCmyk{45, 65, 85, 255}));
    // Here black 20 has room for the whole common part of 100: black becomes 120 and each colour
    // drops by 100.
    EXPECT_EQ(cmykMaximizeBlack({100, 120, 140, 20}), (TpackedCmyk{0, 20, 40, 120}));
}

TEST(CmykPercent, RoundsToWholePercent) {
    EXPECT_EQ(cmykPercentText(0), "0 %");
    EXPECT_EQ(cmykPercentText(127), "50 %");
    EXPECT_EQ(cmykPercentText(128), "50 %");
    EXPECT_EQ(cmykPercentText(129), "51 %");
    EXPECT_EQ(cmykPercentText(255), "100 %");
}

}  // namespace
}  // namespace glimora
