/*
 * Tests ExclusiveTask's three-step run: begin on the caller's thread before start returns, work on
 * another thread, then finish back on the caller's thread through the event loop. start refuses a
 * second run while one is under way, including one asked for from inside finish. A throwing begin
 * makes start return false and leaves the task not running. A throwing work or finish still ends
 * the run, so a later start is accepted. Every test waits through waitForIdle on the idle signal,
 * so a QCoreApplication has to exist before the first test.
 */
#include "app/core/ExclusiveTask.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <stdexcept>

namespace glimora {
namespace {

class ExclusiveTaskTest : public ::testing::Test {
protected:
    // Qt's event loop and cross-thread signals need one application object, and its argc and argv
    // must outlive it, hence the statics; it is made once for the whole test binary and never
    // deleted.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    }

    // Runs the event loop until the task's run has finished (a hang guard,
    // not a measurement).
    static void waitForIdle(ExclusiveTask& task) {
        // Returning early matters: if idle was already emitted before the connect below, the loop
        // would only end through the timeout.
        if (!task.isRunning()) return;
        QEventLoop loop;
        QObject::connect(&task, &ExclusiveTask::idle, &loop, &QEventLoop::quit);
        // Quits the loop even if idle never comes, so a broken task fails the checks instead of
        // hanging the test binary.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
    }
};

TEST_F(ExclusiveTaskTest, StepsRunOnTheirThreadsInOrder) {
    ExclusiveTask task;
    QThread* const ui = QThread::currentThread();
    QThread* beginThread = nullptr;
    QThread* workThread = nullptr;
    QThread* finishThread = nullptr;
    // Atomic because begin writes it on the caller's thread and work reads it on the worker
    // thread.
    std::atomic<bool> begun{false};
    // Written on the worker thread and read only after waitForIdle, once the run has ended.
    bool workSawBegin = false;
    // start returns true when it has accepted the run.
    ASSERT_TRUE(task.start([&] { beginThread = QThread::currentThread(); begun = true; },
                           [&] { workThread = QThread::currentThread(); workSawBegin = begun; },
                           [&] { finishThread = QThread::currentThread(); }));
    EXPECT_EQ(beginThread, ui) << "begin runs before start returns, on the caller";
    waitForIdle(task);
    EXPECT_TRUE(workSawBegin);
    EXPECT_NE(workThread, ui);
    EXPECT_EQ(finishThread, ui);
}

// The first run's work spins until release is set, so the second start is sure to arrive while
// that work is still going.
TEST_F(ExclusiveTaskTest, ASecondStartDuringARunDoesNothing) {
    ExclusiveTask task;
    std::atomic<bool> release{false};
    int begins = 0, works = 0, finishes = 0;
    ASSERT_TRUE(task.start([&] { ++begins; },
                           [&] {
                               while (!release) QThread::msleep(1);
                               ++works;
                           },
                           [&] { ++finishes; }));
    // Refused outright: none of the second run's three steps run, which the counts of exactly one
    // below confirm.
    EXPECT_FALSE(task.start([&] { ++begins; }, [&] { ++works; }, [&] { ++finishes; }));
    EXPECT_TRUE(task.isWorking());
    release = true;
    waitForIdle(task);
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(works, 1);
    EXPECT_EQ(finishes, 1);
}

TEST_F(ExclusiveTaskTest, FinishRunsAfterAFailedWorkAndAStartInsideItIsIgnored) {
    ExclusiveTask task;
    // These start with the opposite of the expected values, so the checks pass only if finish
    // really ran and wrote them.
    bool finished = false, restartAccepted = true, workingInFinish = true;
    ASSERT_TRUE(task.start([] {}, [] { throw std::runtime_error("decoder failed"); },
                           [&] {
                               finished = true;
                               workingInFinish = task.isWorking();
                               // While finish runs, isWorking is already false, yet start is still
                               // refused; only after finish returns does the task stop counting as
                               // running.
                               restartAccepted = task.start([] {}, [] {}, [] {});
                           }));
    waitForIdle(task);
    EXPECT_TRUE(finished);
    EXPECT_FALSE(workingInFinish) << "the work has ended once the finish runs";
    EXPECT_FALSE(restartAccepted);
    EXPECT_FALSE(task.isRunning());
    bool again = false;
    // The same task takes a new run once the failed run's finish has returned.
    EXPECT_TRUE(task.start([] {}, [] {}, [&] { again = true; })) << "a start after the finish runs";
    waitForIdle(task);
    EXPECT_TRUE(again);
}

TEST_F(ExclusiveTaskTest, AFailedBeginStartsNoWork) {
    ExclusiveTask task;
    bool worked = false, finished = false;
    // The exception from begin does not leave start; start reports it by returning false.
    EXPECT_FALSE(task.start([] { throw std::runtime_error("begin"); }, [&] { worked = true; }, [&] { finished = true; }));
    EXPECT_FALSE(task.isRunning());
    // Handles the events posted so far, so a finish queued by mistake would have run before the
    // checks below.
    QCoreApplication::processEvents();
    EXPECT_FALSE(worked) << "the work would run without what its begin prepares";
    EXPECT_FALSE(finished);
}

TEST_F(ExclusiveTaskTest, AFailingFinishStillEndsTheRun) {
    ExclusiveTask task;
    // The exception from finish must not leave the task stuck as running; the second start proves
    // it can run again.
    ASSERT_TRUE(task.start([] {}, [] {}, [] { throw std::logic_error("finish"); }));
    waitForIdle(task);
    EXPECT_FALSE(task.isRunning());
    EXPECT_TRUE(task.start([] {}, [] {}, [] {}));
    waitForIdle(task);
}

}  // namespace
}  // namespace glimora
