/*
 * Turns the argument list into TIccBinderOptions in one pass. Switches set fields as they are met,
 * so a repeated switch keeps its last value. Plain arguments are collected and must number exactly
 * two, and every problem throws through usage.
 */
#include "platform/siblings/IccBinderOptions.h"

#include <stdexcept>

#include "platform/rtl/SysUtils.h"

namespace siblings {

namespace {

[[noreturn]] void usage(const std::string& why) {
    throw std::invalid_argument(why +
                                "\nusage: [-i inprofile] -o outprofile -tN [-b] [-qNN] -e in out");
}

int32_t numberAfterFlag(const std::string& arg, int32_t low, int32_t high) {
    int32_t value = 0;
    try {
        value = rtl::StrToInt(std::string_view(arg).substr(2));
    } catch (const std::exception&) {
        // Any failure of the number conversion becomes a usage error. For example, -q85 gives 85,
        // and -q0 fails the 1..100 range.
        usage("not a number in " + arg);
    }
    if (value < low || value > high) usage("out of range: " + arg);
    return value;
}

}  // namespace

TIccBinderOptions parseIccBinderOptions(const std::vector<std::string>& args) {
    TIccBinderOptions options;
    std::vector<std::string> files;
    bool haveOutputProfile = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.empty()) continue;
        auto value = [&]() -> std::string {
            // Consumes the next argument so the loop does not count it as a file. A missing or
            // empty value is rejected, but a value that starts with a dash is taken as the name.
            if (i + 1 >= args.size() || args[i + 1].empty()) usage(arg + " needs a file");
            return args[++i];
        };
        if (arg == "-i") {
            options.inputProfile = value();
        } else if (arg == "-o") {
            options.outputProfile = value();
            haveOutputProfile = true;
        } else if (arg.rfind("-t", 0) == 0) {
            options.intent = numberAfterFlag(arg, 0, 15);
        } else if (arg == "-b") {
            options.blackPointCompensation = true;
        } else if (arg.rfind("-q", 0) == 0) {
            options.quality = numberAfterFlag(arg, 1, 100);
        } else if (arg == "-e") {
            options.embedProfile = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            usage("unknown switch " + arg);
        } else {
            files.push_back(arg);
        }
    }
    if (!haveOutputProfile) usage("no output profile");
    if (files.size() != 2) usage("expected an input and an output file");
    options.input = files[0];
    options.output = files[1];
    return options;
}

}  // namespace siblings
