// The editor's workflow files as the engine program reads them.
#include <gtest/gtest.h>

#include <set>

#include "app/core/defaultTemplates.h"
#include "app/core/templateStore.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "workflowGolden.h"

namespace glimora {
namespace {

using testsupport::TempDir;

std::string makePhoto(const TempDir& dir) {
    const std::string photo = dir.file("photo.jpg");
    testsupport::runTool("convert", {"-size", "320x240", "gradient:navy-orange", "-fill", "#80402f", "-draw",
                                     "circle 100,100 140,140", photo});
    return photo;
}

testsupport::TProgramRun runEngine(const std::string& photo, const std::string& output, const std::string& config) {
    return testsupport::runProgram("vantorellEngine", {photo, output, config});
}

void expectLines(const std::string& console, const std::vector<std::string>& lines) {
    for (const auto& line : lines) EXPECT_NE(console.find("\n" + line + "\n"), std::string::npos) << line;
}

TEST(WorkflowFilesInTheEngine, TheDefaultStateRunsCleanly) {
    TempDir dir;
    const std::string photo = makePhoto(dir);
    const std::string config = dir.write(
        "default", workflowFileBytes(glimoratest::defaultState(testsupport::programFolder() + "/"),
                                     glimoratest::anyFileExists));
    const auto run = runEngine(photo, dir.file("out.jpg"), config);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(testsupport::identifyFormat(dir.file("out.jpg"), "%w %h"), "320 240");
    expectLines(run.output, {"Dynamics Contrast : Normal Contrast", "Correction intensity : 75 %",
                             "Color-EQ : 0 0 0 0 0 0 0 0 0 0", "Reconstruct dark color: 15",
                             "Reconstruct light color: 15", "Softness : 1%", "JPEG Quality: 95% ", "- READY -"});
}

TEST(WorkflowFilesInTheEngine, TheFullStateRunsCleanlyWithEveryTool) {
    TempDir dir;
    const std::string photo = makePhoto(dir);
    const std::string mark = dir.file("mark.png");
    testsupport::runTool("convert", {"-size", "40x20", "xc:white", mark});
    const std::string config =
        dir.write("full", workflowFileBytes(glimoratest::fullState(testsupport::programFolder() + "/", mark),
                                            glimoratest::anyFileExists));
    const auto run = runEngine(photo, dir.file("out.tif"), config);
    EXPECT_EQ(run.status, 0) << run.output;
    // 1600 wide before the quarter turn.
    EXPECT_EQ(testsupport::identifyFormat(dir.file("out.tif"), "%w %h"), "1200 1600");
    expectLines(run.output, {"Correction intensity : 75 %", "Color-EQ : -19 -26 -18 -10 -10 -9 11 28 12 0",
                             "Convert Image to Black and White", "Add watermark",
                             "Rotate : -90 degrees counter clockwise", "Straightening : 3 degrees clockwise",
                             "Flip Horizontally : Enabled", "Clean and Noise Remove : 20/100%",
                             "Color management for output file : Enabled ",
                             "Rendering intent : PERCEPTUAL BLACK PLANE", "Black point compensation : ON",
                             "TIFF Compression: RLE% ", "- READY -"});
}

TEST(WorkflowFilesInTheEngine, TheNineDefaultTemplatesGiveNineDifferentPhotos) {
    TempDir dir;
    const std::string photo = makePhoto(dir);
    std::set<std::string> signatures;
    for (const char* name : defaultTemplateNames) {
        const std::string output = dir.file(std::string(name) + ".jpg");
        const auto run = runEngine(photo, output, testsupport::programFolder() + "/" + name);
        ASSERT_EQ(run.status, 0) << name << "\n" << run.output;
        const std::string stats = testsupport::identifyFormat(output, "%# %[fx:mean] %[fx:standard_deviation]");
        std::cout << name << ": " << stats.substr(stats.find(' ') + 1) << "\n";
        signatures.insert(stats.substr(0, stats.find(' ')));
    }
    EXPECT_EQ(signatures.size(), defaultTemplateNames.size());
}

}  // namespace
}  // namespace glimora
