#pragma once
// The main window on Qt's offscreen platform with a stand-in engine or the
// real one: a fixture that starts it on a settings store of its own and
// runs the event loop until its roads have finished.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QListWidget>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SettingsAndPhotos.h"
#include "StandInProcessor.h"
#include "app/core/vantorellProcessorU.h"
#include "app/widgets/PhotoView.h"
#include "app/windows/mainWindow.h"
#include "support/EnvGuard.h"
#include "support/TempDir.h"

namespace glimoratest {

// A hang guard, not a measure: every road here ends in well under a second.
constexpr qint64 HangGuardMs = 120000;

// The offscreen screen (800 x 800) is smaller than the window's start size,
// so the window starts maximised and says so at close.
constexpr const char* kMaximized = "TRUE";

class MainWindowTest : public ::testing::Test {
protected:
    testsupport::TempDir dir{"glimora-window"};
    // Each test has a settings store of its own.
    testsupport::EnvGuard config{"XDG_CONFIG_HOME", dir.file("config")};
    std::shared_ptr<StandInScript> script = std::make_shared<StandInScript>();
    std::unique_ptr<glimora::TmainWindowForm> window;
    glimora::IphotoProcessor* processor = nullptr;

    void TearDown() override {
        if (!window) return;
        settle([] { return true; });
        window.reset();
    }

    void startWindow(std::unique_ptr<glimora::IphotoProcessor> engine) {
        processor = engine.get();
        window = std::make_unique<glimora::TmainWindowForm>(std::move(engine), std::vector<std::string>{});
        window->show();
        // The one-time activation runs from the first show, queued.
        ASSERT_TRUE(runUntil([&] { return window->mainFormActivated(); }));
    }
    void startWithStandIn() { startWindow(std::make_unique<StandInProcessor>(script)); }
    // The editor's own engine. Its helper programs live in the program
    // folder, not beside the test program: without them the white balance
    // would silently measure nothing and stay neutral.
    void startWithRealEngine() {
        auto engine = glimora::makeGlimoraProcessor();
        engine->engine->utilsfolder = testsupport::programFolder() + "/";
        startWindow(std::move(engine));
    }

    std::string photo(const std::string& name, const std::string& size = "300x200") {
        const std::string path = dir.file(name);
        makePhoto(path, size);
        return path;
    }

    // a.jpg and b.jpg in the to-do list with the after-save choices given,
    // the first opened and processed by the stand-in.
    std::string a, b;
    void openTwoPhotos(bool removeSaved, bool loadNext) {
        a = photo("a.jpg");
        b = photo("b.jpg");
        startWithStandIn();
        controller().setSavedPhotosAction(removeSaved, loadNext);
        controller().addPaths({a, b}, glimora::TpathRoad::StartScreenDrop);
        ASSERT_TRUE(settleOpened());
    }

    glimora::TmainWindowController& controller() { return window->controller(); }
    std::string settingsDatabase() const { return dir.file("config/Vantorell/Glimora/GlimoraSettings.db"); }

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
    // The condition, with every worker and finish done and the strip's
    // pictures read.
    bool settle(const std::function<bool()>& done) {
        return runUntil(
            [&] { return !window || (!controller().anyTaskRunning() && !window->thumbnailsLoading() && done()); });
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

}  // namespace glimoratest
