#pragma once
// A worker thread that runs one body at a time: Execute() while a body (or
// its finish step) runs does nothing. The finish step runs on the thread
// of the receiver given to Execute(), after the body.
#include <QObject>
#include <atomic>
#include <functional>
#include <thread>

class TExclusiveThread {
public:
    TExclusiveThread() = default;
    ~TExclusiveThread() { WaitFor(); }
    TExclusiveThread(const TExclusiveThread&) = delete;
    TExclusiveThread& operator=(const TExclusiveThread&) = delete;

    // False when a body or its finish step still runs.
    bool Execute(QObject* receiver, std::function<void()> body, std::function<void()> onFinish);
    // Marks the running body to stop; the body looks at Terminated().
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }
    // True when no body runs (its finish step may still be pending).
    bool Gone() const { return !bodyRunning_; }
    // Blocks until the body has ended.
    void WaitFor();

private:
    std::thread worker_;
    std::atomic<bool> bodyRunning_{false};
    std::atomic<bool> terminated_{false};
    bool busy_ = false;  // receiver's thread only: from Execute() to the end of the finish step
};
