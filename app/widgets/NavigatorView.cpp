#include "app/widgets/NavigatorView.h"

#include <QEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "app/widgets/PhotoView.h"

namespace glimora {

NavigatorView::NavigatorView(QWidget* parent) : QWidget(parent) { setCursor(Qt::PointingHandCursor); }

void NavigatorView::attachTo(PhotoView* view) {
    if (view_ == view) return;
    if (view_) view_->viewport()->removeEventFilter(this);
    view_ = view;
    // Whatever changes what the view shows repaints it; the navigator
    // follows its repaints.
    if (view_) view_->viewport()->installEventFilter(this);
    update();
}

bool NavigatorView::eventFilter(QObject* watched, QEvent* event) {
    if (view_ && watched == view_->viewport() &&
        (event->type() == QEvent::Paint || event->type() == QEvent::Resize))
        update();
    return QWidget::eventFilter(watched, event);
}

QRectF NavigatorView::photoRect() const {
    if (!view_ || !view_->bitmap()) return {};
    const double w = double(view_->bitmap()->width()), h = double(view_->bitmap()->height());
    const double scale = std::min(width() / w, height() / h);
    return {(width() - w * scale) / 2, (height() - h * scale) / 2, w * scale, h * scale};
}

QRectF NavigatorView::frameRect() const {
    const QRectF photo = photoRect();
    if (photo.isEmpty()) return {};
    const double scale = photo.width() / double(view_->bitmap()->width());
    const QRectF visible = view_->visibleBitmapRect();
    return {photo.x() + visible.x() * scale, photo.y() + visible.y() * scale, visible.width() * scale,
            visible.height() * scale};
}

void NavigatorView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgb(backgroundColor));
    const QRectF photo = photoRect();
    if (photo.isEmpty()) return;
    const imagepack::TBitmap& bitmap = *view_->bitmap();
    const QImage image(bitmap.data(), int(bitmap.width()), int(bitmap.height()), qsizetype(bitmap.rowBytes()),
                       QImage::Format_RGB888);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(photo, image);
    const QRectF frame = frameRect();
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
    const QRectF photo = photoRect();
    if (photo.isEmpty()) return;
    const double scale = photo.width() / double(view_->bitmap()->width());
    view_->centreOn({(widgetPoint.x() - photo.x()) / scale, (widgetPoint.y() - photo.y()) / scale});
}

}  // namespace glimora
