#pragma once
// The Qt application of the widget tests, on the offscreen platform (no
// display needed, one application per test program), and the wheel as the
// window system delivers it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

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

}  // namespace glimora
