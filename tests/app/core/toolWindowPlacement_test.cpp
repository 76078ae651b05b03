#include "app/core/toolWindowPlacement.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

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

struct TopeningCase {
    const char* what;
    QPoint usual;
    QSize window;
    QRect screen;
    std::vector<QRect> shown;
    QPoint expected;
};

void PrintTo(const TopeningCase& c, std::ostream* out) { *out << c.what; }

class ToolWindowOpening : public ::testing::TestWithParam<TopeningCase> {};

// Every place found is inside the screen; with room, it covers no shown
// window.
TEST_P(ToolWindowOpening, AtTheNearestPlaceThatCoversNoOtherToolWindowInsideTheScreen) {
    const TopeningCase& c = GetParam();
    const QPoint place = toolWindowOpening(c.usual, c.window, c.screen, c.shown);
    EXPECT_EQ(place, c.expected);
    const QRect opened(place, c.window);
    if (c.window.width() <= c.screen.width() && c.window.height() <= c.screen.height())
        EXPECT_TRUE(c.screen.contains(opened)) << "outside the screen";
}

const QRect fullHd{0, 0, 1920, 1080};
// The loupe, the colour picker and the histogram window at their usual
// places under a 1536 x 970 main window at (192, 55).
const QRect picker{212, 285, 244, 440};
const QRect histogram{414, 566, 836, 269};

INSTANTIATE_TEST_SUITE_P(
    Cases, ToolWindowOpening,
    ::testing::Values(
        TopeningCase{"free usual place", {212, 477}, {289, 278}, fullHd, {}, {212, 477}},
        TopeningCase{"free beside others", {1500, 100}, {289, 278}, fullHd, {picker, histogram}, {1500, 100}},
        // The loupe's usual place lies on the picker: right of it is
        // nearer than left of it (off the screen) or below it.
        TopeningCase{"on the picker", {212, 477}, {289, 278}, fullHd, {picker}, {456, 477}},
        // Right of the picker it would lie on the histogram window: under
        // the picker, left of the histogram window.
        TopeningCase{"on the picker and beside the histogram", {212, 477}, {289, 278}, fullHd, {picker, histogram},
                     {125, 725}},
        TopeningCase{"the histogram on the picker", {414, 566}, {836, 269}, fullHd, {picker}, {456, 566}},
        TopeningCase{"left of the screen", {-18, 351}, {836, 269}, fullHd, {}, {0, 351}},
        TopeningCase{"below the screen", {120, 980}, {244, 440}, fullHd, {}, {120, 640}},
        TopeningCase{"a panel at the top", {120, -40}, {244, 440}, QRect(0, 30, 1920, 1050), {}, {120, 30}},
        TopeningCase{"a second screen to the right", {1900, 100}, {289, 278}, QRect(1920, 0, 1280, 1024), {},
                     {1920, 100}},
        // Wider than the screen: its left edge at the screen's.
        TopeningCase{"wider than the screen", {-18, 100}, {836, 269}, QRect(0, 0, 800, 600), {}, {0, 100}},
        // No room for all: on a 600 x 400 screen filled by two windows side
        // by side, the place that covers least, nearest its usual place.
        TopeningCase{"no free place", {100, 100}, {289, 278}, QRect(0, 0, 600, 400),
                     {QRect(0, 0, 300, 400), QRect(300, 0, 300, 300)}, {300, 122}}),
    [](const ::testing::TestParamInfo<TopeningCase>& info) {
        std::string name;
        for (const char* c = info.param.what; *c; ++c) name += std::isalnum((unsigned char)*c) ? *c : '_';
        return name;
    });

}  // namespace
}  // namespace glimora
