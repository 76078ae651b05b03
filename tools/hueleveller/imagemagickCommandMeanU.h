#pragma once
// A channel worker of the white-balance tool: multiplies one channel by
// the mask and measures the mean; with the mask's mean that gives the
// channel's ratio.
#include <string>

#include "helpers/CommandLine.h"
#include "tools/hueleveller/ToolThread.h"

namespace hueleveller {

// The factor that lifts a channel's mean over the mask pixels to full
// scale: maskMean / channelMean, both in percent of full scale, however
// small the channel is there. A channel that is 0 on every mask pixel gets
// 1, and so does every degenerate case that would otherwise write 0,
// infinity or NaN and black out the channel: no mask pixel (maskMean not
// above 0) or a result that is not finite and positive.
//
// Whether a channel holds only compression noise, which such a ratio must
// not stretch, is not judged here: the tool sees a small copy, and in a
// dark photo every channel is as dim on the mask as an empty one. The
// engine judges it from the whole photo and gives such a channel 1.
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
