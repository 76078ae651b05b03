// The main window on Qt's offscreen platform, driven through its own
// buttons and its controller: the roads of opening, processing, saving and
// closing with a stand-in engine that can be slowed down or made to fail,
// and with the real engine on photos made by ImageMagick.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "StandInProcessor.h"
#include "app/core/vantorellProcessorU.h"
#include "app/widgets/PhotoView.h"
#include "app/windows/mainWindow.h"
#include "support/EnvGuard.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

using glimora::TmainWindowForm;
using glimora::TpathRoad;
using glimoratest::StandInProcessor;
using glimoratest::StandInScript;
namespace fs = std::filesystem;

// A hang guard, not a measure: every road here ends in well under a second.
constexpr qint64 HangGuardMs = 120000;

void makePhoto(const std::string& path, const std::string& size) {
    const auto run =
        testsupport::runProgram("convert", {"-size", size, "gradient:orange-navy", "-quality", "90", path});
    ASSERT_EQ(run.status, 0) << "convert could not make " << path;
}

// The nine values the window writes at close, by key.
std::map<std::string, std::string> storedKeys(const std::string& database) {
    std::map<std::string, std::string> keys;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return keys;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT KeyName, KeyValue FROM Keys", -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const auto* name = sqlite3_column_text(statement, 0);
            const auto* value = sqlite3_column_text(statement, 1);
            keys[name ? reinterpret_cast<const char*>(name) : ""] = value ? reinterpret_cast<const char*>(value) : "";
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return keys;
}

const std::map<std::string, std::string> kDefaultKeys = {
    {"jpegQuality", "95"},       {"jpegOptimized", "FALSE"}, {"jpegProgressive", "FALSE"},
    {"tiffCompression", "LZW"},  {"savedPhotos", "REMOVE"},  {"nextPhoto", "NOTLOAD"},
    {"maximize_window", "FALSE"}, {"last_open_dir", ""},     {"DefaultTemplate", ""},
};

class MainWindowTest : public ::testing::Test {
protected:
    testsupport::TempDir dir{"glimora-window"};
    // Each test has a settings store of its own.
    testsupport::EnvGuard config{"XDG_CONFIG_HOME", dir.file("config")};
    std::shared_ptr<StandInScript> script = std::make_shared<StandInScript>();
    std::unique_ptr<TmainWindowForm> window;
    glimora::IphotoProcessor* processor = nullptr;

    void TearDown() override {
        if (!window) return;
        settle([] { return true; });
        window.reset();
    }

    void startWindow(std::unique_ptr<glimora::IphotoProcessor> engine) {
        processor = engine.get();
        window = std::make_unique<TmainWindowForm>(std::move(engine), std::vector<std::string>{});
        window->show();
        // The one-time activation runs from the first show, queued.
        ASSERT_TRUE(runUntil([&] { return window->mainFormActivated(); }));
    }
    void startWithStandIn() { startWindow(std::make_unique<StandInProcessor>(script)); }

    std::string photo(const std::string& name, const std::string& size = "300x200") {
        const std::string path = dir.file(name);
        makePhoto(path, size);
        return path;
    }

    glimora::TmainWindowController& controller() { return window->controller(); }

    // Runs the event loop until the condition holds. A road's finish wakes
    // it at once; the short tick covers the queued step after a finish.
    bool runUntil(const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (true) {
            if (done()) {
                // What a finish queued (a remembered processing request,
                // a close) comes before the condition is trusted.
                QCoreApplication::processEvents();
                if (done()) return true;
            }
            if (clock.elapsed() > HangGuardMs) return false;
            QEventLoop loop;
            if (window)
                QObject::connect(&window->controller(), &glimora::TmainWindowController::roadFinished, &loop,
                                 &QEventLoop::quit, Qt::QueuedConnection);
            QTimer::singleShot(20, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }
    // The condition, with every worker and finish done.
    bool settle(const std::function<bool()>& done) {
        return runUntil([&] { return !window || (!controller().anyTaskRunning() && done()); });
    }
    bool settleOpened(int runs = 1) {
        return settle([&] { return controller().processRuns >= runs; });
    }

    QLabel* savedNotice() const { return window->findChild<QLabel*>("savedNotice"); }

    // Nothing locked: the parts a worker must not be disturbed through work
    // again and the busy cursor is gone.
    void expectUnlocked() const {
        EXPECT_TRUE(window->toolColumn()->isEnabled());
        EXPECT_TRUE(window->thumbnails()->isEnabled());
        EXPECT_TRUE(window->improvedView()->isEnabled());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    void expectViewsShowProcessor() const {
        EXPECT_EQ(window->originalView()->bitmap(), &processor->originalBitmap());
        EXPECT_EQ(window->improvedView()->bitmap(), &processor->editedBitmap());
        EXPECT_TRUE(window->originalView()->isVisible());
        EXPECT_TRUE(window->improvedView()->isVisible());
    }
};

// Start-up.

TEST_F(MainWindowTest, StartsOnTheStartScreenUnderItsTitle) {
    startWithStandIn();
    EXPECT_EQ(window->windowTitle(), "GLIMORA PRO");
    EXPECT_FALSE(window->isNormaSize());
    EXPECT_FALSE(window->originalView()->isVisible());
    EXPECT_FALSE(window->improvedView()->isVisible());
    EXPECT_FALSE(window->thumbnails()->isVisible());
    EXPECT_FALSE(window->saveButton()->isEnabled());
    EXPECT_EQ(script->opens, 0);
}

// Opening and processing, with either engine.

enum class Engine { StandIn, Real };

std::string engineName(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::StandIn ? "StandIn" : "RealEngine";
}

class MainWindowEngineTest : public MainWindowTest, public ::testing::WithParamInterface<Engine> {
protected:
    void startWithEngine() {
        if (GetParam() == Engine::StandIn)
            startWithStandIn();
        else
            startWindow(glimora::makeGlimoraProcessor());
    }
    std::string expectedPixelSize() const {
        return GetParam() == Engine::StandIn ? std::to_string(StandInProcessor::PhotoWidth) + " x " +
                                                   std::to_string(StandInProcessor::PhotoHeight)
                                             : "300 x 200";
    }
};

TEST_P(MainWindowEngineTest, DroppedPhotoOpensIntoTheWorkViewWithBothViewsAttached) {
    const std::string a = photo("a.jpg");
    startWithEngine();
    controller().addPaths({a}, TpathRoad::StartScreenDrop);
    ASSERT_TRUE(settleOpened());

    EXPECT_TRUE(window->isNormaSize());
    EXPECT_EQ(controller().processRuns, 1);
    ASSERT_EQ(window->thumbnails()->count(), 1);
    EXPECT_EQ(window->thumbnails()->item(0)->text(), "a.jpg");
    EXPECT_TRUE(window->thumbnails()->isVisible());
    EXPECT_FALSE(processor->editedBitmap().empty());
    expectViewsShowProcessor();
    expectUnlocked();
    EXPECT_TRUE(window->saveButton()->isEnabled());
    EXPECT_FALSE(window->statusBox()->isVisible());
    EXPECT_EQ(window->nameBox()->text(), "a_vt");
    EXPECT_TRUE(window->infoText().startsWith(QString::fromStdString("a |JPEG|" + expectedPixelSize() + "|")))
        << window->infoText().toStdString();
    EXPECT_EQ(window->lastNotice(), "");
}

TEST_P(MainWindowEngineTest, RequestsWhileProcessingRunGiveExactlyOneMoreRun) {
    const std::string a = photo("a.jpg");
    startWithEngine();
    controller().addPaths({a}, TpathRoad::StartScreenDrop);
    ASSERT_TRUE(settleOpened());
    ASSERT_EQ(controller().processRuns, 1);

    // The first request starts a run at once; the next ones find it
    // running and are remembered as one.
    controller().processPhoto();
    ASSERT_TRUE(controller().anyTaskRunning());
    controller().processPhoto();
    controller().processPhoto();
    ASSERT_TRUE(settle([&] { return controller().processRuns >= 3; }));
    // Anything else that was queued would have run by now.
    QTest::qWait(300);
    EXPECT_FALSE(controller().anyTaskRunning());
    EXPECT_EQ(controller().processRuns, 3);
    if (GetParam() == Engine::StandIn) {
        EXPECT_EQ(script->processes, 3);
        EXPECT_EQ(script->writesDuringWork, 0) << "the engine's settings changed under a running worker";
    }
    expectViewsShowProcessor();
    expectUnlocked();
    EXPECT_TRUE(window->saveButton()->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Engines, MainWindowEngineTest, ::testing::Values(Engine::StandIn, Engine::Real), engineName);

TEST_F(MainWindowTest, ProcessingRequestedDuringASlowSaveRunsOnceAfterIt) {
    const std::string a = photo("a.jpg");
    startWithStandIn();
    // Saved photos stay, nothing else is loaded: only the request can start a run.
    controller().setSavedPhotosAction(false, false);
    controller().addPaths({a}, TpathRoad::StartScreenDrop);
    ASSERT_TRUE(settleOpened());

    script->saveDelayMs = 400;
    window->saveButton()->click();
    ASSERT_TRUE(controller().anyTaskRunning());
    EXPECT_FALSE(window->saveButton()->isEnabled()) << "Save stays unavailable while a task runs";
    controller().processPhoto();
    controller().processPhoto();
    ASSERT_TRUE(settle([&] { return controller().processRuns >= 2; }));
    QTest::qWait(300);
    EXPECT_EQ(controller().processRuns, 2);
    EXPECT_EQ(script->saves, 1);
    EXPECT_EQ(script->writesDuringWork, 0);
    expectViewsShowProcessor();
}

// Saving.

struct SaveCase {
    const char* name;
    bool fail;
    bool writeNothing;
};

class MainWindowSaveTest : public MainWindowTest, public ::testing::WithParamInterface<SaveCase> {};

// Two photos, saved photos leave the list and the next one is loaded: a
// save that did not write its file must keep everything as it was.
TEST_P(MainWindowSaveTest, OnlyAWrittenFileCountsAsSaved) {
    const SaveCase& c = GetParam();
    const std::string a = photo("a.jpg");
    const std::string b = photo("b.jpg");
    startWithStandIn();
    controller().setSavedPhotosAction(true, true);
    controller().addPaths({a, b}, TpathRoad::StartScreenDrop);
    ASSERT_TRUE(settleOpened());

    script->failSave = c.fail;
    script->saveWritesNothing = c.writeNothing;
    window->saveButton()->click();
    const bool succeeds = !c.fail && !c.writeNothing;
    ASSERT_TRUE(settle([&] { return script->saves == 1 && controller().processRuns == (succeeds ? 2 : 1); }));
    QTest::qWait(100);
    ASSERT_EQ(script->savedFiles(), std::vector<std::string>{dir.file("a_vt.jpg")});

    if (succeeds) {
        EXPECT_TRUE(fs::exists(dir.file("a_vt.jpg")));
        EXPECT_EQ(controller().todo.count(), 1);
        EXPECT_EQ(controller().currentPhoto, b);
        EXPECT_EQ(script->openedFiles(), (std::vector<std::string>{a, b}));
        EXPECT_TRUE(savedNotice()->isVisible());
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

INSTANTIATE_TEST_SUITE_P(Outcomes, MainWindowSaveTest,
                         ::testing::Values(SaveCase{"Written", false, false}, SaveCase{"Throws", true, false},
                                           SaveCase{"WritesNothing", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, SaveFinishLeavesTheViewsDetachedWhileTheNextPhotoOpens) {
    const std::string a = photo("a.jpg");
    const std::string b = photo("b.jpg");
    startWithStandIn();
    controller().setSavedPhotosAction(true, true);
    controller().addPaths({a, b}, TpathRoad::StartScreenDrop);
    ASSERT_TRUE(settleOpened());

    script->openDelayMs = 600;
    window->saveButton()->click();
    // Wait for the save's finish: the next opening is running then.
    ASSERT_TRUE(runUntil([&] { return script->saves == 1 && script->opens == 1 && controller().anyTaskRunning() &&
                                      savedNotice()->isVisible(); }));
    EXPECT_EQ(window->originalView()->bitmap(), nullptr) << "the view shows a layer the opening rewrites";
    EXPECT_EQ(window->improvedView()->bitmap(), nullptr);
    ASSERT_TRUE(settleOpened(2));
    EXPECT_EQ(controller().currentPhoto, b);
    expectViewsShowProcessor();
}

// Opening failures.

TEST_F(MainWindowTest, FailedOpenProcessesNothingAndDisablesSaveUntilAGoodOpen) {
    const std::string a = photo("a.jpg");
    const std::string b = photo("b.jpg");
    startWithStandIn();
    script->failOpen = true;
    controller().addPaths({a, b}, TpathRoad::StartScreenDrop);
    ASSERT_TRUE(settle([&] { return script->opens == 1; }));
    QTest::qWait(100);

    EXPECT_EQ(controller().processRuns, 0);
    EXPECT_EQ(script->processes, 0);
    EXPECT_EQ(script->engineSetups, 0);
    EXPECT_FALSE(window->saveButton()->isEnabled());
    EXPECT_TRUE(window->lastNotice().contains("could not be opened")) << window->lastNotice().toStdString();
    EXPECT_TRUE(window->lastNotice().contains("a.jpg"));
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
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, strip->visualItemRect(strip->item(1)).center());
    ASSERT_TRUE(settleOpened());
    EXPECT_EQ(controller().currentPhoto, b);
    EXPECT_TRUE(window->saveButton()->isEnabled());
    expectViewsShowProcessor();
}

TEST_F(MainWindowTest, ProgramSelectionInTheStripOpensNothing) {
    const std::string a = photo("a.jpg");
    const std::string b = photo("b.jpg");
    startWithStandIn();
    controller().addPaths({a, b}, TpathRoad::StartScreenDrop);
    ASSERT_TRUE(settleOpened());
    window->thumbnails()->setCurrentRow(1);
    QTest::qWait(200);
    EXPECT_FALSE(controller().anyTaskRunning());
    EXPECT_EQ(script->opens, 1);
    EXPECT_EQ(controller().currentPhoto, a);
}

// Closing.

struct CloseCase {
    const char* name;
    std::atomic<int> StandInScript::*delay;
    std::atomic<int> StandInScript::*counter;  // the slow step's counter
};

class MainWindowCloseTest : public MainWindowTest, public ::testing::WithParamInterface<CloseCase> {};

// Records what had ended when the window disappeared.
class HideWatch : public QObject {
public:
    HideWatch(const StandInScript& script, std::atomic<int> StandInScript::*counter)
        : script_(script), counter_(counter) {}
    int atHide = -1;
    bool workingAtHide = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide && atHide < 0) {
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
    const std::string a = photo("a.jpg");
    const std::string b = photo("b.jpg");
    startWithStandIn();
    controller().setSavedPhotosAction(false, false);
    const bool slowOpen = c.delay == &StandInScript::openDelayMs;
    if (!slowOpen) {
        controller().addPaths({a, b}, TpathRoad::StartScreenDrop);
        ASSERT_TRUE(settleOpened());
    }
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
    EXPECT_FALSE(window->close()) << "the window closed under a running worker";
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(fs::exists(dir.file("config/Vantorell/Glimora/GlimoraSettings.db")) && storedKeys(dir.file("config/Vantorell/Glimora/GlimoraSettings.db")).size() == 9)
        << "settings written before the step ended";

    ASSERT_TRUE(runUntil([&] { return !window->isVisible(); }));
    EXPECT_EQ(watch.atHide, before + 1) << "the window went before the step ended";
    EXPECT_FALSE(watch.workingAtHide);
    EXPECT_FALSE(controller().anyTaskRunning());
    if (slowOpen) EXPECT_EQ(script->processes, 0) << "nothing new starts once a close is asked for";
    if (c.delay == &StandInScript::saveDelayMs) {
        EXPECT_TRUE(fs::exists(dir.file("a_vt.jpg")));
        EXPECT_EQ(script->opens, 1);
    }
    EXPECT_EQ(storedKeys(dir.file("config/Vantorell/Glimora/GlimoraSettings.db")),
              (std::map<std::string, std::string>{
                  {"jpegQuality", "95"}, {"jpegOptimized", "FALSE"}, {"jpegProgressive", "FALSE"},
                  {"tiffCompression", "LZW"}, {"savedPhotos", "KEEP"}, {"nextPhoto", "NOTLOAD"},
                  {"maximize_window", "FALSE"}, {"last_open_dir", ""}, {"DefaultTemplate", ""}}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, MainWindowCloseTest,
    ::testing::Values(CloseCase{"Opening", &StandInScript::openDelayMs, &StandInScript::opens},
                      CloseCase{"Processing", &StandInScript::processDelayMs, &StandInScript::processes},
                      CloseCase{"Saving", &StandInScript::saveDelayMs, &StandInScript::saves}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, IdleCloseWritesTheNineDefaults) {
    startWithStandIn();
    EXPECT_TRUE(window->close());
    EXPECT_EQ(storedKeys(dir.file("config/Vantorell/Glimora/GlimoraSettings.db")), kDefaultKeys);
}

// The overwrite question, with the real engine and real files.

struct OverwriteCase {
    const char* name;
    const char* nameBox;
    bool answerYes;
    bool photoReplaced;     // a.jpg's bytes change
    const char* newOutput;  // a file the save makes beside it, or ""
};

class MainWindowOverwriteTest : public MainWindowTest, public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(MainWindowOverwriteTest, SavingOverThePhotoAsksFirst) {
    const OverwriteCase& c = GetParam();
    const std::string a = photo("a.jpg");
    fs::create_symlink(a, dir.file("link.jpg"));
    const std::string original = testsupport::readAll(a);
    startWindow(glimora::makeGlimoraProcessor());
    controller().addPaths({a}, TpathRoad::StartScreenDrop);
    ASSERT_TRUE(settleOpened());

    window->setOverwriteAnswerForTests(c.answerYes ? 1 : 0);
    window->nameBox()->setText(c.nameBox);
    window->saveButton()->click();
    ASSERT_TRUE(settle([] { return true; }));

    const std::string now = testsupport::readAll(a);
    if (c.photoReplaced) {
        EXPECT_NE(now, original);
        EXPECT_EQ(testsupport::identifyFormat(a, "%w %h"), "300 200");
    } else {
        EXPECT_EQ(now, original) << "the photo was overwritten";
    }
    const bool saved = c.photoReplaced || *c.newOutput;
    if (*c.newOutput) EXPECT_TRUE(fs::exists(dir.file(c.newOutput)));
    EXPECT_TRUE(fs::is_symlink(dir.file("link.jpg")));
    EXPECT_EQ(savedNotice()->isVisible(), saved);
    EXPECT_EQ(controller().todo.count(), saved ? 0 : 1);
    EXPECT_EQ(window->lastNotice(), "");
    expectUnlocked();
}

INSTANTIATE_TEST_SUITE_P(
    Names, MainWindowOverwriteTest,
    ::testing::Values(OverwriteCase{"OwnNameNo", "a", false, false, ""},
                      OverwriteCase{"OwnNameYes", "a", true, true, ""},
                      OverwriteCase{"OwnNameOtherCaseNo", "A", false, false, ""},
                      OverwriteCase{"LinkToThePhotoNo", "link", false, false, ""},
                      OverwriteCase{"DotSlashNo", "./a", false, false, ""},
                      OverwriteCase{"DefaultNameAsksNothing", "a_vt", false, false, "a_vt.jpg"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

int main(int argc, char** argv) {
    // Widgets without a display; the application object lives for every test.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
