/*
 * Paints the update window's pictures as antialiased paths onto 48-pixel transparent pixmaps, and
 * derives a dark palette from a given one. Each picture function starts from a fresh transparent
 * canvas, so whatever it leaves unpainted stays see-through.
 */
#include "updater/WindowArt.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int PictureSize = 48;

// A new QPixmap's content is undefined, so without the fill the corners outside the disc or frame
// would show stray pixels.
QPixmap transparentPicture() {
    QPixmap picture(PictureSize, PictureSize);
    picture.fill(Qt::transparent);
    return picture;
}
}  // namespace

QPixmap releasePicture() {
    QPixmap picture = transparentPicture();
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(46, 160, 67));
    painter.setPen(Qt::NoPen);
    // The disc is inset 2 pixels on each side: 2 + 44 + 2 = 48.
    painter.drawEllipse(2, 2, 44, 44);
    // The shaft is 8 wide (x 20 to 28) down to y 24, then the head widens from x 12 to 36 and
    // meets at (24, 38), centred on the disc's middle x of 24.
    QPainterPath arrow;
    arrow.moveTo(20, 10);
    arrow.lineTo(28, 10);
    arrow.lineTo(28, 24);
    arrow.lineTo(36, 24);
    arrow.lineTo(24, 38);
    arrow.lineTo(12, 24);
    arrow.lineTo(20, 24);
    arrow.closeSubpath();
    painter.setBrush(Qt::white);
    painter.drawPath(arrow);
    return picture;
}

QPixmap productMark() {
    QPixmap picture = transparentPicture();
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // The photo spans x 4.5 to 43.5 and y 8.5 to 39.5, so it is centred at (24, 24) on the canvas.
    const QRectF photo(4.5, 8.5, 39, 31);
    QPainterPath frame;
    frame.addRoundedRect(photo, 5, 5);

    QLinearGradient sky(photo.topLeft(), photo.bottomLeft());
    sky.setColorAt(0, QColor(74, 128, 196));
    sky.setColorAt(1, QColor(160, 196, 232));
    painter.setPen(Qt::NoPen);
    painter.setBrush(sky);
    painter.drawPath(frame);

    // The hills reach past the rounded frame (down to y 40, out to x 2 and 46), so clipping trims
    // them and the sun to the photo's shape.
    painter.setClipPath(frame);
    painter.setBrush(QColor(255, 204, 64));
    painter.drawEllipse(QPointF(32, 17), 4.5, 4.5);
    QPainterPath farHill;
    farHill.moveTo(16, 40);
    farHill.lineTo(30, 24);
    farHill.lineTo(46, 40);
    farHill.closeSubpath();
    painter.setBrush(QColor(58, 110, 76));
    painter.drawPath(farHill);
    QPainterPath nearHill;
    nearHill.moveTo(2, 40);
    nearHill.lineTo(17, 21);
    nearHill.lineTo(32, 40);
    nearHill.closeSubpath();
    painter.setBrush(QColor(40, 84, 56));
    painter.drawPath(nearHill);
    // Clipping is turned off before the outline, so the 2-pixel pen, half of which lies outside
    // the frame, is drawn whole.
    painter.setClipping(false);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(225, 225, 225), 2));
    painter.drawPath(frame);
    return picture;
}

QPalette panelPalette(const QPalette& base) {
    QPalette dark = base;
    // Sets a role for the active and inactive groups alike, so the colours do not change when the
    // window loses focus.
    const auto both = [&](QPalette::ColorRole role, const QColor& color) {
        dark.setColor(QPalette::Active, role, color);
        dark.setColor(QPalette::Inactive, role, color);
    };
    both(QPalette::Window, Qt::black);
    both(QPalette::WindowText, QColor(240, 240, 240));
    both(QPalette::Base, QColor(24, 24, 24));
    both(QPalette::AlternateBase, QColor(36, 36, 36));
    both(QPalette::Text, QColor(230, 230, 230));
    both(QPalette::Button, QColor(52, 52, 52));
    both(QPalette::ButtonText, QColor(240, 240, 240));
    both(QPalette::Light, QColor(90, 90, 90));
    both(QPalette::Midlight, QColor(70, 70, 70));
    both(QPalette::Mid, QColor(44, 44, 44));
    both(QPalette::Dark, QColor(30, 30, 30));
    both(QPalette::Shadow, QColor(0, 0, 0));
    both(QPalette::Highlight, QColor(46, 140, 210));
    both(QPalette::HighlightedText, Qt::white);
    // The disabled group keeps the same backgrounds but gets dimmer greys for text, so a disabled
    // button remains readable.
    dark.setColor(QPalette::Disabled, QPalette::Window, Qt::black);
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(140, 140, 140));
    dark.setColor(QPalette::Disabled, QPalette::Base, QColor(24, 24, 24));
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(140, 140, 140));
    dark.setColor(QPalette::Disabled, QPalette::Button, QColor(52, 52, 52));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(150, 150, 150));
    return dark;
}
