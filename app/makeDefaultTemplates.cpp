// Build step: writes the default workflow templates into the program
// folder given as the only argument.
#include <cstdio>
#include <exception>
#include <string>

#include "app/core/defaultTemplates.h"
#include "app/core/templateStore.h"
#include "platform/rtl/TextFiles.h"

// Exactly one argument, the target folder, is accepted; any other count prints the usage line and
// exits with status 1 before anything is written.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: makeDefaultTemplates FOLDER\n");
        return 1;
    }
    try {
        for (const char* name : glimora::defaultTemplateNames) {
            // The callback passed to workflowFileBytes answers false for every string it is given.
            const auto bytes = glimora::workflowFileBytes(glimora::defaultTemplateSnapshot(name),
                                                          [](const std::string&) { return false; });
            // Each template is written to its own name under the folder, one file at a time; a
            // failure stops the loop, so files written before it remain.
            rtl::WriteFileAtomically(std::string(argv[1]) + "/" + name, bytes);
        }
    } catch (const std::exception& e) {
        // Any std::exception from building or writing a file ends the run with its message and
        // status 1.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
