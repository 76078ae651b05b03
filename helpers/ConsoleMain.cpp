#include "helpers/ConsoleMain.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "platform/rtl/Exceptions.h"

namespace helpers {

namespace {

void printFailureLine(const std::string& line) {
    // Lines the body wrote must come first, and the line must be out
    // before the process ends, whichever stream the body used.
    std::cout << line << '\n';
    std::cout.flush();
    std::fflush(stdout);
}

}  // namespace

int runConsoleMain(const std::function<int()>& body, ErrorLineStyle style) {
    try {
        return body();
    } catch (const std::exception& e) {
        if (style == ErrorLineStyle::ClassNameAndMessage)
            printFailureLine(std::string(rtl::exceptionClassName(e)) + ": " + e.what());
        else
            printFailureLine(e.what());
    } catch (...) {
        if (style == ErrorLineStyle::ClassNameAndMessage)
            printFailureLine("Exception: unknown failure");
        else
            printFailureLine("unknown failure");
    }
    return 1;
}

}  // namespace helpers
