// The check of the engine command line: input format, output folder,
// output extension, configuration file, and which failure is reported.
#include "engine/cli/ConfigParser.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/FileNames.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

using engine::TConfigParser;

// Short names for the result codes checkParameters returns.
constexpr int kPass = TConfigParser::CheckPassed;
constexpr int kInput = TConfigParser::CheckInputNotSupported;
constexpr int kFolder = TConfigParser::CheckOutputFolderMissing;
constexpr int kConfig = TConfigParser::CheckConfigMissing;
constexpr int kExtension = TConfigParser::CheckOutputExtension;

// A folder holding every kind of input and a configuration file. The
// current folder is restored afterwards, since the check changes it.
class CheckParameters : public ::testing::Test {
protected:
    // Built once for the whole suite and shared by every test through a static pointer. The two
    // images are made by running the external convert program, and the PDF, MPEG and text files
    // serve as inputs that must be rejected. The out subfolder is the one valid output folder.
    static void SetUpTestSuite() {
        dir_ = new testsupport::TempDir();
        makeImage("photo.jpg");
        makeImage("photo.png");
        dir_->write("document.pdf", "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n%%EOF\n");
        // An MPEG program stream pack header followed by padding.
        dir_->write("movie.mpg", std::string("\x00\x00\x01\xBA\x44\x00\x04\x00\x04\x01", 10) +
                                     std::string(2048, '\xFF'));
        dir_->write("notes.txt", "plain words, no picture\n");
        dir_->write("workflow.ini", "[ColorCorrection]\nautoWB=TRUE\n");
        rtl::ForceDirectories(dir_->file("out"));
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    // A successful check enters the output folder, so each test returns to the folder it started
    // in.
    void SetUp() override { startFolder_ = rtl::GetCurrentDir(); }
    void TearDown() override { rtl::SetCurrentDir(startFolder_); }

    // Gives the absolute path of a name inside the fixture folder.
    static std::string in(const std::string& name) { return dir_->file(name); }

    int check(const std::string& input, const std::string& output, const std::string& config) {
        return parser.checkParameters(input, output, config);
    }

    TConfigParser parser;
    static testsupport::TempDir* dir_;

private:
    // ASSERT in a void function only returns from it, so a failed image stops this helper but not
    // the rest of the setup.
    static void makeImage(const std::string& name) {
        ASSERT_EQ(testsupport::runProgram("convert", {"-size", "16x12", "xc:#3366CC", dir_->file(name)}).status, 0);
        ASSERT_TRUE(rtl::FileExists(dir_->file(name)));
    }

    std::string startFolder_;
};

testsupport::TempDir* CheckParameters::dir_ = nullptr;

struct CheckCase {
    const char* what;
    const char* input;   // a file of the fixture folder
    const char* output;  // in the fixture folder; a bare name stays bare
    const char* config;  // "*.ini": a file of the fixture folder; other words as given
    int expected;
};
// Test names show the case by what it tries, never as raw bytes.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.what; }

class CheckParametersCases : public CheckParameters,
                             public ::testing::WithParamInterface<CheckCase> {};

// An output name containing '/' is placed in the fixture folder, while a bare name stays relative.
// A config ending in ".ini" is made absolute, and any other word is passed unchanged.
TEST_P(CheckParametersCases, GivesTheCodeOfTheLastFailingTest) {
    const CheckCase& c = GetParam();
    const std::string input = in(c.input);
    const std::string output =
        std::string(c.output).find('/') == std::string::npos ? c.output : in(c.output);
    const std::string config = std::string(c.config).ends_with(".ini") ? in(c.config) : c.config;
    EXPECT_EQ(check(input, output, config), c.expected) << c.what;
}

// Only the exact uppercase "AUTOMATIC" stands for no settings file, and ".jpeg", ".tiff" and a
// missing extension fail. The mixed cases show the checks running in the order input, folder,
// extension, configuration, with the code of the last one that fails returned.
INSTANTIATE_TEST_SUITE_P(
    Codes, CheckParametersCases,
    ::testing::Values(
        CheckCase{"JPEG in, JPEG out, settings file", "photo.jpg", "out/result.jpg", "workflow.ini", kPass},
        CheckCase{"PNG in, automatic", "photo.png", "out/result.png", "AUTOMATIC", kPass},
        CheckCase{"every output extension: .tif", "photo.jpg", "out/r.tif", "AUTOMATIC", kPass},
        CheckCase{"every output extension: .psd", "photo.jpg", "out/r.psd", "AUTOMATIC", kPass},
        CheckCase{"every output extension: .bmp", "photo.jpg", "out/r.bmp", "AUTOMATIC", kPass},
        CheckCase{"extension in capitals", "photo.jpg", "out/R.JPG", "AUTOMATIC", kPass},

        CheckCase{"missing input", "absent.jpg", "out/r.jpg", "AUTOMATIC", kInput},
        CheckCase{"PDF input", "document.pdf", "out/r.jpg", "AUTOMATIC", kInput},
        CheckCase{"MPEG input", "movie.mpg", "out/r.jpg", "AUTOMATIC", kInput},
        CheckCase{"text input", "notes.txt", "out/r.jpg", "AUTOMATIC", kInput},
        CheckCase{"folder as input", "out", "out/r.jpg", "AUTOMATIC", kInput},

        CheckCase{"output without a folder part", "photo.jpg", "result.jpg", "AUTOMATIC", kFolder},
        CheckCase{"output folder missing", "photo.jpg", "missing/r.jpg", "AUTOMATIC", kFolder},
        CheckCase{"output folder is a file", "photo.jpg", "photo.png/r.jpg", "AUTOMATIC", kFolder},

        CheckCase{".jpeg output", "photo.jpg", "out/r.jpeg", "AUTOMATIC", kExtension},
        CheckCase{".tiff output", "photo.jpg", "out/r.tiff", "AUTOMATIC", kExtension},
        CheckCase{"output without extension", "photo.jpg", "out/result", "AUTOMATIC", kExtension},

        CheckCase{"missing settings file", "photo.jpg", "out/r.jpg", "absent.ini", kConfig},
        CheckCase{"automatic in lower case", "photo.jpg", "out/r.jpg", "automatic", kConfig},
        CheckCase{"automatic in mixed case", "photo.jpg", "out/r.jpg", "Automatic", kConfig},
        CheckCase{"empty configuration", "photo.jpg", "out/r.jpg", "", kConfig},

        CheckCase{"bad input, missing folder: the folder wins", "document.pdf", "missing/r.jpg",
                  "AUTOMATIC", kFolder},
        CheckCase{"missing folder and wrong extension: the extension wins", "photo.jpg",
                  "missing/r.jpeg", "AUTOMATIC", kExtension},
        CheckCase{"missing folder, wrong extension, missing config: the config wins", "photo.jpg",
                  "missing/r.jpeg", "absent.ini", kConfig},
        CheckCase{"everything wrong: the config wins", "movie.mpg", "r.gif", "automatic", kConfig},
        CheckCase{"bad input only behind a good rest", "notes.txt", "out/r.png", "workflow.ini",
                  kInput}));

TEST_F(CheckParameters, EntersTheOutputFolder) {
    ASSERT_EQ(check(in("photo.jpg"), in("out/result.jpg"), "AUTOMATIC"), kPass);
    // The folder is entered without a trailing path delimiter.
    EXPECT_EQ(rtl::GetCurrentDir(), rtl::ExcludeTrailingPathDelimiter(in("out")));
}

// A failed folder check does not change the current folder.
TEST_F(CheckParameters, StaysInTheCurrentFolderWhenTheOutputFolderIsMissing) {
    const std::string before = rtl::GetCurrentDir();
    EXPECT_EQ(check(in("photo.jpg"), in("missing/result.jpg"), "AUTOMATIC"), kFolder);
    EXPECT_EQ(rtl::GetCurrentDir(), before);
}

TEST_F(CheckParameters, SetsTheOutputExtensionInLowerCase) {
    // Only the part after the last dot is taken and lowered, so "Result.Final.TIF" gives ".tif".
    // The extension is stored even when it fails the check, and a name without a dot leaves it
    // empty.
    check(in("photo.jpg"), in("out/Result.Final.TIF"), "AUTOMATIC");
    EXPECT_EQ(parser.outputext, ".tif");
    check(in("photo.jpg"), in("out/result.jpeg"), "AUTOMATIC");
    EXPECT_EQ(parser.outputext, ".jpeg");
    check(in("photo.jpg"), in("out/result"), "AUTOMATIC");
    EXPECT_EQ(parser.outputext, "");
}

TEST_F(CheckParameters, RelativeNamesAfterTheCheckResolveInTheOutputFolder) {
    // Callers therefore pass absolute paths: here a relative settings file
    // named from the fixture folder is looked for in the output folder.
    rtl::SetCurrentDir(dir_->path());
    // The folder check enters out before the settings file is looked up, so the relative
    // workflow.ini is not found there.
    EXPECT_EQ(check(in("photo.jpg"), in("out/r.jpg"), "workflow.ini"), kConfig);
}

}  // namespace
