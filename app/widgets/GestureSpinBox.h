#pragma once
// A whole-number box that tells what the user changes from when the user
// means it to count: `edited` follows every change the user makes (a typed
// number, a step), for a track or other boxes to follow; `gestureFinished`
// comes once per Enter, per release of a held +/- button that changed the
// value and per step key, which is when a panel processes. Typing alone and
// leaving the box are not gestures. Values set from code (setValue, a new
// range) report nothing. The wheel belongs to the scrolling column around
// the box. Without buttons it is the plain number box of sizes and
// resolutions.
#include <QSpinBox>

#include "app/widgets/GestureInput.h"

namespace glimora {

class GestureSpinBox : public QSpinBox {
    Q_OBJECT
public:
    explicit GestureSpinBox(QWidget* parent = nullptr);

    // Shows or hides the +/- buttons; the keys step either way.
    void setButtonsShown(bool shown);
    bool buttonsShown() const { return buttonSymbols() != QAbstractSpinBox::NoButtons; }

signals:
    void edited(int value);
    void gestureFinished(int value);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void valueChangedBy(int value);
    void finishGesture();

    // Depth of the user's input events being handled: only changes made
    // inside one are the user's.
    int userInput_ = 0;
    bool emittingEdit_ = false;
    bool buttonHeld_ = false;
    int buttonStartValue_ = 0;
    KeyStepGesture keyGesture_;
};

}  // namespace glimora
