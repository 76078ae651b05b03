// The resolution probe asks the real identify of the program folder.
#include "engine/fixDpiValueToolU.h"

#include <gmock/gmock.h>

#include "vantorellEngineV4TestPhotos.h"

namespace {

using engine::TfixDpiValueTool;
using ::testing::ElementsAre;

// Runs the resolution tool against photos made with the fixture's convert and photo helpers.
class ResolutionProbe : public enginetest::PhotoTest {
protected:
    // Copies the two results so that the tool object can end inside probe.
    struct Answer {
        bool fixedDpiValueOK;
        int fixedDpiValue;
    };
    // An empty folder means the program folder plus "/". Any other folder is used as given, so it
    // must bring its own trailing slash.
    Answer probe(const std::string& file, std::string folder = "") {
        TfixDpiValueTool tool;
        tool.toolFolder = folder.empty() ? testsupport::programFolder() + "/" : folder;
        tool.inputImageFile = file;
        tool.Start();
        tool.WaitFor();
        // Finished must be true even when the probe fails, as with a missing or non-image file.
        EXPECT_TRUE(tool.Finished());
        return {tool.fixedDpiValueOK, tool.fixedDpiValue};
    }
};

TEST(ResolutionProbeCommand, ReadsTheHeaderOfTheFirstFrameOnly) {
    // The argv keeps the blank-containing paths as single elements and appends [0] to the image
    // path. The text quotes only those two paths and the format. The format ends in a real newline
    // in argv but in the two characters backslash and n in the text.
    const helpers::TCommandLine command = TfixDpiValueTool::buildCommand("/opt/v bin/identify", "/a b/p.tif");
    EXPECT_THAT(command.argv, ElementsAre("/opt/v bin/identify", "-ping", "-units", "PixelsPerInch", "-format",
                                          "%[fx:round(resolution.x)]\n", "/a b/p.tif[0]"));
    EXPECT_EQ(command.text,
              "\"/opt/v bin/identify\" -ping -units PixelsPerInch -format \"%[fx:round(resolution.x)]\\n\" "
              "\"/a b/p.tif[0]\"");
}

TEST_F(ResolutionProbe, ReportsTheResolutionInDotsPerInch) {
    struct Case {
        std::vector<std::string> args;
        std::string name;
        int expected;
    };
    const std::vector<Case> cases = {
        {{"-size", "40x30", "xc:red", "-units", "PixelsPerInch", "-density", "300"}, "inch.jpg", 300},
        // Stored per centimetre: 118.11 px/cm is 300 dpi, not 118.
        {{"-size", "40x30", "xc:red", "-units", "PixelsPerCentimeter", "-density", "118.11"}, "cm.png", 300},
        // Two pages: one value, not one per page.
        {{"-size", "40x30", "xc:red", "xc:blue", "-units", "PixelsPerInch", "-density", "240"}, "pages.tif", 240},
        // A fraction is rounded to a whole number.
        {{"-size", "40x30", "xc:red", "-units", "PixelsPerInch", "-density", "299.6"}, "fraction.tif", 300},
    };
    // Streaming c.name into each check tells which case failed.
    for (const Case& c : cases) {
        // convert writes each image with the given arguments under its case name.
        const std::string file = convert(c.args, c.name);
        const Answer tool = probe(file);
        EXPECT_TRUE(tool.fixedDpiValueOK) << c.name;
        EXPECT_EQ(tool.fixedDpiValue, c.expected) << c.name;
    }
}

TEST_F(ResolutionProbe, GivesNoValueWhenThereIsNone) {
    // PNG without a pHYs chunk: identify answers 0, which counts as nothing.
    const std::string plain = convert({"-size", "40x30", "xc:red", "-strip"}, "plain.png");
    // A PNG without resolution, a missing file, a text file and a missing tool folder all leave
    // fixedDpiValueOK false.
    EXPECT_FALSE(probe(plain).fixedDpiValueOK);
    EXPECT_FALSE(probe(photo("missing.jpg")).fixedDpiValueOK);
    const std::string text = work_.write("photos/text.jpg", "not a photo");
    EXPECT_FALSE(probe(text).fixedDpiValueOK);
    const std::string inch = convert({"-size", "40x30", "xc:red", "-density", "300"}, "inch.jpg");
    // The folder ends in "/" because probe uses it verbatim.
    EXPECT_FALSE(probe(inch, work_.path() + "/no-such-folder/").fixedDpiValueOK);
}

// Covers both a successful probe and a failing one before checking for leftovers.
TEST_F(ResolutionProbe, LeavesNoTemporaryFile) {
    const std::string file = convert({"-size", "40x30", "xc:red", "-density", "300"}, "p.jpg");
    probe(file);
    probe(photo("missing.jpg"));
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
}

// The folder holds blanks and brackets, while the tool itself appends [0] to the path.
TEST_F(ResolutionProbe, PathsWithBlanksAndBracketsArePassedAsTheyAre) {
    std::filesystem::create_directories(photos() + "/my photos [1]");
    const std::string file = convert({"-size", "40x30", "xc:red", "-density", "150"}, "my photos [1]/a b.jpg");
    const Answer tool = probe(file);
    EXPECT_TRUE(tool.fixedDpiValueOK);
    EXPECT_EQ(tool.fixedDpiValue, 150);
}

}  // namespace
