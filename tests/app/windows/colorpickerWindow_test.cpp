#include "app/windows/colorpickerWindow.h"

#include <QImage>
#include <QLabel>

#include "support/OffscreenApplication.h"
#include "app/widgets/ColorReadout.h"
#include "app/widgets/PhotoView.h"

namespace glimora {
namespace {

class ColorpickerTest : public OffscreenTest {
protected:
    std::string value(const char* name) const { return picker.findChild<QLabel*>(name)->text().toStdString(); }
    // What the main window does on a mouse move over a view.
    void moveOver(const PhotoView& originalView, const PhotoView& editedView, QPoint point) {
        const auto readout = readColors(originalView, editedView, point);
        ASSERT_TRUE(readout);
        picker.setPositionValues(readout->position.x(), readout->position.y());
        picker.setRGBvalues(readout->original.r, readout->original.g, readout->original.b, readout->edited.r,
                            readout->edited.g, readout->edited.b);
    }
    TcolorpickerWindowForm picker;
};

// Before the pointer reaches a photo every value reads 0, and both swatches
// show the colour whose R, G and B read 0, as drawn on the screen.
TEST_F(ColorpickerTest, StartsAtZeroWithSwatchesOfThatColour) {
    EXPECT_EQ(picker.size(), QSize(244, 440));
    EXPECT_EQ(value("positionText"), "0,0");
    for (const char* name : {"originalR", "originalG", "originalB", "editedR", "editedG", "editedB", "editedHsvV",
                             "originalHslL"})
        EXPECT_EQ(value(name), "0") << name;
    EXPECT_EQ(picker.originalSwatch().toStdString(), "#FF000000");
    EXPECT_EQ(picker.editedSwatch().toStdString(), "#FF000000");
    picker.show();
    for (const char* name : {"originalSwatch", "editedSwatch"}) {
        auto* swatch = picker.findChild<QLabel*>(name);
        ASSERT_NE(swatch, nullptr) << name;
        const QImage drawn = swatch->grab().toImage();
        EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, drawn.height() / 2), QColor(0, 0, 0)) << name;
    }
    // A pixel read paints its colour.
    picker.setRGBvalues(255, 0, 0, 5, 10, 15);
    const QImage edited = picker.findChild<QLabel*>("editedSwatch")->grab().toImage();
    EXPECT_EQ(edited.pixelColor(edited.width() / 2, edited.height() / 2), QColor(5, 10, 15));
}

TEST_F(ColorpickerTest, ShowsThePixelsUnderThePointerAndTheEdgeBeyondThePhoto) {
    // Original: pure red with a blue last column; edited: grey with a
    // (5, 10, 15) last column.
    imagepack::TBitmap original(60, 40), edited(60, 40);
    original.fill({255, 0, 0});
    edited.fill({128, 128, 128});
    for (int y = 0; y < 40; ++y) {
        original.setPixel(59, y, {0, 0, 255});
        edited.setPixel(59, y, {5, 10, 15});
    }
    PhotoView originalView, editedView;
    originalView.attach(&original);
    editedView.attach(&edited);
    for (PhotoView* view : {&originalView, &editedView}) {
        view->resize(200, 200);
        view->show();
        view->setZoom(100);
    }

    // The 60 x 40 photo sits in the middle of the 200 x 200 view.
    moveOver(originalView, editedView, QPoint(100, 100));
    EXPECT_EQ(value("positionText"), "30,20");
    EXPECT_EQ(picker.originalSwatch().toStdString(), "#FFFF0000");
    EXPECT_EQ(value("originalR"), "255");
    EXPECT_EQ(value("originalC"), "0 %");
    EXPECT_EQ(value("originalM"), "100 %");
    EXPECT_EQ(value("originalY"), "100 %");
    EXPECT_EQ(value("originalK"), "0 %");
    EXPECT_EQ(value("originalHsvH"), "0");
    EXPECT_EQ(value("originalHsvS"), "99");
    EXPECT_EQ(value("originalHsvV"), "99");
    EXPECT_EQ(value("originalHslS"), "1");
    EXPECT_EQ(value("originalHslL"), "0.5");
    EXPECT_EQ(value("editedK"), "50 %");
    EXPECT_EQ(value("editedHslL"), "0.501960784313725");
    EXPECT_EQ(value("editedHsvV"), "50");

    // Far right of the photo and below it: the nearest edge pixel.
    moveOver(originalView, editedView, QPoint(195, 190));
    EXPECT_EQ(value("positionText"), "59,39");
    EXPECT_EQ(picker.originalSwatch().toStdString(), "#FF0000FF");
    EXPECT_EQ(picker.editedSwatch().toStdString(), "#FF050A0F");
    EXPECT_EQ(value("editedR"), "5");
    EXPECT_EQ(value("editedHsvH"), "210");
}

TEST_F(ColorpickerTest, NoReadoutWhileAViewIsDetached) {
    imagepack::TBitmap photo(10, 10);
    PhotoView originalView, editedView;
    originalView.attach(&photo);
    EXPECT_FALSE(readColors(originalView, editedView, QPoint(1, 1)));
}

TEST_F(ColorpickerTest, LabValuesChangeNothing) {
    picker.setRGBvalues(1, 2, 3, 4, 5, 6);
    picker.setLABvalues(50, 10, 10);
    EXPECT_EQ(value("originalB"), "3");
    EXPECT_EQ(value("editedR"), "4");
}

}  // namespace
}  // namespace glimora
