#include "app/widgets/GestureSlider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

namespace glimora {

namespace {

bool isStepKey(int key) {
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

}  // namespace

GestureSlider::GestureSlider(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {
    // The reported values are the thumb's: the value must follow the drag.
    setTracking(true);
}

QRect GestureSlider::thumbRect() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
}

int GestureSlider::valueAt(QPoint point) const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect thumb = thumbRect();
    const bool horizontal = orientation() == Qt::Horizontal;
    const int length = horizontal ? thumb.width() : thumb.height();
    const int start = horizontal ? groove.x() : groove.y();
    const int span = (horizontal ? groove.right() : groove.bottom()) - length + 1 - start;
    const int thumbStart = (horizontal ? point.x() : point.y()) - length / 2;
    return QStyle::sliderValueFromPosition(minimum(), maximum(), thumbStart - start, span, option.upsideDown);
}

void GestureSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || event->buttons() != Qt::LeftButton || minimum() == maximum()) {
        event->ignore();
        return;
    }
    // A click on the groove puts the thumb where the click is (rather than
    // a page step that repeats while the button is held) and holds it from
    // there, so groove clicks and drags end the same way: at the release.
    const QPoint point = event->position().toPoint();
    if (thumbRect().contains(point)) {
        QSlider::mousePressEvent(event);
    } else {
        setSliderPosition(valueAt(point));
        const QPoint centre = thumbRect().center();
        QMouseEvent thumbPress(event->type(), centre, mapToGlobal(centre), event->button(), event->buttons(),
                               event->modifiers());
        QSlider::mousePressEvent(&thumbPress);
        event->setAccepted(thumbPress.isAccepted());
    }
    dragging_ = isSliderDown();
}

void GestureSlider::mouseMoveEvent(QMouseEvent* event) {
    const int before = value();
    QSlider::mouseMoveEvent(event);
    if (dragging_ && (event->buttons() & Qt::LeftButton) && value() != before) emit dragged(value());
}

void GestureSlider::mouseReleaseEvent(QMouseEvent* event) {
    QSlider::mouseReleaseEvent(event);
    if (dragging_ && event->button() == Qt::LeftButton) {
        dragging_ = false;
        emit gestureFinished(value());
    }
}

void GestureSlider::endDrag() {
    if (!dragging_) return;
    setSliderDown(false);
    dragging_ = false;
    emit gestureFinished(value());
}

void GestureSlider::keyPressEvent(QKeyEvent* event) {
    if (dragging_ || !isStepKey(event->key())) {
        QSlider::keyPressEvent(event);
        return;
    }
    keyGesture_.pressed(value());
    QSlider::keyPressEvent(event);
}

void GestureSlider::keyReleaseEvent(QKeyEvent* event) {
    if (isStepKey(event->key()) && keyGesture_.released(*event, value())) emit gestureFinished(value());
    QSlider::keyReleaseEvent(event);
}

void GestureSlider::focusOutEvent(QFocusEvent* event) {
    // A key held while the focus leaves has still made its steps.
    if (keyGesture_.finish(value())) emit gestureFinished(value());
    QSlider::focusOutEvent(event);
}

void GestureSlider::wheelEvent(QWheelEvent* event) { event->ignore(); }

void GestureSlider::changeEvent(QEvent* event) {
    // A disabled track gets no release: the held thumb's gesture ends here.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) endDrag();
    QSlider::changeEvent(event);
}

}  // namespace glimora
