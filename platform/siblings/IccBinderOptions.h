#pragma once
// The command line of the colour-management tool, shared by its JPEG and
// TIFF variants:
//   [-i inprofile] -o outprofile -tN [-b] [-qNN] -e in out
#include <cstdint>
#include <string>
#include <vector>

namespace siblings {

struct TIccBinderOptions {
    std::string inputProfile;     // -i: overrides the embedded profile
    std::string outputProfile;    // -o: required
    int32_t intent = 0;           // -tN: LittleCMS intent number
    bool blackPointCompensation = false;  // -b
    int32_t quality = 95;         // -qNN: JPEG quality
    bool embedProfile = false;    // -e: embed the output profile
    std::string input, output;    // the last two plain arguments
};

// Throws std::invalid_argument with a usage message on a malformed line.
// Empty arguments are skipped: callers that build the line from optional
// flags may leave holes.
TIccBinderOptions parseIccBinderOptions(const std::vector<std::string>& args);

}  // namespace siblings
