/*
 * Runs ImageMagick commands and turns the mean texts they write into percent of full scale for the
 * measuring workers.
 */
#include "tools/hueleveller/imagemagickCommandU.h"

#include "helpers/WinExecAndWaitU.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextFiles.h"

#include <exception>
#include <vector>

namespace hueleveller {

bool runCommand(const helpers::TCommandLine& command) {
    return helpers::runAndWait(command).succeeded();
}

std::optional<double> readMeanPercent(const std::string& meanFile) {
    std::string bytes;
    try {
        bytes = rtl::ReadFileBytes(meanFile);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const std::vector<std::string> tmptxt = rtl::SplitLines(bytes);
    // Only the first line counts; an empty file gives no value.
    if (tmptxt.empty()) return std::nullopt;
    double quantum = 0.0;
    if (!rtl::TryStrToFloat(rtl::Trim(tmptxt.front()), quantum)) return std::nullopt;
    // Example: a first line of 32767.5 gives 32767.5 * 100 / 65535 = 50 percent.
    return quantum * 100.0 / QuantumRange;
}

void TimagemagickCommand::Execute() { succeeded = runCommand(commandline); }

}  // namespace hueleveller
