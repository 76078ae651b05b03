#include "updater/ExclusiveThread.h"

#include <QMetaObject>

bool TExclusiveThread::Execute(QObject* receiver, std::function<void()> body, std::function<void()> onFinish) {
    if (busy_) return false;
    WaitFor();
    busy_ = true;
    terminated_ = false;
    bodyRunning_ = true;
    // The receiver outlives the body: its owner waits for Gone() before
    // it goes.
    worker_ = std::thread([this, receiver, body = std::move(body), onFinish = std::move(onFinish)] {
        body();
        // Posted before the body counts as gone, so a receiver that waits
        // for Gone() and then processes its events sees the finish step.
        QMetaObject::invokeMethod(
            receiver,
            [this, onFinish] {
                onFinish();
                busy_ = false;
            },
            Qt::QueuedConnection);
        bodyRunning_ = false;
    });
    return true;
}

void TExclusiveThread::WaitFor() {
    if (worker_.joinable()) worker_.join();
}
