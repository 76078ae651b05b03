#pragma once
// The selection of a photo view and the user's gestures on it, in bitmap
// coordinates. Edges lie between pixels: a selection from x1 to x2 holds
// the columns x1 .. x2 - 1, so x2 = x1 + width. A selection always lies
// inside the bitmap it was made on.
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>

#include <array>

namespace glimora {

class PhotoSelection {
public:
    enum Shape { Rectangle, Circle };
    // What a press takes hold of: one of the eight grips of a rectangle
    // (clockwise from the top left corner), the selection itself, or the
    // photo outside it (a new selection).
    enum Grip { TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left, Inside, Outside };

    // The bitmap the selection lies on; an empty size (no bitmap shown for
    // the moment) keeps the selection as it is.
    void setLimits(QSize bitmap);

    bool has() const { return x2_ > x1_ && y2_ > y1_; }
    int x1() const { return x1_; }
    int y1() const { return y1_; }
    int x2() const { return x2_; }
    int y2() const { return y2_; }
    QRect rect() const { return has() ? QRect(x1_, y1_, x2_ - x1_, y2_ - y1_) : QRect(); }
    // Corners in any order; replaces the selection.
    void set(int x1, int y1, int x2, int y2);
    void clear() { x1_ = y1_ = x2_ = y2_ = 0; }
    // A point of the bitmap (fractional) inside the selection's shape.
    bool contains(QPointF point, Shape shape) const;

    // The grip centres of a selection drawn at the rectangle, in the order
    // of Grip.
    static std::array<QPointF, 8> gripCentres(const QRectF& drawn);

    // A gesture: press, drags, release. Points are fractional bitmap
    // coordinates, not clamped.
    void press(Shape shape, Grip grip, QPointF point);
    bool active() const { return active_; }
    // True when the selection changed.
    bool drag(QPointF point);
    // True when the gesture changed the selection; a click outside the
    // selection (no drag) removes it.
    bool release();
    void cancel() { active_ = false; }

private:
    struct Edges {
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        friend bool operator==(const Edges&, const Edges&) = default;
    };
    Edges edges() const { return {x1_, y1_, x2_, y2_}; }
    void assign(Edges e);
    // The nearest pixel edge, inside the bitmap.
    QPoint edgePoint(QPointF point) const;
    Edges created(QPointF point) const;
    Edges moved(QPointF point) const;
    Edges resized(QPointF point) const;

    int x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
    QSize limits_;

    bool active_ = false;
    Shape shape_ = Rectangle;
    Grip grip_ = Outside;
    QPointF pressPoint_;
    Edges startEdges_;
    bool dragged_ = false;
    bool changed_ = false;
};

}  // namespace glimora
