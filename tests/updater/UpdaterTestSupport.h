#pragma once
// The Qt application of the window tests (offscreen) and waiting for a
// condition while the window's events are delivered.
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdlib>

namespace testsupport {

inline QApplication& offscreenApplication() {
    static int argc = 1;
    static char name[] = "updater-test";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication application(argc, argv);
    return application;
}

template <typename Condition>
bool waitWithEvents(Condition condition, int limitMilliseconds = 120000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limitMilliseconds) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

}  // namespace testsupport
