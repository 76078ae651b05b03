/*
 * Checks PhotoView through real mouse, wheel and scroll-bar input and through images grabbed from
 * its viewport. It covers attaching a bitmap layer by pointer, fitting until the user zooms, and
 * reporting scrolls made by the user but not by the program. It also covers mapping viewport
 * points to bitmap pixels, and keeping the last drawn picture under a busy cursor while detached.
 * The selection tests run an 800 x 600 bitmap at 50 % and check drawing, grips, clamping, cursors,
 * shading and the saved selection that the red-eye step reads. The file ends with tests of the
 * status box's segment animation and texts, and of thumbnails decoded through the image pack.
 */
#include "app/widgets/PhotoView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <initializer_list>
#include <memory>

#include "app/widgets/StatusBox.h"
#include "app/widgets/ThumbnailImage.h"
#include "platform/imagepack/RedEye.h"
#include "platform/imagepack/Selection.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "WidgetTestSupport.h"

namespace glimora {
namespace {

class PhotoViewTest : public WidgetTest {
protected:
    // A 400 x 200 layer in a 220 x 120 view, so fitting shrinks it and 100 % needs scroll bars;
    // the bottom-right pixel (399, 199) is set apart from the rest.
    void SetUp() override {
        bitmap.allocate(400, 200);
        bitmap.setPixel(399, 199, {10, 20, 30});
        view.resize(220, 120);
        view.show();
    }
    // The bitmap is declared before the view, so the view, which holds a pointer to it, is
    // destroyed first.
    imagepack::TBitmap bitmap;
    PhotoView view;
};

TEST_F(PhotoViewTest, ShowsTheLayerItselfNotACopy) {
    view.attach(&bitmap);
    EXPECT_EQ(view.bitmap(), &bitmap);
    view.detach();
    EXPECT_FALSE(view.isAttached());
    imagepack::TBitmap empty;
    // A bitmap that was never allocated leaves the view detached.
    view.attach(&empty);
    EXPECT_FALSE(view.isAttached()) << "an empty layer shows nothing";
}

TEST_F(PhotoViewTest, FitsUntilTheUserZooms) {
    view.attach(&bitmap);
    EXPECT_TRUE(view.autoFit());
    // A fitted zoom is at most the percentage that makes 400 pixels fill the viewport width: a 200
    // pixel viewport gives 50 %. The 1e-9 allows for rounding.
    EXPECT_LE(view.zoom(), 100.0 * view.maximumViewportSize().width() / 400 + 1e-9);
    QSignalSpy zoomed(&view, &PhotoView::userZoomed);
    QSignalSpy changed(&view, &PhotoView::viewChanged);
    // One wheel notch up (angle delta 120), sent to the viewport as a user's wheel would be.
    QWheelEvent wheel(QPointF(50, 50), view.mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &wheel);
    EXPECT_EQ(zoomed.count(), 1);
    EXPECT_FALSE(view.autoFit());
    ASSERT_GE(changed.count(), 1);
    EXPECT_EQ(changed.last().at(0).toInt(), int(PhotoView::ZoomChanged));
}

TEST_F(PhotoViewTest, ScrollingReportsAndSettingDoesNot) {
    view.attach(&bitmap);
    // At 100 % the 400 x 200 photo is larger than the viewport, so both scroll bars have a range.
    view.setZoom(100);
    QSignalSpy changed(&view, &PhotoView::viewChanged);
    // Moving the scroll bar stands for the user scrolling.
    view.horizontalScrollBar()->setValue(40);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.last().at(0).toInt(), int(PhotoView::ScrollChanged));
    // Following the other view must not echo back to it.
    view.setViewXY(10, 5);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(view.viewX(), 10);
    EXPECT_EQ(view.viewY(), 5);
}

TEST_F(PhotoViewTest, PointsBeyondThePhotoReadItsNearestEdge) {
    view.attach(&bitmap);
    view.setZoom(100);
    view.setViewXY(0, 0);
    // At 100 % with no scroll, viewport and bitmap points coincide.
    EXPECT_EQ(view.bitmapPoint(QPoint(5, 7)), QPoint(5, 7));
    view.setViewXY(view.horizontalScrollBar()->maximum(), view.verticalScrollBar()->maximum());
    // Scrolled to the end, a point far beyond the photo clamps to the last pixel, (399, 199).
    EXPECT_EQ(view.bitmapPoint(QPoint(5000, 5000)), QPoint(399, 199));
    EXPECT_EQ(view.bitmapPoint(QPoint(-50, -50)).x() >= 0, true);
    view.detach();
    // A detached view maps every point to (-1, -1).
    EXPECT_EQ(view.bitmapPoint(QPoint(5, 7)), QPoint(-1, -1));
}

// A processing run detaches the view and rewrites the layer under it: the
// screen keeps the picture the view last drew, under the busy cursor, until
// the new layer comes; only clearing brings back the bare background.
class DetachedPhotoViewTest : public PhotoViewTest {
protected:
    const imagepack::TRGB orange{200, 120, 40};
    const imagepack::TRGB blue{40, 120, 200};
    const QColor background = QColor(0x1B, 0x1B, 0x1B);

    void SetUp() override {
        PhotoViewTest::SetUp();
        QPalette palette = view.palette();
        // The view's background is set to a known grey so bare background can be told from the
        // photo.
        palette.setColor(QPalette::Window, background);
        view.setPalette(palette);
        bitmap.fill(orange);
    }
    // Grabs the viewport's rendering, so this reads what the screen shows and not the bitmap.
    QColor shown(QPoint at) { return view.viewport()->grab().toImage().pixelColor(at); }
    QColor centre() { return shown(view.viewport()->rect().center()); }
    static QColor colour(imagepack::TRGB c) { return QColor(c.r, c.g, c.b); }
};

TEST_F(DetachedPhotoViewTest, KeepsDrawingItsLastPictureWhileTheLayerIsRewritten) {
    view.attach(&bitmap);
    ASSERT_EQ(centre(), colour(orange));
    // The photo is fitted into the view: above and below it lies background.
    const QColor edge = shown(QPoint(2, 2));

    view.detach();
    // Rewritten while detached, as a processing run would.
    bitmap.fill(blue);  // the worker at work
    EXPECT_FALSE(view.isAttached());
    EXPECT_TRUE(view.showsLastPicture());
    EXPECT_EQ(centre(), colour(orange)) << "the picture on the screen, not the rewritten layer";
    EXPECT_EQ(shown(QPoint(2, 2)), edge);
    EXPECT_EQ(view.viewport()->cursor().shape(), Qt::WaitCursor);

    // Reattaching drops the held picture, draws the rewritten blue layer and ends the busy cursor.
    view.attach(&bitmap);
    EXPECT_FALSE(view.showsLastPicture());
    EXPECT_EQ(centre(), colour(blue));
    EXPECT_NE(view.viewport()->cursor().shape(), Qt::WaitCursor);
}

TEST_F(DetachedPhotoViewTest, DetachingTwiceKeepsTheFirstPicture) {
    view.attach(&bitmap);
    view.detach();
    bitmap.fill(blue);
    // The second detach happens while the layer already holds blue; the screen must still show the
    // orange picture taken at the first.
    view.detach();
    EXPECT_EQ(centre(), colour(orange));
}

TEST_F(DetachedPhotoViewTest, ClearingShowsTheBackground) {
    view.attach(&bitmap);
    view.detach();
    // Clearing drops both the held picture and the busy cursor.
    view.clear();
    EXPECT_FALSE(view.showsLastPicture());
    EXPECT_EQ(centre(), background);
    EXPECT_NE(view.viewport()->cursor().shape(), Qt::WaitCursor);
}

// The picture is what the screen showed, selection included, and no
// bigger than the screen.
TEST_F(DetachedPhotoViewTest, TheLastPictureIsScreenSizedAndHoldsTheSelection) {
    view.attach(&bitmap);
    view.setZoom(100);
    view.setSelectionMode(PhotoView::RectangleSelection);
    // The whole photo is selected so that the selection's drawing shows on the screen.
    view.select(0, 0, 400, 200);
    const QImage before = view.viewport()->grab().toImage();
    view.detach();
    const QImage during = view.viewport()->grab().toImage();
    // The held picture matches the earlier grab exactly, pixel for pixel.
    EXPECT_EQ(during, before);
    EXPECT_EQ(during.size(), view.viewport()->size());
    view.attach(&bitmap);
    EXPECT_EQ(view.viewport()->cursor().shape(), Qt::BitmapCursor) << "the crop cursor comes back";
}

TEST_F(DetachedPhotoViewTest, ScrollBarsStayWhileThePictureIsHeld) {
    view.attach(&bitmap);
    // At 200 % the photo is 800 x 400, well over the viewport, so the scroll positions 150 and 60
    // lie inside both ranges.
    view.setZoom(200);
    view.horizontalScrollBar()->setValue(150);
    view.verticalScrollBar()->setValue(60);
    // Lets the scroll bars and viewport settle before their state is recorded.
    QApplication::processEvents();
    const QSize viewport = view.viewport()->size();
    const int horizontalRange = view.horizontalScrollBar()->maximum();
    ASSERT_GT(horizontalRange, 0);
    ASSERT_TRUE(view.horizontalScrollBar()->isVisible());

    view.detach();
    QApplication::processEvents();
    EXPECT_TRUE(view.horizontalScrollBar()->isVisible());
    EXPECT_TRUE(view.verticalScrollBar()->isVisible());
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), horizontalRange);
    // Same viewport size, so the held picture still fills it without a new layout.
    EXPECT_EQ(view.viewport()->size(), viewport);
    EXPECT_EQ(view.zoom(), 200);

    view.attach(&bitmap);
    // The scroll positions the user left survive detach and reattach.
    EXPECT_EQ(view.horizontalScrollBar()->value(), 150);
    EXPECT_EQ(view.verticalScrollBar()->value(), 60);
}

TEST_F(DetachedPhotoViewTest, AHiddenViewKeepsNoPicture) {
    view.attach(&bitmap);
    // A hidden view has nothing on the screen to hold, so detaching keeps no picture.
    view.hide();
    view.detach();
    EXPECT_FALSE(view.showsLastPicture());
}

// Selections on an 800 x 600 photo shown at 50 % and scrolled by (100, 50)
// view pixels: a viewport point v lies on the bitmap at (v + scroll) * 2.
class PhotoSelectionTest : public WidgetTest {
protected:
    // At 50 % the 800 x 600 white photo shows as 400 x 300 and is scrolled by (100, 50).
    void SetUp() override {
        bitmap.allocate(800, 600);
        bitmap.fill({255, 255, 255});
        view.resize(220, 120);
        view.show();
        view.attach(&bitmap);
        view.setZoom(50);
        view.setViewXY(100, 50);
        // The spies come after setup, so the setup's program scrolling is not recorded.
        changing = std::make_unique<QSignalSpy>(&view, &PhotoView::selectionChanging);
        changed = std::make_unique<QSignalSpy>(&view, &PhotoView::selectionChanged);
    }

    // A drag with the left button through the points, on the viewport.
    void drag(std::initializer_list<QPoint> points) {
        QWidget* area = view.viewport();
        // Precondition: at least one point. With exactly one, the loop does not run and the drag
        // becomes a press and release on the same spot.
        const QPoint* point = points.begin();
        QTest::mousePress(area, Qt::LeftButton, {}, *point);
        for (++point; point != points.end(); ++point) QTest::mouseMove(area, *point);
        QTest::mouseRelease(area, Qt::LeftButton, {}, *(points.end() - 1));
    }
    void click(QPoint at) { QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at); }
    // Where a bitmap point shows on the viewport.
    static QPoint shown(int x, int y) { return {x / 2 - 100, y / 2 - 50}; }
    // The selection's edges as a rectangle built from two points, so the expected values are
    // written the same way and the extra pixel a point-to-point QRect adds cancels out.
    QRect edges() const { return QRect(QPoint(view.selX1(), view.selY1()), QPoint(view.selX2(), view.selY2())); }
    QColor pixelShown(QPoint at) { return view.viewport()->grab().toImage().pixelColor(at); }

    imagepack::TBitmap bitmap;
    PhotoView view;
    std::unique_ptr<QSignalSpy> changing, changed;
};

TEST_F(PhotoSelectionTest, ADragDrawsARectangleInBitmapCoordinates) {
    view.setSelectionMode(PhotoView::RectangleSelection);
    // (20, 10) lies on the bitmap at (120 * 2, 60 * 2) = (240, 120), and (70, 60) lies at (340,
    // 220).
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    QTest::mouseMove(view.viewport(), QPoint(45, 35));
    QTest::mouseMove(view.viewport(), QPoint(70, 60));
    // One selectionChanging per move; the press alone reports nothing.
    EXPECT_EQ(changing->count(), 2);
    EXPECT_EQ(changed->count(), 0) << "the gesture is not over yet";
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, QPoint(70, 60));
    EXPECT_EQ(changed->count(), 1);
    ASSERT_TRUE(view.hasSelection());
    EXPECT_EQ(edges(), QRect(QPoint(240, 120), QPoint(340, 220)));
    EXPECT_EQ(view.selectionRect(), QRect(240, 120, 100, 100));
    // Drawn up and to the left, it is the same rectangle.
    view.deselect();
    drag({QPoint(70, 60), QPoint(20, 10)});
    EXPECT_EQ(view.selectionRect(), QRect(240, 120, 100, 100));
}

TEST_F(PhotoSelectionTest, ASelectionStaysOnTheBitmap) {
    view.setSelectionMode(PhotoView::RectangleSelection);
    // The drag starts on the viewport at (250, 200) and ends far outside, where it clamps to the
    // bitmap's far corner (800, 600).
    drag({shown(700, 500), QPoint(5000, 5000)});
    EXPECT_EQ(edges(), QRect(QPoint(700, 500), QPoint(800, 600)));
    view.select(-10, -20, 5000, 4000);
    EXPECT_EQ(edges(), QRect(QPoint(0, 0), QPoint(800, 600)));
    // Given with the second corner above and to the left of the first, the selection is
    // normalised.
    view.select(701, 401, 400, 300);
    EXPECT_EQ(edges(), QRect(QPoint(400, 300), QPoint(701, 401))) << "corners in any order";
}

TEST_F(PhotoSelectionTest, TheSelectionMovesInsideAndResizesByItsGrips) {
    view.setSelectionMode(PhotoView::RectangleSelection);
    struct Case {
        const char* grip;
        QPoint from, to;
        QRect expected;  // left, top, right, bottom edges
    };
    // The selection (300, 150)-(400, 250) shows at (50, 25)-(100, 75).
    const Case cases[] = {
        {"inside", QPoint(75, 50), QPoint(85, 60), QRect(QPoint(320, 170), QPoint(420, 270))},
        {"bottom right", QPoint(100, 75), QPoint(110, 85), QRect(QPoint(300, 150), QPoint(420, 270))},
        {"top", QPoint(75, 25), QPoint(90, 15), QRect(QPoint(300, 130), QPoint(400, 250))},
        {"left", QPoint(50, 50), QPoint(40, 70), QRect(QPoint(280, 150), QPoint(400, 250))},
        {"left past the right", QPoint(50, 50), QPoint(120, 50), QRect(QPoint(400, 150), QPoint(440, 250))},
        {"moved against the edge", QPoint(75, 50), QPoint(-200, -200), QRect(QPoint(0, 0), QPoint(100, 100))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grip);
        view.select(300, 150, 400, 250);
        changed->clear();
        // Passing through the midpoint makes two moves, so each drag changes the selection step by
        // step and still finishes once.
        drag({c.from, (c.from + c.to) / 2, c.to});
        EXPECT_EQ(edges(), c.expected);
        EXPECT_EQ(changed->count(), 1);
    }
}

TEST_F(PhotoSelectionTest, TheProgramsSelectionsAreNotReported) {
    view.setSelectionMode(PhotoView::RectangleSelection);
    // The corner (901, 701) is clamped to (800, 600).
    view.select(400, 300, 901, 701);
    EXPECT_EQ(edges(), QRect(QPoint(400, 300), QPoint(800, 600)));
    view.deselect();
    EXPECT_FALSE(view.hasSelection());
    view.select(10, 10, 50, 50);
    view.setSelectionMode(PhotoView::NoSelection);
    EXPECT_FALSE(view.hasSelection()) << "scrolling mode removes the selection";
    view.setSelectionMode(PhotoView::CircleSelection);
    view.select(10, 10, 50, 50);
    view.setSelectionMode(PhotoView::RectangleSelection);
    EXPECT_FALSE(view.hasSelection()) << "a circle is no crop area";
    EXPECT_EQ(changing->count(), 0);
    EXPECT_EQ(changed->count(), 0);
}

TEST_F(PhotoSelectionTest, AClickBesideTheSelectionRemovesIt) {
    view.setSelectionMode(PhotoView::RectangleSelection);
    view.select(300, 150, 400, 250);
    // (75, 50) lies on the bitmap at (350, 200), inside the selection.
    click(QPoint(75, 50));
    EXPECT_TRUE(view.hasSelection()) << "a click inside changes nothing";
    EXPECT_EQ(changed->count(), 0);
    // (150, 90) lies at (500, 280), outside the selection.
    click(QPoint(150, 90));
    EXPECT_FALSE(view.hasSelection());
    EXPECT_EQ(changed->count(), 1);
    EXPECT_EQ(changing->count(), 0);
    click(QPoint(150, 90));
    EXPECT_EQ(changed->count(), 1) << "nothing left to remove";
}

TEST_F(PhotoSelectionTest, TheOutsideOfACropAreaIsShadedAndFollowsTheView) {
    view.setSelectionMode(PhotoView::RectangleSelection);
    // The outside point (20, 90) lies on the bitmap at (240, 280), left of and below the
    // selection.
    const QPoint inside(75, 50), outside(20, 90);
    EXPECT_EQ(pixelShown(outside), QColor(Qt::white));
    view.select(300, 150, 400, 250);
    EXPECT_EQ(pixelShown(inside), QColor(Qt::white));
    EXPECT_LT(pixelShown(outside).lightness(), 160);
    EXPECT_GT(pixelShown(outside).lightness(), 90) << "shaded, not blacked out";
    // Scrolled so that the selection's middle (350, 200) lies where the
    // outside point was.
    view.setViewXY(350 / 2 - outside.x(), 200 / 2 - outside.y());
    EXPECT_EQ(pixelShown(outside), QColor(Qt::white));
    view.deselect();
    // Without a selection nothing is shaded.
    EXPECT_EQ(pixelShown(inside), QColor(Qt::white));
}

TEST_F(PhotoSelectionTest, ACircleGrowsFromItsCentreAndMovesWithoutGrips) {
    view.setSelectionMode(PhotoView::CircleSelection);
    EXPECT_EQ(view.viewport()->cursor().shape(), Qt::CrossCursor);
    // Centre (400, 200), pointer 40 bitmap pixels away along a diagonal.
    drag({shown(400, 200), shown(424, 232)});
    EXPECT_EQ(edges(), QRect(QPoint(360, 160), QPoint(440, 240)));
    EXPECT_EQ(changed->count(), 1);
    // Pressing at the centre, inside the circle, moves it by (20, 10) instead of starting a new
    // one.
    drag({shown(400, 200), shown(420, 210)});
    EXPECT_EQ(edges(), QRect(QPoint(380, 170), QPoint(460, 250))) << "moved by its inside";
    // Where a rectangle would have its corner grip lies outside a circle.
    click(shown(381, 171));
    EXPECT_FALSE(view.hasSelection());
    // Near the bitmap's edge the circle stays whole.
    drag({shown(790, 300), shown(760, 300)});
    EXPECT_EQ(edges(), QRect(QPoint(780, 290), QPoint(800, 310)));
}

TEST_F(PhotoSelectionTest, EachModeHasItsCursor) {
    view.setSelectionMode(PhotoView::RectangleSelection);
    EXPECT_EQ(view.viewport()->cursor().shape(), Qt::BitmapCursor);
    // Hovering tells what a press would take hold of.
    view.select(300, 150, 400, 250);
    // A move with no button down, as when hovering, returns the cursor the viewport then shows.
    const auto hover = [this](QPoint at) {
        QMouseEvent move(QEvent::MouseMove, at, view.viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &move);
        return view.viewport()->cursor().shape();
    };
    // On the screen the selection spans (50, 25) to (100, 75): the first point is its bottom-right
    // corner, then the top edge, the inside and a point outside.
    EXPECT_EQ(hover(QPoint(100, 75)), Qt::SizeFDiagCursor);
    EXPECT_EQ(hover(QPoint(75, 25)), Qt::SizeVerCursor);
    EXPECT_EQ(hover(QPoint(75, 50)), Qt::SizeAllCursor);
    EXPECT_EQ(hover(QPoint(150, 90)), Qt::BitmapCursor);
    view.setSelectionMode(PhotoView::CircleSelection);
    EXPECT_EQ(view.viewport()->cursor().shape(), Qt::CrossCursor);
    view.setSelectionMode(PhotoView::NoSelection);
    // In scrolling mode the viewport has no cursor set on it at all.
    EXPECT_FALSE(view.viewport()->testAttribute(Qt::WA_SetCursor));
}

TEST_F(PhotoSelectionTest, InScrollingModeTheLeftButtonMovesThePhoto) {
    QSignalSpy scrolled(&view, &PhotoView::viewChanged);
    // The pointer moves by (-30, -20) view pixels, and the scroll moves the other way from (100,
    // 50) to (130, 70), so the photo follows the pointer.
    drag({QPoint(100, 80), QPoint(90, 75), QPoint(70, 60)});
    EXPECT_EQ(view.viewX(), 130);
    EXPECT_EQ(view.viewY(), 70);
    EXPECT_GE(scrolled.count(), 1);
    EXPECT_FALSE(view.hasSelection());
    EXPECT_EQ(changed->count(), 0);
}

// Processing detaches the view and attaches the new layer; the crop area
// must survive, cut to the new size when the photo got smaller.
TEST_F(PhotoSelectionTest, TheSelectionOutlivesANewLayer) {
    view.setSelectionMode(PhotoView::RectangleSelection);
    view.select(300, 150, 700, 500);
    view.detach();
    EXPECT_TRUE(view.hasSelection());
    imagepack::TBitmap smaller;
    smaller.allocate(600, 400);
    view.attach(&smaller);
    // Only the part of the selection beyond the new 600 x 400 size is cut, and this is not
    // reported as a change.
    EXPECT_EQ(edges(), QRect(QPoint(300, 150), QPoint(600, 400)));
    EXPECT_EQ(changed->count(), 0);
}

// The red-eye step loads what the view saves: the same pixels must be
// meant on both sides.
TEST_F(PhotoSelectionTest, ASavedSelectionLoadsBackToTheSameArea) {
    view.setSelectionMode(PhotoView::CircleSelection);
    view.select(10, 20, 41, 51);
    // The saved form is read back the way the red-eye step reads it.
    const imagepack::TSelection circle = imagepack::TSelection::load(view.saveSelection());
    ASSERT_EQ(circle.areas().size(), 1u);
    // A box from 10 to 41 is saved with 40 and 50 as its last pixels.
    EXPECT_EQ(circle.areas()[0], (imagepack::TSelectionArea{imagepack::ssEllipse, 10, 20, 40, 50}));

    imagepack::TBitmap eye;
    eye.allocate(60, 70);
    eye.fill({200, 20, 20});
    // The pixels inside the circle must lose their red; the ones outside keep 200.
    imagepack::removeRedEyes(eye, circle);
    const auto red = [&eye](int x, int y) { return eye.pixel(x, y).r == 200; };
    EXPECT_FALSE(red(25, 35)) << "centre";
    EXPECT_FALSE(red(10, 35)) << "leftmost column of the circle";
    EXPECT_FALSE(red(40, 35)) << "rightmost column";
    EXPECT_TRUE(red(41, 35)) << "the right edge lies after the last pixel";
    EXPECT_TRUE(red(11, 21)) << "a corner of the box is no part of the circle";

    view.setSelectionMode(PhotoView::RectangleSelection);
    view.select(400, 300, 901, 701);
    const imagepack::TSelection rectangle = imagepack::TSelection::load(view.saveSelection());
    ASSERT_EQ(rectangle.areas().size(), 1u);
    // The clamped corner (800, 600) is saved as the last pixels, 799 and 599.
    EXPECT_EQ(rectangle.areas()[0], (imagepack::TSelectionArea{imagepack::ssRectangle, 400, 300, 799, 599}));

    view.deselect();
    // With nothing selected, the saved form loads as an empty selection.
    EXPECT_TRUE(imagepack::TSelection::load(view.saveSelection()).empty());
}

TEST_F(WidgetTest, StatusAnimationFillsNineSegmentsThenClears) {
    StatusBox box;
    box.showStatus("Processing Photo");
    EXPECT_TRUE(box.animating());
    std::vector<int> seen;
    for (int step = 0; step < 11; ++step) {
        box.advanceProcessingAnimation();
        seen.push_back(box.visibleSegments());
    }
    // The count climbs to nine segments, drops to none and starts again.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1}));
    EXPECT_EQ(box.processBarValue(), 2);
    box.showStatus("Saving Photo");
    // Changing the text keeps the running count and does not restart the animation.
    EXPECT_EQ(box.processBarValue(), 2) << "a running animation goes on";
    box.hideStatus();
    EXPECT_FALSE(box.animating());
    EXPECT_EQ(box.visibleSegments(), 0);
}

TEST(StatusTexts, EveryUnknownKeyReadsAsLoadingFiles) {
    // "Loading Photo" and "Loading Image" show the same text as any unknown key.
    EXPECT_EQ(statusDisplayText("Loading Photo"), statusDisplayText("Loading Image"));
    EXPECT_EQ(statusDisplayText("Loading Thumbnails"), statusDisplayText("anything"));
    EXPECT_NE(statusDisplayText("Processing Photo"), statusDisplayText("Saving Photo"));
}

// Formats Qt cannot read go through the image pack; a wide photo already
// fits the strip, so nothing is rescaled after decoding.
TEST_F(WidgetTest, ThumbnailOfAWidePhotoOwnsItsPixels) {
    testsupport::TempDir dir;
    const std::string tiff = dir.path() + "/pano.tif";
    // An external convert program writes a 300 x 100 TIFF of a single colour into a temporary
    // folder.
    testsupport::runProgram("convert", {"-size", "300x100", "xc:#C81E32", tiff});
    const QImage thumbnail = makeThumbnailImage(tiff, QSize(150, 75));
    ASSERT_FALSE(thumbnail.isNull());
    // Scaled to fit 150 x 75 with its aspect kept, the 3 : 1 photo becomes 150 x 50.
    EXPECT_EQ(thumbnail.size(), QSize(150, 50));
    // Overwrite the heap the decoder used, then read the thumbnail.
    std::vector<std::vector<uint8_t>> noise(64, std::vector<uint8_t>(150 * 50 * 3, 0xAB));
    const QColor centre = thumbnail.pixelColor(75, 25);
    EXPECT_EQ(centre, QColor(0xC8, 0x1E, 0x32));
}

}  // namespace
}  // namespace glimora
