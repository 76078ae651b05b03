/*
 * Reads the colours under one viewport point in both photo views. Each view maps the point into
 * its own bitmap, so the two bitmap positions can differ, and only the edited view's position is
 * reported. Either view lacking a bitmap gives no readout.
 */
#include "app/widgets/ColorReadout.h"

#include "app/widgets/PhotoView.h"

namespace glimora {

std::optional<TcolorReadout> readColors(const PhotoView& original, const PhotoView& edited, QPoint viewportPoint) {
    if (!original.bitmap() || !edited.bitmap()) return std::nullopt;
    TcolorReadout readout;
    readout.position = edited.bitmapPoint(viewportPoint);
    readout.edited = edited.bitmap()->pixel(readout.position.x(), readout.position.y());
    const QPoint originalPoint = original.bitmapPoint(viewportPoint);
    readout.original = original.bitmap()->pixel(originalPoint.x(), originalPoint.y());
    return readout;
}

}  // namespace glimora
