/*
 * Tests runConsoleMain, which runs a body and passes on its status when it returns, or prints one
 * line for an exception and returns 1. Each run sends standard output and error into a scratch
 * file through OutputCapture, so the printed text can be compared byte for byte. ErrorLineStyle
 * chooses whether that line starts with a class name.
 */
#include "helpers/ConsoleMain.h"

#include <gtest/gtest.h>

#include <iostream>
#include <stdexcept>

#include "TestSupport.h"
#include "platform/rtl/Exceptions.h"

using helpers::ErrorLineStyle;
using helpers::runConsoleMain;

namespace {

struct Outcome {
    int status;
    std::string output;
};

// The capture is released explicitly while the scratch folder still exists, so the file is read
// before the folder is removed.
Outcome run(const std::function<int()>& body, ErrorLineStyle style) {
    testsupport::ScratchFolder scratch;
    testsupport::OutputCapture capture(scratch / "out.txt");
    int status = runConsoleMain(body, style);
    return {status, capture.release()};
}

}  // namespace

TEST(ConsoleMain, BodyStatusPassesThroughAndNothingIsPrinted) {
    for (int status : {0, 7}) {
        Outcome outcome = run([status] { return status; }, ErrorLineStyle::ClassNameAndMessage);
        EXPECT_EQ(outcome.status, status);
        EXPECT_EQ(outcome.output, "");
    }
}

// An rtl exception is named by its class, while a standard exception is shown as plain Exception.
// Blanks inside the message, doubled or trailing, are kept as they are.
TEST(ConsoleMain, FailureBecomesOneLineAndStatusOne) {
    struct Case {
        std::function<int()> body;
        ErrorLineStyle style;
        std::string line;
    };
    const Case cases[] = {
        {[]() -> int { throw rtl::EConvertError("'x' is not a valid integer value"); },
         ErrorLineStyle::ClassNameAndMessage, "EConvertError: 'x' is not a valid integer value\n"},
        {[]() -> int { throw rtl::EConvertError("'x' is not a valid integer value"); },
         ErrorLineStyle::MessageOnly, "'x' is not a valid integer value\n"},
        {[]() -> int { throw std::runtime_error("disk  full "); }, ErrorLineStyle::ClassNameAndMessage,
         "Exception: disk  full \n"},
        {[]() -> int { throw std::runtime_error("disk  full "); }, ErrorLineStyle::MessageOnly, "disk  full \n"},
    };
    for (const Case& c : cases) {
        Outcome outcome = run(c.body, c.style);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.output, c.line);
    }
}

// Text written through std::cout and through printf before the throw appears in order, ahead of
// the error line.
TEST(ConsoleMain, LinesWrittenBeforeTheFailureComeFirst) {
    Outcome outcome = run(
        []() -> int {
            std::cout << "progress 1\n";
            std::printf("progress 2\n");
            throw rtl::EInOutError("gone");
        },
        ErrorLineStyle::MessageOnly);
    EXPECT_EQ(outcome.output, "progress 1\nprogress 2\ngone\n");
}

TEST(ConsoleMain, UnknownFailureStillGivesOneLineAndStatusOne) {
    for (ErrorLineStyle style : {ErrorLineStyle::MessageOnly, ErrorLineStyle::ClassNameAndMessage}) {
        // For a thrown int the wording is not fixed, only that it is one line ending in a newline
        // and that the status is 1.
        Outcome outcome = run([]() -> int { throw 42; }, style);
        EXPECT_EQ(outcome.status, 1);
        ASSERT_FALSE(outcome.output.empty());
        EXPECT_EQ(outcome.output.find('\n'), outcome.output.size() - 1);
    }
}
