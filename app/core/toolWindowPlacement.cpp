/*
 * Computes first screen positions for the histogram, colour picker and loupe windows, and moves a
 * tool window from such a usual place to a spot inside the screen that overlaps the shown tool
 * windows least and, among equals, lies nearest. The four placement functions give the usual
 * place; toolWindowOpening clamps it into the screen, then tries every pairing of candidate x and
 * y values taken from the screen edges and the sides of the shown windows.
 */
#include "app/core/toolWindowPlacement.h"

#include <algorithm>

#include "platform/rtl/SysUtils.h"

namespace glimora {

namespace {

// The start of a window of the given length on an axis of the screen.
int insideAxis(int start, int length, int screenStart, int screenLength) {
    // The far edge is applied first and the near edge last, so the near edge wins for a window
    // longer than the screen: screen 0..1000, window 1200, start 300 gives min(300, -200) = -200,
    // then max(0, -200) = 0.
    return std::max(screenStart, std::min(start, screenStart + screenLength - length));
}

QPoint insideScreen(QPoint place, QSize window, QRect screen) {
    return {insideAxis(place.x(), window.width(), screen.left(), screen.width()),
            insideAxis(place.y(), window.height(), screen.top(), screen.height())};
}

// Overlaps are summed per shown window, so a spot where two shown windows overlap each other
// counts twice.
long long coveredArea(QRect window, const std::vector<QRect>& shown) {
    long long area = 0;
    for (const QRect& other : shown) {
        const QRect common = window.intersected(other);
        if (!common.isEmpty()) area += (long long)common.width() * common.height();
    }
    return area;
}

long long squaredDistance(QPoint a, QPoint b) {
    const long long dx = a.x() - b.x(), dy = a.y() - b.y();
    return dx * dx + dy * dy;
}

}  // namespace

QPoint histogramWindowPlacement(QRect mainWindow, QSize photoArea, QSize window) {
    const double offset = photoArea.width() / 2.0 - window.width() / 2.0;
    // Halves round to even: photo area 1001 wide and window 300 give offset 500.5 - 150 = 350.5,
    // which becomes 350.
    return {mainWindow.left() + int(rtl::roundHalfEven(offset)), photoArea.height() - window.height() + 120};
}

QPoint colorpickerWindowPlacement(QRect mainWindow, QSize photoArea, QSize window) {
    return {mainWindow.left() + 20, photoArea.height() - window.height() + 100};
}

QPoint loupePlacementByButton(QRect mainWindow, int bottomPanelTop, QSize loupe) {
    int left = mainWindow.left() + 20;
    // Only a negative left edge falls back to 5 pixels inside the main window.
    if (left < 0) left = mainWindow.left() + 5;
    return {left, bottomPanelTop - loupe.height() + 40};
}

QPoint loupePlacementByShortcut(QRect mainWindow, QSize loupe) {
    int left = mainWindow.left() - loupe.width() - 10;
    if (left < 0) left = mainWindow.left() + 5;
    return {left, mainWindow.top() + mainWindow.height() - loupe.height()};
}

QPoint toolWindowOpening(QPoint usual, QSize window, QRect screen, const std::vector<QRect>& shown) {
    const QPoint start = insideScreen(usual, window, screen);
    // The nearest free place, if there is one, has each coordinate from the
    // usual place, a screen edge, or just beside a shown window.
    std::vector<int> xs{start.x(), screen.left(), screen.left() + screen.width() - window.width()};
    std::vector<int> ys{start.y(), screen.top(), screen.top() + screen.height() - window.height()};
    for (const QRect& other : shown) {
        xs.insert(xs.end(), {other.left() - window.width(), other.left() + other.width()});
        ys.insert(ys.end(), {other.top() - window.height(), other.top() + other.height()});
    }
    QPoint best = start;
    // The start itself has distance 0, so a candidate replaces it only by covering strictly less;
    // at equal cover the first candidate found is kept.
    long long bestCovered = coveredArea(QRect(start, window), shown);
    long long bestDistance = 0;
    for (const int x : xs)
        for (const int y : ys) {
            // Each candidate is clamped again, so a spot beside a shown window that would leave
            // the screen slides back inside and several candidates may land on the same place.
            const QPoint place = insideScreen({x, y}, window, screen);
            const long long covered = coveredArea(QRect(place, window), shown);
            const long long distance = squaredDistance(place, start);
            if (covered < bestCovered || (covered == bestCovered && distance < bestDistance)) {
                best = place;
                bestCovered = covered;
                bestDistance = distance;
            }
        }
    return best;
}

}  // namespace glimora
