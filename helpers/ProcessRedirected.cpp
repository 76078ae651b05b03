/*
 * Runs the command through runAndWait with standard output sent to outputFile, and reports only
 * whether the child started.
 */
#include "helpers/ProcessRedirected.h"

#include "helpers/WinExecAndWaitU.h"

namespace helpers {

bool RunProcessRedirected(const TCommandLine& command, const std::string& outputFile) {
    return runAndWait(command, outputFile).started;
}

}  // namespace helpers
