#pragma once
// What the four effect stand-ins (huezoner, tonebender, borderframer,
// captionstamp) share: the frame of a run (usage line for a wrong call,
// one message line for a failure, exit status) and their file handling.
// A result is always written under a temporary name beside the target and
// renamed into place, so the engine never reads half a file.
#include <functional>
#include <string>
#include <vector>

#include "platform/imagepack/Bitmap.h"

namespace standins {

// Runs body with the arguments after the program name when there are
// exactly `count` of them; otherwise prints `usage` and returns 1. A
// failure of the body prints its message and returns 1.
int runStandIn(int argc, char** argv, std::size_t count, const std::string& usage,
               const std::function<void(const std::vector<std::string>&)>& body);

// The picture of any format the image pack reads.
imagepack::TBitmap readPicture(const std::string& path);
// In the format the extension names, BMP for any other extension.
void writePicture(const std::string& path, const imagepack::TBitmap& picture);
// A byte copy of the file.
void copyFile(const std::string& from, const std::string& to);

}  // namespace standins
