/*
 * Keeps a selection as four pixel-edge coordinates and turns a press, drags and a release into new
 * edges. press records the grip, the press point and the starting edges; drag computes candidate
 * edges from them through created, moved or resized and stores them with assign, which empties any
 * selection without area; release ends the gesture and reports whether it changed anything. set
 * and setLimits clamp the stored edges to the bitmap size, and with an empty size set stores them
 * unclamped.
 */
#include "app/widgets/PhotoSelection.h"

#include <algorithm>
#include <cmath>

namespace glimora {

namespace {

// Rounds halves away from zero: 2.5 gives 3, -2.5 gives -3.
int nearest(double v) { return int(std::lround(v)); }

}  // namespace

void PhotoSelection::setLimits(QSize bitmap) {
    limits_ = bitmap;
    // Re-setting the stored edges clips them to the new size: 10..50 on a bitmap now 40 wide keeps
    // 10..40, while 60..80 becomes 40..40 and assign clears it.
    if (!limits_.isEmpty()) set(x1_, y1_, x2_, y2_);
}

void PhotoSelection::set(int x1, int y1, int x2, int y2) {
    // Normalised first, so set(30, 5, 10, 20) stores 10, 5, 30, 20.
    Edges e{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    if (!limits_.isEmpty()) {
        e.x1 = std::clamp(e.x1, 0, limits_.width());
        e.x2 = std::clamp(e.x2, 0, limits_.width());
        e.y1 = std::clamp(e.y1, 0, limits_.height());
        e.y2 = std::clamp(e.y2, 0, limits_.height());
    }
    assign(e);
}

void PhotoSelection::assign(Edges e) {
    x1_ = e.x1;
    y1_ = e.y1;
    x2_ = e.x2;
    y2_ = e.y2;
    // A zero width or height is stored as all zeros, so has() and rect() report no selection.
    if (!has()) clear();
}

bool PhotoSelection::contains(QPointF point, Shape shape) const {
    if (!has() || point.x() < x1_ || point.x() > x2_ || point.y() < y1_ || point.y() > y2_) return false;
    if (shape == Rectangle) return true;
    // Half-axes and the point's offset from the centre in their units; has() keeps a and b above
    // zero. On 0..10 by 0..10, (5, 0) gives 0 + 1 = 1 and is inside, while the corner (0, 0) gives
    // 2 and is not.
    const double a = (x2_ - x1_) / 2.0, b = (y2_ - y1_) / 2.0;
    const double dx = (point.x() - x1_ - a) / a, dy = (point.y() - y1_ - b) / b;
    return dx * dx + dy * dy <= 1;
}

// Index i is the centre of Grip(i), which callers rely on when they turn an index back into a
// grip.
std::array<QPointF, 8> PhotoSelection::gripCentres(const QRectF& r) {
    const QPointF c = r.center();
    return {r.topLeft(),     QPointF(c.x(), r.top()),    r.topRight(),   QPointF(r.right(), c.y()),
            r.bottomRight(), QPointF(c.x(), r.bottom()), r.bottomLeft(), QPointF(r.left(), c.y())};
}

QPoint PhotoSelection::edgePoint(QPointF point) const {
    // 3.4 rounds to edge 3 and 3.6 to edge 4; the clamp keeps every edge between 0 and the bitmap
    // size.
    return {std::clamp(nearest(point.x()), 0, limits_.width()), std::clamp(nearest(point.y()), 0, limits_.height())};
}

void PhotoSelection::press(Shape shape, Grip grip, QPointF point) {
    active_ = true;
    shape_ = shape;
    grip_ = grip;
    pressPoint_ = point;
    // moved and resized measure from this snapshot and the press point, not from the previous
    // drag, so rounding does not build up over many moves.
    startEdges_ = edges();
    dragged_ = false;
    changed_ = false;
}

bool PhotoSelection::drag(QPointF point) {
    if (!active_) return false;
    Edges next;
    if (grip_ == Outside) {
        // A new selection starts with the first move away from the press.
        if (!dragged_ && edgePoint(point) == edgePoint(pressPoint_)) return false;
        next = created(point);
    } else if (grip_ == Inside) {
        next = moved(point);
    } else {
        next = resized(point);
    }
    // Set even when the edges come out unchanged, so release no longer treats the gesture as a
    // click.
    dragged_ = true;
    const Edges before = edges();
    assign(next);
    // Callers repaint only on a real change.
    if (edges() == before) return false;
    changed_ = true;
    return true;
}

bool PhotoSelection::release() {
    if (!active_) return false;
    active_ = false;
    // A click outside an existing selection clears it and counts as a change; without a selection
    // it returns changed_, which is false.
    if (grip_ == Outside && !dragged_ && has()) {
        clear();
        return true;
    }
    return changed_;
}

PhotoSelection::Edges PhotoSelection::created(QPointF point) const {
    const QPoint anchor = edgePoint(pressPoint_);
    if (shape_ == Rectangle) {
        const QPoint corner = edgePoint(point);
        return {std::min(anchor.x(), corner.x()), std::min(anchor.y(), corner.y()), std::max(anchor.x(), corner.x()),
                std::max(anchor.y(), corner.y())};
    }
    // A circle grows from its centre at the press; it stays a circle by
    // stopping at the nearest edge of the bitmap.
    int radius = nearest(std::hypot(point.x() - anchor.x(), point.y() - anchor.y()));
    // Anchor (10, 40) on a 100 x 80 bitmap with the pointer 30 away: the left edge limits the
    // radius to 10, giving 0, 30, 20, 50.
    radius = std::min({radius, anchor.x(), anchor.y(), limits_.width() - anchor.x(), limits_.height() - anchor.y()});
    return {anchor.x() - radius, anchor.y() - radius, anchor.x() + radius, anchor.y() + radius};
}

PhotoSelection::Edges PhotoSelection::moved(QPointF point) const {
    // The whole selection follows the pointer but keeps its size inside
    // the bitmap.
    const int width = startEdges_.x2 - startEdges_.x1, height = startEdges_.y2 - startEdges_.y1;
    // The size stays fixed and only the origin is clamped: 10..30 on a bitmap 100 wide dragged 90
    // to the right ends at 80..100.
    const int x = std::clamp(startEdges_.x1 + nearest(point.x() - pressPoint_.x()), 0, limits_.width() - width);
    const int y = std::clamp(startEdges_.y1 + nearest(point.y() - pressPoint_.y()), 0, limits_.height() - height);
    return {x, y, x + width, y + height};
}

PhotoSelection::Edges PhotoSelection::resized(QPointF point) const {
    const QPoint p = edgePoint(point);
    Edges e = startEdges_;
    // Corner grips move one vertical and one horizontal edge, side grips only one; Inside and
    // Outside never get here because drag handles them.
    if (grip_ == TopLeft || grip_ == Left || grip_ == BottomLeft) e.x1 = p.x();
    if (grip_ == TopRight || grip_ == Right || grip_ == BottomRight) e.x2 = p.x();
    if (grip_ == TopLeft || grip_ == Top || grip_ == TopRight) e.y1 = p.y();
    if (grip_ == BottomLeft || grip_ == Bottom || grip_ == BottomRight) e.y2 = p.y();
    // Dragged past the opposite edge, the grip turns the selection over.
    return {std::min(e.x1, e.x2), std::min(e.y1, e.y2), std::max(e.x1, e.x2), std::max(e.y1, e.y2)};
}

}  // namespace glimora
