/*
 * Checks the window-sizing rules against fixed screen sizes: the main window's start geometry and
 * minimum, when the tool column shows at first display and on resize, and when the info layout
 * widens to hold the EXIF group. Each test calls one function with chosen widths or heights and
 * compares plain numbers and flags.
 */
#include "app/core/windowMetrics.h"

#include <gtest/gtest.h>

namespace glimora {
namespace {

// One screen size with the geometry expected for it; width and height are the window's size when
// not maximised, or the size that lies beneath the maximised state.
struct StartSizeCase {
    int screenWidth, screenHeight;
    int width, height;
    bool maximized;
};

TEST(InitialWindowGeometry, FollowsTheScreen) {
    // Per these rows, the width is 80 % of the screen (1920 gives 1536, 1281 gives 1024.8, so
    // 1025) and the height is 90 % capped at 970; a screen side of 1280 or 900 and below
    // maximises, and that side takes its minimum of 1015 or 680.
    const StartSizeCase cases[] = {
        // Small screens maximise; the size underneath stays the minimum.
        {1280, 900, 1015, 680, true},
        {1024, 768, 1015, 680, true},
        // 90 % of 1080 is 972, above the 970 limit.
        {1920, 1080, 1536, 970, false},
        {1600, 1000, 1280, 900, false},
        // Only one side small: still maximised, the other side computed.
        {1280, 1000, 1015, 900, true},
        {1600, 900, 1280, 680, true},
        {1281, 901, 1025, 811, false},
        {2560, 1440, 2048, 970, false},
    };
    for (const auto& c : cases) {
        // Labels every failure with the screen size of the case that produced it.
        SCOPED_TRACE(testing::Message() << c.screenWidth << "x" << c.screenHeight);
        const TwindowGeometry geometry = initialWindowGeometry(c.screenWidth, c.screenHeight);
        EXPECT_EQ(geometry.width, c.width);
        EXPECT_EQ(geometry.height, c.height);
        EXPECT_EQ(geometry.maximized, c.maximized);
    }
}

TEST(InitialWindowGeometry, RoundsHalvesToEven) {
    // 925 / 100 * 90 = 832.5 and 975 / 100 * 90 = 877.5, exact in binary.
    EXPECT_EQ(initialWindowGeometry(1600, 925).height, 832);
    // Both halves go to the even neighbour, 832 and 878, so rounding every half upwards would fail
    // the first check.
    EXPECT_EQ(initialWindowGeometry(1600, 975).height, 878);
}

TEST(WindowMinimum, IsTheStartSize) {
    // The same 1015 x 680 that the small-screen rows expect beneath the maximised window.
    EXPECT_EQ(minimumWindowWidth, 1015);
    EXPECT_EQ(minimumWindowHeight, 680);
}

TEST(ToolColumn, ShowsFrom1270WhenTheWorkViewAppears) {
    // At first display the boundary is inclusive: 1270 shows the column, 1269 does not.
    EXPECT_FALSE(toolColumnVisibleAtShow(1269));
    EXPECT_TRUE(toolColumnVisibleAtShow(1270));
    EXPECT_TRUE(toolColumnVisibleAtShow(1536));
}

TEST(ToolColumn, KeepsItsStateAtExactly1270OnResize) {
    for (bool visible : {false, true}) {
        EXPECT_FALSE(toolColumnVisibleOnResize(1269, visible));
        // Only exactly 1270 keeps the previous state; above it the column shows, below it hides,
        // whatever it was before.
        EXPECT_EQ(toolColumnVisibleOnResize(1270, visible), visible);
        EXPECT_TRUE(toolColumnVisibleOnResize(1271, visible));
    }
}

TEST(InfoLayout, ShowsTheExifGroupFrom1390) {
    // Below 1390 the EXIF group is hidden and the layout is 545 wide; from 1390 it is 1000 wide.
    const TinfoLayout narrow = infoLayoutFor(1389);
    EXPECT_FALSE(narrow.exifGroupVisible);
    EXPECT_EQ(narrow.infoLayoutWidth, 545);
    const TinfoLayout wide = infoLayoutFor(1390);
    EXPECT_TRUE(wide.exifGroupVisible);
    EXPECT_EQ(wide.infoLayoutWidth, 1000);
}

}  // namespace
}  // namespace glimora
