/*
 * Builds a TCommandLine one argument at a time: argv keeps each value unchanged, while the printed
 * text gets its spelled-out form; also recognises the template switch.
 */
#include "helpers/CommandLine.h"

#include "helpers/HelperFunctions.h"
#include "platform/rtl/SysUtils.h"

namespace helpers {

TCommandLine& TCommandLine::arg(std::string_view value) {
    // Only the text is quoted: for the value a b, argv holds a b and the text holds "a b".
    return arg(value, QuoteIfContainsSpace(value));
}

TCommandLine& TCommandLine::arg(std::string_view value, std::string_view textForm) {
    // The blank goes between arguments only, so the text never starts with one.
    if (!argv.empty()) text += ' ';
    text += textForm;
    argv.emplace_back(value);
    return *this;
}

TCommandLine makeCommandLine(const std::vector<std::string>& argv) {
    TCommandLine command;
    for (const std::string& element : argv) command.arg(element);
    return command;
}

bool readsAsTemplateSwitch(std::string_view argument) {
    return argument.size() > 1 && (argument[0] == '-' || argument[0] == '/') &&
           rtl::SameText(argument.substr(1), "MakeTemplate");
}

}  // namespace helpers
