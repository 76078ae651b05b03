/*
 * Draws an unowned RGB bitmap into a scroll area's viewport at a zoom percentage, mapping between
 * viewport and bitmap coordinates through imageRect. attach swaps the bitmap pointer and refits
 * the zoom; detach first renders the viewport into lastPicture_, and paintContents draws that
 * picture until the next attach. Scroll bar values are the view position in zoomed pixels;
 * updatingBars_ is raised while updateScrollBars, zoomAround and setViewXY set them, so
 * scrollContentsBy emits ScrollChanged only for the other scrolls. The left button either pans or
 * drives the PhotoSelection gesture, which repaints and emits selectionChanging during drags and
 * selectionChanged at release.
 */
#include "app/widgets/PhotoView.h"

#include <QGestureEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPinchGesture>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "platform/imagepack/Selection.h"

namespace glimora {

namespace {
constexpr double MinZoom = 1;
// The loupe's slider reaches 4000 %.
constexpr double MaxZoom = 4000;
// Grips are boxes of this side, in screen pixels at every zoom; a press
// this close to a grip's centre takes it.
constexpr double GripSide = 6;
// Five pixels from the centre on each axis, a wider target than the six-pixel box that is drawn.
constexpr double GripReach = GripSide / 2 + 2;
const QColor OutsideShade(0, 0, 0, 128);

// A cross with the two corner brackets of a crop frame around its centre.
QCursor cropCursor() {
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    const auto strokes = [&painter] {
        painter.drawLine(16, 2, 16, 12);
        painter.drawLine(16, 20, 16, 30);
        painter.drawLine(2, 16, 12, 16);
        painter.drawLine(20, 16, 30, 16);
        painter.drawPolyline(QPolygon({QPoint(9, 4), QPoint(9, 23), QPoint(28, 23)}));
        painter.drawPolyline(QPolygon({QPoint(4, 9), QPoint(23, 9), QPoint(23, 28)}));
    };
    // Dark lines with a light edge show on dark and light photos alike.
    painter.setPen(QPen(Qt::white, 3));
    strokes();
    painter.setPen(QPen(Qt::black, 1));
    strokes();
    // The hot spot is where the lines cross, so a crop starts under the cross's centre.
    return QCursor(picture, 16, 16);
}

Qt::CursorShape gripCursor(PhotoSelection::Grip grip) {
    switch (grip) {
    case PhotoSelection::TopLeft:
    case PhotoSelection::BottomRight:
        return Qt::SizeFDiagCursor;
    case PhotoSelection::TopRight:
    case PhotoSelection::BottomLeft:
        return Qt::SizeBDiagCursor;
    case PhotoSelection::Top:
    case PhotoSelection::Bottom:
        return Qt::SizeVerCursor;
    case PhotoSelection::Left:
    case PhotoSelection::Right:
        return Qt::SizeHorCursor;
    default:
        // Used for Inside, where a drag moves the whole selection.
        return Qt::SizeAllCursor;
    }
}
}  // namespace

PhotoView::PhotoView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    // paintContents fills the whole viewport itself.
    viewport()->setAutoFillBackground(false);
    // Pinch gestures then reach viewportEvent.
    viewport()->grabGesture(Qt::PinchGesture);
    // The pointer is followed in every mode: the selection's cursors need
    // it, and so do the readouts that watch the viewport.
    viewport()->setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void PhotoView::attach(const imagepack::TBitmap* bitmap) {
    // Leaving the detached picture also replaces the busy cursor that detach set.
    if (!lastPicture_.isNull()) {
        lastPicture_ = QImage();
        restoreCursor();
    }
    // An empty bitmap is treated like none.
    bitmap_ = bitmap && !bitmap->empty() ? bitmap : nullptr;
    // A new photo size (after a crop or a turn) keeps the part of the
    // selection that still lies on it.
    selection_.setLimits(bitmap_ ? QSize(int(bitmap_->width()), int(bitmap_->height())) : QSize());
    if (autoFit_) zoom_ = fitZoom();
    updateScrollBars();
    viewport()->update();
}

void PhotoView::detach() {
    if (!bitmap_) return;
    // Rendered before the pointer goes: afterwards a worker may rewrite the
    // layer at any moment.
    QImage picture;
    // A hidden or zero-sized viewport leaves the picture null, and detach then ends like clear().
    // With auto fit on, that attach sets the zoom to 100, the value fitZoom gives without a
    // bitmap.
    if (viewport()->isVisible() && !viewport()->size().isEmpty()) {
        const qreal ratio = viewport()->devicePixelRatioF();
        // Sized in device pixels and tagged with the ratio, so it is sharp on high-density screens
        // and covers the viewport when drawn at (0, 0).
        picture = QImage(viewport()->size() * ratio, QImage::Format_RGB32);
        picture.setDevicePixelRatio(ratio);
        QPainter painter(&picture);
        paintContents(painter);
    }
    if (picture.isNull()) {
        attach(nullptr);
        return;
    }
    // Zoom, scroll bars and selection stay as they stand: the picture fills
    // the same viewport, and bars that vanished for every run would make the
    // views jump at each change.
    bitmap_ = nullptr;
    lastPicture_ = std::move(picture);
    viewport()->setCursor(Qt::WaitCursor);
    viewport()->update();
}

void PhotoView::clear() {
    attach(nullptr);
}

void PhotoView::restoreCursor() {
    if (selectionMode_ == NoSelection)
        viewport()->unsetCursor();
    else
        viewport()->setCursor(modeCursor_);
}

double PhotoView::fitZoom() const {
    if (!bitmap_) return 100;
    // The viewport size without scroll bars. For an 800 x 600 area and a 4000 x 2000 bitmap, zx is
    // 20 and zy 30, so the fit is 20 %.
    const QSize area = maximumViewportSize();
    const double zx = 100.0 * area.width() / double(bitmap_->width());
    const double zy = 100.0 * area.height() / double(bitmap_->height());
    return std::clamp(std::min(zx, zy), MinZoom, MaxZoom);
}

void PhotoView::setZoom(double percent) {
    // Zooms about the viewport's centre.
    zoomAround(percent, QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0));
}

void PhotoView::zoomAround(double percent, QPointF anchor) {
    percent = std::clamp(percent, MinZoom, MaxZoom);
    const bool wasFit = autoFit_;
    autoFit_ = false;
    // Leaving auto fit always goes on, even at the same percentage, because auto fit kept the
    // scroll ranges at zero.
    if (!wasFit && percent == zoom_) return;
    // Keep the bitmap point under the anchor where it is.
    const double bx = (horizontalScrollBar()->value() + anchor.x()) / (zoom_ / 100);
    const double by = (verticalScrollBar()->value() + anchor.y()) / (zoom_ / 100);
    zoom_ = percent;
    // Ranges first, so the new values are not clamped to the old range.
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
    // The scroll bars clamp the values to their ranges; no viewChanged is emitted.
    updatingBars_ = true;
    horizontalScrollBar()->setValue(x);
    verticalScrollBar()->setValue(y);
    updatingBars_ = false;
    viewport()->update();
}

void PhotoView::updateScrollBars() {
    updatingBars_ = true;
    // A fitted photo never scrolls.
    if (!bitmap_ || autoFit_) {
        horizontalScrollBar()->setRange(0, 0);
        verticalScrollBar()->setRange(0, 0);
    } else {
        // Rounded up: 1001 pixels at 50 % give 501; the range is what exceeds the viewport.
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

QPointF PhotoView::toBitmap(QPointF viewportPoint) const {
    const QRectF rect = imageRect();
    const double scale = zoom_ / 100;
    // The inverse of imageRect's mapping; points beyond the photo give negative values or values
    // past its size.
    return {(viewportPoint.x() - rect.x()) / scale, (viewportPoint.y() - rect.y()) / scale};
}

QPoint PhotoView::bitmapPoint(QPoint viewportPoint) const {
    if (!bitmap_) return {-1, -1};
    const QPointF point = toBitmap(viewportPoint);
    // floor picks the pixel containing the point: 2.7 gives pixel 2, and -0.3 gives -1, which the
    // clamp turns into 0.
    const int x = int(std::floor(point.x()));
    const int y = int(std::floor(point.y()));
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
    // updatingBars_ stays down here, so the scroll reaches scrollContentsBy and is reported as
    // ScrollChanged.
    horizontalScrollBar()->setValue(int(std::lround(bitmapPoint.x() * scale - viewport()->width() / 2.0)));
    verticalScrollBar()->setValue(int(std::lround(bitmapPoint.y() * scale - viewport()->height() / 2.0)));
}

void PhotoView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    paintContents(painter);
}

void PhotoView::paintContents(QPainter& painter) const {
    // Both the photo and the last picture are drawn over this fill.
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Window));
    if (!bitmap_) {
        // The last picture already holds the selection as it was drawn, so it is not painted
        // again.
        if (!lastPicture_.isNull()) painter.drawImage(QPointF(0, 0), lastPicture_);
        return;
    }
    // The layer's pixels as they lie in memory: no copy.
    const QImage image(bitmap_->data(), int(bitmap_->width()), int(bitmap_->height()), qsizetype(bitmap_->rowBytes()),
                       QImage::Format_RGB888);
    const QRectF target = imageRect();
    const QRectF visible = target.intersected(QRectF(viewport()->rect()));
    if (visible.isEmpty()) return;
    const double scale = zoom_ / 100;
    // Only the visible part is scaled, which keeps high zooms from scaling the whole bitmap.
    const QRectF source((visible.x() - target.x()) / scale, (visible.y() - target.y()) / scale,
                        visible.width() / scale, visible.height() / scale);
    painter.drawImage(visible, image, source);
    if (selection_.has()) paintSelection(painter);
}

void PhotoView::resizeEvent(QResizeEvent* event) {
    // The base class updates the viewport size that the refit and the ranges then read.
    QAbstractScrollArea::resizeEvent(event);
    if (autoFit_) zoom_ = fitZoom();
    updateScrollBars();
}

void PhotoView::wheelEvent(QWheelEvent* event) {
    if (!bitmap_) return;
    // 120 units to a notch, each notch multiplying by 1.25: two notches from 100 % give 156.25 %.
    // A purely horizontal wheel gives 0 and is left unaccepted.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0) return;
    // Emitted before zoomAround turns auto fit off, and only when it was on.
    if (autoFit_) emit userZoomed();
    zoomAround(zoom_ * std::pow(1.25, steps), event->position());
    event->accept();
}

void PhotoView::scrollContentsBy(int, int) {
    // Repainted rather than shifted, since paintContents places the photo from the scroll values.
    viewport()->update();
    if (!updatingBars_) emit viewChanged(ScrollChanged);
}

bool PhotoView::viewportEvent(QEvent* event) {
    // While selecting, two fingers must not move the photo under the selection.
    if (event->type() == QEvent::Gesture && bitmap_ && selectionMode_ == NoSelection) {
        auto* gesture = static_cast<QGestureEvent*>(event);
        if (auto* pinch = static_cast<QPinchGesture*>(gesture->gesture(Qt::PinchGesture))) {
            if (autoFit_) emit userZoomed();
            // The scale factor is the change since the previous pinch event, so successive events
            // multiply up.
            zoomAround(zoom_ * pinch->scaleFactor(), pinch->centerPoint());
            return true;
        }
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// ---------------------------------------------------------------------
// Selections.

void PhotoView::setSelectionMode(SelectionMode mode) {
    // A selection of one shape means nothing in the other mode.
    if (mode != selectionMode_ || mode == NoSelection) selection_.clear();
    // Any gesture in progress ends with the mode change.
    selection_.cancel();
    panning_ = false;
    selectionMode_ = mode;
    modeCursor_ = mode == RectangleSelection ? cropCursor() : QCursor(Qt::CrossCursor);
    // While the last picture shows, the busy cursor stays; attach restores the mode's cursor
    // later.
    if (!showsLastPicture()) restoreCursor();
    viewport()->update();
}

void PhotoView::select(int x1, int y1, int x2, int y2) {
    // Cancelled first, so a later move of a running gesture does not replace these edges.
    selection_.cancel();
    selection_.set(x1, y1, x2, y2);
    viewport()->update();
}

void PhotoView::deselect() {
    selection_.cancel();
    selection_.clear();
    viewport()->update();
}

engine::TSelectionStream PhotoView::saveSelection() const {
    // The image pack counts both corners in, our right and bottom edges lie
    // after the last selected pixel.
    imagepack::TSelection stored;
    if (selection_.has()) {
        // A selection from 10 to 20 is stored as 10 to 19; an empty one leaves the store empty.
        const int right = selection_.x2() - 1, bottom = selection_.y2() - 1;
        if (selectionMode_ == CircleSelection) {
            stored.addEllipse(selection_.x1(), selection_.y1(), right, bottom);
        } else {
            stored.addRectangle(selection_.x1(), selection_.y1(), right, bottom);
        }
    }
    return stored.save();
}

PhotoSelection::Shape PhotoView::selectionShape() const {
    return selectionMode_ == CircleSelection ? PhotoSelection::Circle : PhotoSelection::Rectangle;
}

QRectF PhotoView::selectionOnViewport() const {
    const QRectF image = imageRect();
    const double scale = zoom_ / 100;
    // At 200 % with the image at x 30, x1 = 5 lands at 40.
    return {image.x() + selection_.x1() * scale, image.y() + selection_.y1() * scale,
            (selection_.x2() - selection_.x1()) * scale, (selection_.y2() - selection_.y1()) * scale};
}

PhotoSelection::Grip PhotoView::gripAt(QPointF viewportPoint) const {
    if (!selection_.has()) return PhotoSelection::Outside;
    // Grips are tested before the inside, and the first match in Grip order wins where boxes
    // overlap on a small selection; circles have no grips.
    if (selectionMode_ == RectangleSelection) {
        const auto centres = PhotoSelection::gripCentres(selectionOnViewport());
        for (std::size_t i = 0; i < centres.size(); ++i) {
            const QPointF d = viewportPoint - centres[i];
            if (std::abs(d.x()) <= GripReach && std::abs(d.y()) <= GripReach) return PhotoSelection::Grip(i);
        }
    }
    return selection_.contains(toBitmap(viewportPoint), selectionShape()) ? PhotoSelection::Inside
                                                                          : PhotoSelection::Outside;
}

void PhotoView::paintSelection(QPainter& painter) const {
    const QRectF area = selectionOnViewport();
    // Inset by half a pixel so a one-pixel pen falls on pixel centres inside the area.
    const QRectF outline = area.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.save();
    if (selectionMode_ == CircleSelection) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 1));
        painter.drawEllipse(outline);
        // Black dashes over solid white alternate, which shows on any photo.
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter.drawEllipse(outline);
    } else {
        // What the crop will cut away lies in the shade.
        QPainterPath outside;
        outside.addRect(imageRect());
        // Under the path's default odd-even fill, the image minus the selection is filled.
        outside.addRect(area);
        painter.fillPath(outside, OutsideShade);
        painter.setPen(QPen(Qt::white, 1));
        painter.drawRect(outline);
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter.drawRect(outline);
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::white);
        for (const QPointF& centre : PhotoSelection::gripCentres(area)) {
            // One pixel less because a one-pixel pen adds a pixel, making each box GripSide pixels
            // across.
            painter.drawRect(QRectF(centre.x() - GripSide / 2, centre.y() - GripSide / 2, GripSide - 1, GripSide - 1));
        }
    }
    painter.restore();
}

void PhotoView::updateCursor(QPointF viewportPoint) {
    if (selectionMode_ == NoSelection) return;
    const PhotoSelection::Grip grip = gripAt(viewportPoint);
    viewport()->setCursor(grip == PhotoSelection::Outside ? modeCursor_ : QCursor(gripCursor(grip)));
}

void PhotoView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !bitmap_) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    if (selectionMode_ == NoSelection) {
        panning_ = true;
        panStart_ = event->position().toPoint();
        // Moves are measured from the press and its scroll position, so the offset does not drift.
        panScrollStart_ = QPoint(viewX(), viewY());
    } else {
        // The grip is fixed at the press and kept for the whole gesture.
        selection_.press(selectionShape(), gripAt(event->position()), toBitmap(event->position()));
    }
    event->accept();
}

void PhotoView::mouseMoveEvent(QMouseEvent* event) {
    if (panning_) {
        const QPoint moved = event->position().toPoint() - panStart_;
        // updatingBars_ stays down, so each move reports ScrollChanged.
        horizontalScrollBar()->setValue(panScrollStart_.x() - moved.x());
        verticalScrollBar()->setValue(panScrollStart_.y() - moved.y());
    } else if (selection_.active()) {
        // Without a bitmap, drags are ignored while the gesture stays active until the release.
        if (bitmap_ && selection_.drag(toBitmap(event->position()))) {
            viewport()->update();
            emit selectionChanging();
        }
    } else if (bitmap_) {
        updateCursor(event->position());
    }
    event->accept();
}

void PhotoView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    // Any left release ends panning.
    panning_ = false;
    if (selection_.active()) {
        if (selection_.release()) {
            viewport()->update();
            emit selectionChanged();
        }
        // The cursor matches what now lies under the pointer after the change.
        if (bitmap_) updateCursor(event->position());
    }
    event->accept();
}

}  // namespace glimora
