// grainsoother as a program, with the real GraphicsMagick of the program
// folder: the blend of the despeckled picture over the input, the printed
// command, the work folder, and the failures that leave the output alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "platform/imagepack/ImageIO.h"
#include "support/EnvGuard.h"
#include "support/PrivateTmpDir.h"
#include "support/ProgramRun.h"
#include "support/RemovedFolder.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using imagepack::TBitmap;

struct TRun {
    int status = -1;
    std::vector<std::string> lines;
};

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string bin(const std::string& name) { return testsupport::programFolder() + "/" + name; }

class GrainsootherTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(bin("gm")) && fs::exists(bin("convert"))) << "gm or convert missing in VANTORELL_BIN";
        // The tool's work folder goes to a temporary folder of this test
        // alone, so what it leaves behind can be seen.
        tmp_ = work_.file("tmp");
        privateTmp_.emplace(tmp_);
        // gm's threads spin for each other; with the tests running side by
        // side that costs seconds a picture. Its results do not depend on
        // the number of threads.
        threads_.emplace("OMP_NUM_THREADS", "1");
        input_ = makeNoisyPicture("in.bmp");
    }
    void TearDown() override {
        threads_.reset();
        privateTmp_.reset();
    }

    TRun run(const std::string& program, const std::vector<std::string>& args) {
        const auto result = testsupport::runProgramAt(program, args);
        return TRun{result.status, splitLines(result.output)};
    }
    TRun grainsoother(const std::vector<std::string>& args) { return run(bin("grainsoother"), args); }

    // A picture with speckles, written as the engine writes its BMPs.
    std::string makeNoisyPicture(const std::string& name) {
        const std::string png = work_.file("noisy.png");
        run(bin("convert"), {"-size", "64x48", "gradient:#d04020-#2060c0", "-seed", "7", "-attenuate", "2", "+noise",
                             "Impulse", png});
        const std::string path = work_.file(name);
        imagepack::saveBitmapFile(path, imagepack::loadBitmapFile(png));
        return path;
    }
    // GraphicsMagick's own answer to the same filter.
    TBitmap gmFiltered(const std::string& input, int enhancePasses) {
        std::vector<std::string> args{"convert", input, "-despeckle"};
        for (int i = 0; i < enhancePasses; ++i) args.push_back("-enhance");
        const std::string out = work_.file("reference.bmp");
        args.push_back(out);
        run(bin("gm"), args);
        return imagepack::loadBitmapFile(out);
    }
    bool temporaryFolderEmpty() const { return fs::is_empty(tmp_); }
    static std::string header(const std::string& file) { return testsupport::readAll(file).substr(0, 2); }

    testsupport::TempDir work_;
    std::string tmp_;
    std::optional<testsupport::PrivateTmpDir> privateTmp_;
    std::optional<testsupport::EnvGuard> threads_;
    std::string input_;
};

int maxChannelDifference(const TBitmap& a, const TBitmap& b) {
    int most = 0;
    for (int64_t i = 0; i < a.pixelCount() * 3; ++i) most = std::max(most, std::abs(int(a.data()[i]) - int(b.data()[i])));
    return most;
}

TEST_F(GrainsootherTest, FullOpacityGivesTheDespeckledPictureAlone) {
    const std::string output = work_.file("out.bmp");
    const TRun r = grainsoother({input_, output, "0", "100"});
    EXPECT_EQ(r.status, 0);
    ASSERT_GE(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0], "Vantorell Engine Noise Reducer 1.1");
    EXPECT_EQ(r.lines[1].find("-enhance"), std::string::npos);
    const TBitmap expected = gmFiltered(input_, 0);
    EXPECT_NE(expected, imagepack::loadBitmapFile(input_)) << "the fixture has no speckles to remove";
    EXPECT_EQ(imagepack::loadBitmapFile(output), expected);
    EXPECT_TRUE(temporaryFolderEmpty());
}

TEST_F(GrainsootherTest, ZeroOpacityGivesTheInputAsBmpEvenUnderAJpegName) {
    const std::string output = work_.file("out.jpg");
    EXPECT_EQ(grainsoother({input_, output, "0", "0"}).status, 0);
    EXPECT_EQ(header(output), "BM");
    EXPECT_EQ(imagepack::loadBitmapFile(output), imagepack::loadBitmapFile(input_));
}

TEST_F(GrainsootherTest, HalfOpacityIsTheMeanOfInputAndFilteredPicture) {
    const std::string output = work_.file("out.bmp");
    EXPECT_EQ(grainsoother({input_, output, "0", "50", "64"}).status, 0);
    const TBitmap unfiltered = imagepack::loadBitmapFile(input_);
    const TBitmap filtered = gmFiltered(input_, 0);
    TBitmap mean = unfiltered;
    for (int64_t i = 0; i < mean.pixelCount() * 3; ++i)
        mean.data()[i] = uint8_t((int(unfiltered.data()[i]) + int(filtered.data()[i])) / 2);
    const TBitmap result = imagepack::loadBitmapFile(output);
    ASSERT_EQ(result.width(), mean.width());
    EXPECT_LE(maxChannelDifference(result, mean), 1);
    EXPECT_NE(result, unfiltered);
    EXPECT_NE(result, filtered);
}

TEST_F(GrainsootherTest, InputAndOutputMayBeTheSameFile) {
    const TBitmap expected = gmFiltered(input_, 0);
    const TRun r = grainsoother({input_, input_, "0", "100", "64"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(imagepack::loadBitmapFile(input_), expected);
    EXPECT_TRUE(temporaryFolderEmpty());
}

TEST_F(GrainsootherTest, EnhancePassesAppearInThePrintedCommandAndTheResult) {
    const std::string output = work_.file("out.bmp");
    const TRun r = grainsoother({input_, output, "3", "100"});
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.lines.size(), 2u);
    // The result lives in the work folder: a registry-form GUID folder
    // under the temporary folder, a GMOUT_ file named by a bare GUID.
    const std::regex expected(
        std::regex_replace(bin("gm") + " convert " + input_, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
        "  -despeckle  -enhance  -enhance  -enhance " + tmp_ +
        R"(/\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}/GMOUT_[0-9A-F]{32}\.bmp)");
    EXPECT_TRUE(std::regex_match(r.lines[1], expected)) << r.lines[1];
    EXPECT_EQ(imagepack::loadBitmapFile(output), gmFiltered(input_, 3));
    EXPECT_TRUE(temporaryFolderEmpty());
}

TEST_F(GrainsootherTest, ANonIntegerParameterPrintsOneErrorLineAndWritesNothing) {
    const std::string output = work_.file("out.bmp");
    for (const char* passes : {"1.5", "x", ""}) {
        const TRun r = grainsoother({input_, output, passes, "100"});
        EXPECT_EQ(r.status, 1);
        ASSERT_EQ(r.lines.size(), 2u) << passes;
        EXPECT_EQ(r.lines[0], "Vantorell Engine Noise Reducer 1.1");
        EXPECT_EQ(r.lines[1].rfind("EConvertError: ", 0), 0u) << r.lines[1];
    }
    EXPECT_EQ(grainsoother({input_, output, "0", "12.5"}).status, 1);
    EXPECT_EQ(grainsoother({input_, output}).status, 1);
    EXPECT_FALSE(fs::exists(output));
    EXPECT_TRUE(temporaryFolderEmpty());
}

TEST_F(GrainsootherTest, WithoutGraphicsMagickTheOutputStaysByteIdentical) {
    // The tool alone in a folder of its own: no gm beside it.
    const std::string lonely = work_.file("lonely");
    fs::create_directories(lonely);
    fs::copy_file(bin("grainsoother"), lonely + "/grainsoother");
    const std::string output = work_.file("previous.bmp");
    fs::copy_file(input_, output);
    const std::string before = testsupport::readAll(output);

    const TRun r = run(lonely + "/grainsoother", {input_, output, "1", "100"});
    EXPECT_EQ(r.status, 1);
    ASSERT_EQ(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[1].rfind(lonely + "/gm convert ", 0), 0u) << r.lines[1];
    EXPECT_EQ(r.lines[2].rfind("EInOutError: ", 0), 0u) << r.lines[2];
    EXPECT_EQ(testsupport::readAll(output), before);
    EXPECT_TRUE(temporaryFolderEmpty());
}

TEST_F(GrainsootherTest, AnUnreadableInputLeavesTheOutputAlone) {
    const std::string bogus = work_.write("bogus.bmp", "not a picture at all");
    const std::string output = work_.write("out.bmp", "previous");
    const TRun r = grainsoother({bogus, output, "0", "100"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(testsupport::readAll(output), "previous");
    EXPECT_TRUE(temporaryFolderEmpty());
}

// Started from a folder that was removed (a shell left standing in it), a
// relative path names no file: the run is refused after the banner with the
// line every program gives, before GraphicsMagick runs, and nothing under
// "/" takes the place of the missing folder. Where this process may write
// "/" (as root in CI), a picture lies there under the name a fault would
// read. Absolute paths need no current folder.
TEST_F(GrainsootherTest, RelativePathsFromARemovedFolderAreRefused) {
    const std::string output = work_.write("out.bmp", "previous");
    const std::string name = testsupport::uniqueName("grainsoother", "");
    const testsupport::TFilesAtRoot root{{"/" + name + ".bmp", "/" + name + "-out.bmp"}};
    std::error_code noRoot;
    fs::copy_file(input_, root.files[0], noRoot);

    const std::string tool = bin("grainsoother");
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string named;
    } cases[] = {
        {"relative input", {tool, name + ".bmp", output, "0", "100"}, name + ".bmp"},
        {"relative output", {tool, input_, name + "-out.bmp", "0", "100"}, name + "-out.bmp"},
        {"relative output beside the input's name", {tool, input_, "./" + name + "-out.bmp", "0", "100"},
         "./" + name + "-out.bmp"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const auto r = testsupport::runInRemovedFolder(k.args);
        const std::vector<std::string> lines = splitLines(r.output);
        EXPECT_EQ(r.status, 1) << r.output;
        ASSERT_EQ(lines.size(), 2u) << r.output;  // the banner and the refusal: no gm command
        EXPECT_EQ(lines[1], "EInOutError: Cannot use the relative path \"" + k.named +
                                "\": the current folder cannot be read (No such file or directory)");
        EXPECT_EQ(testsupport::readAll(output), "previous");
        EXPECT_FALSE(fs::exists(root.files[1]));
        EXPECT_TRUE(temporaryFolderEmpty());
    }

    const auto r = testsupport::runInRemovedFolder({tool, input_, output, "0", "100"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(header(output), "BM");
    EXPECT_TRUE(temporaryFolderEmpty());
}

TEST_F(GrainsootherTest, BlanksInTheToolFolderAndPathsAreQuotedInTheText) {
    const std::string folder = work_.file("my tools");
    fs::create_directories(folder);
    fs::copy_file(bin("grainsoother"), folder + "/grainsoother");
    fs::create_symlink(fs::canonical(bin("gm")), folder + "/gm");
    const std::string input = work_.file("my photo.bmp");
    fs::copy_file(input_, input);
    const std::string output = work_.file("my result.bmp");

    const TRun r = run(folder + "/grainsoother", {input, output, "0", "100"});
    EXPECT_EQ(r.status, 0);
    ASSERT_GE(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[1].rfind("\"" + folder + "/gm\" convert \"" + input + "\"  -despeckle ", 0), 0u) << r.lines[1];
    EXPECT_EQ(imagepack::loadBitmapFile(output), gmFiltered(input_, 0));
}

}  // namespace
