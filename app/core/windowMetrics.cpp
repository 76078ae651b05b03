/*
 * Derives the main window's starting size, and whether it starts maximised, from the screen size,
 * and decides from the window width whether the tool column and the Exif group of the info layout
 * are shown.
 */
#include "windowMetrics.h"

#include "platform/rtl/SysUtils.h"

namespace glimora {

namespace {

constexpr int maximiseUpToScreenWidth = 1280;
constexpr int maximiseUpToScreenHeight = 900;
constexpr int maximumStartHeight = 970;
constexpr int infoLayoutWidthWithExif = 1000;
constexpr int infoLayoutWidthWithoutExif = 545;

// screen / 100 * percent, rounded half to even like every rounding here.
int percentOf(int screenSize, int percent) {
    return int(rtl::roundHalfEven(double(screenSize) / 100.0 * double(percent)));
}

}  // namespace

TwindowGeometry initialWindowGeometry(int screenWidth, int screenHeight) {
    TwindowGeometry geometry{minimumWindowWidth, minimumWindowHeight, false};
    // Each axis decides alone: a screen 1920x900 wide gets width 1536, keeps the minimum height
    // and starts maximised.
    if (screenWidth <= maximiseUpToScreenWidth)
        geometry.maximized = true;
    else
        geometry.width = percentOf(screenWidth, 80);
    if (screenHeight <= maximiseUpToScreenHeight) {
        geometry.maximized = true;
    } else {
        const int height = percentOf(screenHeight, 90);
        // 90 percent of the screen height, capped at 970: a 1200-pixel screen gives 1080, so 970.
        geometry.height = height <= maximumStartHeight ? height : maximumStartHeight;
    }
    return geometry;
}

bool toolColumnVisibleAtShow(int windowWidth) { return windowWidth >= toolColumnWidthThreshold; }

bool toolColumnVisibleOnResize(int windowWidth, bool currentlyVisible) {
    if (windowWidth < toolColumnWidthThreshold) return false;
    // At exactly the threshold width the column keeps whatever state it had.
    if (windowWidth > toolColumnWidthThreshold) return true;
    return currentlyVisible;
}

TinfoLayout infoLayoutFor(int windowWidth) {
    // From the threshold width up the layout includes the Exif group at width 1000; below it,
    // width 545 without it.
    if (windowWidth >= exifGroupWidthThreshold) return {true, infoLayoutWidthWithExif};
    return {false, infoLayoutWidthWithoutExif};
}

}  // namespace glimora
