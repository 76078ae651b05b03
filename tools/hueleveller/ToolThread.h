#pragma once
// A worker thread in the manner of the tools' workers: made suspended, its
// fields filled by the main flow, then started and joined. Execute runs on
// the new thread; whatever it throws stays there (the worker just ends
// early, its fields as it left them).
#include <thread>

namespace hueleveller {

class TToolThread {
public:
    TToolThread() = default;
    // Every derived worker joins in its own destructor (Execute must not
    // run on a half-destroyed object); this one only backs that up.
    virtual ~TToolThread() { WaitFor(); }
    TToolThread(const TToolThread&) = delete;
    TToolThread& operator=(const TToolThread&) = delete;

    // Starts Execute on a new thread; a second call does nothing.
    void Start() {
        if (thread_.joinable() || started_) return;
        started_ = true;
        thread_ = std::thread([this] {
            try {
                Execute();
            } catch (...) {
                // A failed measurement shows in the worker's fields.
            }
        });
    }
    // Blocks until Execute has ended; returns at once when never started.
    void WaitFor() {
        if (thread_.joinable()) thread_.join();
    }

protected:
    virtual void Execute() = 0;

private:
    std::thread thread_;
    bool started_ = false;
};

}  // namespace hueleveller
