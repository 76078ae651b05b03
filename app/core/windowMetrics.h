#pragma once
// Sizes and width thresholds of the main window: its first size on a given
// screen and which parts of the work view fit at a given width.
namespace glimora {

// The window never gets smaller than this, on the start screen and in the
// work view alike; it is also the size the window starts from.
inline constexpr int minimumWindowWidth = 1015;
inline constexpr int minimumWindowHeight = 680;

// From this width on the tool column fits beside the photo views.
inline constexpr int toolColumnWidthThreshold = 1270;
// From this width on the information bar has room for the EXIF group.
inline constexpr int exifGroupWidthThreshold = 1390;

struct TwindowGeometry {
    int width;
    int height;
    bool maximized;
};

// The window's first size: small screens get a maximised window, larger
// ones 80 % of the width and 90 % of the height (at most 970 high).
TwindowGeometry initialWindowGeometry(int screenWidth, int screenHeight);

// When the work view first shows, the tool column needs the full threshold.
bool toolColumnVisibleAtShow(int windowWidth);
// On a resize the column follows the width, but exactly at the threshold
// it keeps its state, so a window resting there does not flicker.
bool toolColumnVisibleOnResize(int windowWidth, bool currentlyVisible);

struct TinfoLayout {
    bool exifGroupVisible;
    int infoLayoutWidth;
};
TinfoLayout infoLayoutFor(int windowWidth);

}  // namespace glimora
