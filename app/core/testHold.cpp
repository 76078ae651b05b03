/*
 * Makes a worker wait, polling every 20 ms, while the file named by the variable exists and
 * release has not come.
 */
#include "app/core/testHold.h"

#include <QFileInfo>
#include <QString>
#include <QThread>

namespace glimora {

void waitWhileHeldByTest(const char* variable, const std::atomic<bool>& released) {
    const QString hold = qEnvironmentVariable(variable);
    if (hold.isEmpty()) return;
    while (!released && QFileInfo::exists(hold)) QThread::msleep(20);
}

}  // namespace glimora
