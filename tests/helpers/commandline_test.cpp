/*
 * Tests how a command line is built in two forms at once: a text form for showing and an argv
 * vector for running. makeCommandLine fills both from a list, and arg adds one item, with an
 * optional text spelling of the caller's own that changes only the text form. fitsLimit measures
 * the text form alone against MaxCommandLineLength.
 */
#include "helpers/CommandLine.h"

#include <gtest/gtest.h>

using helpers::makeCommandLine;
using helpers::TCommandLine;

// Only a blank causes quotes. A tab gets none, and an empty item shows as a doubled blank. Text
// already in quotes is wrapped once more, and argv always equals the list as given.
TEST(CommandLine, TextQuotesOnlyArgumentsWithABlankWhileArgvKeepsThemAsGiven) {
    struct Case {
        std::vector<std::string> argv;
        std::string text;
    };
    const Case cases[] = {
        {{}, ""},
        {{"/usr/bin/convert"}, "/usr/bin/convert"},
        {{"/opt/my tools/convert", "in put.jpg", "-resize", "50%"},
         "\"/opt/my tools/convert\" \"in put.jpg\" -resize 50%"},
        {{"/bin/x", "", "a\tb"}, "/bin/x  a\tb"},
        {{"/bin/x", "\"quoted already\""}, "/bin/x \"\"quoted already\"\""},
    };
    for (const Case& c : cases) {
        TCommandLine command = makeCommandLine(c.argv);
        EXPECT_EQ(command.text, c.text);
        EXPECT_EQ(command.argv, c.argv);
    }
}

TEST(CommandLine, CallerSpelledTextFormChangesOnlyTheText) {
    TCommandLine command;
    // The second argument to arg replaces only that item's text, trailing blanks included, while
    // argv still receives the first argument.
    command.arg("/usr/bin/gm").arg("-draw").arg("text 10,10 'a b'", "\"text 10,10 'a b'\"  ");
    EXPECT_EQ(command.text, "/usr/bin/gm -draw \"text 10,10 'a b'\"  ");
    EXPECT_EQ(command.argv.back(), "text 10,10 'a b'");
}

TEST(CommandLine, LimitIsTwentyThousandCharactersOfText) {
    TCommandLine command = makeCommandLine({"/bin/x"});
    // The padding is sized so the text reaches exactly 20000 characters, which still fits; one
    // character more does not.
    command.arg(std::string(helpers::MaxCommandLineLength - command.text.size() - 1, 'x'));
    EXPECT_EQ(command.text.size(), 20000u);
    EXPECT_TRUE(command.fitsLimit());
    command.text += 'x';
    EXPECT_FALSE(command.fitsLimit());
}
