#pragma once
// The whole photo of a PhotoView, fitted into this widget, with a frame
// around the part the view shows. Pressing or dragging the mouse moves the
// view's visible area there. The navigator reads the view's bitmap only
// while attached (when it attaches, and when the view's bitmap is replaced),
// for a small copy of its own: a worker may rewrite the bitmap while the
// view is detached. Detached, it goes on showing that copy and the frame it
// had, as the view goes on showing its last picture; clear() leaves it
// empty.
#include <QImage>
#include <QPointer>
#include <QWidget>

#include "app/widgets/PhotoView.h"

namespace glimora {

class NavigatorView : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb backgroundColor = 0xFF050505;

    explicit NavigatorView(QWidget* parent = nullptr);

    void attachTo(PhotoView* view);
    void detach() { attachTo(nullptr); }
    // Lets go of the view and shows nothing until the next attachment.
    void clear();
    PhotoView* view() const { return view_; }

    // Where the photo and the visible-area frame are drawn, in this
    // widget's pixels; empty without a photo.
    QRectF photoRect() const;
    QRectF frameRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The attached view's bitmap, when it has one to read now.
    const imagepack::TBitmap* liveBitmap() const;
    bool showsPhoto() const;
    void takePicture(const imagepack::TBitmap& bitmap);
    void moveViewTo(QPointF widgetPoint);

    QPointer<PhotoView> view_;
    // The copy of the photo, a little larger than it is drawn, the bitmap
    // it was taken from and that bitmap's size.
    QImage picture_;
    const imagepack::TBitmap* pictureOf_ = nullptr;
    QSize photoSize_;
    // The view's visible part of the bitmap when the navigator let go.
    QRectF heldVisible_;
};

}  // namespace glimora
