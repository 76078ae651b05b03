// State buttons: what the user's clicks report, what the program sets
// silently, and how the button looks.
#include "app/widgets/StateButton.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "WidgetTestSupport.h"

namespace glimora {
namespace {

// Before each test the button reads "Lock", is sized to its hint and shown, and only then does the
// spy start, so every count starts at zero and sees only the test's own input.
class StateButtonTest : public WidgetTest {
protected:
    void SetUp() override {
        button.setText("Lock");
        button.resize(button.sizeHint());
        button.show();
        activated = std::make_unique<QSignalSpy>(&button, &StateButton::activated);
    }
    // Grabs the widget as it is drawn now, so two looks compare pixel by pixel.
    QImage look() { return button.grab().toImage(); }
    QPoint centre() const { return button.rect().center(); }

    StateButton button;
    std::unique_ptr<QSignalSpy> activated;
};

// A press alone reports nothing; the release reports the click, and Space counts as a click too.
TEST_F(StateButtonTest, AClickActsOnTheRelease) {
    QTest::mousePress(&button, Qt::LeftButton, {}, centre());
    EXPECT_EQ(activated->count(), 0);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, centre());
    EXPECT_EQ(activated->count(), 1);
    QTest::keyClick(&button, Qt::Key_Space);
    EXPECT_EQ(activated->count(), 2);
}

// Acting on press moves the report to the press, so a whole click still reports once.
TEST_F(StateButtonTest, ASwitchActsWhenItGoesDown) {
    button.setActsOnPress(true);
    QTest::mousePress(&button, Qt::LeftButton, {}, centre());
    EXPECT_EQ(activated->count(), 1);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, centre());
    EXPECT_EQ(activated->count(), 1) << "the release of the same click adds nothing";
}

// Neither setPressed nor a click() made by the program reaches the spy.
TEST_F(StateButtonTest, TheProgramsChangesAreNotReported) {
    button.setPressed(true);
    EXPECT_TRUE(button.isPressed());
    button.click();
    button.setPressed(false);
    EXPECT_FALSE(button.isPressed());
    EXPECT_EQ(activated->count(), 0);
}

// The program owns the look: a click leaves it alone unless the button
// stays down.
TEST_F(StateButtonTest, OnlyAButtonThatStaysDownIsPressedByItsClick) {
    // Without stays-down the pressed state is whatever the program set: a click leaves false as
    // false and true as true.
    for (const bool pressed : {false, true}) {
        button.setPressed(pressed);
        QTest::mouseClick(&button, Qt::LeftButton, {}, centre());
        EXPECT_EQ(button.isPressed(), pressed);
    }
    // With stays-down, two clicks from released both end pressed; the second does not release it.
    button.setStaysDown(true);
    button.setPressed(false);
    for (int click = 0; click < 2; ++click) {
        QTest::mouseClick(&button, Qt::LeftButton, {}, centre());
        EXPECT_TRUE(button.isPressed()) << "click " << click;
    }
    // Two clicks in the first loop and two after it give four reports.
    EXPECT_EQ(activated->count(), 4);
}

TEST_F(StateButtonTest, AnUnclickableButtonIgnoresTheUserButDoesNotLookDisabled) {
    button.setPressed(true);
    const QImage clickable = look();
    // Both activation modes are checked, each made unclickable after the mode is set.
    for (const bool onPress : {false, true}) {
        button.setActsOnPress(onPress);
        button.setClickable(false);
        QTest::mouseClick(&button, Qt::LeftButton, {}, centre());
        QTest::keyClick(&button, Qt::Key_Space);
        EXPECT_EQ(activated->count(), 0);
        EXPECT_TRUE(button.isPressed());
    }
    EXPECT_TRUE(button.isEnabled());
    // The look matches the image grabbed while the button was still clickable, so nothing greys it
    // out.
    EXPECT_EQ(look(), clickable);
    button.setClickable(true);
    QTest::mouseClick(&button, Qt::LeftButton, {}, centre());
    EXPECT_EQ(activated->count(), 1);
}

// A radio-like switch stops reacting as soon as it is chosen, on the press
// that chose it: its release must not leave it stuck down.
TEST_F(StateButtonTest, AButtonMadeUnclickableOnItsPressComesUp) {
    button.setActsOnPress(true);
    // The button turns itself unclickable from its own report, between the press and the release.
    QObject::connect(&button, &StateButton::activated, &button, [this] { button.setClickable(false); });
    QTest::mousePress(&button, Qt::LeftButton, {}, centre());
    QTest::mouseRelease(&button, Qt::LeftButton, {}, centre());
    // The release that follows must still bring it up.
    EXPECT_FALSE(button.isDown());
    QTest::mouseClick(&button, Qt::LeftButton, {}, centre());
    // Only the first press reported; the later click was ignored.
    EXPECT_EQ(activated->count(), 1);
}

TEST_F(StateButtonTest, ASwatchFillsItsFaceAndShowsAPressedFrame) {
    const QColor dark(0x03, 0x1B, 0x93);
    button.setText(QString());
    button.setSwatch(dark);
    // The hint must hold the whole square, or the face would be clipped.
    EXPECT_GE(button.sizeHint().width(), StateButton::SwatchSide);
    EXPECT_GE(button.sizeHint().height(), StateButton::SwatchSide);
    button.resize(button.sizeHint());
    // The face is a square of SwatchSide centred in the button, and justOutside is the pixel just
    // left of it.
    QRect face(0, 0, StateButton::SwatchSide, StateButton::SwatchSide);
    face.moveCenter(button.rect().center());
    const QPoint justOutside(face.left() - 1, face.center().y());

    button.setPressed(false);
    const QImage released = look();
    EXPECT_EQ(released.pixelColor(face.center()), dark);
    EXPECT_EQ(released.pixelColor(face.topLeft() + QPoint(1, 1)), dark) << "the square is 28 wide";
    EXPECT_EQ(released.pixelColor(face.bottomRight() - QPoint(1, 1)), dark);
    // Released, the pixel just outside the face is not white; pressed, it is.
    EXPECT_NE(released.pixelColor(justOutside), QColor(Qt::white));

    button.setPressed(true);
    const QImage pressed = look();
    EXPECT_EQ(pressed.pixelColor(face.center()), dark);
    EXPECT_EQ(pressed.pixelColor(justOutside), QColor(Qt::white));
}

// The watermark switch before a file is chosen: disabled and see-through.
TEST_F(StateButtonTest, AHalfTransparentButtonIsDrawnAtHalfOpacity) {
    button.setText(QString());
    button.setSwatch(Qt::black);
    button.resize(button.sizeHint());
    // The alpha of the centre pixel of the grabbed picture.
    const auto alpha = [this] { return look().pixelColor(button.rect().center()).alpha(); };
    EXPECT_EQ(alpha(), 255);
    button.setHalfTransparent(true);
    button.setEnabled(false);
    // Half of 255 is about 128; two either side allows for rounding.
    EXPECT_NEAR(alpha(), 128, 2);
    button.setHalfTransparent(false);
    EXPECT_EQ(alpha(), 255);
}

}  // namespace
}  // namespace glimora
