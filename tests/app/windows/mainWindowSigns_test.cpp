// What the main window tells a person about itself: the tool-column toggle
// names what it would do at every width, the open dialog and the watermark
// chooser start in a real folder with nothing typed, and a close during a long step says that the
// window goes once the step is done.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QListView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>

#include "WindowFixture.h"
#include "app/core/windowMetrics.h"
#include "app/widgets/StatusBox.h"
#include "app/windows/controlsViewU.h"
#include "app/windows/mainWindow.h"
#include "support/EnvGuard.h"

namespace {

using glimoratest::MainWindowTest;
namespace fs = std::filesystem;

class MainWindowSignsTest : public MainWindowTest {
protected:
    void openOnePhoto() {
        const std::string a = photo("a.jpg");
        startWithStandIn();
        controller().addPaths({a}, glimora::TpathRoad::StartScreenDrop);
        ASSERT_TRUE(settleOpened());
    }
    void resizeTo(int width) {
        window->showNormal();
        window->resize(width, glimora::minimumWindowHeight);
        QCoreApplication::processEvents();
        ASSERT_EQ(window->width(), width);
    }
};

TEST_F(MainWindowSignsTest, ToolColumnToggleFollowsTheColumnWhenTheWidthChanges) {
    ASSERT_NO_FATAL_FAILURE(openOnePhoto());
    auto* toggle = window->findChild<QToolButton*>("toolsToggle");
    ASSERT_NE(toggle, nullptr);
    const struct {
        int width;
        bool columnShown;
    } steps[] = {
        {glimora::toolColumnWidthThreshold + 130, true},
        {glimora::toolColumnWidthThreshold - 170, false},
        {glimora::toolColumnWidthThreshold + 200, true},
        {glimora::minimumWindowWidth, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.width);
        ASSERT_NO_FATAL_FAILURE(resizeTo(step.width));
        EXPECT_EQ(window->toolColumn()->isVisible(), step.columnShown);
        EXPECT_EQ(toggle->text().toStdString(),
                  step.columnShown ? "Hide photo editing tools" : "Show photo editing tools");
    }
    toggle->click();
    EXPECT_TRUE(window->toolColumn()->isVisible());
    EXPECT_EQ(toggle->text().toStdString(), "Hide photo editing tools");
}

// The open dialog and the watermark chooser start alike: in the folder last
// opened from, else the documents folder the user's XDG settings name, else
// the home folder, the first that exists; never with a folder name (the
// missing desktop, a folder gone since) typed into the name box. Both come
// over the main window, and both list names in either letter case.
struct StartFolderCase {
    const char* name;
    const char* lastFolder;  // under the test folder, "" for none
    bool lastFolderExists;
    bool documentsExists;
    const char* expected;  // under the test folder
};
void PrintTo(const StartFolderCase& c, std::ostream* os) { *os << c.name; }

class OpenDialogStartTest : public MainWindowTest, public ::testing::WithParamInterface<StartFolderCase> {
protected:
    struct Tshown {
        bool seen = false;
        QString folder, typedName;
        QWidget* parent = nullptr;
        QStringList listed;  // the files its list shows, by name
    };
    // What the file dialog the action opens shows as it opens, once its list
    // holds the given number of files; then it is cancelled.
    Tshown shownBy(const std::function<void()>& action, int filesToList) {
        Tshown shown;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            shown.seen = true;
            shown.folder = dialog->directory().absolutePath();
            shown.parent = dialog->parentWidget();
            if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit")) shown.typedName = name->text();
            // The dialog reads its folder on a thread of its own: its list
            // is read until it holds that many files (folders left aside).
            auto* list = dialog->findChild<QListView*>("listView");
            const auto read = [&] {
                shown.listed.clear();
                if (!list) return false;
                const QModelIndex root = list->rootIndex();
                for (int row = 0; row < list->model()->rowCount(root); ++row) {
                    const QString name = list->model()->index(row, 0, root).data().toString();
                    if (fs::is_regular_file(fs::path(shown.folder.toStdString()) / name.toStdString()))
                        shown.listed << name;
                }
                return shown.listed.size() >= filesToList;
            };
            (void)QTest::qWaitFor(read, int(glimoratest::HangGuardMs));  // the checks tell what it holds
            dialog->reject();
        });
        action();
        shown.listed.sort();
        return shown;
    }
};

TEST_P(OpenDialogStartTest, StartsInTheFirstExistingFolderWithAnEmptyName) {
    const StartFolderCase& c = GetParam();
    fs::create_directories(dir.file("home"));
    testsupport::EnvGuard home("HOME", dir.file("home"));
    fs::create_directories(dir.file("config"));
    std::ofstream(dir.file("config/user-dirs.dirs")) << "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n"
                                                     << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n";
    if (c.documentsExists) fs::create_directories(dir.file("home/Papers"));
    if (c.lastFolderExists) fs::create_directories(dir.file(c.lastFolder));
    // Names as cameras and older tools write them, beside a lower-case one
    // and a file neither dialog takes.
    fs::create_directories(dir.file(c.expected));
    for (const char* name : {"PHOTO.JPG", "LOGO.PNG", "mark.png", "SCAN.TIF", "notes.txt"})
        std::ofstream(dir.file(std::string(c.expected) + "/" + name)) << "x";
    startWithStandIn();
    if (*c.lastFolder) controller().choices.last_open_dir = dir.file(c.lastFolder);

    const Tshown open = shownBy([&] { window->openPhotos(); }, 4);
    ASSERT_TRUE(open.seen) << "no open dialog came";
    EXPECT_EQ(fs::path(open.folder.toStdString()), fs::path(dir.file(c.expected)));
    EXPECT_EQ(open.typedName.toStdString(), "");
    EXPECT_EQ(open.parent, window.get());
    EXPECT_EQ(open.listed.join(' ').toStdString(), "LOGO.PNG PHOTO.JPG SCAN.TIF mark.png");
    EXPECT_TRUE(controller().todo.empty());

    auto* choose = window->controlsView()->group("watermark")->findChild<QPushButton*>("Button10");
    ASSERT_NE(choose, nullptr);
    const Tshown watermark = shownBy([&] { choose->click(); }, 4);
    ASSERT_TRUE(watermark.seen) << "no watermark chooser came";
    EXPECT_EQ(fs::path(watermark.folder.toStdString()), fs::path(dir.file(c.expected)));
    EXPECT_EQ(watermark.typedName.toStdString(), "");
    EXPECT_EQ(watermark.parent, window.get()) << "the chooser belongs to the main window";
    EXPECT_EQ(watermark.listed.join(' ').toStdString(), "LOGO.PNG PHOTO.JPG SCAN.TIF mark.png");
    EXPECT_FALSE(controller().panel.addWatermark) << "a cancelled chooser changes nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Folders, OpenDialogStartTest,
    ::testing::Values(StartFolderCase{"Documents", "", false, true, "home/Papers"},
                      StartFolderCase{"NoDocumentsFolder", "", false, false, "home"},
                      StartFolderCase{"LastFolder", "photos/2024", true, true, "photos/2024"},
                      StartFolderCase{"LastFolderGone", "photos/gone", false, true, "home/Papers"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowSignsTest, CloseDuringALongRunSaysTheWindowClosesAfterThePhoto) {
    ASSERT_NO_FATAL_FAILURE(openOnePhoto());
    script->processDelayMs = 1000;
    controller().processPhoto();
    ASSERT_TRUE(controller().anyTaskRunning());
    EXPECT_FALSE(window->close());
    glimora::StatusBox* status = window->statusBox();
    EXPECT_TRUE(status->isVisible());
    EXPECT_TRUE(status->text().contains("closes after the current photo")) << status->text().toStdString();
    EXPECT_GE(status->height(), status->sizeHint().height()) << "the notice line is cut off";
    ASSERT_TRUE(runUntil([&] { return !window->isVisible(); }));
    EXPECT_EQ(script->processes, 2);
}

}  // namespace
