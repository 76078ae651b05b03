// glimorabatchprocessor WORKFLOW.ini LISTFILE OUTPUTFOLDER POSTFIX [EXTENSION]
//
// Corrects every photo of the list with vantorellEngine, one at a time.
// Exit status 0 when every photo got its output, 1 when any failed or the
// batch could not run.
#include <string>
#include <vector>

#include "helpers/ConsoleMain.h"
#include "tools/batchdriver/BatchDriver.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return helpers::runConsoleMain(
        [&] {
            const auto parameters = batchdriver::readParameters(args);
            const int failed = batchdriver::processFileList(parameters);
            batchdriver::printCompletion();
            return failed > 0 ? 1 : 0;
        },
        helpers::ErrorLineStyle::MessageOnly);
}
