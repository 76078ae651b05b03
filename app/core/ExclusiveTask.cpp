/*
 * Runs one job at a time in three steps. Begin runs synchronously on the calling thread, work runs
 * on the QtConcurrent pool, and finish runs when the watcher's finished signal reaches this
 * object's thread. running_ refuses any new start from the first step until the end of the finish
 * lambda, and finishing_ marks that lambda while it runs.
 */
#include "app/core/ExclusiveTask.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>
#include <exception>

namespace glimora {

bool runGuarded(const char* what, const std::function<void()>& step) noexcept {
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "glimora: %s: %s\n", what, e.what());
    } catch (...) {
        std::fprintf(stderr, "glimora: %s: unknown failure\n", what);
    }
    return false;
}

class ExclusiveTask::Run : public QObject {
public:
    QFutureWatcher<void> watcher;
    QFuture<void> future;
};

ExclusiveTask::~ExclusiveTask() {
    // Nothing the work uses may go away under it.
    waitForWork();
}

bool ExclusiveTask::start(Step begin, Step work, Step finish) {
    if (running_) return false;
    running_ = true;
    // Without its begin (views detached, controls locked) the work may not run.
    if (!runGuarded("begin", begin)) {
        running_ = false;
        return false;
    }
    run_ = new Run;
    // Flags are cleared only after finish has run, so idle comes last. The Run is released with
    // deleteLater because this lambda runs inside its own watcher's signal.
    connect(&run_->watcher, &QFutureWatcherBase::finished, this, [this, finish = std::move(finish)] {
        finishing_ = true;
        runGuarded("finish", finish);
        run_->deleteLater();
        run_ = nullptr;
        finishing_ = false;
        running_ = false;
        emit idle();
    });
    // The guard catches and logs inside the pool thread, so the future never holds an exception.
    run_->future = QtConcurrent::run([work = std::move(work)] { runGuarded("work", work); });
    run_->watcher.setFuture(run_->future);
    return true;
}

void ExclusiveTask::waitForWork() {
    if (run_) run_->future.waitForFinished();
}

}  // namespace glimora
