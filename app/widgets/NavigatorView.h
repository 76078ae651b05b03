#pragma once
// The whole photo of a PhotoView, fitted into this widget, with a frame
// around the part the view shows. Pressing or dragging the mouse moves the
// view's visible area there. The navigator reads the view's bitmap only
// while painting, so a view detached for a worker shows nothing here too.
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
    void moveViewTo(QPointF widgetPoint);

    QPointer<PhotoView> view_;
};

}  // namespace glimora
