/*
 * The channel worker runs the masked-channel command and its mean; setMaskMean, called once the
 * worker has ended, turns the mask's mean into average_value and ratio_value.
 */
#include "tools/hueleveller/imagemagickCommandMeanU.h"

#include <cmath>

#include "tools/hueleveller/imagemagickCommandU.h"

namespace hueleveller {

double channelRatio(double maskMean, double channelMean) {
    if (!(maskMean > 0.0) || !std::isfinite(maskMean) || !std::isfinite(channelMean)) return 1.0;
    double average = channelMean * 100.0 / maskMean;
    // A channel that is 0 on every mask pixel gives average 0; taking it as 100 yields ratio 1.
    // Example: mask 20, channel 10 gives average 50, ratio 2.
    if (average == 0.0) average = 100.0;
    const double ratio = 100.0 / average;
    return (std::isfinite(ratio) && ratio > 0.0) ? ratio : 1.0;
}

void TimagemagickCommandMean::Execute() {
    if (!runCommand(commandline1) || !runCommand(commandline2)) return;
    const auto mean = readMeanPercent(mean_file);
    if (!mean) return;
    mean_value = *mean;
    measured = true;
}

void TimagemagickCommandMean::setMaskMean(double maskMean) {
    maskmean_value = maskMean;
    if (!measured) return;
    if (maskmean_value > 0.0) average_value = mean_value * 100.0 / maskmean_value;
    ratio_value = channelRatio(maskmean_value, mean_value);
}

}  // namespace hueleveller
