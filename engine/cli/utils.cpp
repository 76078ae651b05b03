/*
 * Writes text and line ends to standard output unless quietMode is set.
 */
#include "engine/cli/utils.h"

#include <cstdio>

namespace engine {

bool quietMode = false;

void writeEmptyLine() {
    if (quietMode) return;
    std::fputc('\n', stdout);
}

void writeText(std::string_view text, bool newline) {
    if (quietMode) return;
    std::fwrite(text.data(), 1, text.size(), stdout);
    // A partial line is flushed so it shows at once.
    if (newline)
        std::fputc('\n', stdout);
    else
        std::fflush(stdout);
}

}  // namespace engine
