// glimorabatchprocessor WORKFLOW.ini LISTFILE OUTPUTFOLDER POSTFIX [EXTENSION]
//
// Corrects every photo of the list with vantorellEngine, one at a time.
// Exit status 0 when every photo got its output, 1 when any failed or the
// batch could not run.
//
// SIGTERM ends the driver alone: it is how the batch dialog cancels, and
// the engine run in progress finishes its photo. SIGINT and SIGHUP (a
// terminal's interrupt and hangup, which reached the whole job when the
// engine shared the driver's process group) end the engine run too,
// cleanly, and the batch with status 1; so does the end of glimora, when
// glimora started it (its lifeline): no one is left to take the photo.
#include <signal.h>

#include <string>
#include <vector>

#include "helpers/ConsoleMain.h"
#include "helpers/StopSignals.h"
#include "tools/batchdriver/BatchDriver.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return helpers::runConsoleMain(
        [&] {
            helpers::stopOnSignals({SIGINT, SIGHUP});
            const auto parameters = batchdriver::readParameters(args);
            const int failed = batchdriver::processFileList(parameters);
            batchdriver::printCompletion();
            return failed > 0 ? 1 : 0;
        },
        helpers::ErrorLineStyle::MessageOnly);
}
