// The grey repairs run through the real convert of the program folder.
#include "engine/imagemagickOperations.h"

#include "vantorellEngineV4TestPhotos.h"

namespace {

namespace magick = engine::magick;

// The expected texts put the program, the input, the options and the output in that order, and
// only a path that contains a blank is wrapped in double quotes.
TEST(ImageMagickCommands, TextsQuoteOnlyPathsWithBlanks) {
    EXPECT_EQ(magick::convertToTrueColorRgb("/bin/convert", "/a b/in.jpg", "/t/o.tif").text,
              "/bin/convert \"/a b/in.jpg\" -type TrueColor -colorspace RGB /t/o.tif");
    EXPECT_EQ(magick::convertToStripTiff("/bin/convert", "/in.jpg", "/t/o.tif").text,
              "/bin/convert /in.jpg -define tiff:rows-per-strip=8 /t/o.tif");
    // This is the true-colour RGB command with -quality 100 added at the end, used here to turn a
    // TIFF back into a JPEG.
    EXPECT_EQ(magick::convertToTrueColorRgbBest("/bin/convert", "/t/o.tif", "/in.jpg").text,
              "/bin/convert /t/o.tif -type TrueColor -colorspace RGB -quality 100 /in.jpg");
}

// The fixture brings the convert, photo, tag and identify helpers that are used below.
class GreyRepairs : public enginetest::PhotoTest {};

TEST_F(GreyRepairs, GreyBecomesTrueColourRgbWithItsValues) {
    // This makes an 8 x 8 one-channel grey JPEG. The ASSERT stops the test if the input is not
    // single-component, because the repairs would then prove nothing.
    const std::string grey = convert({"-size", "8x8", "xc:gray(40%)", "-colorspace", "Gray"}, "grey.jpg");
    ASSERT_EQ(tag("ColorComponents", grey), "1");

    const std::string tiff = photo("rgb.tif");
    // Each command runs to completion before its output is read through tag.
    helpers::WinExecAndWait(magick::convertToTrueColorRgb(enginetest::bin("convert"), grey, tiff));
    EXPECT_EQ(tag("PhotometricInterpretation", tiff), "RGB");
    EXPECT_EQ(tag("SamplesPerPixel", tiff), "3");

    const std::string strips = photo("strips.tif");
    helpers::WinExecAndWait(magick::convertToStripTiff(enginetest::bin("convert"), grey, strips));
    // With rows-per-strip 8, all rows of the 8-pixel-high image fit in a single strip.
    EXPECT_EQ(tag("RowsPerStrip", strips), "8");
    const std::string back = photo("back.jpg");
    // This is the round trip: the strip TIFF goes back to a JPEG, which must now carry three
    // colour components.
    helpers::WinExecAndWait(magick::convertToTrueColorRgbBest(enginetest::bin("convert"), strips, back));
    EXPECT_EQ(tag("ColorComponents", back), "3");
    // The repair changes the colour model, not the brightness.
    EXPECT_EQ(identify("%[fx:round(255*mean)]", back), identify("%[fx:round(255*mean)]", grey));
}

}  // namespace
