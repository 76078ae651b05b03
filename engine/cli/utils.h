#pragma once
// Console output of the engine program: plain lines on standard output.
#include <string_view>

namespace engine {

// While set, writeEmptyLine and writeText write nothing. The program
// clears it at start and never sets it.
extern bool quietMode;

// A line end alone.
void writeEmptyLine();
// The text, then a line end; without the line end (newline false) the
// output is flushed so that the next writeText continues the same line.
void writeText(std::string_view text, bool newline = true);

}  // namespace engine
