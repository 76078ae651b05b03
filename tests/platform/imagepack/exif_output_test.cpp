// A photo's EXIF as the pack writes it out: entries of no TIFF type are
// left out and every tag goes into its own directory, so libtiff,
// ImageMagick, GraphicsMagick and ExifTool all read the file, and the rest
// of the metadata is kept.
#include <gtest/gtest.h>

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <ostream>

#include "IoTestSupport.h"
#include "platform/imagepack/ImageView.h"
#include "platform/imagepack/Metadata.h"
#include "support/MalformedExif.h"

using namespace imagepack;
using namespace imagepack::iotest;

namespace {

// Creates a value of the given Exiv2 type, parses the text into it and adds it under the key. The
// test passes TypeId(0) to make entries that have no TIFF type.
void addDatum(Exiv2::ExifData& exif, const std::string& key, Exiv2::TypeId type, const std::string& value) {
    auto v = Exiv2::Value::create(type);
    v->read(value);
    exif.add(Exiv2::ExifKey(key), v.get());
}

// Returns "(none)" for an absent key, so a missing tag shows up by that text in a failed
// comparison.
std::string valueOf(const Exiv2::ExifData& exif, const std::string& key) {
    auto it = exif.findKey(Exiv2::ExifKey(key));
    return it == exif.end() ? "(none)" : it->value().toString();
}

// What fitting leaves, tag by tag: entries without a TIFF type go in every
// directory, EXIF tags leave the first directory for the EXIF one (whose
// own copy wins), and the first directory's own tags stay.
TEST(ExifForWriting, DropsUntypedEntriesAndMovesExifTagsOutOfTheFirstDirectory) {
    Exiv2::ExifData exif;
    // Two untyped entries, one in the first directory and one in the EXIF directory: neither may
    // survive.
    addDatum(exif, "Exif.Image.0x0001", Exiv2::TypeId(0), "7");
    addDatum(exif, "Exif.Photo.0xc000", Exiv2::TypeId(0), "7");
    // A GPS entry of type tiffIfd, which is also missing from the expected keys.
    addDatum(exif, "Exif.GPSInfo.0x0099", Exiv2::tiffIfd, "16");
    addDatum(exif, "Exif.Image.Make", Exiv2::asciiString, "Testmaker");
    addDatum(exif, "Exif.Image.Copyright", Exiv2::asciiString, "Someone");
    addDatum(exif, "Exif.Image.TIFFEPStandardID", Exiv2::unsignedByte, "1 0 0 0");
    // ExposureTime exists only in the first directory, so it must move to Exif.Photo and keep
    // 1/250.
    addDatum(exif, "Exif.Image.ExposureTime", Exiv2::unsignedRational, "1/250");
    addDatum(exif, "Exif.Image.FNumber", Exiv2::unsignedRational, "56/10");
    // Both directories carry FNumber. The EXIF directory's 28/10 must win over the first
    // directory's 56/10.
    addDatum(exif, "Exif.Photo.FNumber", Exiv2::unsignedRational, "28/10");
    // Another first-directory entry that the expected keys leave out.
    addDatum(exif, "Exif.Image.0xa005", Exiv2::unsignedLong, "4242");
    addDatum(exif, "Exif.Photo.ISOSpeedRatings", Exiv2::unsignedShort, "400");

    // The fitting edits exif in place. There are eleven entries before it and six after.
    fitExifForWriting(exif);

    std::vector<std::string> keys;
    for (const auto& datum : exif) keys.push_back(datum.key());
    // Sorting makes the comparison independent of the order in which ExifData keeps its entries.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"Exif.Image.Copyright", "Exif.Image.Make",
                                              "Exif.Image.TIFFEPStandardID", "Exif.Photo.ExposureTime",
                                              "Exif.Photo.FNumber", "Exif.Photo.ISOSpeedRatings"}));
    EXPECT_EQ(valueOf(exif, "Exif.Photo.ExposureTime"), "1/250");
    EXPECT_EQ(valueOf(exif, "Exif.Photo.FNumber"), "28/10");
    // TIFFEPStandardID belongs to the first directory, so it stays there with all four bytes.
    EXPECT_EQ(valueOf(exif, "Exif.Image.TIFFEPStandardID"), "1 0 0 0");
}

// Errors and warnings are kept apart, so a failed open can print just the errors while the final
// checks require both lists to be empty.
struct TLibtiffMessages {
    std::vector<std::string> errors, warnings;
};

// Formats each libtiff message into a 512-byte buffer, cutting longer text at that size. It puts
// the module name in front, or nothing when the module is null, and appends the result to the list
// chosen by the error flag.
int collect(TIFF*, void* user, const char* module, const char* fmt, va_list ap, bool error) {
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, ap);
    auto* messages = static_cast<TLibtiffMessages*>(user);
    (error ? messages->errors : messages->warnings).push_back(std::string(module ? module : "") + ": " + text);
    return 1;
}

// Matches libtiff's handler signature and fixes the error flag for the shared collector.
int collectError(TIFF* t, void* user, const char* module, const char* fmt, va_list ap) {
    return collect(t, user, module, fmt, ap, true);
}

int collectWarning(TIFF* t, void* user, const char* module, const char* fmt, va_list ap) {
    return collect(t, user, module, fmt, ap, false);
}

// Ends every line with a newline, so an empty list joins to "" and the checks can compare with the
// empty string.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// libtiff reads the first directory, the EXIF directory and the pixels
// without an error, and meets no tag it does not know in either directory.
void expectLibtiffReadsEverything(const std::string& path) {
    TLibtiffMessages messages;
    // The handlers are attached to this open only, so each message from this file lands in the
    // local messages object.
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, collectError, &messages);
    TIFFOpenOptionsSetWarningHandlerExtR(options, collectWarning, &messages);
    TIFF* tif = TIFFOpenExt(path.c_str(), "r", options);
    TIFFOpenOptionsFree(options);
    // On a failed open, the assert returns from the helper and shows every error collected so far.
    ASSERT_NE(tif, nullptr) << joined(messages.errors);
    uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    // The product is taken in size_t so width times height cannot overflow int. For the 64x48
    // output that is 3072 pixels.
    std::vector<uint32_t> raster(std::size_t(width) * height);
    // Decoding every pixel makes libtiff read all the image data, where broken strips would report
    // errors.
    EXPECT_EQ(TIFFReadRGBAImageOriented(tif, width, height, raster.data(), ORIENTATION_TOPLEFT, 0), 1);
    uint64_t exifAt = 0;
    // Without the EXIF directory pointer the rest cannot be checked, so the helper stops here.
    ASSERT_EQ(TIFFGetField(tif, TIFFTAG_EXIFIFD, &exifAt), 1) << "no EXIF directory";
    // Reading the EXIF directory is where libtiff would warn about tags it does not know.
    EXPECT_EQ(TIFFReadEXIFDirectory(tif, exifAt), 1);
    TIFFClose(tif);
    // Both lists must be empty after the open, the pixel read and the EXIF read together.
    EXPECT_EQ(joined(messages.errors), "");
    EXPECT_EQ(joined(messages.warnings), "");
}

// save points to the TImageView writer under test, and imageMagickFormat is the %m name that
// identify should print for the output.
struct TOutputCase {
    const char* name;
    void (TImageView::*save)(const std::string&);
    const char* imageMagickFormat;
};

// Lets gtest print a case by its name instead of raw bytes in test output.
void PrintTo(const TOutputCase& c, std::ostream* os) { *os << c.name; }

class MalformedExifOutput : public ::testing::TestWithParam<TOutputCase> {};

// A 64x48 PNG carrying malformed EXIF is loaded and saved by each writer. The output must then
// open in libtiff (TIFF only), ImageMagick and GraphicsMagick, and ExifTool must find the tags in
// the right directories.
TEST_P(MalformedExifOutput, OpensEverywhereAndKeepsTheTags) {
    TempFolder tmp;
    const std::string plain = tmp.file("plain.png"), png = tmp.file("in.png");
    runTool("convert", {"-size", "64x48", "gradient:#6f8fd0-#c8d4f0", "-depth", "8", plain});
    // The malformed EXIF comes from the fixture, which writes in.png from plain.png.
    testsupport::writePngWithMalformedExif(plain, png);
    TImageView view;
    view.loadFromFile(png);
    const std::string out = tmp.file(std::string("out.") + GetParam().name);
    (view.*GetParam().save)(out);

    // The libtiff check applies only to the TIFF output, since the JPEG has no TIFF directories
    // for libtiff to open.
    if (std::string(GetParam().name) == "tif") expectLibtiffReadsEverything(out);
    EXPECT_EQ(testsupport::toolOutput("identify", {"-format", "%m %w %h", out}),
              std::string(GetParam().imageMagickFormat) + " 64 48");
    // Beyond identifying it, ImageMagick must decode the whole file, which shows as exit status 0.
    EXPECT_EQ(testsupport::runProgram("convert", {out, tmp.file("back.png")}).status, 0);
    EXPECT_EQ(testsupport::toolOutput("gm", {"identify", "-format", "%m %w %h", out}),
              std::string(GetParam().imageMagickFormat) + " 64 48");

    EXPECT_EQ(exifTag(out, "-IFD0:Make"), "Testmaker");
    EXPECT_EQ(exifTag(out, "-IFD0:Model"), "Model X1");
    EXPECT_EQ(exifTag(out, "-IFD0:ModifyDate"), "2024:05:06 07:08:09");
    // The trailing # asks ExifTool for the numeric value rather than its printed name.
    EXPECT_EQ(exifTag(out, "-IFD0:Orientation#"), "1");
    // The shooting tags moved into the EXIF directory, beside the ISO speed.
    EXPECT_EQ(exifTag(out, "-ExifIFD:ExposureTime"), "1/250");
    EXPECT_EQ(exifTag(out, "-ExifIFD:FNumber"), "5.6");
    EXPECT_EQ(exifTag(out, "-ExifIFD:ISO"), "400");
    // An empty result means the tag is no longer in the first directory, so it was moved, not
    // copied.
    EXPECT_EQ(exifTag(out, "-IFD0:ExposureTime"), "");
    EXPECT_EQ(exifTag(out, "-IFD0:FNumber"), "");
    // ExifTool found nothing in the file worth a warning.
    EXPECT_EQ(exifTag(out, "-Warning"), "");
}

// The name generator turns the cases into the test names "tif" and "jpg".
INSTANTIATE_TEST_SUITE_P(Formats, MalformedExifOutput,
                         ::testing::Values(TOutputCase{"tif", &TImageView::saveToFileTiff, "TIFF"},
                                           TOutputCase{"jpg", &TImageView::saveToFileJpeg, "JPEG"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
