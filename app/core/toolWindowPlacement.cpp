#include "app/core/toolWindowPlacement.h"

#include "platform/rtl/SysUtils.h"

namespace glimora {

QPoint histogramWindowPlacement(QRect mainWindow, QSize photoArea, QSize window) {
    const double offset = photoArea.width() / 2.0 - window.width() / 2.0;
    return {mainWindow.left() + int(rtl::roundHalfEven(offset)), photoArea.height() - window.height() + 120};
}

QPoint colorpickerWindowPlacement(QRect mainWindow, QSize photoArea, QSize window) {
    return {mainWindow.left() + 20, photoArea.height() - window.height() + 100};
}

QPoint loupePlacementByButton(QRect mainWindow, int bottomPanelTop, QSize loupe) {
    int left = mainWindow.left() + 20;
    if (left < 0) left = mainWindow.left() + 5;
    return {left, bottomPanelTop - loupe.height() + 40};
}

QPoint loupePlacementByShortcut(QRect mainWindow, QSize loupe) {
    int left = mainWindow.left() - loupe.width() - 10;
    if (left < 0) left = mainWindow.left() + 5;
    return {left, mainWindow.top() + mainWindow.height() - loupe.height()};
}

}  // namespace glimora
