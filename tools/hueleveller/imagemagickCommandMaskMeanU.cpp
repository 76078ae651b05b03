/*
 * Runs the mask command, then its mean, on the worker thread; WaitForMask callers are let go as
 * soon as the mask command ends, so channel workers start while the mean is still taken.
 */
#include "tools/hueleveller/imagemagickCommandMaskMeanU.h"

#include "tools/hueleveller/imagemagickCommandU.h"

namespace hueleveller {

void TimagemagickCommandMaskMean::WaitForMask() {
    std::unique_lock lock(mutex_);
    maskEnded_.wait(lock, [this] { return maskCommandEnded_; });
}

void TimagemagickCommandMaskMean::maskEnded() {
    {
        std::lock_guard lock(mutex_);
        maskCommandEnded_ = true;
    }
    maskEnded_.notify_all();
}

void TimagemagickCommandMaskMean::Execute() {
    // Whatever happens to the mask command, a waiter must be let go.
    struct TMaskEnded {
        TimagemagickCommandMaskMean& worker;
        ~TMaskEnded() { worker.maskEnded(); }
    };
    bool made = false;
    {
        // Leaving this block signals the end even when runCommand throws, so a WaitForMask caller
        // is never left blocked.
        TMaskEnded ended{*this};
        made = runCommand(commandline1);
    }
    if (!made || !runCommand(commandline2)) return;
    const auto mean = readMeanPercent(mask_mean_file);
    if (!mean) return;
    maskmean_value = *mean;
    measured = true;
}

}  // namespace hueleveller
