#pragma once
// Shows a bitmap it does not own (an engine layer) with zoom and scrolling.
// Attaching and detaching are pointer changes: the view never copies the
// photo, so it must be detached whenever a worker may rewrite the layer.
#include <QAbstractScrollArea>
#include <QPointF>

#include "platform/imagepack/Bitmap.h"

namespace glimora {

class PhotoView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // What a viewChanged signal reports.
    enum ChangeKind { ScrollChanged = 0, ZoomChanged = 1 };

    explicit PhotoView(QWidget* parent = nullptr);

    void attach(const imagepack::TBitmap* bitmap);
    void detach() { attach(nullptr); }
    bool isAttached() const { return bitmap_ != nullptr; }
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

signals:
    void viewChanged(int kind);
    // The user zoomed with the wheel or a pinch.
    void userZoomed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    double fitZoom() const;
    void updateScrollBars();
    QRectF imageRect() const;
    void zoomAround(double percent, QPointF viewportPoint);

    const imagepack::TBitmap* bitmap_ = nullptr;
    double zoom_ = 100;
    bool autoFit_ = true;
    bool updatingBars_ = false;
};

}  // namespace glimora
