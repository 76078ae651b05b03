#pragma once
#include <string>

#include "CommandLine.h"

namespace helpers {

// Like WinExecAndWait with the child's standard output written to
// outputFile. The file is created or emptied before the start and stays
// (empty) when the start fails; when it cannot be made, nothing is started
// and the result is false.
bool RunProcessRedirected(const TCommandLine& command, const std::string& outputFile);

}  // namespace helpers
