#include "app/widgets/ThumbnailImage.h"

#include <QImageReader>

#include "platform/imagepack/ImageIO.h"
#include "platform/imagepack/Thumbnail.h"

namespace glimora {

namespace {

// Qt's own readers decode JPEG at a reduced scale, which keeps a strip of
// large photos quick; other formats go through the image pack.
QImage readScaledWithQt(const std::string& path, QSize size) {
    QImageReader reader(QString::fromStdString(path));
    reader.setAutoTransform(true);
    if (!reader.canRead()) return {};
    const QSize full = reader.size();
    // Only JPEG scales while decoding; the other readers scale after the
    // read and turn one-bit pictures black doing so.
    if (full.isValid() && (full.width() > size.width() || full.height() > size.height()) &&
        reader.format() == "jpeg")
        reader.setScaledSize(full.scaled(size, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull()) return {};
    // Palette and one-bit pictures scale in full colour.
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

QImage readWithImagePack(const std::string& path, QSize size) {
    try {
        imagepack::TIOParams params;
        const imagepack::TBitmap full = imagepack::loadImageFile(path, params);
        const imagepack::TBitmap small = imagepack::makeThumbnailBitmap(full, std::max(size.width(), size.height()));
        // A deep copy: the bitmap goes away on return, and scaling to the
        // same size would hand back an image still pointing into it.
        const QImage own = QImage(small.data(), int(small.width()), int(small.height()), qsizetype(small.rowBytes()),
                                  QImage::Format_RGB888)
                               .copy();
        return own.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    } catch (...) {
        return {};
    }
}

}  // namespace

QImage makeThumbnailImage(const std::string& path, QSize size) {
    QImage image = readScaledWithQt(path, size);
    if (image.isNull()) image = readWithImagePack(path, size);
    if (!image.isNull() && (image.width() > size.width() || image.height() > size.height()))
        image = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

}  // namespace glimora
