// Format detection by content, with the type codes the engine compares.
#include <gtest/gtest.h>

#include "IoTestSupport.h"
#include "support/RawFixture.h"
#include "platform/imagepack/FileFormat.h"
#include "platform/imagepack/ImageIO.h"

using namespace imagepack;
using namespace imagepack::iotest;

namespace {

// Builds file content from a signature given as ints, keeping only the low byte of each, then
// zero-pads it to 256 bytes; a list longer than 256 would be cut to 256 by the resize.
std::vector<uint8_t> bytesOf(std::initializer_list<int> list) {
    std::vector<uint8_t> v;
    for (int b : list) v.push_back(uint8_t(b));
    v.resize(256, 0);  // a body behind the signature
    return v;
}

}  // namespace

// One ImageMagick gradient is converted into each format, and every result is renamed so that no
// known extension is left. The check then covers both the enum value and its integer, so
// renumbering TFileType fails here as well.
TEST(DetectFileFormat, PhotoFormatsWrittenByRealProgramsGetTheirCodes) {
    TempFolder tmp;
    const std::string base = tmp.file("base.png");
    runTool("convert", {"-size", "32x24", "gradient:red-blue", base});
    struct Case {
        const char* file;  // ImageMagick picks the format by the name
        TFileType expected;
        // The raw integer the engine compares, checked next to the enum so the two cannot drift
        // apart.
        int code;
    };
    // The .jp2 and .j2k cases both expect ioJP2 and 25, so both JPEG 2000 forms share one code.
    const Case cases[] = {
        {"a.jpg", ioJPEG, 3}, {"a.tif", ioTIFF, 1}, {"a.png", ioPNG, 8},    {"a.bmp", ioBMP, 5},
        {"a.gif", ioGIF, 2},  {"a.psd", ioPSD, 24}, {"a.jp2", ioJP2, 25},  {"a.j2k", ioJP2, 25},
    };
    for (const Case& c : cases) {
        const std::string path = tmp.file(c.file);
        runTool("convert", {base, path});
        // The extension must not matter: detection reads the content.
        const std::string renamed = path + ".data";
        // Appending ".data" keeps the old name as a prefix, but the last extension no longer names
        // an image format.
        std::rename(path.c_str(), renamed.c_str());
        EXPECT_EQ(detectFileFormat(renamed), c.expected) << c.file;
        EXPECT_EQ(int(detectFileFormat(renamed)), c.code) << c.file;
    }
}

// PDF and PostScript come from a real writer. The video containers are only their opening bytes,
// padded by bytesOf to 256.
TEST(DetectFileFormat, DocumentsAndVideosAreRecognisedAsNonPhotos) {
    TempFolder tmp;
    const std::string base = tmp.file("base.png");
    runTool("convert", {"-size", "16x16", "xc:white", base});
    // GraphicsMagick writes PDF and PostScript without Ghostscript.
    runTool("gm", {"convert", base, tmp.file("doc.pdf")});
    runTool("gm", {"convert", base, tmp.file("doc.ps")});
    // The PDF is expected as 18 and the PostScript file as 17.
    EXPECT_EQ(int(detectFileFormat(tmp.file("doc.pdf"))), 18);
    EXPECT_EQ(int(detectFileFormat(tmp.file("doc.ps"))), 17);

    // No video encoder is part of the suite: these are the containers'
    // own opening bytes.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int code;
    };
    // The two MPEG cases start with different bytes yet both expect 23. The .eps bytes expect 17,
    // the same code as the PostScript file above.
    const Case cases[] = {
        {"clip.avi", bytesOf({'R', 'I', 'F', 'F', 0, 1, 0, 0, 'A', 'V', 'I', ' ', 'L', 'I', 'S', 'T'}), 15},
        {"clip.wmv", bytesOf({0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C}), 22},
        {"clip.mpg", bytesOf({0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00}), 23},
        {"clip.m1v", bytesOf({0x00, 0x00, 0x01, 0xB3, 0x14, 0x00, 0xF0, 0x13}), 23},
        {"eps.eps", bytesOf({0xC5, 0xD0, 0xD3, 0xC6, 0x20, 0, 0, 0}), 17},
    };
    for (const Case& c : cases) {
        // Each file holds exactly the padded 256 bytes from bytesOf and nothing else.
        writeBytes(tmp.file(c.name), c.bytes);
        EXPECT_EQ(int(detectFileFormat(tmp.file(c.name))), c.code) << c.name;
    }
}

// A DNG is built on TIFF, but detection must report ioRAW (20), not ioTIFF.
TEST(DetectFileFormat, TiffBasedCameraRawCountsAsRawNotTiff) {
    TempFolder tmp;
    const std::string dng = tmp.file("camera.dng");
    // The assert stops the test if the fixture cannot be written, so no detection runs on a
    // missing file, which would throw.
    ASSERT_TRUE(testsupport::writeTinyDng(dng));
    EXPECT_EQ(detectFileFormat(dng), ioRAW);
    EXPECT_EQ(int(detectFileFormat(dng)), 20);
}

// Editors keep the camera's Make and Model on export; LibRaw on its own
// would take such grey and CMYK TIFFs for sensor data.
TEST(DetectFileFormat, OrdinaryTiffsNamingACameraStayTiff) {
    TempFolder tmp;
    struct Case {
        const char* name;
        std::vector<std::string> options;
        // The samplesPerPixel the loader reports: 1 for the grey cases, 4 for CMYK and 3 for
        // 16-bit RGB.
        int32_t samples;
    };
    const Case cases[] = {
        {"grey8.tif", {"-colorspace", "Gray"}, 1},
        {"grey16.tif", {"-colorspace", "Gray", "-depth", "16"}, 1},
        {"cmyk.tif", {"-colorspace", "CMYK"}, 4},
        {"rgb16.tif", {"-type", "TrueColor", "-depth", "16"}, 3},
    };
    for (const Case& c : cases) {
        const std::string path = tmp.file(c.name);
        // The size and gradient come first, then the case's options, then the output path last,
        // where convert takes it.
        std::vector<std::string> args{"-size", "64x48", "gradient:white-black"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(path);
        runTool("convert", args);
        // ExifTool rewrites the file in place, adding camera Make and Model tags, so only these
        // tags make it look like a camera file.
        runTool("exiftool", {"-q", "-overwrite_original", "-Make=Canon", "-Model=Canon EOS 5D", path});
        // Both detection and the full load must still treat the file as TIFF, for all four colour
        // models.
        EXPECT_EQ(detectFileFormat(path), ioTIFF) << c.name;
        TIOParams params;
        const TBitmap bmp = loadImageFile(path, params);
        EXPECT_EQ(params.fileType, ioTIFF) << c.name;
        EXPECT_EQ(params.samplesPerPixel, c.samples) << c.name;
        EXPECT_EQ(bmp.width(), 64) << c.name;
        // The gradient runs from white at the top to black at the bottom.
        EXPECT_GT(bmp.pixel(32, 1).g, 240) << c.name;
        EXPECT_LT(bmp.pixel(32, 46).g, 15) << c.name;
    }
}

// Unreadable content, whether text under a .jpg name or an empty .png, gives ioUnknown, not an
// error. Only a file that does not exist throws EImageError.
TEST(DetectFileFormat, UnknownContentIsNoneAndAMissingFileAnError) {
    TempFolder tmp;
    writeBytes(tmp.file("notes.jpg"), {'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't'});
    writeBytes(tmp.file("empty.png"), {});
    EXPECT_EQ(detectFileFormat(tmp.file("notes.jpg")), ioUnknown);
    EXPECT_EQ(detectFileFormat(tmp.file("empty.png")), ioUnknown);
    EXPECT_THROW(detectFileFormat(tmp.file("missing.tif")), EImageError);
}

// With default params the loader turns the 64x48 stored image upright to 48x64. With
// autoOrientation off it keeps the stored 64x48.
TEST(CameraRaw, IsDevelopedToRgbWithItsExifAndTypeCode) {
    TempFolder tmp;
    const std::string dng = tmp.file("camera.dng");
    ASSERT_TRUE(testsupport::writeTinyDng(dng, 64, 48, 6));  // stored needing a quarter turn
    TIOParams params;
    const TBitmap upright = loadImageFile(dng, params);
    EXPECT_EQ(params.fileType, ioRAW);
    EXPECT_EQ(upright.width(), 48);
    EXPECT_EQ(upright.height(), 64);
    // The Make tag is looked up in the EXIF the loader gathered from the raw file.
    const auto make = params.exif.findKey(Exiv2::ExifKey("Exif.Image.Make"));
    // ASSERT_NE ends the test before the iterator is dereferenced when the key is absent.
    ASSERT_NE(make, params.exif.end());
    EXPECT_EQ(make->toString(), "Vantorell");

    TIOParams asStored;
    // Turning autoOrientation off makes the loader return the pixels in stored order, so width and
    // height are not swapped.
    asStored.autoOrientation = false;
    const TBitmap stored = loadImageFile(dng, asStored);
    EXPECT_EQ(stored.width(), 64);
    EXPECT_EQ(stored.height(), 48);
}
