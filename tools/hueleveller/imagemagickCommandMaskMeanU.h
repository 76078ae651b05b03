#pragma once
// The mask worker of the white-balance tool: builds the mask of the
// brightest, least saturated pixels and measures its mean.
#include <condition_variable>
#include <mutex>
#include <string>

#include "helpers/CommandLine.h"
#include "tools/hueleveller/ToolThread.h"

namespace hueleveller {

class TimagemagickCommandMaskMean : public TToolThread {
public:
    ~TimagemagickCommandMaskMean() override { WaitFor(); }

    helpers::TCommandLine commandline1;  // the mask
    helpers::TCommandLine commandline2;  // its mean into mask_mean_file
    // The mask's mean in percent of full scale: the share of mask pixels.
    // Stays 0 when the mask or its mean could not be made.
    double maskmean_value = 0.0;
    std::string mask_mean_file;
    bool measured = false;

    // Blocks until the mask command has ended, made or not, while the
    // worker goes on with the mean: the channel workers need the mask
    // file, not its mean. Only for a started worker.
    void WaitForMask();

protected:
    void Execute() override;

private:
    void maskEnded();

    std::mutex mutex_;
    std::condition_variable maskEnded_;
    bool maskCommandEnded_ = false;
};

}  // namespace hueleveller
