#pragma once
// The program's version, embedded in the program file when it is built and
// read back from a program file the way the about box shows it.
#include <cstddef>
#include <string>

namespace glimora {

// How far into a file its version block is looked for. A program's block
// lies in its read-only data, a few megabytes in; the program folder may
// be shared, and a huge file in the program's place must not hold the
// about box while it is read to its end.
inline constexpr std::size_t maximumVersionSearchBytes = std::size_t(256) << 20;

// The version this build embeds (the project's version).
std::string buildVersionText();

// The version text embedded in the file, without surrounding blanks; empty
// when the file is no regular file (never waited on), cannot be read or
// holds no version block in its first maximumVersionSearchBytes.
std::string getFileVersionText(const std::string& path);

// The version block as it lies in a program file, for tests that make one:
// the block's key followed by the text and a zero byte.
std::string versionBlockFor(const std::string& versionText);

}  // namespace glimora
