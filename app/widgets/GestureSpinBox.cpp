#include "app/widgets/GestureSpinBox.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace glimora {

namespace {

bool isStepKey(int key) {
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
}

bool isEnterKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

}  // namespace

GestureSpinBox::GestureSpinBox(QWidget* parent) : QSpinBox(parent) {
    setKeyboardTracking(true);
    connect(this, &QSpinBox::valueChanged, this, &GestureSpinBox::valueChangedBy);
}

void GestureSpinBox::setButtonsShown(bool shown) {
    setButtonSymbols(shown ? QAbstractSpinBox::UpDownArrows : QAbstractSpinBox::NoButtons);
}

bool GestureSpinBox::event(QEvent* event) {
    // A held +/- button or step key repeats its steps from a timer.
    const bool stepHeld = buttonHeld_ || keyGesture_.active();
    const bool user = isUserInputEvent(event->type()) || (event->type() == QEvent::Timer && stepHeld);
    userInput_ += user;
    const bool handled = QSpinBox::event(event);
    userInput_ -= user;
    return handled;
}

void GestureSpinBox::valueChangedBy(int value) {
    // A slot of `edited` that sets this box again is code, not the user.
    if (userInput_ == 0 || emittingEdit_ || isReadOnly()) return;
    emittingEdit_ = true;
    emit edited(value);
    emittingEdit_ = false;
}

void GestureSpinBox::keyPressEvent(QKeyEvent* event) {
    if (isReadOnly()) {
        QSpinBox::keyPressEvent(event);
        return;
    }
    if (isEnterKey(event->key())) {
        // The box first takes what was typed, then the gesture reports it.
        QSpinBox::keyPressEvent(event);
        emit gestureFinished(value());
        return;
    }
    if (isStepKey(event->key())) keyGesture_.pressed(value());
    QSpinBox::keyPressEvent(event);
}

void GestureSpinBox::keyReleaseEvent(QKeyEvent* event) {
    if (isStepKey(event->key()) && keyGesture_.released(*event, value())) emit gestureFinished(value());
    QSpinBox::keyReleaseEvent(event);
}

void GestureSpinBox::mousePressEvent(QMouseEvent* event) {
    const int before = value();
    QSpinBox::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && event->isAccepted()) {
        buttonHeld_ = true;
        buttonStartValue_ = before;
    }
}

void GestureSpinBox::mouseReleaseEvent(QMouseEvent* event) {
    QSpinBox::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) finishGesture();
}

void GestureSpinBox::finishGesture() {
    if (!buttonHeld_) return;
    buttonHeld_ = false;
    if (value() != buttonStartValue_) emit gestureFinished(value());
}

void GestureSpinBox::focusOutEvent(QFocusEvent* event) {
    // Typing is no gesture, but steps already made by a key or button
    // still held while the focus leaves are.
    if (keyGesture_.finish(value())) emit gestureFinished(value());
    QSpinBox::focusOutEvent(event);
}

void GestureSpinBox::wheelEvent(QWheelEvent* event) { event->ignore(); }

}  // namespace glimora
