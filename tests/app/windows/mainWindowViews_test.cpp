// What the main window shows while it works: the two views keep their
// pictures through a processing run of the same photo, and the to-do strip
// fills with placeholders whose pictures are read off the window's thread,
// under the list's status and busy cursor, and read again when their file
// changed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <string>

#include "StandInProcessor.h"
#include "WindowFixture.h"
#include "app/widgets/PhotoView.h"
#include "app/widgets/StatusBox.h"
#include "app/windows/mainWindow.h"
#include "support/ProgramRun.h"

namespace {

using glimora::PhotoView;
using glimora::TpathRoad;
using glimoratest::MainWindowTest;
namespace fs = std::filesystem;

// The stand-in's photo as opened (layer 0) and as processed (layer 1), and
// the window's background.
const QColor Opened(200, 120, 40);
const QColor Processed(40, 120, 200);
const QColor Background(0x1B, 0x1B, 0x1B);

QColor centreOf(const PhotoView* view) {
    return view->viewport()->grab().toImage().pixelColor(view->viewport()->rect().center());
}

bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 10 && std::abs(a.green() - b.green()) <= 10 &&
           std::abs(a.blue() - b.blue()) <= 10;
}

class MainWindowViewsTest : public MainWindowTest {
protected:
    // A photo of one colour.
    std::string solidPhoto(const std::string& name, const std::string& colour) {
        const std::string path = dir.file(name);
        const auto run = testsupport::runProgram("convert", {"-size", "300x200", "xc:" + colour, "-quality", "95", path});
        EXPECT_EQ(run.status, 0);
        return path;
    }
    QColor thumbnailCentre(int row) const {
        const QImage icon = window->thumbnails()->item(row)->icon().pixmap(150, 75).toImage();
        return icon.pixelColor(75, 37);
    }
};

// Every frame of a run shows the photo: sampled at each turn of the event
// loop from the begin step to the finish. The run is held for the first
// frames, so the sampling never depends on how fast the machine is.
TEST_F(MainWindowViewsTest, ARunKeepsBothPicturesOnTheScreen) {
    ASSERT_NO_FATAL_FAILURE(openTwoPhotos(true, false));
    ASSERT_TRUE(near(centreOf(window->improvedView()), Processed));
    script->holdProcess = true;
    window->processPhoto();
    ASSERT_TRUE(controller().anyTaskRunning());
    EXPECT_FALSE(window->improvedView()->isAttached()) << "the worker may rewrite the layers";
    EXPECT_TRUE(window->improvedView()->showsLastPicture());
    EXPECT_TRUE(window->originalView()->showsLastPicture());
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

    constexpr int HeldFrames = 5;
    int frames = 0, bare = 0;
    while (controller().anyTaskRunning()) {
        ++frames;
        for (const PhotoView* view : {window->originalView(), window->improvedView()})
            if (!view->isVisible() || centreOf(view) == Background) ++bare;
        if (frames == HeldFrames) script->holdProcess = false;
        QTest::qWait(10);
    }
    ASSERT_TRUE(settleOpened(2));
    EXPECT_GE(frames, HeldFrames);
    EXPECT_EQ(bare, 0) << "a frame showed the background between two pictures of the photo";
    EXPECT_EQ(controller().processRuns, 2);
    expectViewsShowProcessor();
    EXPECT_FALSE(window->improvedView()->showsLastPicture());
    expectUnlocked();
}

// Another photo: nothing of the old one stays while the new one opens.
TEST_F(MainWindowViewsTest, OpeningAnotherPhotoDropsThePictures) {
    ASSERT_NO_FATAL_FAILURE(openTwoPhotos(true, false));
    script->openDelayMs = 300;
    controller().thumbnailsImageSelect(1);
    ASSERT_TRUE(controller().anyTaskRunning());
    for (const PhotoView* view : {window->originalView(), window->improvedView()}) {
        EXPECT_FALSE(view->isVisible());
        EXPECT_FALSE(view->showsLastPicture());
    }
    ASSERT_TRUE(settleOpened(2));
    expectViewsShowProcessor();
}

TEST_F(MainWindowViewsTest, AFailedRunLeavesTheEditedViewEmpty) {
    ASSERT_NO_FATAL_FAILURE(openTwoPhotos(true, false));
    script->failProcess = true;
    window->processPhoto();
    ASSERT_TRUE(settleOpened(2));
    EXPECT_FALSE(window->improvedView()->showsLastPicture());
    EXPECT_EQ(centreOf(window->improvedView()), Background);
    EXPECT_TRUE(near(centreOf(window->originalView()), Opened));
}

// Photos dropped onto a list that holds one: the entries are there at once
// with placeholders, the list's status (not the text of loading a photo:
// the photo in the views is open) and the busy cursor show while the
// pictures are read, and the window stays usable.
TEST_F(MainWindowViewsTest, TheStripFillsWithPlaceholdersWhileThePicturesAreRead) {
    const std::string a = solidPhoto("a.jpg", "#C82828");
    startWithStandIn();
    controller().addPaths({a}, TpathRoad::StartScreenDrop);
    ASSERT_TRUE(settleOpened());
    const std::string b = solidPhoto("b.jpg", "#28A03C");
    const std::string c = solidPhoto("c.jpg", "#2850C8");

    controller().addPaths({b, c}, TpathRoad::WorkViewDrop);
    ASSERT_EQ(window->thumbnails()->count(), 3);
    EXPECT_TRUE(window->thumbnailsLoading());
    EXPECT_TRUE(window->statusBox()->isVisible());
    const auto statusText = [&] { return window->statusBox()->findChild<QLabel*>("statusText")->text(); };
    EXPECT_EQ(statusText(), glimora::statusDisplayText("Loading Thumbnails"));
    EXPECT_NE(statusText(), glimora::statusDisplayText("Loading Photo"));
    // A road that ends while the pictures are still read hands the box back
    // to the list.
    window->showStatusBox("Processing Photo");
    EXPECT_EQ(statusText(), glimora::statusDisplayText("Processing Photo"));
    window->hideStatusBox();
    EXPECT_TRUE(window->statusBox()->isVisible());
    EXPECT_EQ(statusText(), glimora::statusDisplayText("Loading Thumbnails"));
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    EXPECT_TRUE(window->thumbnails()->isEnabled());
    EXPECT_TRUE(window->improvedView()->isEnabled());
    EXPECT_TRUE(near(thumbnailCentre(0), QColor(0xC8, 0x28, 0x28))) << "a picture already read stays";
    const QColor placeholder = thumbnailCentre(1);
    EXPECT_FALSE(near(placeholder, QColor(0x28, 0xA0, 0x3C)));
    EXPECT_NE(placeholder, Background) << "the placeholder shows where the picture will come";

    ASSERT_TRUE(settle([] { return true; }));
    EXPECT_TRUE(near(thumbnailCentre(1), QColor(0x28, 0xA0, 0x3C)));
    EXPECT_TRUE(near(thumbnailCentre(2), QColor(0x28, 0x50, 0xC8)));
    EXPECT_FALSE(window->statusBox()->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A run started while the pictures are read shows its own status; once
// both have ended, no status is left.
TEST_F(MainWindowViewsTest, ARoadsStatusShowsOverTheListsStatus) {
    const std::string a = solidPhoto("a.jpg", "#C82828");
    startWithStandIn();
    controller().addPaths({a}, TpathRoad::StartScreenDrop);
    ASSERT_TRUE(settleOpened());
    const std::string b = solidPhoto("b.jpg", "#28A03C");
    script->processDelayMs = 100;
    controller().addPaths({b}, TpathRoad::WorkViewDrop);
    ASSERT_TRUE(window->thumbnailsLoading());
    window->processPhoto();
    EXPECT_EQ(window->statusBox()->findChild<QLabel*>("statusText")->text(),
              glimora::statusDisplayText("Processing Photo"));
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor) << "the run locks the window";
    ASSERT_TRUE(settleOpened(2));
    EXPECT_FALSE(window->statusBox()->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainWindowViewsTest, TheStatusStaysInTheMiddleOfAWindowResizedDuringARun) {
    const std::string a = solidPhoto("a.jpg", "#C82828");
    startWithStandIn();
    controller().addPaths({a}, TpathRoad::StartScreenDrop);
    ASSERT_TRUE(settleOpened());
    script->holdProcess = true;
    window->processPhoto();
    ASSERT_TRUE(window->statusBox()->isVisible());
    window->resize(window->width() + 300, window->height());
    QApplication::processEvents();
    EXPECT_TRUE(window->statusBox()->isVisible());
    EXPECT_NEAR(window->statusBox()->geometry().center().x(), window->width() / 2, 1);
    script->holdProcess = false;
    ASSERT_TRUE(settleOpened(2));
}

// A photo overwritten outside the program and added again with Open shows
// its new picture; so does a photo saved over by the program itself.
TEST_F(MainWindowViewsTest, AChangedFileGetsItsNewPicture) {
    const std::string a = solidPhoto("a.jpg", "#C82828");
    startWithStandIn();
    controller().setSavedPhotosAction(false, false);
    controller().addPaths({a}, TpathRoad::StartScreenDrop);
    ASSERT_TRUE(settleOpened());
    ASSERT_TRUE(near(thumbnailCentre(0), QColor(0xC8, 0x28, 0x28)));

    solidPhoto("a.jpg", "#28A03C");
    controller().addPaths({a}, TpathRoad::OpenCommand);
    ASSERT_TRUE(settle([] { return true; }));
    ASSERT_EQ(window->thumbnails()->count(), 1);
    EXPECT_TRUE(near(thumbnailCentre(0), QColor(0x28, 0xA0, 0x3C)));

    // The stand-in saves its processed layer, as a portable pixmap.
    window->setOverwriteAnswerForTests(1);
    window->nameBox()->setText("a");
    window->saveButton()->click();
    ASSERT_TRUE(settle([&] { return script->saves == 1; }));
    ASSERT_EQ(window->thumbnails()->count(), 1) << "the saved photo stays in the list";
    EXPECT_TRUE(near(thumbnailCentre(0), Processed));
}

}  // namespace
