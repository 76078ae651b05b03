// The box's gestures, driven by real typing, keys, button presses and
// focus changes.
#include "app/widgets/GestureSpinBox.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QStyleOptionSpinBox>
#include <QTest>

#include <memory>
#include <vector>

#include "WidgetTestSupport.h"

namespace glimora {
namespace {

// Reads where the style draws the +/- buttons.
class ProbedSpinBox : public GestureSpinBox {
public:
    using GestureSpinBox::GestureSpinBox;
    // Centre of the up or down button, wherever the active style draws it for the box's current
    // state.
    QPoint buttonCentre(QStyle::SubControl button) const {
        QStyleOptionSpinBox option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_SpinBox, &option, button, this).center();
    }
};

class GestureSpinBoxTest : public WidgetTest {
protected:
    // Each test gets a box with a range of -99 to 99 and value 0, next to a line edit that can
    // take the focus away.
    void SetUp() override {
        column = std::make_unique<WheelCatcher>();
        box = new ProbedSpinBox(column.get());
        box->setRange(-99, 99);
        box->setValue(0);
        box->setGeometry(10, 10, 90, 28);
        other = new QLineEdit(column.get());
        other->setGeometry(10, 50, 90, 28);
        column->resize(200, 100);
        column->show();
        column->activateWindow();
        // Focus changes need an active window; the test stops here if the window never becomes
        // active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(column.get()));
        // Focus goes to the box before the spies exist, so setup changes are not recorded.
        box->setFocus();
        edited = std::make_unique<QSignalSpy>(box, &GestureSpinBox::edited);
        finished = std::make_unique<QSignalSpy>(box, &GestureSpinBox::gestureFinished);
    }

    // First argument of each emission in the spy, in order.
    static std::vector<int> values(const QSignalSpy& spy) {
        std::vector<int> seen;
        for (const QList<QVariant>& call : spy) seen.push_back(call.at(0).toInt());
        return seen;
    }
    void typeOver(const QString& text) {
        // Selecting all first makes the typed text replace the current value instead of adding to
        // it; the keys are then typed one at a time.
        box->selectAll();
        QTest::keyClicks(box, text);
    }

    std::unique_ptr<WheelCatcher> column;
    ProbedSpinBox* box = nullptr;
    QLineEdit* other = nullptr;
    std::unique_ptr<QSignalSpy> edited, finished;
};

TEST_F(GestureSpinBoxTest, TypingIsFollowedButIsNoGesture) {
    typeOver("50");
    EXPECT_EQ(box->value(), 50);
    // One edited per keystroke: "5" after the first key, then "50".
    EXPECT_EQ(values(*edited), (std::vector<int>{5, 50}));
    EXPECT_EQ(finished->count(), 0);
}

TEST_F(GestureSpinBoxTest, EnterFinishesTheTypedValueOnce) {
    // Both the main Return key and the keypad Enter key must finish.
    for (const Qt::Key enter : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(enter);
        finished->clear();
        typeOver("-42");
        QTest::keyClick(box, enter);
        EXPECT_EQ(values(*finished), std::vector<int>{-42});
    }
}

TEST_F(GestureSpinBoxTest, LeavingTheBoxIsNoGesture) {
    typeOver("7");
    // The focus moves for real, which is why SetUp waited for an active window.
    other->setFocus();
    ASSERT_TRUE(other->hasFocus());
    EXPECT_EQ(box->value(), 7);
    EXPECT_EQ(finished->count(), 0);
    EXPECT_EQ(values(*edited), std::vector<int>{7});
}

TEST_F(GestureSpinBoxTest, AButtonFinishesAtItsReleaseAfterChangingTheValue) {
    struct Case {
        QStyle::SubControl button;
        int expected;
    };
    for (const Case c : {Case{QStyle::SC_SpinBoxUp, 1}, Case{QStyle::SC_SpinBoxDown, -1}}) {
        box->setValue(0);
        edited->clear();
        finished->clear();
        const QPoint at = box->buttonCentre(c.button);
        // The press itself steps the value and reports it through edited; the gesture waits for
        // the release.
        QTest::mousePress(box, Qt::LeftButton, {}, at);
        EXPECT_EQ(values(*edited), std::vector<int>{c.expected});
        EXPECT_EQ(finished->count(), 0) << "the press alone is not the gesture";
        QTest::mouseRelease(box, Qt::LeftButton, {}, at);
        EXPECT_EQ(values(*finished), std::vector<int>{c.expected});
    }
    // At the maximum of 99, the up button cannot step.
    box->setValue(99);
    finished->clear();
    QTest::mouseClick(box, Qt::LeftButton, {}, box->buttonCentre(QStyle::SC_SpinBoxUp));
    EXPECT_EQ(finished->count(), 0) << "a press that cannot step changes nothing";
}

TEST_F(GestureSpinBoxTest, EachStepKeyIsOneGesture) {
    // With a single step of 1, the page keys are expected to move by 10.
    box->setSingleStep(1);
    struct Case {
        Qt::Key key;
        int expected;
    };
    // A spin box pages by ten single steps.
    for (const Case c : {Case{Qt::Key_Up, 1}, Case{Qt::Key_Down, -1}, Case{Qt::Key_PageUp, 10},
                         Case{Qt::Key_PageDown, -10}}) {
        SCOPED_TRACE(c.key);
        box->setValue(0);
        edited->clear();
        finished->clear();
        QTest::keyClick(box, c.key);
        EXPECT_EQ(values(*edited), std::vector<int>{c.expected});
        EXPECT_EQ(values(*finished), std::vector<int>{c.expected});
    }
}

// However the window system reports a held arrow key, the box steps with
// every press and the gesture ends once, at the key's own release.
TEST_F(GestureSpinBoxTest, AHeldKeyIsOneGestureEndingAtItsRelease) {
    for (const HeldKeyForm& form : heldKeyForms()) {
        SCOPED_TRACE(form.name);
        box->setValue(0);
        edited->clear();
        finished->clear();
        // The first press carries no auto-repeat flag; the form's events follow it.
        sendKey(box, Qt::Key_Up, QEvent::KeyPress, false);
        for (const auto& [type, repeat] : form.repeats) sendKey(box, Qt::Key_Up, type, repeat);
        EXPECT_EQ(finished->count(), 0) << "nothing is processed while the key is held";
        // Qt's box may add a step of its own to repeats marked as such.
        const int held = box->value();
        EXPECT_GE(held, 3);
        sendKey(box, Qt::Key_Up, QEvent::KeyRelease, false);
        EXPECT_EQ(values(*finished), std::vector<int>{held});
        ASSERT_FALSE(edited->isEmpty());
        EXPECT_EQ(values(*edited).back(), held) << "the track followed every step";
    }
}

TEST_F(GestureSpinBoxTest, ValuesSetByTheProgramAreNotReported) {
    box->setValue(30);
    // The cast calls QSpinBox's own setValue, which skips any member of the same name in
    // GestureSpinBox, so the check also covers changes that bypass the derived class.
    static_cast<QSpinBox*>(box)->setValue(40);
    // Qt clamps 40 down to 10; that is not reported either.
    box->setRange(-10, 10);  // clamps the value
    EXPECT_EQ(box->value(), 10);
    EXPECT_EQ(edited->count(), 0);
    EXPECT_EQ(finished->count(), 0);
}

// A panel slot that corrects the box it was told about is the program,
// not the user: it is not reported back.
TEST_F(GestureSpinBoxTest, ACorrectionFromAnEditedSlotIsNotReported) {
    // The slot doubles every edited value by a program call from inside the emission; only the
    // typed 3 may come back as edited.
    QObject::connect(box, &GestureSpinBox::edited, box, [this](int value) { box->setValue(value * 2); });
    typeOver("3");
    EXPECT_EQ(values(*edited), std::vector<int>{3});
    EXPECT_EQ(box->value(), 6);
}

TEST_F(GestureSpinBoxTest, TheWheelGoesToTheColumnAndChangesNothing) {
    // A point inside the box's text area, away from the buttons.
    turnWheel(box, QPoint(20, 14));
    EXPECT_EQ(box->value(), 0);
    EXPECT_EQ(edited->count(), 0);
    EXPECT_EQ(finished->count(), 0);
    EXPECT_EQ(column->wheels, 1);
}

TEST_F(GestureSpinBoxTest, ANumberBoxHasNoButtonsButTakesSizes) {
    box->setButtonsShown(false);
    // The range is widened so that 4000 can be typed.
    box->setRange(1, 100000);
    EXPECT_FALSE(box->buttonsShown());
    EXPECT_EQ(box->buttonSymbols(), QAbstractSpinBox::NoButtons);
    typeOver("4000");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(box->value(), 4000);
    EXPECT_EQ(values(*finished), std::vector<int>{4000});
    box->setButtonsShown(true);
    EXPECT_TRUE(box->buttonsShown());
}

TEST_F(GestureSpinBoxTest, AReadOnlyBoxTakesNoInput) {
    box->setValue(12);
    // Read-only mode must ignore typing, steps and Enter alike, and keep 12.
    box->setReadOnly(true);
    typeOver("34");
    QTest::keyClick(box, Qt::Key_Up);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(box->value(), 12);
    EXPECT_EQ(edited->count(), 0);
    EXPECT_EQ(finished->count(), 0);
}

}  // namespace
}  // namespace glimora
