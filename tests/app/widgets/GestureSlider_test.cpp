// The track bar's gestures, driven by real mouse, key and wheel events.
#include "app/widgets/GestureSlider.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QStyleOptionSlider>
#include <QTest>

#include <vector>

#include "WidgetTestSupport.h"

namespace glimora {
namespace {

// Reads where the style draws the thumb and the groove.
class ProbedSlider : public GestureSlider {
public:
    using GestureSlider::GestureSlider;
    // Builds a style option from the slider's current range, value and orientation and asks the
    // active style where it draws the given sub-control, so the tests press wherever the thumb or
    // groove really is instead of at fixed pixels.
    QRect part(QStyle::SubControl control) const {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_Slider, &option, control, this);
    }
    QPoint thumbCentre() const { return part(QStyle::SC_SliderHandle).center(); }
    // A point on the groove at a fraction of its length from its start.
    QPoint onGroove(double fraction) const {
        // The fraction is measured from the groove's left or top end and truncated to whole
        // pixels: a groove starting at x = 5 and 200 pixels wide gives x = 5 + 20 = 25 for 0.1.
        // For a vertical track, measuring from the top end means a small fraction lands near the
        // maximum.
        const QRect groove = part(QStyle::SC_SliderGroove);
        if (orientation() == Qt::Horizontal)
            return {groove.left() + int(fraction * groove.width()), groove.center().y()};
        return {groove.center().x(), groove.top() + int(fraction * groove.height())};
    }
};

// Every test gets a slider inside a WheelCatcher column, plus spies on the slider's two gesture
// signals.
class GestureSliderTest : public WidgetTest {
protected:
    // Builds a horizontal track; tests that cover both orientations call make again for each one.
    void SetUp() override { make(Qt::Horizontal); }

    void make(Qt::Orientation orientation) {
        // Reassigning column deletes the previous column and, through Qt's parent ownership, the
        // slider inside it, so each call starts from a new widget. The spies are then rebuilt for
        // that slider.
        column = std::make_unique<WheelCatcher>();
        slider = new ProbedSlider(orientation, column.get());
        slider->setRange(0, 100);
        slider->setPageStep(10);
        slider->setValue(50);
        // The track is 220 pixels along its axis and 24 across, whichever way it runs.
        slider->setGeometry(orientation == Qt::Horizontal ? QRect(10, 10, 220, 24) : QRect(10, 10, 24, 220));
        column->resize(260, 260);
        column->show();
        // The spies are made after setValue(50), so the setup's own value change is never counted.
        dragged = std::make_unique<QSignalSpy>(slider, &GestureSlider::dragged);
        finished = std::make_unique<QSignalSpy>(slider, &GestureSlider::gestureFinished);
    }

    // Collects the first argument of each dragged emission, in the order they came.
    std::vector<int> draggedValues() const {
        std::vector<int> values;
        for (const QList<QVariant>& call : *dragged) values.push_back(call.at(0).toInt());
        return values;
    }
    // Precondition: at least one gestureFinished was recorded; callers assert the count first.
    int finishedValue() const { return finished->last().at(0).toInt(); }

    // Sends a raw key event straight to the slider, so the auto-repeat flag and the press or
    // release type can be chosen, which a key click cannot do.
    void key(int key, bool autoRepeat = false, QEvent::Type type = QEvent::KeyPress) {
        QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
        QApplication::sendEvent(slider, &event);
    }

    std::unique_ptr<WheelCatcher> column;
    ProbedSlider* slider = nullptr;
    std::unique_ptr<QSignalSpy> dragged, finished;
};

TEST_F(GestureSliderTest, ADragFollowsTheThumbAndFinishesOnceAtTheRelease) {
    for (const Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
        SCOPED_TRACE(orientation == Qt::Horizontal ? "horizontal" : "vertical");
        make(orientation);
        const QPoint start = slider->thumbCentre();
        // Four steps of 12 pixels move the pointer 48 pixels along the track, each one producing a
        // dragged value.
        const QPoint step = orientation == Qt::Horizontal ? QPoint(12, 0) : QPoint(0, 12);
        QTest::mousePress(slider, Qt::LeftButton, {}, start);
        EXPECT_TRUE(slider->isDragging());
        for (int i = 1; i <= 4; ++i) QTest::mouseMove(slider, start + i * step);
        EXPECT_EQ(finished->count(), 0) << "nothing is processed while the thumb moves";
        const std::vector<int> values = draggedValues();
        // Exactly one dragged per move and none for the press itself.
        ASSERT_EQ(values.size(), 4u);
        for (std::size_t i = 1; i < values.size(); ++i) {
            // Right is up for a horizontal track, down is down for a vertical one.
            if (orientation == Qt::Horizontal) EXPECT_GT(values[i], values[i - 1]);
            else EXPECT_LT(values[i], values[i - 1]);
        }
        QTest::mouseRelease(slider, Qt::LeftButton, {}, start + 4 * step);
        EXPECT_FALSE(slider->isDragging());
        ASSERT_EQ(finished->count(), 1);
        EXPECT_EQ(finishedValue(), slider->value());
        // The finish carries the last dragged value, not a value recomputed from the release
        // point.
        EXPECT_EQ(finishedValue(), values.back());
    }
}

TEST_F(GestureSliderTest, APressAndReleaseOnTheThumbIsOneGestureThatKeepsTheValue) {
    // The pointer never leaves the thumb, so nothing is dragged, yet the click still ends one
    // gesture.
    QTest::mouseClick(slider, Qt::LeftButton, {}, slider->thumbCentre());
    EXPECT_EQ(dragged->count(), 0);
    ASSERT_EQ(finished->count(), 1);
    EXPECT_EQ(finishedValue(), 50);
    EXPECT_EQ(slider->value(), 50);
}

// A click on the groove puts the thumb there (so a click at 7 can be told
// from a drag to 7) and counts as one gesture, not as a drag.
TEST_F(GestureSliderTest, AGrooveClickJumpsThereAndCountsOnce) {
    for (const Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
        SCOPED_TRACE(orientation == Qt::Horizontal ? "horizontal" : "vertical");
        make(orientation);
        QTest::mousePress(slider, Qt::LeftButton, {}, slider->onGroove(0.1));
        // The thumb jumps at the press, but the gesture is only counted at the release.
        EXPECT_EQ(finished->count(), 0);
        QTest::mouseRelease(slider, Qt::LeftButton, {}, slider->onGroove(0.1));
        EXPECT_EQ(dragged->count(), 0);
        ASSERT_EQ(finished->count(), 1);
        // A vertical track has its maximum at the top.
        if (orientation == Qt::Horizontal) EXPECT_LT(slider->value(), 20);
        else EXPECT_GT(slider->value(), 80);
        EXPECT_EQ(finishedValue(), slider->value());
    }
}

TEST_F(GestureSliderTest, EachKeyStepIsOneGesture) {
    struct Case {
        int key;
        int expected;
    };
    // From 50 in a range of 0 to 100 with a page step of 10: arrows move by 1, page keys by 10,
    // and Home and End go to the range's ends.
    const Case cases[] = {{Qt::Key_Right, 51}, {Qt::Key_Left, 49},    {Qt::Key_Up, 51},  {Qt::Key_Down, 49},
                          {Qt::Key_PageUp, 60}, {Qt::Key_PageDown, 40}, {Qt::Key_Home, 0}, {Qt::Key_End, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Resetting the value by program is not reported, so only the finish spy needs clearing.
        slider->setValue(50);
        finished->clear();
        QTest::keyClick(slider, Qt::Key(c.key));
        ASSERT_EQ(finished->count(), 1);
        EXPECT_EQ(finishedValue(), c.expected);
        EXPECT_EQ(dragged->count(), 0);
    }
    // The last case left the value at 100, so End cannot move the thumb any further.
    finished->clear();
    QTest::keyClick(slider, Qt::Key_End);
    EXPECT_EQ(finished->count(), 0) << "a step that cannot move the thumb changes nothing";
}

TEST_F(GestureSliderTest, AHeldKeyIsOneGestureEndingAtItsRelease) {
    for (const HeldKeyForm& form : heldKeyForms()) {
        SCOPED_TRACE(form.name);
        slider->setValue(50);
        finished->clear();
        key(Qt::Key_Right);
        // Each form is a series of (event type, auto-repeat flag) pairs that the window system
        // might send while the key stays down.
        for (const auto& [type, repeat] : form.repeats) key(Qt::Key_Right, repeat, type);
        EXPECT_EQ(finished->count(), 0);
        key(Qt::Key_Right, false, QEvent::KeyRelease);
        ASSERT_EQ(finished->count(), 1);
        // 53 means three single steps in total across the first press and the repeats.
        EXPECT_EQ(finishedValue(), 53);
    }
}

TEST_F(GestureSliderTest, TheWheelGoesToTheColumnAndMovesNothing) {
    // The column counts wheel events that reach it, so one count means the slider passed the wheel
    // on to its parent.
    turnWheel(slider, slider->thumbCentre());
    EXPECT_EQ(slider->value(), 50);
    EXPECT_EQ(dragged->count(), 0);
    EXPECT_EQ(finished->count(), 0);
    EXPECT_EQ(column->wheels, 1);
}

TEST_F(GestureSliderTest, ValuesSetByTheProgramAreNotReported) {
    slider->setValue(80);
    // Qt clamps 80 down to 60 here; that change is also not reported.
    slider->setRange(0, 60);  // clamps the value
    EXPECT_EQ(slider->value(), 60);
    EXPECT_EQ(dragged->count(), 0);
    EXPECT_EQ(finished->count(), 0);
}

// The strength track snaps while it is dragged: the snapping setValue of a
// `dragged` slot must not come back as another drag or as a gesture.
TEST_F(GestureSliderTest, ASnapDuringTheDragIsNotReported) {
    // The slot calls setValue from inside the dragged emission, so the slider has to tell this
    // nested program change from user input.
    QObject::connect(slider, &GestureSlider::dragged, slider, [this](int) { slider->setValue(0); });
    const QPoint start = slider->thumbCentre();
    QTest::mousePress(slider, Qt::LeftButton, {}, start);
    QTest::mouseMove(slider, start + QPoint(10, 0));
    QTest::mouseMove(slider, start + QPoint(20, 0));
    EXPECT_EQ(dragged->count(), 2);
    EXPECT_EQ(slider->value(), 0);
    EXPECT_EQ(finished->count(), 0);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, start + QPoint(20, 0));
    ASSERT_EQ(finished->count(), 1);
    // The finish carries the snapped 0, not the position under the pointer.
    EXPECT_EQ(finishedValue(), 0);
    EXPECT_EQ(dragged->count(), 2);
}

TEST_F(GestureSliderTest, DisablingTheTrackEndsAHeldThumbsGesture) {
    const QPoint start = slider->thumbCentre();
    QTest::mousePress(slider, Qt::LeftButton, {}, start);
    QTest::mouseMove(slider, start + QPoint(15, 0));
    // The button is still down and no release ever arrives, so disabling the track has to close
    // the gesture by itself.
    slider->setEnabled(false);
    EXPECT_FALSE(slider->isDragging());
    ASSERT_EQ(finished->count(), 1);
    EXPECT_EQ(finishedValue(), slider->value());
}

}  // namespace
}  // namespace glimora
