// The batch dialog on Qt's offscreen platform, driving stand-in drivers
// (scripts that print what the real driver prints, slowly, split, or not at
// all) and the real driver with the real engine.
#include "app/windows/batchProcessView.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <functional>

#include "ScriptedPrompts.h"
#include "app/core/batchCore.h"
#include "app/core/workflowWriter.h"
#include "app/core/workflowGolden.h"
#include "support/EnvGuard.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace glimora {
namespace {

using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

// A hang guard, not a measure.
constexpr qint64 HangGuardMs = 60000;

// Polls `done` between short event-loop turns so process output, timers and signals from the
// dialog get delivered. It returns false once the hang guard passes, so an
// `ASSERT_TRUE(runUntil(...))` fails the test instead of blocking the run.
bool runUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > HangGuardMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qWait(5);
    }
    return true;
}

class BatchDialogTest : public ::testing::Test {
protected:
    testsupport::TempDir dir{"glimora-batch"};
    // Members initialise in declaration order, so `dir` exists before TMPDIR is pointed at it.
    // Temp files the dialog's helpers create then land inside the test's own folder.
    testsupport::EnvGuard tmp{"TMPDIR", dir.path()};
    glimoratest::ScriptedPrompts prompts;
    Strings photos = {dir.file("a.jpg"), dir.file("b b.jpg"), dir.file("c.jpg")};

    // A program folder holding a stand-in driver script.
    std::string standInFolder(const std::string& script) {
        // Every call uses the same `bin` folder and driver name, so a second call in one test
        // would overwrite the first script.
        const std::string folder = dir.file("bin");
        fs::create_directories(folder);
        const std::string driver = folder + "/" + BatchDriverName;
        testsupport::writeFile(driver, "#!/bin/sh\n" + script);
        ::chmod(driver.c_str(), 0755);
        return folder;
    }

    // The program folder gets a trailing slash here, while the view is given the folder without
    // one.
    std::string workflowBytes(const std::string& programFolder) {
        return workflowFileBytes(glimoratest::defaultState(programFolder + "/"), glimoratest::anyFileExists);
    }
};

TEST_F(BatchDialogTest, ShowsTheSummaryOfTheWorkflowFile) {
    auto state = glimoratest::defaultState("/opt/v/");
    state.controls.inputFolderChoice = false;
    state.controls.folderBoxText = "/data/out/";
    state.controls.extensionLabel = ".png";
    state.r.convertToBW = true;
    TbatchTempFiles files(workflowFileBytes(state, glimoratest::anyFileExists), batchListBytes(photos));
    TbatchProcessView view(files.workflowFile(), files.listFile(), photos, "/opt/v", prompts);
    // 423 is the summary height. Running shrinks the dialog to 140, and a failed start restores
    // 423 (see the missing-driver test).
    EXPECT_EQ(view.size(), QSize(739, 423));
    EXPECT_EQ(view.toolItemsLit(), (std::array<bool, 7>{true, false, false, false, false, true, false}));
    EXPECT_EQ(view.summary().formatName, "PNG");
    EXPECT_EQ(view.summary().outputFolder, "/data/out/");
    EXPECT_EQ(view.titleText(), "Batch processing");
    EXPECT_FALSE(view.startButton()->isHidden());
    EXPECT_TRUE(view.cancelButton()->isHidden());
    EXPECT_TRUE(view.progressBar()->isHidden());
    // Esc does nothing.
    view.reject();
    EXPECT_EQ(view.state(), TbatchProcessView::Tstate::Summary);
}

TEST_F(BatchDialogTest, FollowsDoneLinesToTheEndEvenWhenOneArrivesInTwoPieces) {
    // The script records its arguments next to itself as "$0.args". It splits the second done line
    // across two writes and ends it with CRLF, so the view must join partial reads and drop the
    // carriage return before parsing.
    const std::string folder = standInFolder(
        "echo \"Configuration file: $1\"\n"
        "printf '%s\\n' \"$@\" > \"$0.args\"\n"
        "sleep 0.3; echo '#done 1/3'\n"
        "sleep 0.3; printf '#do'; sleep 0.3; printf 'ne 2/3\\r\\n'\n"
        "sleep 0.3; echo '#done 3/3'; echo 'Processing complete.'\n");
    std::string workflow, list;
    {
        TbatchTempFiles files(workflowBytes(folder), batchListBytes(photos));
        workflow = files.workflowFile();
        list = files.listFile();
        TbatchProcessView view(workflow, list, photos, folder, prompts);
        view.show();
        QTest::mouseClick(view.startButton(), Qt::LeftButton);
        EXPECT_EQ(view.height(), 140);
        // With 3 photos the bar runs 0..4. Start sets it to 1, and each "#done n/3" line sets it
        // to n+1, which gives the expected 1, 2, 3, 4.
        EXPECT_EQ(view.progressBar()->maximum(), 4);
        EXPECT_FALSE(view.cancelButton()->isHidden());
        EXPECT_TRUE(view.titleCloseButton()->isHidden());
        Strings titles = {view.titleText().toStdString()};
        std::vector<int> values = {view.progressBar()->value()};
        QObject::connect(&view, &TbatchProcessView::progressed, [&] {
            titles.push_back(view.titleText().toStdString());
            values.push_back(view.progressBar()->value());
        });
        ASSERT_TRUE(runUntil([&] { return view.state() == TbatchProcessView::Tstate::Done; }));
        // The first entry is the title right after Start. Each later one is the title after a done
        // line, echoing that line's count, so "Processing 1/3" appears twice.
        EXPECT_EQ(titles, (Strings{"Processing 1/3", "Processing 1/3", "Processing 2/3", "Processing 3/3"}));
        EXPECT_EQ(values, (std::vector<int>{1, 2, 3, 4}));
        EXPECT_TRUE(view.outcome().complete);
        EXPECT_EQ(view.doneText(), "Done: 3 of 3 photos corrected.");
        EXPECT_FALSE(view.closingButton()->isHidden());
        EXPECT_TRUE(view.photosLeft(true).empty());
        // photosLeft(true) lists only the photos still unprocessed; photosLeft(false) returns the
        // whole list whatever the outcome.
        EXPECT_EQ(view.photosLeft(false), photos);
        // `printf '%s\n' "$@"` writes one argument per line: workflow file, list file, then three
        // values from the default state.
        EXPECT_EQ(testsupport::readAll(folder + "/" + BatchDriverName + ".args"),
                  workflow + "\n" + list + "\n#SAMEASORIGINAL\n_vt\n.jpg\n");
        QTest::mouseClick(view.closingButton(), Qt::LeftButton);
        EXPECT_EQ(view.result(), QDialog::Accepted);
    }
    EXPECT_FALSE(fs::exists(workflow));
    EXPECT_FALSE(fs::exists(list));
}

// Enter, as a user presses it on the dialog just opened, starts the batch;
// while it runs Enter presses nothing (a second one must not cancel it);
// once it is done Enter closes the dialog.
TEST_F(BatchDialogTest, EnterStartsTheBatchThenPressesNothingUntilItIsDone) {
    const std::string go = dir.file("go");
    // The loop holds the driver after its first done line until the test creates `go`, keeping the
    // dialog in Running for the second Enter.
    const std::string folder = standInFolder("echo '#done 1/3'\nwhile [ ! -e '" + go +
                                             "' ]; do sleep 0.05; done\necho '#done 2/3'\necho '#done 3/3'\n");
    TbatchTempFiles files(workflowBytes(folder), batchListBytes(photos));
    TbatchProcessView view(files.workflowFile(), files.listFile(), photos, folder, prompts);
    view.show();
    view.activateWindow();
    // The key click goes to the window handle, so the window must be active or Enter may reach
    // nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    const auto pressEnter = [&] { QTest::keyClick(view.windowHandle(), Qt::Key_Return); };

    pressEnter();
    ASSERT_EQ(view.state(), TbatchProcessView::Tstate::Running);
    EXPECT_TRUE(view.isVisible());
    ASSERT_TRUE(runUntil([&] { return view.titleText() == "Processing 1/3"; }));
    pressEnter();
    // Lets any queued handling of the second Enter run before the state and the Cancel button are
    // checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(view.state(), TbatchProcessView::Tstate::Running);
    EXPECT_TRUE(view.cancelButton()->isEnabled());

    testsupport::writeFile(go, "");
    ASSERT_TRUE(runUntil([&] { return view.state() == TbatchProcessView::Tstate::Done; }));
    EXPECT_EQ(view.doneText(), "Done: 3 of 3 photos corrected.");
    pressEnter();
    EXPECT_FALSE(view.isVisible());
    EXPECT_EQ(view.result(), QDialog::Accepted);
}

TEST_F(BatchDialogTest, ADriverThatStopsEarlyGivesAnIncompleteEndAndKeepsTheRest) {
    const std::string folder =
        standInFolder("echo '#done 1/3'\necho 'Failed to execute command line: \"/x/vantorellEngine\"'\nexit 1\n");
    TbatchTempFiles files(workflowBytes(folder), batchListBytes(photos));
    TbatchProcessView view(files.workflowFile(), files.listFile(), photos, folder, prompts);
    QTest::mouseClick(view.startButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return view.state() == TbatchProcessView::Tstate::Done; }));
    EXPECT_FALSE(view.outcome().complete);
    EXPECT_EQ(view.photosLeft(true), (Strings{photos[1], photos[2]}));
    EXPECT_EQ(view.photosLeft(false), photos);
    // The done text both counts the failures and quotes the driver's own error line.
    EXPECT_NE(view.doneText().indexOf("2 of 3 photos failed"), -1) << view.doneText().toStdString();
    EXPECT_NE(view.doneText().indexOf("Failed to execute command line"), -1);
}

TEST_F(BatchDialogTest, TheDriverInheritsOnlyItsStandardDescriptors) {
    // An open descriptor of the editor's own, without close-on-exec.
    const int leaked = ::open(dir.file("editor-own.txt").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(leaked, 3);
    const std::string seen = dir.file("fds.txt");
    const std::string folder =
        standInFolder("ls -l /proc/$$/fd | grep -c editor-own > '" + seen + "'\necho '#done 3/3'\n");
    TbatchTempFiles files(workflowBytes(folder), batchListBytes(photos));
    TbatchProcessView view(files.workflowFile(), files.listFile(), photos, folder, prompts);
    QTest::mouseClick(view.startButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return view.state() == TbatchProcessView::Tstate::Done; }));
    ::close(leaked);
    EXPECT_EQ(testsupport::readAll(seen), "0\n") << "the driver holds the editor's own file open";
}

TEST_F(BatchDialogTest, CancelEndsTheDriverAndClosesTheDialogKeepingTheList) {
    // The driver blocks in `wait` on a long sleep, keeping it alive until Cancel. The sleep's
    // output goes to /dev/null.
    const std::string folder = standInFolder("echo '#done 1/3'\nsleep 30 >/dev/null &\nwait\n");
    TbatchTempFiles files(workflowBytes(folder), batchListBytes(photos));
    TbatchProcessView view(files.workflowFile(), files.listFile(), photos, folder, prompts);
    view.show();
    QTest::mouseClick(view.startButton(), Qt::LeftButton);
    // Value 2 confirms the first done line was handled before Cancel is clicked.
    ASSERT_TRUE(runUntil([&] { return view.titleText() == "Processing 1/3" && view.progressBar()->value() == 2; }));
    QTest::mouseClick(view.cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return view.state() == TbatchProcessView::Tstate::Cancelled; }));
    EXPECT_EQ(view.result(), QDialog::Rejected);
    EXPECT_FALSE(view.isVisible());
    // Even with one photo reported done, a cancelled run hands back the entire list as left.
    EXPECT_EQ(view.photosLeft(true), photos);
}

TEST_F(BatchDialogTest, AMissingDriverIsReportedAndTheSummaryComesBack) {
    // An existing folder with no driver in it, so starting fails at launch rather than in the
    // driver.
    const std::string folder = dir.file("empty-bin");
    fs::create_directories(folder);
    TbatchTempFiles files(workflowBytes(folder), batchListBytes(photos));
    TbatchProcessView view(files.workflowFile(), files.listFile(), photos, folder, prompts);
    QTest::mouseClick(view.startButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return view.state() == TbatchProcessView::Tstate::Summary; }));
    ASSERT_EQ(prompts.errors.size(), 1u);
    // The error names the expected driver program.
    EXPECT_NE(prompts.errors[0].indexOf("glimorabatchprocessor"), -1);
    EXPECT_EQ(view.height(), 423);
    EXPECT_FALSE(view.startButton()->isHidden());
    EXPECT_FALSE(view.titleCloseButton()->isHidden());
    EXPECT_TRUE(view.titleCloseButton()->isEnabled());
}

TEST_F(BatchDialogTest, TheRealDriverAndEngineCorrectTwoPhotosAndKeepTheUnreadableOne) {
    const std::string good1 = dir.file("one.jpg"), good2 = dir.file("two three.png"), bad = dir.file("bad.jpg");
    // ImageMagick's `convert` makes two small readable photos; the second is a PNG whose name
    // holds a space.
    testsupport::runTool("convert", {"-size", "64x48", "gradient:navy-orange", good1});
    testsupport::runTool("convert", {"-size", "64x48", "plasma:fractal", good2});
    testsupport::writeFile(bad, "this is no photo");
    const Strings list = {good1, bad, good2};
    const std::string bin = testsupport::programFolder();
    TbatchTempFiles files(workflowBytes(bin), batchListBytes(list));
    TbatchProcessView view(files.workflowFile(), files.listFile(), list, bin, prompts);
    QTest::mouseClick(view.startButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return view.state() == TbatchProcessView::Tstate::Done; }));
    EXPECT_TRUE(fs::exists(dir.file("one_vt.jpg")));
    // Output takes the "_vt" suffix and the ".jpg" extension from the workflow even for the PNG
    // input.
    EXPECT_TRUE(fs::exists(dir.file("two three_vt.jpg")));
    EXPECT_FALSE(fs::exists(dir.file("bad_vt.jpg")));
    EXPECT_EQ(view.outcome().failed, 1);
    EXPECT_EQ(view.photosLeft(true), Strings{bad});
    EXPECT_EQ(view.doneText(), "Incomplete: 1 of 3 photos failed and got no output.");
    // A failed photo still advances the bar, so it reaches 4 as in a fully successful run.
    EXPECT_EQ(view.progressBar()->value(), 4);
}

}  // namespace
}  // namespace glimora
