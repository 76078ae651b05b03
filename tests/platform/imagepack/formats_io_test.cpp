// PNG, TIFF, BMP, GIF, JPEG 2000 and PSD: files written by ImageMagick and
// GraphicsMagick read as they decode them, and the pack's own files
// round-tripping without loss.
#include <gtest/gtest.h>

#include "IoTestSupport.h"
#include "platform/imagepack/ImageIO.h"
#include "platform/imagepack/ImageView.h"
#include "platform/imagepack/Thumbnail.h"

using namespace imagepack;
using namespace imagepack::iotest;

namespace {

// ImageMagick's decode of a file: 4 bytes per pixel in R, G, B, A order, row after row, with the
// size identify reported.
struct TRgba {
    std::vector<uint8_t> bytes;  // 4 per pixel
    int64_t width = 0, height = 0;
};

// ImageMagick's decoding as 8-bit RGBA: the reference.
TRgba referenceRgba(const std::string& file, const TempFolder& tmp) {
    TRgba ref;
    // The first picture unless the caller names one ("file.psd[2]").
    const std::string spec = file.back() == ']' ? file : file + "[0]";
    // The size text is split at the space. For example, "37 23" gives width 37 and height 23.
    const std::string size = rtl::Trim(runTool("identify", {"-format", "%w %h", spec}));
    const auto blank = size.find(' ');
    ref.width = rtl::StrToInt(size.substr(0, blank));
    ref.height = rtl::StrToInt(size.substr(blank + 1));
    // A fresh GUID per call keeps repeated references in one folder from overwriting each other.
    const std::string raw = tmp.file("ref-" + helpers::NewGuidText() + ".rgba");
    // The rgba: prefix with -depth 8 makes convert write bare bytes with no header, so the file is
    // exactly the pixel data.
    runTool("convert", {spec, "-depth", "8", "rgba:" + raw});
    ref.bytes = readBytes(raw);
    return ref;
}

// Alpha must match exactly (within tolerance); colour is compared where
// the pixel is not nearly transparent, since premultiplied storage loses it.
void expectMatchesReference(const TBitmap& bmp, const TRgba& ref, int tolerance, bool expectAlpha,
                            const std::string& what) {
    ASSERT_EQ(bmp.width(), ref.width) << what;
    ASSERT_EQ(bmp.height(), ref.height) << what;
    // The byte count must be width times height times 4. A 37x23 reference is 3404 bytes.
    ASSERT_EQ(ref.bytes.size(), std::size_t(ref.width * ref.height * 4)) << what;
    EXPECT_EQ(bmp.hasAlpha(), expectAlpha) << what;
    int worstColour = 0, worstAlpha = 0;
    for (int64_t y = 0; y < bmp.height(); ++y)
        for (int64_t x = 0; x < bmp.width(); ++x) {
            const uint8_t* r = ref.bytes.data() + 4 * (y * ref.width + x);
            // A bitmap without alpha counts as fully opaque, 255, so it matches only an opaque
            // reference.
            const int alpha = bmp.hasAlpha() ? bmp.alphaScanline(y)[x] : 255;
            worstAlpha = std::max(worstAlpha, std::abs(alpha - int(r[3])));
            // Alpha is compared at every pixel, but colour only where the reference alpha is 128
            // or more.
            if (r[3] < 128) continue;
            const TRGB p = bmp.pixel(x, y);
            worstColour = std::max({worstColour, std::abs(p.r - int(r[0])), std::abs(p.g - int(r[1])),
                                    std::abs(p.b - int(r[2]))});
        }
    EXPECT_LE(worstColour, tolerance) << what;
    EXPECT_LE(worstAlpha, tolerance) << what;
}

// Each test gets two 37x23 inputs: noise.bmp, written by the pack itself for opaque cases, and
// fade.png, an ImageMagick gradient from transparent to firebrick for the alpha cases.
class FormatsIO : public ::testing::Test {
protected:
    void SetUp() override {
        saveBitmapFile(tmp.file("noise.bmp"), noisyBitmap(37, 23, 5));
        runTool("convert", {"-size", "37x23", "gradient:none-firebrick", tmp.file("fade.png")});
    }
    TempFolder tmp;
};

struct TReaderCase {
    const char* name;
    const char* tool;  // "convert" or "gm"
    std::vector<std::string> args;  // {input} options {output}: "IN" and the name are filled in
    const char* input;              // "noise.bmp" or "fade.png"
    bool alpha;
    int tolerance;
};

// For "gm", the command needs "convert" as its first argument. The input path, the case's options
// and the output path follow. The pack's load is then compared with ImageMagick's decode of the
// same output file, even when GraphicsMagick wrote it.
void runReaderCases(const std::vector<TReaderCase>& cases, const TempFolder& tmp) {
    for (const TReaderCase& c : cases) {
        const std::string out = tmp.file(c.name);
        std::vector<std::string> args;
        if (std::string(c.tool) == "gm") args.push_back("convert");
        args.push_back(tmp.file(c.input));
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(out);
        runTool(c.tool, args);
        TIOParams params;
        const TBitmap bmp = loadImageFile(out, params);
        // The case's alpha flag is what hasAlpha must report, and its tolerance bounds both the
        // colour and the alpha differences.
        expectMatchesReference(bmp, referenceRgba(out, tmp), c.tolerance, c.alpha, c.name);
    }
}

}  // namespace

TEST_F(FormatsIO, PngOfEveryColourTypeAndDepth) {
    // The 16-bit RGBA and 16-bit grey cases allow one level of difference. Every other PNG must
    // match exactly.
    runReaderCases({
                       {"rgb8.png", "convert", {}, "noise.bmp", false, 0},
                       {"rgb16.png", "convert", {"-depth", "16", "-define", "png:format=png48"}, "noise.bmp", false, 0},
                       {"rgba8.png", "convert", {"-define", "png:format=png32"}, "fade.png", true, 0},
                       {"rgba16.png", "convert", {"-define", "png:format=png64"}, "fade.png", true, 1},
                       {"palette.png", "convert", {"-colors", "40", "-define", "png:format=png8"}, "noise.bmp", false, 0},
                       {"palette-trns.png", "convert", {"-colors", "16", "-define", "png:format=png8"}, "fade.png", true, 0},
                       {"grey1.png", "convert", {"-colorspace", "Gray", "-depth", "1"}, "noise.bmp", false, 0},
                       {"grey4.png", "convert", {"-colorspace", "Gray", "-depth", "4"}, "noise.bmp", false, 0},
                       {"grey16.png", "convert", {"-colorspace", "Gray", "-depth", "16"}, "noise.bmp", false, 1},
                       {"grey-alpha.png", "convert", {"-colorspace", "Gray", "-define", "png:color-type=4"}, "fade.png", true, 0},
                   },
                   tmp);
}

TEST_F(FormatsIO, TiffStripsTilesDepthsAndModels) {
    // Only the 16-bit, palette, JPEG-compressed and alpha TIFFs allow any difference, from 1 to 2
    // levels. Every other layout must match exactly.
    runReaderCases({
                       {"plain.tif", "convert", {"-compress", "None"}, "noise.bmp", false, 0},
                       {"lzw.tif", "convert", {"-compress", "LZW"}, "noise.bmp", false, 0},
                       {"zip.tif", "convert", {"-compress", "Zip"}, "noise.bmp", false, 0},
                       {"packbits.tif", "convert", {"-compress", "RLE"}, "noise.bmp", false, 0},
                       {"deep.tif", "convert", {"-depth", "16"}, "noise.bmp", false, 1},
                       {"palette.tif", "convert", {"-type", "Palette", "-colors", "50"}, "noise.bmp", false, 1},
                       {"grey.tif", "convert", {"-colorspace", "Gray"}, "noise.bmp", false, 0},
                       {"tiled.tif", "convert", {"-define", "tiff:tile-geometry=16x16"}, "noise.bmp", false, 0},
                       {"ycbcr.tif", "convert", {"-compress", "JPEG", "-quality", "95"}, "noise.bmp", false, 2},
                       {"alpha.tif", "convert", {}, "fade.png", true, 2},
                       {"assoc.tif", "convert", {"-define", "tiff:alpha=associated"}, "fade.png", true, 2},
                   },
                   tmp);
}

TEST_F(FormatsIO, BmpFromImageMagickAndGraphicsMagick) {
    // The last two cases are written by GraphicsMagick instead of ImageMagick but are still
    // measured against ImageMagick's decode.
    runReaderCases({
                       {"v5.bmp", "convert", {}, "noise.bmp", false, 0},
                       {"v3.bmp", "convert", {"-define", "bmp:format=bmp3"}, "noise.bmp", false, 0},
                       {"pal8.bmp", "convert", {"-type", "Palette", "-colors", "100", "-define", "bmp:format=bmp3"}, "noise.bmp", false, 0},
                       {"rle8.bmp", "convert", {"-type", "Palette", "-colors", "6", "-compress", "RLE"}, "noise.bmp", false, 0},
                       {"pal4.bmp", "convert", {"-colors", "12", "-type", "Palette", "-depth", "4"}, "noise.bmp", false, 0},
                       {"bilevel.bmp", "convert", {"-type", "Bilevel"}, "noise.bmp", false, 0},
                       {"rgb565.bmp", "convert", {"-define", "bmp:subtype=RGB565"}, "noise.bmp", false, 1},
                       {"alpha32.bmp", "convert", {}, "fade.png", true, 0},
                       {"gm24.bmp", "gm", {}, "noise.bmp", false, 0},
                       {"gm32.bmp", "gm", {}, "fade.png", true, 0},
                   },
                   tmp);
}

TEST_F(FormatsIO, GifJpeg2000AndPsdComposites) {
    // The JPEG 2000 and 16-bit PSD cases allow one level. The GIF cases and the other PSDs must
    // match exactly.
    runReaderCases({
                       {"a.gif", "convert", {"-colors", "64"}, "noise.bmp", false, 0},
                       {"interlaced.gif", "convert", {"-colors", "64", "-interlace", "GIF"}, "noise.bmp", false, 0},
                       {"transparent.gif", "convert", {"-colors", "16"}, "fade.png", true, 0},
                       {"a.jp2", "convert", {"-quality", "100"}, "noise.bmp", false, 1},
                       {"a.j2k", "convert", {}, "noise.bmp", false, 1},
                       {"alpha.jp2", "convert", {}, "fade.png", true, 1},
                       {"rle.psd", "convert", {}, "noise.bmp", false, 0},
                       {"raw.psd", "convert", {"-compress", "None"}, "noise.bmp", false, 0},
                       {"deep.psd", "convert", {"-depth", "16"}, "noise.bmp", false, 1},
                       {"grey.psd", "convert", {"-colorspace", "Gray"}, "noise.bmp", false, 0},
                   },
                   tmp);
}

TEST_F(FormatsIO, LosslessWritersRoundTripEveryBit) {
    // The alpha ramp x*6+y is stored as uint8_t, so it wraps. At x=40, y=28 it is 268, stored as
    // 12, which gives alpha values across the whole byte range.
    const TBitmap source = noisyBitmap(41, 29, 9);
    TBitmap withAlpha = source;
    withAlpha.addAlpha();
    for (int64_t y = 0; y < withAlpha.height(); ++y)
        for (int64_t x = 0; x < withAlpha.width(); ++x) withAlpha.alphaScanline(y)[x] = uint8_t(x * 6 + y);

    struct Case {
        const char* name;
        TFileType type;
        TTiffCompression compression;
        bool alpha;
        const char* exifCompression;  // as ExifTool names it, or null
    };
    const Case cases[] = {
        {"out.png", ioPNG, TTiffCompression::None, false, nullptr},
        {"outa.png", ioPNG, TTiffCompression::None, true, nullptr},
        {"out.bmp", ioBMP, TTiffCompression::None, false, nullptr},
        {"none.tif", ioTIFF, TTiffCompression::None, false, "Uncompressed"},
        {"lzw.tif", ioTIFF, TTiffCompression::LZW, false, "LZW"},
        {"packbits.tif", ioTIFF, TTiffCompression::PackBits, false, "PackBits"},
        {"deflate.tif", ioTIFF, TTiffCompression::Deflate, false, "Adobe Deflate"},
        {"single.psd", ioPSD, TTiffCompression::None, false, nullptr},
    };
    for (const Case& c : cases) {
        const std::string path = tmp.file(c.name);
        TIOParams params;
        // The compression is set for every case, but only the TIFF cases check its effect through
        // exifCompression.
        params.tiffCompression = c.compression;
        params.setResolution(300);
        const TBitmap& written = c.alpha ? withAlpha : source;
        saveImageFile(path, written, params, c.type);
        // saveImageFile records the type it wrote in params.fileType.
        EXPECT_EQ(params.fileType, c.type);

        TIOParams readBack;
        const TBitmap loaded = loadImageFile(path, readBack);
        // TBitmap equality requires every pixel, and the alpha where present, to come back exactly
        // as written.
        EXPECT_EQ(loaded, written) << c.name;
        EXPECT_EQ(readBack.fileType, c.type) << c.name;
        EXPECT_EQ(readBack.dpiX, 300) << c.name;
        EXPECT_EQ(readBack.dpiY, 300) << c.name;
        // ImageMagick too must decode the pack's file with no difference at all.
        expectMatchesReference(loaded, referenceRgba(path, tmp), 0, c.alpha, c.name);
        if (c.exifCompression) {
            EXPECT_EQ(exifTag(path, "-Compression"), c.exifCompression) << c.name;
        }
    }
}

// 300 dpi files from ImageMagick read as 300, and the pack's own files of
// the same format tell ImageMagick 300 again. Pixels per centimetre and per
// metre round half to even: 75 per centimetre is 190.5 dpi, read as 190.
TEST_F(FormatsIO, ResolutionComesInAndGoesOutInEveryFormat) {
    // Asks ImageMagick for the first picture's resolution in pixels per inch, rounded to whole
    // numbers, as "x y".
    const auto identified = [&](const std::string& file) {
        return rtl::Trim(runTool("identify",
                                 {"-units", "PixelsPerInch", "-format",
                                  "%[fx:round(resolution.x)] %[fx:round(resolution.y)]", file + "[0]"}));
    };
    struct Case {
        const char* extension;
        const char* units;
        const char* density;
        int32_t expected;
    };
    const Case cases[] = {
        {".jpg", "PixelsPerInch", "300", 300},       {".tif", "PixelsPerInch", "300", 300},
        {".png", "PixelsPerInch", "300", 300},       {".bmp", "PixelsPerInch", "300", 300},
        {".psd", "PixelsPerInch", "300", 300},       {".jpg", "PixelsPerCentimeter", "75", 190},
        {".tif", "PixelsPerCentimeter", "75", 190},  {".png", "PixelsPerCentimeter", "75", 190},
        {".bmp", "PixelsPerCentimeter", "75", 190},  {".tif", "PixelsPerCentimeter", "25", 64},
    };
    // Numbering the files keeps repeated extensions from overwriting each other.
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "in" + std::to_string(++n) + c.extension;
        runTool("convert", {"-size", "8x6", "xc:gray", "-units", c.units, "-density", c.density, tmp.file(name)});
        TImageView view;
        view.loadFromFile(tmp.file(name));
        // All three resolution fields must agree, so one-axis and overall readings cannot drift
        // apart.
        EXPECT_EQ(view.params().dpiX, c.expected) << name;
        EXPECT_EQ(view.params().dpiY, c.expected) << name;
        EXPECT_EQ(view.params().dpi, c.expected) << name;

        const std::string out = tmp.file("out" + std::to_string(n) + c.extension);
        // The view is written out under the same extension, so the same format's writer is tested.
        view.saveToFile(out);
        const std::string text = std::to_string(c.expected);
        // For the centimetre cases this expects "190 190", so the rounded value is what gets
        // written, not 190.5.
        EXPECT_EQ(identified(out), text + " " + text) << out;
        TIOParams again;
        // The pack's own loader must read its output back at the same dpi.
        loadImageFile(out, again);
        EXPECT_EQ(again.dpi, c.expected) << out;
    }
}

TEST_F(FormatsIO, BmpWriterUsesTheClassicHeaderBottomUp) {
    const std::string path = tmp.file("classic.bmp");
    TIOParams params;
    params.setResolution(300);
    saveImageFile(path, noisyBitmap(5, 3, 1), params, ioBMP);
    const std::vector<uint8_t> b = readBytes(path);
    ASSERT_GE(b.size(), 54u);
    // A 40-byte header and 24 bits per pixel.
    EXPECT_EQ(b[14], 40);                     // header size
    EXPECT_EQ(b[28], 24);                     // bits per pixel
    // Bytes 22 to 25 hold the height, little-endian. A positive 3, not -3, marks rows stored
    // bottom-up.
    EXPECT_EQ(int32_t(b[22] | b[23] << 8 | b[24] << 16 | b[25] << 24), 3);  // positive: bottom-up
    // 300 dpi divided by 0.0254 metres is about 11811.02, stored as 11811. Only the low 16 bits
    // are read, which is enough for this value.
    EXPECT_EQ(b[38] | b[39] << 8, 11811);     // 300 dpi in pixels per metre
    // A 5-pixel row is 15 bytes, padded to 16, so 3 rows add 48 bytes to the 54-byte header.
    EXPECT_EQ(b.size(), 54u + 3 * 16);        // rows padded to 4 bytes
}

TEST_F(FormatsIO, LayeredPsdIsReadByExifToolAndImageMagick) {
    TImageView view;
    view.bitmap() = noisyBitmap(40, 30, 2);
    view.currentLayer().name = "Original Image";
    // After addLayer, bitmap() and currentLayer() refer to the new layer, which becomes layer 1.
    view.addLayer();
    view.bitmap() = noisyBitmap(36, 30, 3);  // cropped: another size
    view.currentLayer().name = "Edited Image";
    // Hiding layer 0 leaves only the 36x30 layer to show in the composite.
    view.layer(0).visible = false;
    view.params().setResolution(300);
    const std::string path = tmp.file("layers.psd");
    view.saveToFile(path);
    EXPECT_EQ(view.params().fileType, ioPSD);

    EXPECT_EQ(exifTag(path, "-LayerCount"), "2");
    EXPECT_EQ(exifTag(path, "-LayerNames"), "Original Image, Edited Image");
    EXPECT_EQ(exifTag(path, "-LayerUnicodeNames"), "Original Image, Edited Image");
    EXPECT_EQ(exifTag(path, "-XResolution"), "300");
    // The composite and the two layers, each with its own size.
    EXPECT_EQ(runTool("identify", {"-format", "%w %h;", path}), "40 30;40 30;36 30;");
    // Only the visible edited layer shows in the composite, over white.
    TBitmap expected(40, 30);
    expected.fill(TRGB{255, 255, 255});
    for (int64_t y = 0; y < 30; ++y)
        for (int64_t x = 0; x < 36; ++x) expected.setPixel(x, y, view.layer(1).bitmap.pixel(x, y));
    TIOParams params;
    // The pack's own loader returns the composite, not a layer.
    EXPECT_EQ(loadImageFile(path, params), expected);
    expectMatchesReference(expected, referenceRgba(path, tmp), 0, false, "composite");
    // ImageMagick's reading of the edited layer.
    const TRgba layer = referenceRgba(path + "[2]", tmp);
    expectMatchesReference(view.layer(1).bitmap, layer, 0, false, "layer 2");
}

TEST_F(FormatsIO, PsdLayerNamesKeepTheirUnicodeForm) {
    TImageView view;
    view.bitmap() = noisyBitmap(8, 8, 1);
    // The literal is split in two because 'd' is a hex digit: "\xA9dit" would read \xA9d as a
    // single escape.
    view.currentLayer().name = "Photo \xC3\xA9" "dit\xC3\xA9";
    const std::string path = tmp.file("unicode.psd");
    view.saveToFilePSD(path);
    EXPECT_EQ(exifTag(path, "-LayerUnicodeNames"), "Photo \xC3\xA9" "dit\xC3\xA9");
    // The non-Unicode name field shows the non-ASCII characters as underscores.
    EXPECT_EQ(exifTag(path, "-LayerNames"), "Photo __dit__");
}

TEST_F(FormatsIO, ThumbnailFitsWithin160ByTheTriangleFilter) {
    struct Case {
        int64_t width, height, thumbWidth, thumbHeight;
    };
    // 400x300 fits to 160x120. 1000x10 gives 160 by 1.6, expected as 2. 100x50 already fits and
    // stays as it is.
    const Case cases[] = {{400, 300, 160, 120}, {300, 400, 120, 160}, {1000, 10, 160, 2}, {100, 50, 100, 50}};
    for (const Case& c : cases) {
        const TBitmap source = noisyBitmap(c.width, c.height, 7);
        const TBitmap thumb = makeThumbnailBitmap(source);
        ASSERT_EQ(thumb.width(), c.thumbWidth) << c.width << "x" << c.height;
        ASSERT_EQ(thumb.height(), c.thumbHeight) << c.width << "x" << c.height;
        // A source no larger than 160 each way must come back unchanged, so there is no resample
        // to compare.
        if (c.width <= 160 && c.height <= 160) {
            EXPECT_EQ(thumb, source);
            continue;
        }
        // ImageMagick's triangle filter reduces to the same pixels.
        const std::string in = tmp.file("thumb-source.bmp");
        const std::string raw = tmp.file("thumb.rgb");
        saveBitmapFile(in, source);
        // The "!" forces exactly the expected size, so ImageMagick's result cannot differ by a
        // rounding of its own.
        runTool("convert", {in, "-filter", "Triangle", "-resize",
                            std::to_string(c.thumbWidth) + "x" + std::to_string(c.thumbHeight) + "!", "-depth", "8",
                            "rgb:" + raw});
        const std::vector<uint8_t> bytes = readBytes(raw);
        ASSERT_EQ(bytes.size(), std::size_t(c.thumbWidth * c.thumbHeight * 3));
        TBitmap reference(c.thumbWidth, c.thumbHeight);
        // The rgb: output is 3 bytes per pixel with no row padding, copied straight into the
        // reference bitmap's pixels.
        std::copy(bytes.begin(), bytes.end(), reference.data());
        // The pack's triangle filter may differ from ImageMagick's by at most 2 levels per
        // channel.
        EXPECT_LE(maxChannelDifference(thumb, reference), 2) << c.width << "x" << c.height;
    }
}

namespace {

// An EXIF thumbnail in a TIFF would be a second directory that readers take
// for a broken second page; the TIFF keeps the EXIF tags and one picture.
TEST(TiffWriter, CarriesExifButNoThumbnailDirectory) {
    TempFolder tmp;
    const std::string jpeg = tmp.file("in.jpg");
    runTool("convert", {"-size", "120x80", "gradient:red-blue", jpeg});
    runTool("exiftool", {"-q", "-overwrite_original", "-Make=Testmaker", jpeg});
    TImageView view;
    view.loadFromFile(jpeg);
    // The thumbnail is created in the view's params before saving, so the TIFF writer gets one to
    // leave out.
    updateExifThumbnail(view.bitmap(), view.params());
    const std::string tiff = tmp.file("out.tif");
    view.saveToFileTiff(tiff);
    // "%n" counts pictures. Exactly one means no thumbnail directory became a second page.
    EXPECT_EQ(runTool("identify", {"-format", "%n", tiff}), "1");
    EXPECT_EQ(exifTag(tiff, "-Make"), "Testmaker");
    // The EXIF tags were kept, but the IFD1 thumbnail is gone.
    EXPECT_EQ(exifTag(tiff, "-IFD1:ThumbnailLength"), "");
}

}  // namespace
