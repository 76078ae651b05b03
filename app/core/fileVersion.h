#pragma once
// The program's version, embedded in the program file when it is built and
// read back from a program file the way the about box shows it.
#include <string>

namespace glimora {

// The version this build embeds (the project's version).
std::string buildVersionText();

// The version text embedded in the file, without surrounding blanks; empty
// when the file cannot be read or holds no version block.
std::string getFileVersionText(const std::string& path);

// The version block as it lies in a program file, for tests that make one:
// the block's key followed by the text and a zero byte.
std::string versionBlockFor(const std::string& versionText);

}  // namespace glimora
