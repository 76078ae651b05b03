#pragma once
// Keeps the keyboard focus across a time in which parts of a window are
// disabled. Disabling the focused control sends the focus elsewhere and
// nothing brings it back, so the next key the user types would go astray;
// the keeper gives the focus back to that control with its text selection,
// so typing goes on where it stopped.
#include <QPointer>
#include <QWidget>

#include <functional>

namespace glimora {

class FocusKeeper {
public:
    // Runs disable; the control of window that had the focus before is
    // remembered (the first one, until it has been given back).
    void whileDisabling(QWidget* window, const std::function<void()>& disable);
    // After the parts are enabled again: the remembered control takes the
    // focus back, unless the focus has been put elsewhere meanwhile or the
    // control cannot take it now.
    void giveBack();

private:
    QPointer<QWidget> window_;
    QPointer<QWidget> owner_;    // had the focus
    QPointer<QWidget> movedTo_;  // where disabling sent it
    int selectionStart_ = -1;
    int selectionLength_ = 0;
    int cursorPosition_ = 0;
};

}  // namespace glimora
