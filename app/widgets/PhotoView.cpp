#include "app/widgets/PhotoView.h"

#include <QGestureEvent>
#include <QImage>
#include <QPainter>
#include <QPinchGesture>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace glimora {

namespace {
constexpr double MinZoom = 1;
// The loupe's slider reaches 4000 %.
constexpr double MaxZoom = 4000;
}  // namespace

PhotoView::PhotoView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    viewport()->grabGesture(Qt::PinchGesture);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void PhotoView::attach(const imagepack::TBitmap* bitmap) {
    bitmap_ = bitmap && !bitmap->empty() ? bitmap : nullptr;
    if (autoFit_) zoom_ = fitZoom();
    updateScrollBars();
    viewport()->update();
}

double PhotoView::fitZoom() const {
    if (!bitmap_) return 100;
    const QSize area = maximumViewportSize();
    const double zx = 100.0 * area.width() / double(bitmap_->width());
    const double zy = 100.0 * area.height() / double(bitmap_->height());
    return std::clamp(std::min(zx, zy), MinZoom, MaxZoom);
}

void PhotoView::setZoom(double percent) {
    zoomAround(percent, QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0));
}

void PhotoView::zoomAround(double percent, QPointF anchor) {
    percent = std::clamp(percent, MinZoom, MaxZoom);
    const bool wasFit = autoFit_;
    autoFit_ = false;
    if (!wasFit && percent == zoom_) return;
    // Keep the bitmap point under the anchor where it is.
    const double bx = (horizontalScrollBar()->value() + anchor.x()) / (zoom_ / 100);
    const double by = (verticalScrollBar()->value() + anchor.y()) / (zoom_ / 100);
    zoom_ = percent;
    updateScrollBars();
    updatingBars_ = true;
    horizontalScrollBar()->setValue(int(std::lround(bx * zoom_ / 100 - anchor.x())));
    verticalScrollBar()->setValue(int(std::lround(by * zoom_ / 100 - anchor.y())));
    updatingBars_ = false;
    viewport()->update();
    emit viewChanged(ZoomChanged);
}

void PhotoView::setAutoFit(bool on) {
    autoFit_ = on;
    if (on) {
        zoom_ = fitZoom();
        updateScrollBars();
        viewport()->update();
    }
}

int PhotoView::viewX() const { return horizontalScrollBar()->value(); }
int PhotoView::viewY() const { return verticalScrollBar()->value(); }

void PhotoView::setViewXY(int x, int y) {
    updatingBars_ = true;
    horizontalScrollBar()->setValue(x);
    verticalScrollBar()->setValue(y);
    updatingBars_ = false;
    viewport()->update();
}

void PhotoView::updateScrollBars() {
    updatingBars_ = true;
    if (!bitmap_ || autoFit_) {
        horizontalScrollBar()->setRange(0, 0);
        verticalScrollBar()->setRange(0, 0);
    } else {
        const int w = int(std::ceil(bitmap_->width() * zoom_ / 100));
        const int h = int(std::ceil(bitmap_->height() * zoom_ / 100));
        horizontalScrollBar()->setRange(0, std::max(0, w - viewport()->width()));
        verticalScrollBar()->setRange(0, std::max(0, h - viewport()->height()));
        horizontalScrollBar()->setPageStep(viewport()->width());
        verticalScrollBar()->setPageStep(viewport()->height());
    }
    updatingBars_ = false;
}

QRectF PhotoView::imageRect() const {
    if (!bitmap_) return {};
    const double w = bitmap_->width() * zoom_ / 100;
    const double h = bitmap_->height() * zoom_ / 100;
    // A photo smaller than the view sits in its middle.
    const double x = w < viewport()->width() ? (viewport()->width() - w) / 2 : -horizontalScrollBar()->value();
    const double y = h < viewport()->height() ? (viewport()->height() - h) / 2 : -verticalScrollBar()->value();
    return {x, y, w, h};
}

QPoint PhotoView::bitmapPoint(QPoint viewportPoint) const {
    if (!bitmap_) return {-1, -1};
    const QRectF rect = imageRect();
    const double scale = zoom_ / 100;
    const int x = int(std::floor((viewportPoint.x() - rect.x()) / scale));
    const int y = int(std::floor((viewportPoint.y() - rect.y()) / scale));
    return {std::clamp<int>(x, 0, int(bitmap_->width() - 1)), std::clamp<int>(y, 0, int(bitmap_->height() - 1))};
}

QRectF PhotoView::visibleBitmapRect() const {
    if (!bitmap_) return {};
    const QRectF rect = imageRect();
    const QRectF visible = rect.intersected(QRectF(viewport()->rect()));
    const double scale = zoom_ / 100;
    return {(visible.x() - rect.x()) / scale, (visible.y() - rect.y()) / scale, visible.width() / scale,
            visible.height() / scale};
}

void PhotoView::centreOn(QPointF bitmapPoint) {
    if (!bitmap_) return;
    const double scale = zoom_ / 100;
    horizontalScrollBar()->setValue(int(std::lround(bitmapPoint.x() * scale - viewport()->width() / 2.0)));
    verticalScrollBar()->setValue(int(std::lround(bitmapPoint.y() * scale - viewport()->height() / 2.0)));
}

void PhotoView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Window));
    if (!bitmap_) return;
    // The layer's pixels as they lie in memory: no copy.
    const QImage image(bitmap_->data(), int(bitmap_->width()), int(bitmap_->height()), qsizetype(bitmap_->rowBytes()),
                       QImage::Format_RGB888);
    const QRectF target = imageRect();
    const QRectF visible = target.intersected(QRectF(viewport()->rect()));
    if (visible.isEmpty()) return;
    const double scale = zoom_ / 100;
    const QRectF source((visible.x() - target.x()) / scale, (visible.y() - target.y()) / scale,
                        visible.width() / scale, visible.height() / scale);
    painter.drawImage(visible, image, source);
}

void PhotoView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    if (autoFit_) zoom_ = fitZoom();
    updateScrollBars();
}

void PhotoView::wheelEvent(QWheelEvent* event) {
    if (!bitmap_) return;
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0) return;
    if (autoFit_) emit userZoomed();
    zoomAround(zoom_ * std::pow(1.25, steps), event->position());
    event->accept();
}

void PhotoView::scrollContentsBy(int, int) {
    viewport()->update();
    if (!updatingBars_) emit viewChanged(ScrollChanged);
}

bool PhotoView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Gesture && bitmap_) {
        auto* gesture = static_cast<QGestureEvent*>(event);
        if (auto* pinch = static_cast<QPinchGesture*>(gesture->gesture(Qt::PinchGesture))) {
            if (autoFit_) emit userZoomed();
            zoomAround(zoom_ * pinch->scaleFactor(), pinch->centerPoint());
            return true;
        }
    }
    return QAbstractScrollArea::viewportEvent(event);
}

}  // namespace glimora
