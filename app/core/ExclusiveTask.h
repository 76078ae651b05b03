#pragma once
// A worker that admits one run at a time: begin on the calling (user
// interface) thread, work on a thread of its own, finish back on the user
// interface thread whether the work failed or not. A start while a run is
// going, up to the end of its finish, does nothing at all.
#include <QObject>

#include <functional>

namespace glimora {

class ExclusiveTask : public QObject {
    Q_OBJECT
public:
    using Step = std::function<void()>;

    explicit ExclusiveTask(QObject* parent = nullptr) : QObject(parent) {}
    ~ExclusiveTask() override;

    // False (and nothing runs) when a run is going. Failures of any step
    // are caught and logged on standard error; they never leave the step.
    bool start(Step begin, Step work, Step finish);
    bool isRunning() const { return running_; }
    // Begun and its finish not yet reached: the work may still be using
    // what it shares with the user interface.
    bool isWorking() const { return running_ && !finishing_; }
    // Blocks until the work of a running run has ended (its finish still
    // comes through the event loop). For tests and shutdown.
    void waitForWork();

signals:
    // After the finish of every run.
    void idle();

private:
    bool running_ = false;
    bool finishing_ = false;
    class Run;
    Run* run_ = nullptr;
};

// Runs the step, catching and logging what it throws; false when it threw.
bool runGuarded(const char* what, const std::function<void()>& step) noexcept;

}  // namespace glimora
