#pragma once
// A channel worker of the white-balance tool: multiplies one channel by
// the mask and measures the mean; with the mask's mean that gives the
// channel's ratio.
#include <string>

#include "helpers/CommandLine.h"
#include "tools/hueleveller/ToolThread.h"

namespace hueleveller {

// Below this average over the mask pixels (percent of full scale) a
// channel counts as absent, as if it were 0 there. The mask favours the
// pixels where compression noise lifts an empty channel most: a channel
// that is 0 to 8 levels (at most 3 %) on every pixel of a JPEG still
// averages up to about 4.3 % over the mask, while ordinary photos stay
// above 30 %. Dividing by such noise would multiply it up to full scale.
inline constexpr double absentChannelFloor = 5.0;

// The factor that lifts a channel's mean over the mask pixels to full
// scale: maskMean / channelMean, both in percent of full scale. A channel
// whose average over the mask pixels is below absentChannelFloor gets 1.
// So does every degenerate case that would otherwise write 0, infinity or
// NaN and black out the channel: no mask pixel (maskMean not above 0) or
// a result that is not finite and positive.
double channelRatio(double maskMean, double channelMean);

class TimagemagickCommandMean : public TToolThread {
public:
    ~TimagemagickCommandMean() override { WaitFor(); }

    helpers::TCommandLine commandline1;  // channel times mask
    helpers::TCommandLine commandline2;  // its mean into mean_file
    // The mask's mean, given by setMaskMean once the worker has ended.
    double maskmean_value = 0.0;
    // The masked channel's mean in percent of full scale.
    double mean_value = 0.0;
    // Result; stays 1 when the measurement fails.
    double ratio_value = 1.0;
    std::string mean_file;
    // The channel's mean over the mask pixels in percent of full scale.
    double average_value = 0.0;
    bool measured = false;

    // Takes the mask's mean after the worker has ended and forms
    // average_value and ratio_value from it. The worker itself needs only
    // the mask file, so it may run while the mask's mean is measured.
    void setMaskMean(double maskMean);

protected:
    void Execute() override;
};

}  // namespace hueleveller
