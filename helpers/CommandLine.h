#pragma once
// An external command: the argument vector that is really started (no
// shell ever sees it) and the one-line command text that is printed, kept
// in fields and held to the launcher's limit.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace helpers {

// The longest command text a launcher accepts; a longer one is refused.
inline constexpr std::size_t MaxCommandLineLength = 20000;

struct TCommandLine {
    std::vector<std::string> argv;  // program path first
    std::string text;               // the one-line form, for people and limits

    // Appends an argument: to argv as it is, to the text behind one blank,
    // passed through QuoteIfContainsSpace.
    TCommandLine& arg(std::string_view value);
    // Appends an argument whose text form the caller spells out (for
    // command texts with their own spacing or quoting).
    TCommandLine& arg(std::string_view value, std::string_view textForm);
    bool fitsLimit() const { return text.size() <= MaxCommandLineLength; }
};

// argv[0] is the program; the text is every element through
// QuoteIfContainsSpace, joined by single blanks.
TCommandLine makeCommandLine(const std::vector<std::string>& argv);

// The engine program's template switch: "MakeTemplate" behind "-" or "/",
// in any letter case. The batch driver keeps every path it hands on from
// reading so.
bool readsAsTemplateSwitch(std::string_view argument);

}  // namespace helpers
