// What the main window shows after the user's gestures must be the truth
// about the photo in the views: the strip's highlight, the information bar
// and output boxes after a failed opening, the saved notice, the crop tool
// once its selection is gone, the colour readout after a selection mode,
// the strip's bar after removing every photo, the keyboard focus after a
// run and the template lists with awkward file names.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <string>
#include <vector>

#include "WindowFixture.h"
#include "app/core/templateReader.h"
#include "app/widgets/GestureSpinBox.h"
#include "app/widgets/PhotoView.h"
#include "app/widgets/StateButton.h"
#include "app/windows/colorpickerWindow.h"
#include "app/windows/templatePopup.h"
#include "app/windows/toolList.h"
#include "app/windows/workflowTemplatesForm.h"

namespace {

using glimora::GestureSpinBox;
using glimora::StateButton;
using glimora::Tbox;
using glimora::TpathRoad;
using glimoratest::MainWindowTest;

class MainWindowDisplayTest : public MainWindowTest {
protected:
    template <typename T = QWidget>
    T* find(const char* name) {
        // A missing widget is recorded as a failure carrying the object name, and null is still
        // returned to the caller.
        T* widget = window->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Makes the widget visible in the tool column before a mouse reaches it.
    void reveal(QWidget* widget) {
        // The tool list is a QScrollArea, so it can scroll the widget into view. Processing events
        // lets the scroll take effect before a simulated mouse uses the widget's position.
        static_cast<QScrollArea*>(window->toolList())->ensureWidgetVisible(widget);
        QApplication::processEvents();
    }
    void openSection(const char* section) {
        // Opens the section only when it is closed, so a section that is already open is not
        // touched.
        if (!window->toolList()->isOpen(section)) window->toolList()->set_tool_view_size(section);
    }
    // The path of the highlighted strip entry; empty when none is.
    std::string highlighted() const {
        const auto items = window->thumbnails()->selectedItems();
        // Returns "several" for more than one selected item, so a multi-selection can never match
        // a single path.
        if (items.size() != 1) return items.empty() ? std::string() : std::string("several");
        return items.front()->data(Qt::UserRole).toString().toStdString();
    }
    void clickEntry(int row) {
        QListWidget* strip = window->thumbnails();
        QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, strip->visualItemRect(strip->item(row)).center());
    }
    // Runs the step once the condition holds, checking from the event loop
    // (a modal loop included).
    static void whenReady(const std::function<bool()>& ready, const std::function<void()>& step) {
        // Runs every 20 ms from whatever loop is spinning, a modal exec included. This is how
        // menus and message boxes opened by a blocking call get answered. When ready never holds,
        // it keeps polling.
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [poll, ready, step] {
            if (!ready()) return;
            // The timer is stopped before step runs, so the step happens only once even if it
            // enters an event loop of its own. deleteLater frees the timer afterwards.
            poll->stop();
            poll->deleteLater();
            step();
        });
        poll->start(20);
    }
    // A right click on the entry; chooses the menu's action of that text
    // with the keyboard, or closes the menu when none is given.
    void rightClickEntry(int row, const QString& choose = {}) {
        QListWidget* strip = window->thumbnails();
        const QPoint at = strip->visualItemRect(strip->item(row)).center();
        // The answer is set up before the press, because the menu blocks inside the context-menu
        // event until it closes.
        whenReady([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }, [choose] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            for (QAction* action : menu->actions())
                if (!choose.isEmpty() && action->text() == choose) {
                    menu->setActiveAction(action);
                    QTest::keyClick(menu, Qt::Key_Return);
                    return;
                }
            menu->close();
        });
        // The press and release surround a context-menu event sent directly to the viewport, so
        // the strip sees the whole right click at the item's centre.
        QTest::mousePress(strip->viewport(), Qt::RightButton, {}, at);
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, strip->viewport()->mapToGlobal(at));
        QApplication::sendEvent(strip->viewport(), &menuEvent);
        QTest::mouseRelease(strip->viewport(), Qt::RightButton, {}, at);
    }
    // Answers the next modal message box with the button.
    static void answerNextMessageBox(QMessageBox::StandardButton answer) {
        whenReady([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; },
                  [answer] { qobject_cast<QMessageBox*>(QApplication::activeModalWidget())->button(answer)->click(); });
    }
    void openOnePhoto() {
        a = photo("a.jpg");
        startWithStandIn();
        controller().addPaths({a}, TpathRoad::StartScreenDrop);
        ASSERT_TRUE(settleOpened());
    }
    int runsAfter(int before) {
        // Settling, a 50 ms wait and settling again lets a run queued late still be counted. The
        // result is the number of runs since before, e.g. before 3 and processRuns 4 give 1.
        EXPECT_TRUE(settle([] { return true; }));
        QTest::qWait(50);
        EXPECT_TRUE(settle([] { return true; }));
        return controller().processRuns - before;
    }
};

// ---- The strip's highlight marks the photo in the views ----

TEST_F(MainWindowDisplayTest, HighlightStartsOnTheFirstPhotoOfTheCommandLine) {
    a = photo("a.jpg");
    b = photo("b.jpg");
    // The raw pointer is kept before ownership moves into the window, so the tests can still read
    // the engine through processor.
    auto engine = std::make_unique<glimoratest::StandInProcessor>(script);
    processor = engine.get();
    // Built here instead of through startWithStandIn, so that both paths reach the window's
    // constructor as command-line arguments.
    window = std::make_unique<glimora::TmainWindowForm>(std::move(engine), std::vector<std::string>{a, b});
    window->show();
    ASSERT_TRUE(settleOpened());
    EXPECT_EQ(controller().currentPhoto, a);
    EXPECT_EQ(highlighted(), a);
}

TEST_F(MainWindowDisplayTest, HighlightReturnsToTheCurrentPhotoAfterARightClick) {
    ASSERT_NO_FATAL_FAILURE(openTwoPhotos(false, false));
    // No menu text is given, so the menu is closed and nothing is chosen. The second photo must
    // not be opened: opens stays 1.
    rightClickEntry(1);
    ASSERT_TRUE(settle([] { return true; }));
    EXPECT_EQ(controller().currentPhoto, a);
    EXPECT_EQ(highlighted(), a);
    EXPECT_EQ(script->opens, 1);
}

TEST_F(MainWindowDisplayTest, HighlightFollowsTheCurrentPhotoWhenTheOpenCommandAddsPhotos) {
    ASSERT_NO_FATAL_FAILURE(openTwoPhotos(true, false));
    const std::string c = photo("c.jpg");
    clickEntry(1);
    ASSERT_TRUE(settleOpened(2));
    // Adding through the open command must keep b as the current photo and its entry highlighted.
    controller().addPaths({c}, TpathRoad::OpenCommand);
    ASSERT_TRUE(settle([] { return true; }));
    EXPECT_EQ(controller().currentPhoto, b);
    EXPECT_EQ(highlighted(), b);

    // Saved and removed from the list: the photo in the views has no entry.
    controller().saveOutputImage();
    ASSERT_TRUE(settle([&] { return script->saves == 1; }));
    EXPECT_EQ(highlighted(), "");
    controller().addPaths({photo("d.jpg")}, TpathRoad::OpenCommand);
    ASSERT_TRUE(settle([] { return true; }));
    EXPECT_EQ(controller().currentPhoto, b) << "adding to a list with entries opens nothing";
    EXPECT_EQ(highlighted(), "");
    // Added again, it is marked where it now stands.
    controller().addPaths({b}, TpathRoad::OpenCommand);
    ASSERT_TRUE(settle([] { return true; }));
    EXPECT_EQ(highlighted(), b);
    EXPECT_EQ(window->thumbnails()->currentRow(), window->thumbnails()->count() - 1);
}

// ---- A failed opening leaves nothing of the previous photo ----

TEST_F(MainWindowDisplayTest, AFailedOpeningShowsOnlyTheFailedPhotosName) {
    ASSERT_NO_FATAL_FAILURE(openTwoPhotos(false, false));
    auto* folderBox = find<QLineEdit>("folderBox");
    ASSERT_EQ(window->nameBox()->text().toStdString(), "a_vt");
    ASSERT_FALSE(folderBox->text().isEmpty());
    // failOpen makes the next opening fail. opens reaching 2 shows that the click on b's entry did
    // try to open it.
    script->failOpen = true;
    clickEntry(1);
    ASSERT_TRUE(settle([&] { return script->opens == 2; }));

    // The information bar is compared as a whole, so any field left over from a shows up as a
    // mismatch.
    EXPECT_EQ(window->infoText(), "b |||||||||");
    EXPECT_EQ(window->nameBox()->text(), "");
    EXPECT_EQ(folderBox->text(), "");
    EXPECT_FALSE(window->saveButton()->isEnabled());
    EXPECT_EQ(highlighted(), b);
    // Checked again after pending events have run, so an update still queued from a cannot
    // re-enable saving unseen.
    QApplication::processEvents();
    EXPECT_FALSE(window->saveButton()->isEnabled());
}

// ---- "Edited photo saved" only beside the photo that was saved ----

TEST_F(MainWindowDisplayTest, TheSavedNoticeGoesWithTheNextProcessingRun) {
    for (const bool loadNext : {false, true}) {
        SCOPED_TRACE(loadNext ? "the next photo loaded by the save" : "another photo picked");
        // Each pass tears down the previous window and starts with a fresh script, so counters
        // such as saves begin at zero.
        TearDown();
        script = std::make_shared<glimoratest::StandInScript>();
        ASSERT_NO_FATAL_FAILURE(openTwoPhotos(false, loadNext));
        controller().saveOutputImage();
        ASSERT_TRUE(settle([&] { return script->saves == 1; }));
        // Without loading the next photo, the notice shows after the save and b is picked by hand.
        // Otherwise the save itself opens b.
        if (!loadNext) {
            EXPECT_TRUE(savedNotice()->isVisible());
            clickEntry(1);
        }
        ASSERT_TRUE(settleOpened(2));
        EXPECT_EQ(controller().currentPhoto, b);
        EXPECT_FALSE(savedNotice()->isVisible());
    }
}

// ---- The crop tool without a selection ----

using WindowGesture = std::function<void(glimora::TmainWindowForm&)>;

struct SelectionRemoval {
    const char* name;
    WindowGesture startSelecting;
    WindowGesture removeSelection;
};

TEST_F(MainWindowDisplayTest, RemovingTheCropSelectionDisablesCropAndClearsTheSizes) {
    // Button5 is scrolled into view first, so the real mouse click lands on it.
    const WindowGesture selectButton = [](glimora::TmainWindowForm& w) {
        auto* select = w.findChild<StateButton*>("Button5");
        static_cast<QScrollArea*>(w.toolList())->ensureWidgetVisible(select);
        QTest::mouseClick(select, Qt::LeftButton);
    };
    const WindowGesture indicator = [](glimora::TmainWindowForm& w) {
        w.findChild<QWidget*>("section_crop")->findChild<QToolButton*>("sectionIndicator")->click();
    };
    const WindowGesture escape = [](glimora::TmainWindowForm& w) { QTest::keyClick(&w, Qt::Key_Escape); };
    const std::vector<SelectionRemoval> removals = {
        {"select button, then the section indicator", selectButton, indicator},
        {"section indicator twice", indicator, indicator},
        {"section indicator, then Esc", indicator, escape},
    };
    // Each way of removing the selection runs on a freshly opened window and crop section.
    for (const auto& removal : removals) {
        SCOPED_TRACE(removal.name);
        TearDown();
        script = std::make_shared<glimoratest::StandInScript>();
        ASSERT_NO_FATAL_FAILURE(openOnePhoto());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        openSection("crop");
        removal.startSelecting(*window);
        glimora::PhotoView* view = window->improvedView();
        const QPoint centre = view->viewport()->rect().center();
        // Drags from 30x20 pixels before the viewport centre to 30x20 past it: a 60x40 selection,
        // with a move in between.
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, centre - QPoint(30, 20));
        QTest::mouseMove(view->viewport(), centre);
        QTest::mouseMove(view->viewport(), centre + QPoint(30, 20));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, centre + QPoint(30, 20));
        auto* crop = find<StateButton>("BitmapStateButton11");
        auto* width = find<GestureSpinBox>("NumberBox4");
        auto* height = find<GestureSpinBox>("NumberBox5");
        ASSERT_TRUE(view->hasSelection());
        ASSERT_TRUE(crop->isEnabled());
        ASSERT_GT(width->value(), 0);

        // Runs are counted from before the removal, so any run started by the removal or by the
        // crop click shows up.
        const int before = controller().processRuns;
        removal.removeSelection(*window);
        QApplication::processEvents();
        EXPECT_FALSE(view->hasSelection());
        EXPECT_FALSE(crop->isEnabled());
        EXPECT_EQ(width->value(), 0);
        EXPECT_EQ(height->value(), 0);
        // Qt ignores click() on a disabled button, so any run here would mean crop was still
        // enabled.
        crop->click();
        EXPECT_EQ(runsAfter(before), 0);
        EXPECT_FALSE(controller().panel.adjustmentsValues.crop);
        EXPECT_EQ(window->toolList()->indicator("crop"), "BitmapObject2") << "the crop section must read as not in use";
    }
}

// ---- The colour readout after a selection mode ----

TEST_F(MainWindowDisplayTest, TheColourPickerFollowsThePointerAfterASelectionMode) {
    ASSERT_NO_FATAL_FAILURE(openOnePhoto());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->toggleColorpickerWindow();
    auto* position = window->colorpickerWindow()->findChild<QLabel*>("positionText");
    ASSERT_NE(position, nullptr);
    glimora::PhotoView* view = window->improvedView();
    const auto pointAt = [&](int x, int y) {
        // The offsets are taken from the top-left of a 20x20 square around the viewport centre.
        // Positions (0,0) and (12,8) must give different readouts.
        const QRect image(view->viewport()->rect().center() - QPoint(10, 10), QSize(20, 20));
        QTest::mouseMove(view->viewport(), image.topLeft() + QPoint(x, y));
        QApplication::processEvents();
        return position->text();
    };
    const QString first = pointAt(0, 0);
    ASSERT_NE(pointAt(12, 8), first) << "the readout does not follow the pointer at all";

    // Each selection mode is turned on and back off. Afterwards the readout must still follow the
    // pointer.
    for (const char* mode : {"crop", "redeye"}) {
        SCOPED_TRACE(mode);
        window->setSelectionToView(mode);
        window->setSelectionToView("none");
        const QString before = pointAt(0, 0);
        EXPECT_NE(pointAt(12, 8), before);
    }
}

// ---- Removing every photo keeps the strip's bar ----

TEST_F(MainWindowDisplayTest, RemovingAllPhotosClearsTheListAndKeepsItsBar) {
    ASSERT_NO_FATAL_FAILURE(openTwoPhotos(false, false));
    auto* count = find<QLabel>("countText");
    auto* batchSave = window->batchSaveButton();
    ASSERT_EQ(count->text(), "[2 photos]");
    // Queued before the menu choice, because the confirmation box opens modally from inside the
    // menu's action.
    answerNextMessageBox(QMessageBox::Yes);
    rightClickEntry(0, "Remove all photos from the list");
    ASSERT_TRUE(settle([] { return true; }));

    // The strip empties and its count reads blank, but the strip, count, batch save and "After
    // saving" controls all stay visible. Batch save is disabled.
    EXPECT_EQ(window->thumbnails()->count(), 0);
    EXPECT_EQ(count->text(), "");
    EXPECT_TRUE(window->thumbnails()->isVisible());
    EXPECT_TRUE(batchSave->isVisible());
    EXPECT_FALSE(batchSave->isEnabled());
    EXPECT_TRUE(count->isVisible());
    bool afterSavingShown = false;
    for (auto* button : window->findChildren<QToolButton*>())
        if (button->text() == "After saving") afterSavingShown = button->isVisible();
    EXPECT_TRUE(afterSavingShown);
    EXPECT_EQ(controller().currentPhoto, a) << "the photo in the views stays";
}

// ---- The keyboard focus comes back after a run ----

TEST_F(MainWindowDisplayTest, TypingGoesOnInTheSameBoxAfterEachRun) {
    ASSERT_NO_FATAL_FAILURE(openOnePhoto());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The offscreen screen is narrow: the tool column starts hidden.
    if (!window->toolColumn()->isVisible()) find<QToolButton>("toolsToggle")->click();
    openSection("color");
    auto* exposure = find<GestureSpinBox>("SpinBox12");
    reveal(exposure);
    // The double click on the spin box's line edit gives the exposure box the keyboard focus.
    QTest::mouseDClick(exposure->findChild<QLineEdit*>(), Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), exposure);
    for (const char* typed : {"20", "30", "-5"}) {
        SCOPED_TRACE(typed);
        const int before = controller().processRuns;
        // Whatever has the focus gets the keys, as with a real keyboard.
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        // Keys go to whichever widget has the focus, so a run that moves the focus elsewhere makes
        // the next value miss the exposure box.
        QTest::keyClicks(focused, typed);
        QTest::keyClick(focused, Qt::Key_Return);
        EXPECT_EQ(runsAfter(before), 1);
        // Each run applies the typed value, e.g. "-5" gives exposure -5 through std::stoi.
        EXPECT_EQ(controller().panel.adjustmentsValues.exposure, std::stoi(typed));
        EXPECT_EQ(QApplication::focusWidget(), exposure);
    }
}

// ---- Template lists with awkward file names ----

TEST_F(MainWindowDisplayTest, TemplateListsShowEveryNameOnOneLine) {
    startWithStandIn();
    glimora::TtemplatePopup* popup = window->templatePopup();
    QListWidget* list = popup->list();
    // The popup as the shipped templates show it.
    popup->openAt(window->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(runUntil([&] { return popup->isVisible(); }));
    const QSize popupSize = popup->size();
    const int lineHeight = list->visualItemRect(list->item(0)).height();
    popup->close();

    const std::string folder = window->templateStore().folder();
    const std::string longName(200, 'w');
    // Three awkward names: an upper-case .INI extension, a name holding a newline, and 200 'w'
    // characters.
    for (const std::string& name : {std::string("Loud"), std::string("two\nlines"), longName})
        testsupport::writeFile(folder + "/" + name + (name == "Loud" ? ".INI" : ".ini"),
                               "[Glimora]\r\nuseColorTools=TRUE\r\n[ColorCorrection]\r\nintensity=20\r\n");
    popup->openAt(window->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(runUntil([&] { return popup->isVisible(); }));

    QStringList names;
    // Names come from templateNameOf rather than the shown text, which the newline check below
    // shows can differ.
    for (int i = 0; i < list->count(); ++i) names << glimora::templateNameOf(list->item(i));
    EXPECT_TRUE(names.contains("Loud")) << "a template ending in .INI is not listed";
    EXPECT_TRUE(names.contains("two\nlines"));
    EXPECT_TRUE(names.contains(QString::fromStdString(longName)));

    // The awkward names must not grow the popup beyond the size measured earlier.
    EXPECT_EQ(popup->size(), popupSize);
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        SCOPED_TRACE(item->text().toStdString());
        EXPECT_FALSE(item->text().contains('\n'));
        const QRect place = list->visualItemRect(item);
        EXPECT_EQ(place.height(), lineHeight) << "an entry takes more than one line";
        EXPECT_LE(place.right(), list->viewport()->width()) << "an entry reaches beyond the list";
    }
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
    // The long name is cut where the list ends, with an ellipsis.
    const int row = int(names.indexOf(QString::fromStdString(longName)));
    // Grabs only that row from the viewport. Its full text is wider than the grab, so the row
    // cannot be showing all of it.
    const QImage shown = list->viewport()->grab(list->visualItemRect(list->item(row))).toImage();
    EXPECT_GT(list->fontMetrics().horizontalAdvance(list->item(row)->text()), shown.width());
    EXPECT_EQ(list->textElideMode(), Qt::ElideRight);

    // Choosing an entry applies the template of that very file.
    const int before = controller().processRuns;
    // Choosing the row is enough to apply the template. There is no photo, so the run count must
    // not change.
    list->setCurrentRow(int(names.indexOf("Loud")));
    EXPECT_EQ(window->currentWorkflowTemplate()->text(), "Loud");
    EXPECT_EQ(controller().panel.box(Tbox::SpinBox11), 20);
    popup->close();
    EXPECT_EQ(controller().processRuns, before) << "without a photo nothing is processed";

    // The manager lists them the same way.
    window->templatesManager()->toggle();
    QListWidget* managed = window->templatesManager()->list();
    ASSERT_EQ(managed->count(), list->count());
    for (int i = 0; i < managed->count(); ++i) {
        EXPECT_EQ(managed->visualItemRect(managed->item(i)).height(), managed->visualItemRect(managed->item(0)).height());
        EXPECT_LE(managed->visualItemRect(managed->item(i)).right(), managed->viewport()->width());
    }
    window->templatesManager()->toggle();
}

}  // namespace
