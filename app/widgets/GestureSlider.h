#pragma once
// A track bar that reports what the user does in whole gestures, so that a
// panel can process a photo once per gesture and never while a thumb moves:
// `dragged` follows the thumb under the left button, `gestureFinished`
// comes once when the gesture is over (release of the thumb, a click on the
// groove, one key step). Values set from code report nothing, also when a
// slot of `dragged` moves the thumb during the drag. The wheel belongs to
// the scrolling column around the track, never to the track.
#include <QSlider>

#include "app/widgets/GestureInput.h"

namespace glimora {

class GestureSlider : public QSlider {
    Q_OBJECT
public:
    explicit GestureSlider(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

    // The left button holds the thumb.
    bool isDragging() const { return dragging_; }

signals:
    // Every move of a held thumb that changed the value.
    void dragged(int value);
    // Once per gesture, after the value has settled.
    void gestureFinished(int value);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QRect thumbRect() const;
    // The value whose thumb centre lies under the point.
    int valueAt(QPoint point) const;
    void endDrag();

    bool dragging_ = false;
    KeyStepGesture keyGesture_;
};

}  // namespace glimora
