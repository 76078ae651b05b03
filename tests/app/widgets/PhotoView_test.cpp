#include "app/widgets/PhotoView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>

#include "app/widgets/StatusBox.h"
#include "app/widgets/ThumbnailImage.h"
#include "support/OffscreenApplication.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace glimora {
namespace {

using WidgetTest = OffscreenTest;

class PhotoViewTest : public WidgetTest {
protected:
    void SetUp() override {
        bitmap.allocate(400, 200);
        bitmap.setPixel(399, 199, {10, 20, 30});
        view.resize(220, 120);
        view.show();
    }
    imagepack::TBitmap bitmap;
    PhotoView view;
};

TEST_F(PhotoViewTest, ShowsTheLayerItselfNotACopy) {
    view.attach(&bitmap);
    EXPECT_EQ(view.bitmap(), &bitmap);
    view.detach();
    EXPECT_FALSE(view.isAttached());
    imagepack::TBitmap empty;
    view.attach(&empty);
    EXPECT_FALSE(view.isAttached()) << "an empty layer shows nothing";
}

TEST_F(PhotoViewTest, FitsUntilTheUserZooms) {
    view.attach(&bitmap);
    EXPECT_TRUE(view.autoFit());
    EXPECT_LE(view.zoom(), 100.0 * view.maximumViewportSize().width() / 400 + 1e-9);
    QSignalSpy zoomed(&view, &PhotoView::userZoomed);
    QSignalSpy changed(&view, &PhotoView::viewChanged);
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
    view.setZoom(100);
    QSignalSpy changed(&view, &PhotoView::viewChanged);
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
    EXPECT_EQ(view.bitmapPoint(QPoint(5, 7)), QPoint(5, 7));
    view.setViewXY(view.horizontalScrollBar()->maximum(), view.verticalScrollBar()->maximum());
    EXPECT_EQ(view.bitmapPoint(QPoint(5000, 5000)), QPoint(399, 199));
    EXPECT_EQ(view.bitmapPoint(QPoint(-50, -50)).x() >= 0, true);
    view.detach();
    EXPECT_EQ(view.bitmapPoint(QPoint(5, 7)), QPoint(-1, -1));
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
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1}));
    EXPECT_EQ(box.processBarValue(), 2);
    box.showStatus("Saving Photo");
    EXPECT_EQ(box.processBarValue(), 2) << "a running animation goes on";
    box.hideStatus();
    EXPECT_FALSE(box.animating());
    EXPECT_EQ(box.visibleSegments(), 0);
}

TEST(StatusTexts, EveryUnknownKeyReadsAsLoadingFiles) {
    EXPECT_EQ(statusDisplayText("Loading Photo"), statusDisplayText("Loading Image"));
    EXPECT_EQ(statusDisplayText("Loading Thumbnails"), statusDisplayText("anything"));
    EXPECT_NE(statusDisplayText("Processing Photo"), statusDisplayText("Saving Photo"));
}

// Formats Qt cannot read go through the image pack; a wide photo already
// fits the strip, so nothing is rescaled after decoding.
TEST_F(WidgetTest, ThumbnailOfAWidePhotoOwnsItsPixels) {
    testsupport::TempDir dir;
    const std::string tiff = dir.path() + "/pano.tif";
    testsupport::runProgram("convert", {"-size", "300x100", "xc:#C81E32", tiff});
    const QImage thumbnail = makeThumbnailImage(tiff, QSize(150, 75));
    ASSERT_FALSE(thumbnail.isNull());
    EXPECT_EQ(thumbnail.size(), QSize(150, 50));
    // Overwrite the heap the decoder used, then read the thumbnail.
    std::vector<std::vector<uint8_t>> noise(64, std::vector<uint8_t>(150 * 50 * 3, 0xAB));
    const QColor centre = thumbnail.pixelColor(75, 25);
    EXPECT_EQ(centre, QColor(0xC8, 0x1E, 0x32));
}

}  // namespace
}  // namespace glimora
