#pragma once
// What the colour picker shows for a mouse position over either photo
// view: the position in the edited view's bitmap and the pixel of each
// view there, each view's position clamped to its own bitmap (the two may
// differ in size), so beyond the photo the nearest edge pixel is read.
#include <QPoint>

#include <optional>

#include "platform/imagepack/Bitmap.h"

namespace glimora {

class PhotoView;

struct TcolorReadout {
    QPoint position;  // in the edited bitmap
    imagepack::TRGB original;
    imagepack::TRGB edited;
};

// None while either view shows no photo (a worker has them detached).
std::optional<TcolorReadout> readColors(const PhotoView& original, const PhotoView& edited, QPoint viewportPoint);

}  // namespace glimora
