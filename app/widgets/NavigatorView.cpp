#include "app/widgets/NavigatorView.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "app/widgets/PhotoView.h"

namespace glimora {

NavigatorView::NavigatorView(QWidget* parent) : QWidget(parent) { setCursor(Qt::PointingHandCursor); }

void NavigatorView::attachTo(PhotoView* view) {
    if (view_ == view) return;
    if (view_) {
        if (view_->bitmap()) heldVisible_ = view_->visibleBitmapRect();
        view_->viewport()->removeEventFilter(this);
    }
    view_ = view;
    // Whatever changes what the view shows repaints it; the navigator
    // follows its repaints.
    if (view_) {
        view_->viewport()->installEventFilter(this);
        if (const imagepack::TBitmap* bitmap = liveBitmap()) takePicture(*bitmap);
    }
    update();
}

void NavigatorView::clear() {
    detach();
    picture_ = QImage();
    pictureOf_ = nullptr;
    photoSize_ = QSize();
    heldVisible_ = QRectF();
    update();
}

bool NavigatorView::eventFilter(QObject* watched, QEvent* event) {
    if (view_ && watched == view_->viewport() &&
        (event->type() == QEvent::Paint || event->type() == QEvent::Resize))
        update();
    return QWidget::eventFilter(watched, event);
}

const imagepack::TBitmap* NavigatorView::liveBitmap() const { return view_ ? view_->bitmap() : nullptr; }

bool NavigatorView::showsPhoto() const {
    if (picture_.isNull()) return false;
    // An attached view that shows nothing at all (no photo, a failed run)
    // has nothing to navigate.
    return !view_ || view_->bitmap() || view_->showsLastPicture();
}

void NavigatorView::takePicture(const imagepack::TBitmap& bitmap) {
    const QImage photo(bitmap.data(), int(bitmap.width()), int(bitmap.height()), qsizetype(bitmap.rowBytes()),
                       QImage::Format_RGB888);
    // Nearest pixels at twice the drawn size, smoothed when drawn: cheap
    // enough for every run, and the copy no longer depends on the bitmap.
    const QSize room = size().isEmpty() ? QSize(256, 256) : size();
    const QSize drawn = photo.size().scaled(room * devicePixelRatioF() * 2, Qt::KeepAspectRatio);
    picture_ = drawn.width() < photo.width() ? photo.scaled(drawn, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                                             : photo.copy();
    pictureOf_ = &bitmap;
    photoSize_ = photo.size();
}

QRectF NavigatorView::photoRect() const {
    if (!showsPhoto()) return {};
    const double w = photoSize_.width(), h = photoSize_.height();
    const double scale = std::min(width() / w, height() / h);
    return {(width() - w * scale) / 2, (height() - h * scale) / 2, w * scale, h * scale};
}

QRectF NavigatorView::frameRect() const {
    const QRectF photo = photoRect();
    if (photo.isEmpty()) return {};
    const double scale = photo.width() / photoSize_.width();
    const QRectF visible = liveBitmap() ? view_->visibleBitmapRect() : heldVisible_;
    return {photo.x() + visible.x() * scale, photo.y() + visible.y() * scale, visible.width() * scale,
            visible.height() * scale};
}

void NavigatorView::paintEvent(QPaintEvent*) {
    // A bitmap replaced while attached (another photo, a new size) is
    // copied again before it is drawn.
    if (const imagepack::TBitmap* bitmap = liveBitmap();
        bitmap && (bitmap != pictureOf_ || QSize(int(bitmap->width()), int(bitmap->height())) != photoSize_))
        takePicture(*bitmap);
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgb(backgroundColor));
    const QRectF photo = photoRect();
    if (photo.isEmpty()) return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(photo, picture_);
    const QRectF frame = frameRect();
    if (frame.isEmpty()) return;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 0, 0), 3));
    painter.drawRect(frame.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.setPen(QPen(QColor(255, 255, 255), 1));
    painter.drawRect(frame.adjusted(0.5, 0.5, -0.5, -0.5));
}

void NavigatorView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) moveViewTo(event->position());
}

void NavigatorView::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) moveViewTo(event->position());
}

void NavigatorView::moveViewTo(QPointF widgetPoint) {
    // A held picture cannot be navigated: its view is not there to move.
    const QRectF photo = photoRect();
    if (photo.isEmpty() || !liveBitmap()) return;
    const double scale = photo.width() / photoSize_.width();
    view_->centreOn({(widgetPoint.x() - photo.x()) / scale, (widgetPoint.y() - photo.y()) / scale});
}

}  // namespace glimora
