#pragma once
// Shows a bitmap it does not own (an engine layer) with zoom and scrolling.
// Attaching and detaching are pointer changes: the view never copies the
// photo, so it must be detached whenever a worker may rewrite the layer.
// Detached, it keeps drawing the picture it last put on the screen (a
// screen-sized image, not the photo) under the busy cursor, so a run does
// not flash the photo away; clearing drops that picture.
// In a selection mode the left button draws a rectangle (crop) or a circle
// (red eye) in bitmap coordinates instead of moving the photo; the
// selection outlives detaching, so a processing run does not lose it.
#include <QAbstractScrollArea>
#include <QCursor>
#include <QImage>
#include <QPointF>

#include "app/widgets/PhotoSelection.h"
#include "engine/enginesettings.h"
#include "platform/imagepack/Bitmap.h"

namespace glimora {

class PhotoView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // What a viewChanged signal reports.
    enum ChangeKind { ScrollChanged = 0, ZoomChanged = 1 };
    // What the left button does: move the photo, or select.
    enum SelectionMode { NoSelection, RectangleSelection, CircleSelection };

    explicit PhotoView(QWidget* parent = nullptr);

    void attach(const imagepack::TBitmap* bitmap);
    // Lets go of the layer; the last picture stays on the screen.
    void detach();
    // Lets go of the layer and shows the bare background.
    void clear();
    bool isAttached() const { return bitmap_ != nullptr; }
    // Detached, and still showing what was on the screen.
    bool showsLastPicture() const { return !bitmap_ && !lastPicture_.isNull(); }
    const imagepack::TBitmap* bitmap() const { return bitmap_; }

    // Zoom in percent; setting it turns the automatic fit off.
    double zoom() const { return zoom_; }
    void setZoom(double percent);
    // Fits the whole photo into the view while on, following resizes.
    bool autoFit() const { return autoFit_; }
    void setAutoFit(bool on);
    // Scroll position: the bitmap pixel at the view's top left corner,
    // in view pixels (bitmap pixels times zoom).
    int viewX() const;
    int viewY() const;
    void setViewXY(int x, int y);

    // The bitmap pixel under a point of the viewport, clamped to the bitmap;
    // (-1, -1) without a bitmap.
    QPoint bitmapPoint(QPoint viewportPoint) const;
    // The part of the bitmap the view shows, in bitmap pixels; empty
    // without a bitmap.
    QRectF visibleBitmapRect() const;
    // Scrolls so that the bitmap point lies in the middle of the view (as
    // far as the scroll range allows), as a user's scroll does: viewChanged
    // reports it, so the other view follows.
    void centreOn(QPointF bitmapPoint);

    // Changing the mode removes the selection; setting NoSelection always
    // does. A selection mode turns pinch zooming off. The viewport follows
    // the pointer in every mode.
    void setSelectionMode(SelectionMode mode);
    SelectionMode selectionMode() const { return selectionMode_; }

    // The selection in bitmap coordinates: x2 = x1 + width, y2 = y1 + height.
    bool hasSelection() const { return selection_.has(); }
    QRect selectionRect() const { return selection_.rect(); }
    int selX1() const { return selection_.x1(); }
    int selY1() const { return selection_.y1(); }
    int selX2() const { return selection_.x2(); }
    int selY2() const { return selection_.y2(); }
    // Replaces the selection (corners in any order, clamped to the bitmap);
    // neither this nor deselect reports a change.
    void select(int x1, int y1, int x2, int y2);
    void deselect();
    // The selection as the image pack stores it (a rectangle, or an ellipse
    // in circle mode), for the engine's red-eye step.
    engine::TSelectionStream saveSelection() const;

signals:
    void viewChanged(int kind);
    // The user zoomed with the wheel or a pinch.
    void userZoomed();
    // The user is drawing, moving or resizing the selection.
    void selectionChanging();
    // The user's selection gesture changed the selection and is over (a
    // click that removed the selection included).
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Background, photo and selection as the viewport shows them.
    void paintContents(QPainter& painter) const;
    void restoreCursor();
    double fitZoom() const;
    void updateScrollBars();
    QRectF imageRect() const;
    void zoomAround(double percent, QPointF viewportPoint);
    // The bitmap point under a viewport point, fractional and not clamped.
    QPointF toBitmap(QPointF viewportPoint) const;
    PhotoSelection::Shape selectionShape() const;
    QRectF selectionOnViewport() const;
    PhotoSelection::Grip gripAt(QPointF viewportPoint) const;
    void paintSelection(QPainter& painter) const;
    void updateCursor(QPointF viewportPoint);

    const imagepack::TBitmap* bitmap_ = nullptr;
    // What the viewport showed when the layer was let go, in device pixels.
    QImage lastPicture_;
    double zoom_ = 100;
    bool autoFit_ = true;
    bool updatingBars_ = false;

    SelectionMode selectionMode_ = NoSelection;
    // The mode's cursor away from the selection's grips and inside.
    QCursor modeCursor_;
    PhotoSelection selection_;
    // Moving the photo with the left button in scrolling mode.
    bool panning_ = false;
    QPoint panStart_;
    QPoint panScrollStart_;
};

}  // namespace glimora
