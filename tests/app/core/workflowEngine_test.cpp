// The editor's workflow files as the engine program reads them.
#include <gtest/gtest.h>

#include <set>

#include "app/core/adjustmentsValuesU.h"
#include "app/core/defaultTemplates.h"
#include "app/core/templateStore.h"
#include "app/core/vantorellProcessorU.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "workflowGolden.h"

namespace glimora {
namespace {

using testsupport::TempDir;

// Draws a 320 x 240 photo with ImageMagick's convert, a navy-to-orange gradient with a filled
// circle, and returns its path inside the temporary folder.
std::string makePhoto(const TempDir& dir) {
    const std::string photo = dir.file("photo.jpg");
    testsupport::runTool("convert", {"-size", "320x240", "gradient:navy-orange", "-fill", "#80402f", "-draw",
                                     "circle 100,100 140,140", photo});
    return photo;
}

// Runs the engine program with the photo, the output path and the workflow file as its three
// arguments, returning its exit status and console output.
testsupport::TProgramRun runEngine(const std::string& photo, const std::string& output, const std::string& config) {
    return testsupport::runProgram("vantorellEngine", {photo, output, config});
}

// A line counts only when it appears whole between two newlines, so a line that begins the output
// or lacks a trailing newline would not match.
void expectLines(const std::string& console, const std::vector<std::string>& lines) {
    for (const auto& line : lines) EXPECT_NE(console.find("\n" + line + "\n"), std::string::npos) << line;
}

TEST(WorkflowFilesInTheEngine, TheDefaultStateRunsCleanly) {
    TempDir dir;
    const std::string photo = makePhoto(dir);
    // The default state's bytes, with every referenced file counted as present, written into the
    // temporary folder as the engine's config.
    const std::string config = dir.write(
        "default", workflowFileBytes(glimoratest::defaultState(testsupport::programFolder() + "/"),
                                     glimoratest::anyFileExists));
    const auto run = runEngine(photo, dir.file("out.jpg"), config);
    EXPECT_EQ(run.status, 0) << run.output;
    // The default state has no resize or rotation, so the output keeps the photo's 320 x 240.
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
    // The full state uses the 40 x 20 white mark as its watermark, so the watermark line points at
    // a real file.
    const std::string config =
        dir.write("full", workflowFileBytes(glimoratest::fullState(testsupport::programFolder() + "/", mark),
                                            glimoratest::anyFileExists));
    const auto run = runEngine(photo, dir.file("out.tif"), config);
    EXPECT_EQ(run.status, 0) << run.output;
    // 1600 wide before the quarter turn.
    EXPECT_EQ(testsupport::identifyFormat(dir.file("out.tif"), "%w %h"), "1200 1600");
    // The engine echoes each section it applies; RLE and the black-plane intent are the output
    // controls fullState chose.
    expectLines(run.output, {"Correction intensity : 75 %", "Color-EQ : -19 -26 -18 -10 -10 -9 11 28 12 0",
                             "Convert Image to Black and White", "Add watermark",
                             "Rotate : -90 degrees counter clockwise", "Straightening : 3 degrees clockwise",
                             "Flip Horizontally : Enabled", "Clean and Noise Remove : 20/100%",
                             "Color management for output file : Enabled ",
                             "Rendering intent : PERCEPTUAL BLACK PLANE", "Black point compensation : ON",
                             "TIFF Compression: RLE% ", "- READY -"});
}

// The ends of the straightening track are angles both roads apply: the
// editor's processor and the engine program reading the editor's file
// straighten the photo there, and by the same angle.
TEST(WorkflowFilesInTheEngine, TheStraighteningEndsStraightenThePhotoOnBothRoads) {
    TempDir dir;
    const std::string photo = makePhoto(dir);
    // Track 14 is the straightening track; its ends are -19 and 19.
    const TboxRange ends = trackRange(14);
    EXPECT_EQ(ends.minimum, -19);
    EXPECT_EQ(ends.maximum, 19);
    for (const int end : {ends.minimum, ends.maximum}) {
        SCOPED_TRACE(end);
        TadjustmentPanelModel panel;
        glimoratest::openFirstPhoto(panel);
        // What Home or End on the track releases; a value past it stops there.
        panel.changeTrackValue(14, end);
        EXPECT_EQ(panel.adjustmentsValues.straigthen, end);
        // Twice the end is clamped back to the end, both in the values and on the track.
        panel.changeTrackValue(14, end * 2);
        EXPECT_EQ(panel.adjustmentsValues.straigthen, end);
        EXPECT_EQ(panel.trackValue(14), end);

        // The editor's road.
        TvantorellProcessor facade{"glimora"};
        facade.initWithDefaults();
        // The engine's original size and DPI are set to the test photo's 320 x 240 at 72 dpi
        // before the adjustments are sent.
        facade.engine->orgXsize = 320;
        facade.engine->orgYsize = 240;
        facade.engine->orgDPI = 72;
        engine::TRedeyeSelectionList redEyes;
        sendAdjustments(panel.adjustmentsValues, nullptr, redEyes, facade);
        // The angle the engine received from sendAdjustments; it is read back rather than taken
        // from the panel.
        const int32_t applied = facade.engine->settings.straighten;
        // The processor holds the panel's angle with its sign reversed.
        EXPECT_EQ(applied, -end) << "the processor keeps the angle it had";

        // The batch road: the file the editor writes, in the engine program.
        const std::string config = dir.write(
            "straighten" + std::to_string(end),
            workflowFileBytes(workflowSnapshot(panel, panel.setButtonsIndicators(), ToutputControls{},
                                               ToutputAdjustments{}, "", testsupport::programFolder() + "/"),
                              glimoratest::anyFileExists));
        const std::string output = dir.file("straightened" + std::to_string(end) + ".jpg");
        // The workflow file comes from the same panel, so both roads start from one state.
        const auto run = runEngine(photo, output, config);
        ASSERT_EQ(run.status, 0) << run.output;
        // The sign of the applied angle picks the direction word; the magnitude is 19 at both
        // ends.
        expectLines(run.output, {applied > 0 ? "Straightening : 19 degrees clockwise"
                                             : "Straightening : 19 degrees counter clockwise"});
        // An output still 320 x 240 means the engine dropped the angle, since straightening here
        // changes the output's dimensions.
        EXPECT_NE(testsupport::identifyFormat(output, "%w %h"), "320 240") << "the photo was not straightened";
    }
}

TEST(WorkflowFilesInTheEngine, TheNineDefaultTemplatesGiveNineDifferentPhotos) {
    TempDir dir;
    const std::string photo = makePhoto(dir);
    std::set<std::string> signatures;
    // Each default template is passed by its file name in the program folder as the engine's
    // config.
    for (const char* name : defaultTemplateNames) {
        const std::string output = dir.file(std::string(name) + ".jpg");
        const auto run = runEngine(photo, output, testsupport::programFolder() + "/" + name);
        ASSERT_EQ(run.status, 0) << name << "\n" << run.output;
        // "%#" is ImageMagick's signature of the pixel data; the mean and standard deviation after
        // it are only printed to the log.
        const std::string stats = testsupport::identifyFormat(output, "%# %[fx:mean] %[fx:standard_deviation]");
        std::cout << name << ": " << stats.substr(stats.find(' ') + 1) << "\n";
        // Only the signature, the text before the first space, goes into the set.
        signatures.insert(stats.substr(0, stats.find(' ')));
    }
    // A set as large as the name list means no two templates produced identical pixels.
    EXPECT_EQ(signatures.size(), defaultTemplateNames.size());
}

}  // namespace
}  // namespace glimora
