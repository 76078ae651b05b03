#pragma once
// The simplest worker of the white-balance tool: one ImageMagick command
// on a thread of its own. Also the reading of the mean files that the
// measuring workers share.
#include <optional>
#include <string>

#include "helpers/CommandLine.h"
#include "tools/hueleveller/ToolThread.h"

namespace hueleveller {

// Full scale of the 16-bit ImageMagick build beside the tool: the mean
// texts run from 0 to this value.
inline constexpr double QuantumRange = 65535.0;

// Runs the command hidden and waits; true when it started and reported
// success (a failed convert may still leave a file, which must not count).
bool runCommand(const helpers::TCommandLine& command);

// The first line of a mean file as a number in percent of full scale; no
// value when the file is missing or its first line is not a number.
std::optional<double> readMeanPercent(const std::string& meanFile);

class TimagemagickCommand : public TToolThread {
public:
    ~TimagemagickCommand() override { WaitFor(); }

    helpers::TCommandLine commandline;
    // Set once the command has run successfully.
    bool succeeded = false;

protected:
    void Execute() override;
};

}  // namespace hueleveller
