/*
 * Tests the texts of the photo details panel: formatFileSize, defaultOutputName and photoDetails.
 * photoDetails takes a path, a format name, a pixel size, a byte count and Exiv2 EXIF data, and
 * fills a TphotoDetails of display strings. One fixture sets EXIF values in memory to pin down
 * each rule. The other makes real JPEGs with external convert and exiftool programs and reads them
 * back through Exiv2. It then checks the same strings, once under a German locale.
 */
#include "app/core/photoDetails.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include <exiv2/exiv2.hpp>

#include "helpers/HelperFunctions.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace glimora {
namespace {

using testsupport::runProgram;
using testsupport::TempDir;

TEST(FormatFileSize, UsesStrictThresholdsAndHalfEvenRounding) {
    const struct {
        int64_t bytes;
        const char* text;
    } cases[] = {
        {-1, "-1 bytes"},  // a size that could not be read
        {0, "0 bytes"},
        {1, "1 bytes"},
        {1024, "1024 bytes"},
        {1025, "1 KB"},
        {1700, "2 KB"},
        {2560, "2 KB"},  // 2.5 KB: halves go to the even neighbour
        {3584, "4 KB"},  // 3.5 KB
        {1048576, "1024 KB"},
        {1048577, "1 MB"},
        {1415577, "1.3 MB"},  // a byte below 1.35 MB
        {1310720, "1.2 MB"},  // 1.25 MB
        {1415578, "1.4 MB"},  // a byte above 1.35 MB
        {1572864, "1.5 MB"},
        {1073741824, "1024 MB"},
        {1073741825, "1 GB"},
        {1342177280, "1.2 GB"},  // 1.25 GB
        {1879048192, "1.8 GB"},  // 1.75 GB
        {3221225472, "3 GB"},
        {1099511627776, "1024 GB"},
    };
    // A size moves to the next unit only when it exceeds 1024 of the smaller one, so 1024 stays
    // bytes and 1025 becomes 1 KB. KB are shown whole, and MB and GB with at most one decimal.
    // Exact halves go to the even neighbour: 2560 bytes is 2.5 KB, shown as 2 KB.
    for (const auto& c : cases) EXPECT_EQ(formatFileSize(c.bytes), c.text) << c.bytes;
}

TEST(DefaultOutputName, ReplacesTheLastExtensionOfTheBareName) {
    // Only the last extension is dropped, so holiday.final.jpg keeps .final, and a dot in a folder
    // name is ignored.
    EXPECT_EQ(defaultOutputName("/p/IMG_1.jpg"), "IMG_1_vt");
    EXPECT_EQ(defaultOutputName("/p/holiday.final.jpg"), "holiday.final_vt");
    EXPECT_EQ(defaultOutputName("/p/noext"), "noext_vt");
    EXPECT_EQ(defaultOutputName("/p.d/noext"), "noext_vt");
}

// Photo details from EXIF held in memory: the display rules one by one.
class PhotoDetailsFromExif : public testing::Test {
protected:
    // a.b.jpg gives the name a.b, and 2560 bytes give 2 KB.
    TphotoDetails details() { return photoDetails("/p/a.b.jpg", "JPEG", 1200, 800, 2560, exif); }
    Exiv2::ExifData exif;
};

TEST_F(PhotoDetailsFromExif, ShowsTheFileItself) {
    const TphotoDetails d = details();
    // The name is the bare file name without its last extension, followed by a space.
    EXPECT_EQ(d.name, "a.b ");
    EXPECT_EQ(d.format, "JPEG");
    EXPECT_EQ(d.pixelSize, "1200 x 800");
    EXPECT_EQ(d.fileSize, "2 KB");
    // A byte count of -1 is shown as-is, as "-1 bytes".
    EXPECT_EQ(photoDetails("/p/noext", "TIFF", 1, 2, -1, exif).name, "noext ");
    EXPECT_EQ(photoDetails("/p/noext", "TIFF", 1, 2, -1, exif).fileSize, "-1 bytes");
}

TEST_F(PhotoDetailsFromExif, MissingValuesShowDashes) {
    const TphotoDetails d = details();
    // A missing model leaves the camera empty, while each other missing value shows a dash.
    EXPECT_EQ(d.camera, "");
    EXPECT_EQ(d.iso, "-");
    EXPECT_EQ(d.focalLength, "-");
    EXPECT_EQ(d.exposureBias, "-");
    EXPECT_EQ(d.aperture, "-");
    EXPECT_EQ(d.shutter, "-");
}

TEST_F(PhotoDetailsFromExif, NumbersHaveAtMostTwoDecimalsAndNoTrailingZeros) {
    const struct {
        Exiv2::URational focal, fnumber;
        const char *focalText, *apertureText;
    } cases[] = {
        {{355, 10}, {28, 10}, "35.5 mm", "f/2.8"},
        {{3500, 100}, {80, 10}, "35 mm", "f/8"},
        {{12346, 1000}, {95, 100}, "12.35 mm", "f/0.95"},
        {{50, 1}, {14, 10}, "50 mm", "f/1.4"},
    };
    // 355/10 is 35.5; 3500/100 is 35.00, which loses its zeros; 12346/1000 is 12.346, which rounds
    // to 12.35.
    for (const auto& c : cases) {
        exif["Exif.Photo.FocalLength"] = c.focal;
        exif["Exif.Photo.FNumber"] = c.fnumber;
        const TphotoDetails d = details();
        EXPECT_EQ(d.focalLength, c.focalText);
        EXPECT_EQ(d.aperture, c.apertureText);
    }
}

TEST_F(PhotoDetailsFromExif, IsoZeroShowsADash) {
    // An ISO of 0 counts as missing.
    exif["Exif.Photo.ISOSpeedRatings"] = uint16_t(0);
    EXPECT_EQ(details().iso, "-");
    exif["Exif.Photo.ISOSpeedRatings"] = uint16_t(3200);
    EXPECT_EQ(details().iso, "ISO 3200");
}

TEST_F(PhotoDetailsFromExif, ShutterIsOneOverTwoToTheApexValue) {
    const struct {
        Exiv2::Rational apex;
        const char* text;
    } cases[] = {
        {{69069, 10000}, "1/120"}, {{0, 1}, "1/1"}, {{1, 1}, "1/2"}, {{10, 1}, "1/1024"},
        // One second and longer round to 1/0, shown as a dash.
        {{-1, 1}, "-"}, {{-3, 1}, "-"},
    };
    // An APEX value v gives 1/2^v rounded to a whole number: 6.9069 gives about 120, so 1/120.
    // Negative values give 0.5 or less, which rounds to 0 and shows a dash.
    for (const auto& c : cases) {
        exif["Exif.Photo.ShutterSpeedValue"] = c.apex;
        EXPECT_EQ(details().shutter, c.text) << c.apex.first << "/" << c.apex.second;
    }
}

TEST_F(PhotoDetailsFromExif, ExposureBiasShowsWholeEV) {
    const struct {
        Exiv2::Rational ev;
        const char* text;
    } cases[] = {
        {{0, 1}, "0 EV"}, {{-1, 1}, "-1 EV"}, {{2, 3}, "1 EV"}, {{-1, 3}, "0 EV"},
        {{3, 2}, "2 EV"}, {{5, 2}, "2 EV"},  // halves to even
    };
    // Whole EV with halves to even: 3/2 = 1.5 and 5/2 = 2.5 both give 2, and -1/3 gives 0 without
    // a sign.
    for (const auto& c : cases) {
        exif["Exif.Photo.ExposureBiasValue"] = c.ev;
        EXPECT_EQ(details().exposureBias, c.text) << c.ev.first << "/" << c.ev.second;
    }
}

TEST_F(PhotoDetailsFromExif, ZeroDenominatorsCountAsMissing) {
    // A zero denominator is treated as a missing tag instead of being divided by.
    exif["Exif.Photo.FNumber"] = Exiv2::URational(28, 0);
    exif["Exif.Photo.ShutterSpeedValue"] = Exiv2::Rational(7, 0);
    exif["Exif.Photo.ExposureBiasValue"] = Exiv2::Rational(1, 0);
    const TphotoDetails d = details();
    EXPECT_EQ(d.aperture, "-");
    EXPECT_EQ(d.shutter, "-");
    EXPECT_EQ(d.exposureBias, "-");
}

// Photos made and tagged by the real ImageMagick and ExifTool, read back
// through Exiv2 as the program reads them.
class TaggedPhoto : public testing::Test {
protected:
    std::string makeJpeg(const std::string& name, const std::vector<std::string>& tags) {
        const std::string photo = dir.file(name);
        // Makes a 120x80 gradient JPEG, then writes any tags with exiftool in place; each program
        // must exit with status 0.
        EXPECT_EQ(runProgram("convert", {"-size", "120x80", "gradient:red-blue", photo}).status, 0);
        if (!tags.empty()) {
            std::vector<std::string> args{"-q", "-overwrite_original"};
            args.insert(args.end(), tags.begin(), tags.end());
            args.push_back(photo);
            EXPECT_EQ(runProgram("exiftool", args).status, 0);
        }
        return photo;
    }
    static TphotoDetails detailsOf(const std::string& photo) {
        auto image = Exiv2::ImageFactory::open(photo);
        image->readMetadata();
        // Reads the file the way the program does: Exiv2 gives the pixel size and EXIF, and the
        // byte count comes from the file on disk.
        return photoDetails(photo, "JPEG", image->pixelWidth(), image->pixelHeight(),
                            helpers::FileSizeByName(photo), image->exifData());
    }
    TempDir dir{"photodetails"};
};

TEST_F(TaggedPhoto, ShowsTheCameraValues) {
    const std::string photo =
        makeJpeg("IMG_7.jpg", {"-EXIF:Model=X100", "-EXIF:ISO=200", "-EXIF:FocalLength=35.5", "-EXIF:FNumber=2.8",
                               "-EXIF:ShutterSpeedValue=1/120", "-EXIF:ExposureCompensation=-1"});
    const TphotoDetails d = detailsOf(photo);
    EXPECT_EQ(d.name, "IMG_7 ");
    EXPECT_EQ(d.pixelSize, "120 x 80");
    // The byte count depends on the encoder, so it is compared with formatFileSize of the real
    // count.
    EXPECT_EQ(d.fileSize, formatFileSize(helpers::FileSizeByName(photo)));
    EXPECT_EQ(d.camera, "X100");
    EXPECT_EQ(d.iso, "ISO 200");
    EXPECT_EQ(d.focalLength, "35.5 mm");
    EXPECT_EQ(d.aperture, "f/2.8");
    EXPECT_EQ(d.shutter, "1/120");
    EXPECT_EQ(d.exposureBias, "-1 EV");
}

TEST_F(TaggedPhoto, UntaggedPhotoShowsDashes) {
    const TphotoDetails d = detailsOf(makeJpeg("plain.jpg", {}));
    EXPECT_EQ(d.camera, "");
    // With no tags at all, each numeric text falls back to a dash.
    for (const std::string& text : {d.iso, d.focalLength, d.exposureBias, d.aperture, d.shutter}) EXPECT_EQ(text, "-");
}

// The program runs with the user's locale; none of the texts may change.
TEST_F(TaggedPhoto, TextsDoNotDependOnTheLocale) {
    const std::string photo = makeJpeg("IMG_8.jpg", {"-EXIF:FocalLength=35.5", "-EXIF:FNumber=2.8"});
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // de_DE uses a decimal comma, so a formatter that followed the C locale would print 35,5 here.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is not installed";
    const TphotoDetails d = detailsOf(photo);
    // 1310720 bytes is exactly 1.25 MB, a case that needs both a decimal point and half-even
    // rounding.
    const std::string size = formatFileSize(1310720);
    // The locale is restored before the expectations, so a failed check does not leave it set for
    // later tests.
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_EQ(d.focalLength, "35.5 mm");
    EXPECT_EQ(d.aperture, "f/2.8");
    EXPECT_EQ(size, "1.2 MB");
}

}  // namespace
}  // namespace glimora
