// The main window on Qt's offscreen platform, driven through its own
// buttons and its controller: the roads of opening, processing, saving and
// closing with a stand-in engine that can be slowed down or made to fail,
// and with the real engine on photos made by ImageMagick.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SettingsAndPhotos.h"
#include "StandInProcessor.h"
#include "WindowFixture.h"
#include "app/core/vantorellProcessorU.h"
#include "app/widgets/PhotoView.h"
#include "app/widgets/StatusBox.h"
#include "app/windows/colorpickerWindow.h"
#include "app/windows/controlsViewU.h"
#include "app/windows/eqWindow.h"
#include "app/windows/histogramWindow.h"
#include "app/windows/loupeWindow.h"
#include "app/windows/mainWindow.h"
#include "app/windows/workflowTemplatesForm.h"
#include "support/EnvGuard.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

using glimoratest::MainWindowTest;
using glimoratest::kMaximized;

using glimora::TmainWindowForm;
using glimora::TpathRoad;
using glimoratest::StandInProcessor;
using glimoratest::StandInScript;
using glimoratest::defaultKeys;
using glimoratest::makePhoto;
using glimoratest::storedKeys;
namespace fs = std::filesystem;

// Start-up.

TEST_F(MainWindowTest, StartsOnTheStartScreenUnderItsTitle) {
    startWithStandIn();
    EXPECT_EQ(window->windowTitle(), "GLIMORA PRO");
    // isNormaSize stays false here and turns true once a photo opens into the work view, so it
    // tells the start screen from the work view.
    EXPECT_FALSE(window->isNormaSize());
    EXPECT_FALSE(window->originalView()->isVisible());
    EXPECT_FALSE(window->improvedView()->isVisible());
    EXPECT_FALSE(window->thumbnails()->isVisible());
    EXPECT_FALSE(window->saveButton()->isEnabled());
    EXPECT_EQ(script->opens, 0);
}

// Opening and processing, with either engine.

enum class Engine { StandIn, Real };

// GoogleTest calls this to print the parameter in failure messages; without it the enum would be
// printed as raw bytes.
void PrintTo(Engine engine, std::ostream* out) { *out << (engine == Engine::StandIn ? "StandIn" : "RealEngine"); }

// Gives the suffix of each instantiated test's name, so a run reads as
// Engines/MainWindowEngineTest.<test>/StandIn or /RealEngine.
std::string engineName(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::StandIn ? "StandIn" : "RealEngine";
}

// Each TEST_P on this fixture runs once per engine value listed in the instantiation below.
class MainWindowEngineTest : public MainWindowTest, public ::testing::WithParamInterface<Engine> {
protected:
    void startWithEngine() {
        if (GetParam() == Engine::StandIn)
            startWithStandIn();
        else
            startWithRealEngine();
    }
    std::string expectedPixelSize() const {
        return GetParam() == Engine::StandIn ? std::to_string(StandInProcessor::PhotoWidth) + " x " +
                                                   std::to_string(StandInProcessor::PhotoHeight)
                                             : "300 x 200";
    }
};

TEST_P(MainWindowEngineTest, DroppedPhotoOpensIntoTheWorkViewWithBothViewsAttached) {
    a = photo("a.jpg");
    startWithEngine();
    controller().addPaths({a}, TpathRoad::StartScreenDrop);
    ASSERT_TRUE(settleOpened());

    EXPECT_TRUE(window->isNormaSize());
    // Opening a photo starts exactly one processing run of its own, before any request is made.
    EXPECT_EQ(controller().processRuns, 1);
    ASSERT_EQ(window->thumbnails()->count(), 1);
    EXPECT_EQ(window->thumbnails()->item(0)->text(), "a.jpg");
    EXPECT_TRUE(window->thumbnails()->isVisible());
    EXPECT_FALSE(processor->editedBitmap().empty());
    expectViewsShowProcessor();
    expectUnlocked();
    EXPECT_TRUE(window->saveButton()->isEnabled());
    EXPECT_FALSE(window->statusBox()->isVisible());
    // The proposed output name is the photo's stem with "_vt" added, so a.jpg gives "a_vt".
    EXPECT_EQ(window->nameBox()->text(), "a_vt");
    // The info line begins with stem, format and pixel size between bars. With the real engine
    // that is "a |JPEG|300 x 200|", and anything after the last bar is not checked.
    EXPECT_TRUE(window->infoText().startsWith(QString::fromStdString("a |JPEG|" + expectedPixelSize() + "|")))
        << window->infoText().toStdString();
    EXPECT_EQ(window->lastNotice(), "");
}

TEST_P(MainWindowEngineTest, RequestsWhileProcessingRunGiveExactlyOneMoreRun) {
    a = photo("a.jpg");
    startWithEngine();
    controller().addPaths({a}, TpathRoad::StartScreenDrop);
    ASSERT_TRUE(settleOpened());
    ASSERT_EQ(controller().processRuns, 1);

    // The first request starts a run at once; the next ones find it
    // running and are remembered as one.
    controller().processPhoto();
    // The request must start its run before processPhoto returns; otherwise the two requests below
    // would not find it running.
    ASSERT_TRUE(controller().anyTaskRunning());
    EXPECT_FALSE(window->saveButton()->isEnabled()) << "Save stays unavailable while the engine processes";
    controller().processPhoto();
    controller().processPhoto();
    // One run from the opening, one from the first request and one for the two remembered
    // requests: 1 + 1 + 1 = 3.
    ASSERT_TRUE(settle([&] { return controller().processRuns >= 3; }));
    // Anything else that was queued would have run by now.
    QTest::qWait(300);
    EXPECT_FALSE(controller().anyTaskRunning());
    // Exactly three: the two requests made during the run collapse into a single extra run rather
    // than two.
    EXPECT_EQ(controller().processRuns, 3);
    if (GetParam() == Engine::StandIn) {
        EXPECT_EQ(script->processes, 3);
        EXPECT_EQ(script->writesDuringWork, 0) << "the engine's settings changed under a running worker";
    }
    expectViewsShowProcessor();
    expectUnlocked();
    EXPECT_TRUE(window->saveButton()->isEnabled());
}

// Both engines are listed, so every TEST_P above runs twice, named by engineName.
INSTANTIATE_TEST_SUITE_P(Engines, MainWindowEngineTest, ::testing::Values(Engine::StandIn, Engine::Real), engineName);

TEST_F(MainWindowTest, ProcessingRequestedDuringASlowSaveRunsOnceAfterIt) {
    a = photo("a.jpg");
    startWithStandIn();
    // Saved photos stay, nothing else is loaded: only the request can start a run.
    controller().setSavedPhotosAction(false, false);
    controller().addPaths({a}, TpathRoad::StartScreenDrop);
    ASSERT_TRUE(settleOpened());

    // The delay keeps the save running long enough for both requests to arrive while it is still
    // busy.
    script->saveDelayMs = 400;
    window->saveButton()->click();
    ASSERT_TRUE(controller().anyTaskRunning());
    EXPECT_FALSE(window->saveButton()->isEnabled()) << "Save stays unavailable while a task runs";
    // Both requests land during the save and must give a single run after it: the opening's run
    // plus one makes 2.
    controller().processPhoto();
    controller().processPhoto();
    ASSERT_TRUE(settle([&] { return controller().processRuns >= 2; }));
    // Waiting longer lets any second queued run show up before the exact count is checked.
    QTest::qWait(300);
    EXPECT_EQ(controller().processRuns, 2);
    EXPECT_EQ(script->saves, 1);
    EXPECT_EQ(script->writesDuringWork, 0);
    expectViewsShowProcessor();
}

// Drops: onto the start screen they open the first photo; onto a work
// view that holds photos they only add.
TEST_F(MainWindowTest, DropsFillTheStripAndOpenOnlyFromTheStartScreen) {
    const std::string folder = dir.file("drop");
    // Made out of name order; a text file and a subfolder are passed over.
    makePhoto(folder + "/zeta.jpg", "120x80");
    makePhoto(folder + "/alpha.jpg", "120x80");
    makePhoto(folder + "/sub/inner.jpg", "120x80");
    testsupport::writeFile(folder + "/notes.txt", "not a photo\n");
    const std::string later = photo("later.jpg");
    startWithStandIn();

    // The window gets a drag-enter and then a drop, as a real drag would deliver them. If the
    // enter is not accepted, the window would ignore the drop. The ASSERT only leaves this lambda,
    // which is why each call is wrapped in ASSERT_NO_FATAL_FAILURE.
    const auto drop = [&](const std::string& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
        const QPoint at = window->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &dropped);
    };
    ASSERT_NO_FATAL_FAILURE(drop(folder));
    ASSERT_TRUE(settleOpened());
    EXPECT_TRUE(window->isNormaSize());
    // Only the two photos directly in the folder are listed, in name order, although zeta.jpg was
    // made first.
    ASSERT_EQ(window->thumbnails()->count(), 2);
    EXPECT_EQ(window->thumbnails()->item(0)->text(), "alpha.jpg");
    EXPECT_EQ(window->thumbnails()->item(1)->text(), "zeta.jpg");
    // Of the folder's photos, only the first in name order is opened.
    EXPECT_EQ(script->openedFiles(), std::vector<std::string>{folder + "/alpha.jpg"});

    ASSERT_NO_FATAL_FAILURE(drop(later));
    ASSERT_TRUE(settle([] { return true; }));
    EXPECT_EQ(window->thumbnails()->count(), 3);
    // The second drop finds photos already in the strip, so it adds later.jpg without a second
    // opening and alpha.jpg stays current.
    EXPECT_EQ(script->opens, 1) << "a drop onto a filled strip opened a photo";
    EXPECT_EQ(controller().currentPhoto, folder + "/alpha.jpg");
}

// Saving.

struct SaveCase {
    // Used both as the printed parameter and as the instantiated test's name.
    const char* name;
    bool fail;
    bool writeNothing;
};

void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.name; }

class MainWindowSaveTest : public MainWindowTest, public ::testing::WithParamInterface<SaveCase> {};

// Two photos, saved photos leave the list and the next one is loaded: a
// save that did not write its file must keep everything as it was.
TEST_P(MainWindowSaveTest, OnlyAWrittenFileCountsAsSaved) {
    const SaveCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(openTwoPhotos(true, true));

    script->failSave = c.fail;
    script->saveWritesNothing = c.writeNothing;
    window->saveButton()->click();
    // A save counts as done only when it neither fails nor skips writing.
    const bool succeeds = !c.fail && !c.writeNothing;
    // After a good save, the next photo is loaded and its opening runs once more, giving 2 runs. A
    // failed save leaves the count at the opening's 1.
    ASSERT_TRUE(settle([&] { return script->saves == 1 && controller().processRuns == (succeeds ? 2 : 1); }));
    // The short wait lets any late events of the save's end arrive before the state is checked.
    QTest::qWait(100);
    // All three outcomes aim at the same output file beside the photo, named from the default
    // "a_vt".
    ASSERT_EQ(script->savedFiles(), std::vector<std::string>{dir.file("a_vt.jpg")});

    if (succeeds) {
        EXPECT_TRUE(fs::exists(dir.file("a_vt.jpg")));
        EXPECT_EQ(controller().todo.count(), 1);
        EXPECT_EQ(controller().currentPhoto, b);
        EXPECT_EQ(script->openedFiles(), (std::vector<std::string>{a, b}));
        EXPECT_FALSE(savedNotice()->isVisible()) << "the notice stayed beside the next photo";
        EXPECT_EQ(window->lastNotice(), "");
        EXPECT_EQ(window->thumbnails()->count(), 1);
    } else {
        EXPECT_EQ(controller().todo.count(), 2);
        EXPECT_EQ(controller().todo.selected, 0);
        EXPECT_EQ(window->thumbnails()->currentRow(), 0);
        EXPECT_EQ(controller().currentPhoto, a);
        EXPECT_EQ(script->openedFiles(), std::vector<std::string>{a}) << "no next photo after a failed save";
        EXPECT_FALSE(savedNotice()->isVisible());
        EXPECT_TRUE(window->lastNotice().startsWith("The photo could not be saved")) << window->lastNotice().toStdString();
        EXPECT_EQ(controller().processRuns, 1);
        EXPECT_EQ(window->thumbnails()->count(), 2);
    }
    expectViewsShowProcessor();
    expectUnlocked();
    EXPECT_TRUE(window->saveButton()->isEnabled());
}

// Each outcome becomes its own test, named after the case's name field.
INSTANTIATE_TEST_SUITE_P(Outcomes, MainWindowSaveTest,
                         ::testing::Values(SaveCase{"Written", false, false}, SaveCase{"Throws", true, false},
                                           SaveCase{"WritesNothing", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, SaveFinishLeavesTheViewsDetachedWhileTheNextPhotoOpens) {
    ASSERT_NO_FATAL_FAILURE(openTwoPhotos(true, true));
    // Slowing the next photo's opening keeps it running when the save's roadFinished signal fires.
    script->openDelayMs = 300;
    // What the views show at the very end of the save's finish, when the
    // next photo's opening has already begun.
    bool looked = false;
    const void* originalAtFinish = nullptr;
    const void* editedAtFinish = nullptr;
    bool openingAtFinish = false;
    bool noticeAtFinish = false;
    // The handler records state on the first roadFinished seen after one save. Earlier signals
    // from the openings have saves at 0, and later ones are skipped by the looked flag.
    QObject::connect(&controller(), &glimora::TmainWindowController::roadFinished, window.get(), [&] {
        if (looked || script->saves != 1) return;
        looked = true;
        originalAtFinish = window->originalView()->bitmap();
        editedAtFinish = window->improvedView()->bitmap();
        // A task runs while the open counter still stands at the first photo's opening, so the
        // next opening is under way but not yet counted.
        openingAtFinish = controller().anyTaskRunning() && script->opens == 1;
        noticeAtFinish = savedNotice()->isVisible();
    });
    window->saveButton()->click();
    ASSERT_TRUE(settleOpened(2));
    ASSERT_TRUE(looked);
    EXPECT_TRUE(openingAtFinish);
    // A null bitmap means the view has let go of the engine's layer.
    EXPECT_EQ(originalAtFinish, nullptr) << "the view shows a layer the opening rewrites";
    EXPECT_EQ(editedAtFinish, nullptr);
    // The save is told while the next photo opens; its first run ends that.
    EXPECT_TRUE(noticeAtFinish);
    EXPECT_FALSE(savedNotice()->isVisible());
    EXPECT_EQ(controller().currentPhoto, b);
    expectViewsShowProcessor();
}

TEST_F(MainWindowTest, ProcessingGivesUpAfterThreeAttemptsWithANotice) {
    a = photo("a.jpg");
    startWithStandIn();
    // Every processing attempt fails from the start, including the opening's own run.
    script->failProcess = true;
    controller().addPaths({a}, TpathRoad::StartScreenDrop);
    ASSERT_TRUE(settleOpened());
    QTest::qWait(100);
    EXPECT_EQ(script->processes, 3) << "three attempts, then the run counts as failed";
    // The three attempts make up a single run, so processRuns counts 1.
    EXPECT_EQ(controller().processRuns, 1);
    EXPECT_TRUE(window->lastNotice().startsWith("Processing failed")) << window->lastNotice().toStdString();
    EXPECT_FALSE(window->statusBox()->isVisible());
    expectUnlocked();
    // The edited layer holds no finished correction: nothing to show or save.
    EXPECT_EQ(window->improvedView()->bitmap(), nullptr);
    EXPECT_FALSE(window->saveButton()->isEnabled());
    // Calling the controller directly, past the disabled button, must still write nothing.
    controller().saveOutputImage();
    QTest::qWait(100);
    EXPECT_EQ(script->saves, 0);

    script->failProcess = false;
    controller().processPhoto();
    // The good run is the second run counted, which settleOpened(2) waits for.
    ASSERT_TRUE(settleOpened(2));
    EXPECT_TRUE(window->saveButton()->isEnabled()) << "a good run makes the photo savable again";
    expectViewsShowProcessor();
}

TEST_F(MainWindowTest, ARequestDuringAnOpeningRunsOnlyOnce) {
    ASSERT_NO_FATAL_FAILURE(openTwoPhotos(false, false));
    // The delay keeps the opening of the second photo running when the request arrives.
    script->openDelayMs = 300;
    controller().thumbnailsImageSelect(1);
    ASSERT_TRUE(controller().anyTaskRunning());
    // The opening's own first run takes this request with it.
    controller().processPhoto();
    ASSERT_TRUE(settleOpened(2));
    QTest::qWait(300);
    // One run for each opening; the request adds none, because the second opening's run covers it.
    EXPECT_EQ(controller().processRuns, 2);
    EXPECT_EQ(script->processes, 2);
}

TEST_F(MainWindowTest, TheViewsLetGoOfTheLayersWhileASaveWrites) {
    a = photo("a.jpg");
    startWithStandIn();
    controller().setSavedPhotosAction(false, false);
    controller().addPaths({a}, TpathRoad::StartScreenDrop);
    ASSERT_TRUE(settleOpened());
    // The save is held so the views can be checked while it is still writing.
    script->saveDelayMs = 300;
    window->saveButton()->click();
    ASSERT_TRUE(controller().anyTaskRunning());
    EXPECT_EQ(window->originalView()->bitmap(), nullptr);
    EXPECT_EQ(window->improvedView()->bitmap(), nullptr) << "writing may flatten the edited layer in place";
    ASSERT_TRUE(settle([&] { return script->saves == 1; }));
    expectViewsShowProcessor();
}

TEST_F(MainWindowTest, NothingIsSavedOnceTheWindowIsClosing) {
    a = photo("a.jpg");
    startWithStandIn();
    controller().addPaths({a}, TpathRoad::StartScreenDrop);
    ASSERT_TRUE(settleOpened());
    // A close accepted while a question was still on screen.
    ASSERT_TRUE(controller().requestClose());
    // Both requests come after the accepted close: saves stay at 0 and processRuns stays at the
    // opening's 1.
    controller().saveOutputImage();
    controller().processPhoto();
    QTest::qWait(100);
    EXPECT_EQ(script->saves, 0);
    EXPECT_EQ(controller().processRuns, 1);
}

// Opening failures.

TEST_F(MainWindowTest, FailedOpenProcessesNothingAndDisablesSaveUntilAGoodOpen) {
    a = photo("a.jpg");
    b = photo("b.jpg");
    startWithStandIn();
    script->failOpen = true;
    // Two photos are dropped, but only the first is tried, since opens settles at 1.
    controller().addPaths({a, b}, TpathRoad::StartScreenDrop);
    ASSERT_TRUE(settle([&] { return script->opens == 1; }));
    QTest::qWait(100);

    // A failed open starts no run and no engine setup, so the counters all stay at zero.
    EXPECT_EQ(controller().processRuns, 0);
    EXPECT_EQ(script->processes, 0);
    EXPECT_EQ(script->engineSetups, 0);
    EXPECT_FALSE(window->saveButton()->isEnabled());
    EXPECT_TRUE(window->lastNotice().contains("could not be opened")) << window->lastNotice().toStdString();
    EXPECT_TRUE(window->lastNotice().contains("a.jpg"));
    // The photo that failed to open stays in the list next to the other.
    EXPECT_EQ(controller().todo.count(), 2);
    EXPECT_EQ(window->thumbnails()->count(), 2);
    EXPECT_FALSE(window->statusBox()->isVisible());
    expectUnlocked();
    // Nothing to save and nothing to process until a photo opens.
    controller().saveOutputImage();
    controller().processPhoto();
    EXPECT_FALSE(controller().anyTaskRunning());
    EXPECT_EQ(script->saves, 0);
    EXPECT_EQ(script->processes, 0);

    // The user picks the second photo, which opens.
    script->failOpen = false;
    QListWidget* strip = window->thumbnails();
    // A mouse click on the second entry is a user selection and opens that photo. A selection set
    // by the program, as in the later test, does not.
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, strip->visualItemRect(strip->item(1)).center());
    ASSERT_TRUE(settleOpened());
    EXPECT_EQ(controller().currentPhoto, b);
    EXPECT_TRUE(window->saveButton()->isEnabled());
    expectViewsShowProcessor();
}

// The window's dark style must not leave a message unreadable: the notice
// box keeps the system's light background, so its text has to stand out
// from it.
TEST_F(MainWindowTest, NoticeTextStandsOutFromItsBackground) {
    a = photo("a.jpg");
    startWithStandIn();
    // A failed open is used only to bring up a notice box.
    script->failOpen = true;
    controller().addPaths({a}, TpathRoad::StartScreenDrop);
    ASSERT_TRUE(settle([&] { return script->opens == 1; }));
    ASSERT_FALSE(window->lastNotice().isEmpty());

    // Exactly one message box is expected among the window's children, so front() is the notice.
    const auto boxes = window->findChildren<QMessageBox*>();
    ASSERT_EQ(boxes.size(), 1);
    QMessageBox* box = boxes.front();
    // The box may appear later than the notice text is set, so the test waits until it is visible.
    ASSERT_TRUE(runUntil([&] { return box->isVisible(); }));
    // qt_msgbox_label is the object name Qt gives a QMessageBox's text label.
    auto* text = box->findChild<QLabel*>("qt_msgbox_label");
    ASSERT_NE(text, nullptr);
    const QImage picture = box->grab().toImage();
    // The label's rectangle is mapped into the box's coordinates so it can be read from the box's
    // grabbed picture.
    const QRect area(text->mapTo(box, QPoint(0, 0)), text->size());
    // Luminance on 0..255; the label's corner is background.
    const auto luminance = [](QRgb c) { return 0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c); };
    const double background = luminance(picture.pixel(area.topLeft()));
    double strongest = 0;
    // Every pixel of the label is compared with the corner's background, and only the largest
    // difference is kept.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            strongest = std::max(strongest, std::abs(luminance(picture.pixel(x, y)) - background));
    // The test needs a difference above 100 on the 0..255 scale. Black text on white differs by
    // 255 and passes. Text of grey 200 on white differs by 55 and fails.
    EXPECT_GT(strongest, 100) << "notice text barely differs from its background (luminance "
                              << background << ", largest difference " << strongest << ")";
}

TEST_F(MainWindowTest, ProgramSelectionInTheStripOpensNothing) {
    ASSERT_NO_FATAL_FAILURE(openTwoPhotos(true, false));
    // setCurrentRow changes the selection from code rather than through a click.
    window->thumbnails()->setCurrentRow(1);
    // The wait gives any opening time to start before the checks that none did.
    QTest::qWait(200);
    EXPECT_FALSE(controller().anyTaskRunning());
    EXPECT_EQ(script->opens, 1);
    EXPECT_EQ(controller().currentPhoto, a);
}

// Closing.

struct CloseCase {
    const char* name;
    // A pointer to the script member whose delay slows the chosen step.
    std::atomic<int> StandInScript::*delay;
    std::atomic<int> StandInScript::*counter;  // the slow step's counter
};

void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

class MainWindowCloseTest : public MainWindowTest, public ::testing::WithParamInterface<CloseCase> {};

// Records what had ended when the window disappeared.
class HideWatch : public QObject {
public:
    // Keeps a reference to the script, which must outlive the filter.
    HideWatch(const StandInScript& script, std::atomic<int> StandInScript::*counter)
        : script_(script), counter_(counter) {}
    // Stays at -1 until the first Hide event arrives.
    int atHide = -1;
    bool workingAtHide = false;

protected:
    // Returning false lets the Hide event still reach the window.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide && atHide < 0) {
            // The step's counter is read through the pointer to member at the moment of the first
            // hide.
            atHide = script_.*counter_;
            workingAtHide = script_.working;
        }
        return false;
    }

private:
    const StandInScript& script_;
    std::atomic<int> StandInScript::*counter_;
};

TEST_P(MainWindowCloseTest, CloseWaitsForTheRunningStepThenWritesTheSettings) {
    const CloseCase& c = GetParam();
    // The step under test is found by comparing the delay member pointers.
    const bool slowOpen = c.delay == &StandInScript::openDelayMs;
    // For a slow opening, the photos are made but not yet added, so the opening itself is the step
    // that runs slowly.
    if (slowOpen) {
        a = photo("a.jpg");
        b = photo("b.jpg");
        startWithStandIn();
        controller().setSavedPhotosAction(false, false);
    } else {
        ASSERT_NO_FATAL_FAILURE(openTwoPhotos(false, false));
    }
    // The slow step's count before it starts. The window may hide only once this has risen by
    // exactly one.
    const int before = (*script).*c.counter;
    (*script).*c.delay = 1500;
    HideWatch watch(*script, c.counter);
    window->installEventFilter(&watch);

    if (slowOpen)
        controller().addPaths({a, b}, TpathRoad::StartScreenDrop);
    else if (c.delay == &StandInScript::processDelayMs)
        controller().processPhoto();
    else
        window->saveButton()->click();
    ASSERT_TRUE(controller().anyTaskRunning());
    // close() returns false while a task runs. The window stays up and closes on its own once the
    // step ends.
    EXPECT_FALSE(window->close()) << "the window closed under a running worker";
    EXPECT_TRUE(window->isVisible());
    // No settings are stored until the step has ended.
    EXPECT_TRUE(storedKeys(settingsDatabase()).empty()) << "settings written before the step ended";

    ASSERT_TRUE(runUntil([&] { return !window->isVisible(); }));
    // At the hide, the slow step has been counted once more, and the script no longer reports
    // work.
    EXPECT_EQ(watch.atHide, before + 1) << "the window went before the step ended";
    EXPECT_FALSE(watch.workingAtHide);
    EXPECT_FALSE(controller().anyTaskRunning());
    if (slowOpen) {
        EXPECT_EQ(script->processes, 0) << "nothing new starts once a close is asked for";
    }
    // The held save still writes its file, and no next photo is opened after it.
    if (c.delay == &StandInScript::saveDelayMs) {
        EXPECT_TRUE(fs::exists(dir.file("a_vt.jpg")));
        EXPECT_EQ(script->opens, 1);
    }
    // The stored settings match the default keys for "KEEP" at kMaximized.
    EXPECT_EQ(storedKeys(settingsDatabase()), defaultKeys("KEEP", kMaximized));
    // The busy cursor set for the step is gone once the window has closed.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// One test per slow step, each pairing a delay with the counter that step increments.
INSTANTIATE_TEST_SUITE_P(
    Steps, MainWindowCloseTest,
    ::testing::Values(CloseCase{"Opening", &StandInScript::openDelayMs, &StandInScript::opens},
                      CloseCase{"Processing", &StandInScript::processDelayMs, &StandInScript::processes},
                      CloseCase{"Saving", &StandInScript::saveDelayMs, &StandInScript::saves}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, IdleCloseWritesTheNineDefaults) {
    startWithStandIn();
    // With nothing running, close() is accepted at once and the settings are written immediately.
    EXPECT_TRUE(window->close());
    EXPECT_EQ(storedKeys(settingsDatabase()), defaultKeys("REMOVE", kMaximized));
}

// The application quits by closing every window it shows, and a window that
// refuses its close stops the quit: the program would run on after its main
// window had gone. Each tool window accepts its close and is only hidden.
TEST_F(MainWindowTest, EveryToolWindowAcceptsItsClose) {
    ASSERT_NO_FATAL_FAILURE(openTwoPhotos(false, false));
    // Each tool window is opened by its own route: a call, a signal of the controls view, toggles,
    // and the templates manager's toggle.
    window->showLoupe();
    emit window->controlsView()->showEQbuttonClicked();
    window->toggleHistogramWindow();
    window->toggleColorpickerWindow();
    window->templatesManager()->toggle();
    const std::vector<std::pair<const char*, QWidget*>> tools{
        {"loupe", window->loupeWindow()},
        {"equaliser", window->eqWindow()},
        {"histogram", window->histogramWindow()},
        {"colour picker", window->colorpickerWindow()},
        {"templates manager", window->templatesManager()}};
    // Each tool must be shown, must accept its close and must end up hidden.
    for (const auto& [name, tool] : tools) {
        ASSERT_TRUE(tool && tool->isVisible()) << name << " is not shown";
        EXPECT_TRUE(tool->close()) << name << " refused its close";
        EXPECT_FALSE(tool->isVisible()) << name;
    }
    // Closing the tools leaves the main window shown.
    EXPECT_TRUE(window->isVisible());
}

// The overwrite question, with the real engine and real files.

struct OverwriteCase {
    const char* name;
    // The text typed into the name box before Save, without an extension.
    const char* nameBox;
    // The scripted answer to the overwrite question.
    bool answerYes;
    bool photoReplaced;     // a.jpg's bytes change
    const char* newOutput;  // a file the save makes beside it, or ""
};

void PrintTo(const OverwriteCase& c, std::ostream* out) { *out << c.name; }

class MainWindowOverwriteTest : public MainWindowTest, public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(MainWindowOverwriteTest, SavingOverThePhotoAsksFirst) {
    const OverwriteCase& c = GetParam();
    a = photo("a.jpg");
    // A link beside the photo points at it, so a name that resolves to the photo through the link
    // can be tried.
    fs::create_symlink(a, dir.file("link.jpg"));
    const std::string original = testsupport::readAll(a);
    startWithRealEngine();
    controller().addPaths({a}, TpathRoad::StartScreenDrop);
    ASSERT_TRUE(settleOpened());

    // 1 answers Yes and 0 answers No, with no dialog shown.
    window->setOverwriteAnswerForTests(c.answerYes ? 1 : 0);
    window->nameBox()->setText(c.nameBox);
    window->saveButton()->click();
    ASSERT_TRUE(settle([] { return true; }));

    const std::string now = testsupport::readAll(a);
    if (c.photoReplaced) {
        EXPECT_NE(now, original);
        // The replaced photo now holds the real engine's 300x200 result.
        EXPECT_EQ(testsupport::identifyFormat(a, "%w %h"), "300 200");
    } else {
        EXPECT_EQ(now, original) << "the photo was overwritten";
    }
    // A save happened if the photo was replaced or a new output file was made.
    const bool saved = c.photoReplaced || *c.newOutput;
    if (*c.newOutput) {
        EXPECT_TRUE(fs::exists(dir.file(c.newOutput)));
    }
    // In every case the link is still a link rather than a file written over it.
    EXPECT_TRUE(fs::is_symlink(dir.file("link.jpg")));
    EXPECT_EQ(savedNotice()->isVisible(), saved);
    // A saved photo leaves the to-do list; an unsaved one stays.
    EXPECT_EQ(controller().todo.count(), saved ? 0 : 1);
    EXPECT_EQ(window->lastNotice(), "");
    expectUnlocked();
}

// Another letter case, a link and "./" must all be treated as the photo itself and protected by
// No. The default name "a_vt" makes a_vt.jpg without being asked, even though the answer is No.
INSTANTIATE_TEST_SUITE_P(
    Names, MainWindowOverwriteTest,
    ::testing::Values(OverwriteCase{"OwnNameNo", "a", false, false, ""},
                      OverwriteCase{"OwnNameYes", "a", true, true, ""},
                      OverwriteCase{"OwnNameOtherCaseNo", "A", false, false, ""},
                      OverwriteCase{"LinkToThePhotoNo", "link", false, false, ""},
                      OverwriteCase{"DotSlashNo", "./a", false, false, ""},
                      OverwriteCase{"DefaultNameAsksNothing", "a_vt", false, false, "a_vt.jpg"}),
    [](const auto& info) { return std::string(info.param.name); });

// Another photo of the to-do list as the output: the same question, and No
// leaves both photos as they were.
TEST_F(MainWindowTest, SavingOverAnotherListedPhotoAsksFirst) {
    // Both answers run in one test. The window is reset and both photos are made again each round,
    // so the Yes round starts from fresh bytes.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        window.reset();
        a = photo("a.jpg");
        // b is made in the other orientation, so a's 300x200 result can be told apart from b's own
        // 200x300 picture.
        b = photo("b.jpg", "200x300");
        const std::string aBytes = testsupport::readAll(a), bBytes = testsupport::readAll(b);
        startWithRealEngine();
        controller().setSavedPhotosAction(true, false);
        controller().addPaths({a, b}, TpathRoad::StartScreenDrop);
        ASSERT_TRUE(settleOpened());
        ASSERT_EQ(controller().currentPhoto, a);

        // No keeps everything as it was: the question came before writing.
        window->setOverwriteAnswerForTests(yes ? 1 : 0);
        window->nameBox()->setText("b");
        window->saveButton()->click();
        ASSERT_TRUE(settle([] { return true; }));

        EXPECT_EQ(testsupport::readAll(a), aBytes);
        if (yes) {
            // After Yes, the saved photo leaves the list and only one entry is left.
            EXPECT_EQ(testsupport::identifyFormat(b, "%wx%h"), "300x200") << "b.jpg holds a's result";
            EXPECT_EQ(controller().todo.count(), 1);
        } else {
            EXPECT_EQ(testsupport::readAll(b), bBytes) << "b.jpg was replaced without a yes";
            EXPECT_EQ(controller().todo.count(), 2);
            EXPECT_FALSE(savedNotice()->isVisible());
        }
        expectUnlocked();
    }
}

}  // namespace
