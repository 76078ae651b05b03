#pragma once
// Where the inspection windows first appear, in screen coordinates. Each is
// placed once; afterwards it keeps the place the user gives it.
#include <QPoint>
#include <QRect>
#include <QSize>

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

}  // namespace glimora
