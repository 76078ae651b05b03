#pragma once
// The shared main block of the console programs: run the body, print a
// failure as one line, and turn it into exit status 1.
#include <functional>

namespace helpers {

enum class ErrorLineStyle {
    MessageOnly,          // "message"
    ClassNameAndMessage,  // "EConvertError: message"
};

// Returns the body's exit status, or 1 after printing the failure's line
// to standard output.
int runConsoleMain(const std::function<int()>& body, ErrorLineStyle style);

}  // namespace helpers
