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

namespace {

// The first `count` lines of a measurement file as numbers on the
// 0..65535 scale.
std::optional<std::vector<double>> readQuantumLines(const std::string& file, std::size_t count) {
    std::string bytes;
    try {
        bytes = rtl::ReadFileBytes(file);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const std::vector<std::string> tmptxt = rtl::SplitLines(bytes);
    if (tmptxt.size() < count) return std::nullopt;
    std::vector<double> values(count);
    for (std::size_t i = 0; i < count; ++i)
        if (!rtl::TryStrToFloat(rtl::Trim(tmptxt[i]), values[i])) return std::nullopt;
    return values;
}

}  // namespace

std::optional<double> readMeanPercent(const std::string& meanFile) {
    const auto quantum = readQuantumLines(meanFile, 1);
    if (!quantum) return std::nullopt;
    return quantum->front() * 100.0 / QuantumRange;
}

std::optional<engine::TChannelSpread> readSpread(const std::string& spreadFile) {
    const auto quantum = readQuantumLines(spreadFile, 3);
    if (!quantum) return std::nullopt;
    engine::TChannelSpread spread;
    spread.mean = (*quantum)[0] / double(QuantumPerLevel);
    spread.percentAwayFromBlack = (*quantum)[1] * 100.0 / QuantumRange;
    spread.percentAwayFromWhite = (*quantum)[2] * 100.0 / QuantumRange;
    return spread;
}

bool spreadHoldsOnlyNoise(const std::string& spreadFile) {
    const auto spread = readSpread(spreadFile);
    return spread && engine::holdsOnlyNoise(*spread);
}

void TimagemagickCommand::Execute() { succeeded = runCommand(commandline); }

}  // namespace hueleveller
