#pragma once
// The Qt application of the widget tests, on the offscreen platform (no
// display needed, one application per test program), and the wheel and a
// held key as the window system delivers them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

#include <vector>

#include "support/OffscreenApplication.h"

namespace glimora {

using WidgetTest = OffscreenTest;

// One notch of the wheel over a widget. It comes from the window system,
// so Qt hands it on to the parents when the widget ignores it.
inline void turnWheel(QWidget* widget, QPoint at) {
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(widget, &wheel);
}

// The scrolling tool column around a control: counts the wheel turns that
// reach it.
class WheelCatcher : public QWidget {
public:
    int wheels = 0;

protected:
    void wheelEvent(QWheelEvent* event) override {
        ++wheels;
        event->accept();
    }
};

// A key held down and let go, as a window system reports it: the first
// press, the repeats, the key's own release. X repeats a held key as
// release-and-press pairs that Qt marks as repeats or, asked for detectable
// auto-repeat (as the editor asks), as presses alone.
struct HeldKeyForm {
    const char* name;
    std::vector<std::pair<QEvent::Type, bool>> repeats;  // type, marked as a repeat
};

inline const std::vector<HeldKeyForm>& heldKeyForms() {
    static const std::vector<HeldKeyForm> forms = {
        {"MarkedPairs",
         {{QEvent::KeyRelease, true}, {QEvent::KeyPress, true}, {QEvent::KeyRelease, true}, {QEvent::KeyPress, true}}},
        {"PressesAlone", {{QEvent::KeyPress, false}, {QEvent::KeyPress, false}}},
    };
    return forms;
}

inline void sendKey(QWidget* widget, int key, QEvent::Type type, bool autoRepeat) {
    QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(widget, &event);
}

}  // namespace glimora
