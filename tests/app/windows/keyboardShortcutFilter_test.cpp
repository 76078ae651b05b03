// The shortcuts reach the dispatcher whichever control has the focus, and
// only while the application is active, idle and without a modal dialog.
#include "app/windows/keyboardShortcutFilter.h"

#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "support/OffscreenApplication.h"

namespace glimora {
namespace {

// Counts only how often save and scrollEditedView are reached, while every other action does
// nothing and the queries return fixed values, so a test can tell whether a key got through the
// filter.
class CountingTarget : public IshortcutTarget {
public:
    int saves = 0, scrolls = 0;
    void showThumbnails() override {}
    void hideThumbnails() override {}
    void loadNextPhoto() override {}
    void loadPreviousPhoto() override {}
    void save() override { ++saves; }
    void rotateRight() override {}
    void rotateLeft() override {}
    std::string activeToolGroup() const override { return {}; }
    void showTools(const std::string&) override {}
    bool anyPopupOpen() const override { return false; }
    void closePopups() override {}
    bool toolsActivatedOnce() const override { return false; }
    void endToolGroups() override {}
    void showLoupe() override {}
    double editedViewZoom() const override { return 100; }
    void setViewsZoom(int, bool, bool) override {}
    void showLoupeZoom(int) override {}
    void scrollEditedView(int, int) override { ++scrolls; }
    void openPhotos() override {}
};

class ShortcutFilterTest : public OffscreenTest {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        edit = new QLineEdit(&window);
        layout->addWidget(edit);
        window.show();
        window.activateWindow();
        // The filter acts only while the application is active, so the window must be active
        // before any key is sent.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
    }
    CountingTarget target;
    // busy is read through the lambda on each key, so a test can set it after the filter is built.
    bool busy = false;
    // Members are built in declaration order, so the filter exists before the window and the line
    // edit that the window owns as its parent.
    TkeyboardShortcutFilter filter{target, [this] { return busy; }, [] { return false; }};
    QWidget window;
    QLineEdit* edit = nullptr;
};

TEST_F(ShortcutFilterTest, TakesTheKeyFromTheFocusedControl) {
    EXPECT_TRUE(filter.gate().applicationActive);
    QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(target.saves, 1);
    // Shift+Right scrolls the view instead of selecting text.
    edit->setText("abc");
    edit->setCursorPosition(0);
    // The cursor sits at 0, so a Shift+Right that reached the edit would select the first
    // character, and an empty selection shows the filter consumed it.
    QTest::keyClick(edit, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(target.scrolls, 1);
    EXPECT_FALSE(edit->hasSelectedText());
    // Other keys go their usual way.
    QTest::keyClick(edit, Qt::Key_X);
    // X is not taken, so it is typed at the cursor still at 0, in front of the existing text.
    EXPECT_EQ(edit->text().toStdString(), "xabc");
}

TEST_F(ShortcutFilterTest, NothingWhileAPhotoTaskRuns) {
    busy = true;
    QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(target.saves, 0);
}

TEST_F(ShortcutFilterTest, NothingWhileAModalDialogIsOpen) {
    QDialog dialog(&window);
    QLineEdit* dialogEdit = new QLineEdit(&dialog);
    // A zero timer fires inside the event loop of dialog.exec, so the key is sent while the modal
    // dialog is open, and reject then ends exec.
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_TRUE(filter.gate().modalDialogOpen);
        QTest::keyClick(dialogEdit, Qt::Key_S, Qt::ControlModifier);
        dialog.reject();
    });
    dialog.exec();
    EXPECT_EQ(target.saves, 0);
    // Once the dialog is closed, the same key saves again.
    QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(target.saves, 1);
}

}  // namespace
}  // namespace glimora
