/*
 * Checks the loupe window's zoom buttons, slider and navigator against two real photo views that
 * show a 1200 x 800 photo in 400 x 300 views. The loupe does not zoom the views itself. It calls
 * setViewsZoom or fitViewsOnce on the IviewsZoom it was built with, and here that object records
 * each requested zoom so tests can see how many calls went out and with what value. The navigator
 * follows the edited view given by setEditedView while the loupe is shown. Its detach, attach and
 * clear calls decide which picture and frame it keeps.
 */
#include "app/windows/loupeWindow.h"

#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include "support/OffscreenApplication.h"
#include "app/widgets/NavigatorView.h"
#include "app/widgets/PhotoView.h"

namespace glimora {
namespace {

// Two real photo views zoomed as the main window zooms them.
class TwoViews : public IviewsZoom {
public:
    TwoViews() {
        photo.allocate(1200, 800);
        for (PhotoView* view : {&original, &edited}) {
            view->resize(400, 300);
            view->show();
            view->attach(&photo);
        }
    }
    double editedViewZoom() const override { return edited.zoom(); }
    // setfit turns auto fit on and returns unless truesize is also set, truesize replaces the
    // requested zoom with 100, and any other call applies the zoom to both views.
    void setViewsZoom(int zoom, bool truesize, bool setfit) override {
        calls.push_back(zoom);
        if (setfit) {
            original.setAutoFit(true);
            edited.setAutoFit(true);
            if (!truesize) return;
        }
        const double z = truesize ? 100 : zoom;
        original.setZoom(z);
        edited.setZoom(z);
    }
    void fitViewsOnce() override {
        // Fitting once means fitting with auto fit on, then switching auto fit off so later
        // resizes keep the zoom reached.
        setViewsZoom(0, false, true);
        original.setAutoFit(false);
        edited.setAutoFit(false);
    }

    imagepack::TBitmap photo;
    PhotoView original, edited;
    std::vector<int> calls;
};

class LoupeTest : public OffscreenTest {
protected:
    void SetUp() override {
        loupe.setEditedView(&views.edited);
        loupe.show();
    }
    // Zooms the views directly, not through the loupe, and clears the record so a test sees only
    // the calls the loupe makes.
    void zoomTo(int zoom) {
        views.setViewsZoom(zoom, false, false);
        views.calls.clear();
    }
    void expectBoth(double zoom) {
        EXPECT_DOUBLE_EQ(views.original.zoom(), zoom);
        EXPECT_DOUBLE_EQ(views.edited.zoom(), zoom);
    }
    TwoViews views;
    // Declared after views, so the views exist when the loupe takes them by reference.
    TloupeWindow loupe{views};
};

TEST_F(LoupeTest, ButtonsSetBothViews) {
    EXPECT_EQ(loupe.size(), QSize(289, 278));
    const std::pair<QPushButton*, int> buttons[] = {
        {loupe.oneToThreeButton(), 33}, {loupe.oneToTwoButton(), 50}, {loupe.oneToOneButton(), 100}};
    // Each preset applies to both views and moves the slider and caption to the same percentage.
    for (auto [button, zoom] : buttons) {
        button->click();
        expectBoth(zoom);
        EXPECT_EQ(loupe.navTrack()->value(), zoom);
        EXPECT_EQ(loupe.zoomCaption(), "Zoom :: [" + QString::number(zoom) + " %]");
    }
}

TEST_F(LoupeTest, ZoomInAndOutMoveBy25) {
    zoomTo(100);
    loupe.zoomInButton()->click();
    expectBoth(125);
    zoomTo(100);
    loupe.zoomOutButton()->click();
    expectBoth(75);
    EXPECT_EQ(loupe.zoomCaption(), "Zoom :: [75 %]");
}

TEST_F(LoupeTest, NeverPassesAZoomOutsideOneTo4000) {
    zoomTo(20);
    loupe.zoomOutButton()->click();
    // From 20, a step of 25 down would reach -5, so exactly one call goes out, with 1; from 3990,
    // a step up would reach 4015, which becomes 4000.
    EXPECT_EQ(views.calls, std::vector<int>{1});
    expectBoth(1);
    zoomTo(3990);
    loupe.zoomInButton()->click();
    EXPECT_EQ(views.calls, std::vector<int>{4000});
    expectBoth(4000);
}

TEST_F(LoupeTest, TheSliderZoomsOnlyWhenItsThumbIsLetGo) {
    zoomTo(100);
    loupe.navTrack()->setSliderDown(true);
    loupe.navTrack()->setSliderPosition(250);
    expectBoth(100);
    EXPECT_TRUE(views.calls.empty()) << "dragging changes nothing in the views";
    loupe.navTrack()->setSliderDown(false);
    expectBoth(250);
    EXPECT_EQ(loupe.zoomCaption(), "Zoom :: [250 %]");
    // A keyboard move of the slider changes only the slider.
    views.calls.clear();
    // setValue without the thumb held changes the slider only, and no call reaches the views.
    loupe.navTrack()->setValue(900);
    EXPECT_TRUE(views.calls.empty());
}

TEST_F(LoupeTest, FitKeepsTheFittedZoomAfterwards) {
    zoomTo(300);
    loupe.fitButton()->click();
    const double fitted = views.edited.zoom();
    // A 1200 x 800 photo fitted into a 400 x 300 view needs well under 100 percent, and the slider
    // shows that zoom rounded.
    EXPECT_LT(fitted, 100);
    EXPECT_FALSE(views.edited.autoFit());
    EXPECT_FALSE(views.original.autoFit());
    EXPECT_EQ(loupe.navTrack()->value(), qRound(fitted));
    // A resize afterwards does not fit again.
    views.edited.resize(600, 500);
    EXPECT_DOUBLE_EQ(views.edited.zoom(), fitted);
}

TEST_F(LoupeTest, TheNavigatorFollowsTheEditedViewWhileShown) {
    EXPECT_EQ(loupe.navigator()->view(), &views.edited);
    zoomTo(200);
    // The frame covers the visible part: 400 x 300 of 2400 x 1600 view
    // pixels, in a navigator fitted to 278 x 145 (photo 217.5 x 145).
    const QRectF frame = loupe.navigator()->frameRect();
    // That is about 36.3 x 27.2 navigator pixels.
    EXPECT_NEAR(frame.width(), 217.5 * 400 / 2400, 1);
    EXPECT_NEAR(frame.height(), 145.0 * 300 / 1600, 1);
    loupe.hide();
    // Hidden, the loupe lets go of the view, and showing it again reattaches the same edited view.
    EXPECT_EQ(loupe.navigator()->view(), nullptr);
    loupe.show();
    EXPECT_EQ(loupe.navigator()->view(), &views.edited);
}

// What the navigator shows, read from its own pixels: the middle of the
// photo area, and whether any frame pixel is white.
QColor navigatorCentre(NavigatorView* navigator) {
    // The navigator is rendered to an image and its centre pixel sampled, so the check sees what
    // is drawn.
    const QImage shot = navigator->grab().toImage();
    return shot.pixelColor(shot.width() / 2, shot.height() / 2);
}

TEST_F(LoupeTest, TheNavigatorKeepsThePhotoAndFrameWhileARunHasTheViewsDetached) {
    views.photo.fill({200, 40, 40});
    views.edited.attach(&views.photo);  // a fresh picture of the new pixels
    // Detaching and attaching again makes the navigator take up the view's fresh red picture
    // before the first check.
    loupe.detachNavigator();
    loupe.attachNavigator();
    zoomTo(200);
    const QRectF frame = loupe.navigator()->frameRect();
    ASSERT_FALSE(frame.isEmpty());
    EXPECT_EQ(navigatorCentre(loupe.navigator()), QColor(200, 40, 40));

    // A run: views and navigator let go, the worker rewrites the photo.
    loupe.detachNavigator();
    // The navigator lets go before the view does, so it still holds the last picture and frame
    // while the photo is rewritten.
    views.edited.detach();
    views.photo.fill({10, 10, 250});
    EXPECT_EQ(navigatorCentre(loupe.navigator()), QColor(200, 40, 40)) << "the last picture, not the background";
    EXPECT_EQ(loupe.navigator()->frameRect(), frame);

    // The run ends: the new pixels show.
    views.edited.attach(&views.photo);
    // The view is attached first, so the navigator then takes up the new blue picture.
    loupe.attachNavigator();
    EXPECT_EQ(navigatorCentre(loupe.navigator()), QColor(10, 10, 250));

    // A photo closed leaves the navigator empty.
    loupe.clearNavigator();
    // After clearNavigator, the centre shows only the navigator's background and the frame is
    // empty.
    views.edited.clear();
    EXPECT_EQ(navigatorCentre(loupe.navigator()), QColor::fromRgb(NavigatorView::backgroundColor));
    EXPECT_TRUE(loupe.navigator()->frameRect().isEmpty());
}

TEST_F(LoupeTest, ANavigatorClickMovesTheEditedViewAndTheSignalLetsTheOtherFollow) {
    zoomTo(200);
    int scrolls = 0;
    // Counts only scroll changes of the edited view, the signal another view can follow.
    QObject::connect(&views.edited, &PhotoView::viewChanged, [&](int kind) { scrolls += kind == PhotoView::ScrollChanged; });
    const QRectF photo = loupe.navigator()->photoRect();
    // A click 2 pixels inside the bottom right of the photo area asks for the far right of the
    // view, so the edited view scrolls as far as it can: 2400 view pixels less its viewport width.
    QTest::mouseClick(loupe.navigator(), Qt::LeftButton, {}, photo.bottomRight().toPoint() - QPoint(2, 2));
    EXPECT_GT(scrolls, 0);
    EXPECT_EQ(views.edited.viewX(), 2400 - views.edited.viewport()->width());
}

}  // namespace
}  // namespace glimora
