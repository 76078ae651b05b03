#pragma once
// The picture of one to-do list entry: the photo reduced to fit the
// thumbnail size, turned as its EXIF orientation says.
#include <QImage>
#include <QSize>

#include <string>

namespace glimora {

// A null image when the file cannot be decoded.
QImage makeThumbnailImage(const std::string& path, QSize size);

}  // namespace glimora
