#pragma once
// Where the inspection windows first appear, in screen coordinates. Each is
// placed once; afterwards it keeps the place the user gives it.
#include <QPoint>
#include <QRect>
#include <QSize>

#include <vector>

namespace glimora {

// The histogram window, centred under the photo area. Its top follows the
// photo area's height alone (a position inside the main window read as a
// screen position), as the window always did.
QPoint histogramWindowPlacement(QRect mainWindow, QSize photoArea, QSize window);
// The colour picker, near the left edge of the main window.
QPoint colorpickerWindowPlacement(QRect mainWindow, QSize photoArea, QSize window);
// The loupe made by the main window's loupe button: its top from the bottom
// panel's top inside the main window, read as a screen position.
QPoint loupePlacementByButton(QRect mainWindow, int bottomPanelTop, QSize loupe);
// The loupe made by a keyboard shortcut: left of the main window at its
// bottom, or just inside its left edge when there is no room on the left.
QPoint loupePlacementByShortcut(QRect mainWindow, QSize loupe);

// Where a tool window opens: at its usual place (one of the above) when
// that is free, else at the free place nearest to it. Free means inside
// the screen's available area and covering none of the tool windows shown.
// Without a free place, the place inside the screen that covers them least
// (the nearest such). A window larger than the screen starts at its top or
// left edge, so that its title strip can be reached.
QPoint toolWindowOpening(QPoint usual, QSize window, QRect screen, const std::vector<QRect>& shown);

}  // namespace glimora
