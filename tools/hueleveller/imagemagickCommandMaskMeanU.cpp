#include "tools/hueleveller/imagemagickCommandMaskMeanU.h"

#include "tools/hueleveller/imagemagickCommandU.h"

namespace hueleveller {

void TimagemagickCommandMaskMean::Execute() {
    if (!runCommand(commandline1) || !runCommand(commandline2)) return;
    const auto mean = readMeanPercent(mask_mean_file);
    if (!mean) return;
    maskmean_value = *mean;
    measured = true;
}

}  // namespace hueleveller
