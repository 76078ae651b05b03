#pragma once
// What the gesture-aware controls need to tell the user's input from the
// program's changes.
#include <QEvent>
#include <QKeyEvent>

namespace glimora {

// Events that carry the user's hand: a change a control makes while it
// handles one of them is the user's, any other change is the program's.
inline bool isUserInputEvent(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::Shortcut:
        return true;
    default:
        return false;
    }
}

// One keyboard gesture of a slider or a spin box: from the first press of a
// step key to its release, however many steps the key's auto-repeat makes
// in between. Holding an arrow key is then one change for the panel, not a
// processing run per repeated step.

class KeyStepGesture {
public:
    bool active() const { return active_; }

    // A press of a step key (repeated presses belong to the gesture begun
    // by the first one).
    void pressed(int value) {
        if (active_) return;
        active_ = true;
        startValue_ = value;
    }
    // Ends the gesture; true when it changed the value.
    bool finish(int value) {
        if (!active_) return false;
        active_ = false;
        return value != startValue_;
    }
    // The key's own release; auto-repeat releases do not end the gesture.
    bool released(const QKeyEvent& event, int value) {
        return !event.isAutoRepeat() && finish(value);
    }

private:
    bool active_ = false;
    int startValue_ = 0;
};

}  // namespace glimora
