// The noise reducer's parameters and its GraphicsMagick command line.
#include <gtest/gtest.h>

#include "platform/rtl/Exceptions.h"
#include "tools/grainsoother/NoiseReducer.h"

namespace {

using grainsoother::despeckleCommand;
using grainsoother::readParameters;

// Zero or negative passes give no -enhance; each pass adds one "  -enhance", and the input is
// always followed by two spaces before -despeckle.
TEST(DespeckleCommand, TextSpacesEveryPartAsTheToolHasAlwaysPrintedIt) {
    struct Case {
        int32_t passes;
        const char* text;
    } cases[] = {
        {0, "/bin/gm convert /t/in.bmp  -despeckle /w/out.bmp"},
        {-3, "/bin/gm convert /t/in.bmp  -despeckle /w/out.bmp"},
        {1, "/bin/gm convert /t/in.bmp  -despeckle  -enhance /w/out.bmp"},
        {2, "/bin/gm convert /t/in.bmp  -despeckle  -enhance  -enhance /w/out.bmp"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(despeckleCommand("/bin/gm", "/t/in.bmp", c.passes, "/w/out.bmp").text, c.text) << c.passes;
}

TEST(DespeckleCommand, ArgumentsAreOneElementEachAndBlanksOnlyQuoteTheText) {
    const auto command = despeckleCommand("/my tools/gm", "/my photos/in.bmp", 2, "/w/out.bmp");
    // argv keeps each argument as one unquoted element, even with blanks inside.
    const std::vector<std::string> expected{"/my tools/gm", "convert",  "/my photos/in.bmp", "-despeckle",
                                            "-enhance",     "-enhance", "/w/out.bmp"};
    EXPECT_EQ(command.argv, expected);
    // Only the printed text wraps blank-holding paths in double quotes; the output path has no
    // blank and stays bare.
    EXPECT_EQ(command.text,
              "\"/my tools/gm\" convert \"/my photos/in.bmp\"  -despeckle  -enhance  -enhance /w/out.bmp");
}

TEST(DespeckleCommand, AnAbsurdPassCountGivesACommandTheLauncherRefusesWithoutFillingTheMemory) {
    // 2000 passes still fit the launcher's 20,000 characters; far more do
    // not, and the command is refused rather than built in full.
    const auto fitting = despeckleCommand("/bin/gm", "/t/in.bmp", 1900, "/w/out.bmp");
    EXPECT_TRUE(fitting.fitsLimit());
    // 1900 passes plus five fixed elements (gm, convert, input, -despeckle, output) gives 1905.
    EXPECT_EQ(fitting.argv.size(), 1900u + 5u);
    const auto absurd = despeckleCommand("/bin/gm", "/t/in.bmp", 1000000, "/w/out.bmp");
    EXPECT_FALSE(absurd.fitsLimit());
    // Building stops early once the limit is passed, so the vector stays small yet still ends with
    // the output path.
    EXPECT_LT(absurd.argv.size(), 2100u);
    EXPECT_EQ(absurd.argv.back(), "/w/out.bmp");
}

TEST(DespeckleCommand, AFileNameLikeAnOptionStaysAFileName) {
    const auto command = despeckleCommand("/bin/gm", "-density.bmp", 0, "/w/out.bmp");
    // An input starting with '-' gets a "./" prefix so gm cannot take it as an option.
    EXPECT_EQ(command.argv[2], "./-density.bmp");
}

TEST(Parameters, PositionalWithFurtherOnesIgnored) {
    // Arguments are read by position: input, output, passes, opacity.
    const auto p = readParameters({"/t/a.bmp", "/t/b.bmp", "2", "60", "4000", "extra"});
    EXPECT_EQ(p.input, "/t/a.bmp");
    EXPECT_EQ(p.output, "/t/b.bmp");
    EXPECT_EQ(p.enhancePasses, 2);
    EXPECT_EQ(p.opacity, 60);
    // Opacity is not range-checked here; -5 comes back unchanged.
    EXPECT_EQ(readParameters({"a", "b", "0", "-5"}).opacity, -5);
}

TEST(Parameters, PassesAndOpacityMustBeWholeNumbers) {
    // Fractions, words and missing values all throw EConvertError; the streamed size shows which
    // case failed.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"a", "b", "2.5", "60"}, {"a", "b", "2", "sixty"}, {"a", "b", "2"}, {"a", "b"}, {}})
        EXPECT_THROW(readParameters(args), rtl::EConvertError) << args.size();
}

}  // namespace
