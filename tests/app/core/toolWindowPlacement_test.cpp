#include "app/core/toolWindowPlacement.h"

#include <gtest/gtest.h>

namespace glimora {
namespace {

TEST(HistogramWindowPlacement, CentresUnderThePhotoArea) {
    // (900 / 2 - 836 / 2) = 32; the top from the photo area's height alone.
    EXPECT_EQ(histogramWindowPlacement({100, 50, 1300, 900}, {900, 600}, {836, 269}), QPoint(132, 451));
    // A half pixel rounds to the even neighbour: 901 / 2 - 836 / 2 = 32.5.
    EXPECT_EQ(histogramWindowPlacement({0, 0, 1300, 900}, {901, 600}, {836, 269}).x(), 32);
    EXPECT_EQ(histogramWindowPlacement({0, 0, 1300, 900}, {903, 600}, {836, 269}).x(), 34);
    // A photo area narrower than the window puts it left of the main window.
    EXPECT_EQ(histogramWindowPlacement({100, 0, 800, 700}, {600, 500}, {836, 269}), QPoint(-18, 351));
}

TEST(ColorpickerWindowPlacement, NearTheLeftEdge) {
    EXPECT_EQ(colorpickerWindowPlacement({100, 50, 1300, 900}, {900, 600}, {244, 440}), QPoint(120, 260));
    EXPECT_EQ(colorpickerWindowPlacement({-40, 0, 1300, 900}, {900, 300}, {244, 440}), QPoint(-20, -40));
}

TEST(LoupePlacement, ByTheButtonFromTheBottomPanel) {
    EXPECT_EQ(loupePlacementByButton({100, 50, 1300, 900}, 700, {289, 278}), QPoint(120, 462));
    // Left edge + 20 below zero: left edge + 5 (still off the screen).
    EXPECT_EQ(loupePlacementByButton({-30, 0, 1300, 900}, 700, {289, 278}).x(), -25);
    EXPECT_EQ(loupePlacementByButton({-20, 0, 1300, 900}, 700, {289, 278}).x(), 0);
}

TEST(LoupePlacement, ByAShortcutLeftOfTheWindowWhenThereIsRoom) {
    EXPECT_EQ(loupePlacementByShortcut({400, 50, 1300, 900}, {289, 278}), QPoint(101, 672));
    EXPECT_EQ(loupePlacementByShortcut({299, 50, 1300, 900}, {289, 278}).x(), 0);
    EXPECT_EQ(loupePlacementByShortcut({298, 50, 1300, 900}, {289, 278}).x(), 303);
    EXPECT_EQ(loupePlacementByShortcut({0, 0, 1300, 900}, {289, 278}), QPoint(5, 622));
}

}  // namespace
}  // namespace glimora
