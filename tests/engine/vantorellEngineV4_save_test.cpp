// Saving the edited photo: the five formats, their options and metadata,
// the GraphicsMagick, ExifTool, colour-management and layer-tool roads,
// written for real and read back with identify and exiftool.
#include <gmock/gmock.h>
#include <fstream>
#include <lcms2.h>

#include "engine/vantorellEngineV4.h"
#include "platform/imagepack/ImageIO.h"
#include "platform/imagepack/PackSettings.h"
#include "platform/rtl/SysUtils.h"
#include "vantorellEngineV4TestPhotos.h"

namespace {

using engine::TVantorellEngine;
using imagepack::TRGB;
using ::testing::HasSubstr;

// Expected software name in every output that went through the ExifTool, GraphicsMagick or
// colour-management roads, as opposed to EngineSoftware, which the pack writes itself.
constexpr const char* Chromavise = "Vantorell Chromavise Engine";

// The profile as ICC bytes; the profile is closed.
std::string profileBytes(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    // The first call passes no buffer and only fills size with the byte count; the second call
    // writes that many bytes into the string sized to match.
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::string bytes(size, '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    // The profile handle is closed here, so callers must not use it afterwards; this lets them
    // pass the result of a cmsCreate call directly, as the grey-profile test does.
    cmsCloseProfile(profile);
    return bytes;
}
// Given to every opened engine as its software name; files written by the pack carry exactly this
// string in EXIF:Software.
constexpr const char* EngineSoftware = "Vantorell Engine V12.16";

// Each test opens its own engine per photo and format, because a save changes the engine's state,
// for example its current layer and the commands it built.
class SaveTest : public enginetest::PhotoTest {
protected:
    // The folder given must end in a slash, since the engine's tool paths are built by appending
    // the tool name directly; programsWithout returns such a folder, and the default adds one.
    std::unique_ptr<TVantorellEngine> openPhoto(const std::string& file, const std::string& folder = "") {
        auto engine = std::make_unique<TVantorellEngine>(true);
        // The pack-wide colour-management switch is turned off before each open; managed saves are
        // switched on per engine through its settings instead.
        imagepack::setColorManagement(false);
        engine->utilsfolder = folder.empty() ? testsupport::programFolder() + "/" : folder;
        engine->vantorellsoftware = EngineSoftware;
        engine->inputImageFilename = file;
        engine->openInputImage();
        // The edited photo: the original as it is (no correction step needed).
        engine->imageToProcess.copyLayer(0, 1);
        return engine;
    }
    void save(TVantorellEngine& engine, const std::string& output) {
        engine.outputImageFilename = output;
        // The extension keeps its dot, for example "out.jpg" gives ".jpg". A name without a dot
        // makes rfind return npos, and substr then throws std::out_of_range.
        std::string ext = output.substr(output.rfind('.'));
        engine.outputformat = ext;
        engine.saveOutputImage();
    }
    std::string outputs() const { return work_.file("out"); }
    std::string output(const std::string& name) {
        // create_directories does nothing if the folder already exists. Some tests call output
        // only for this side effect, before they write a previous file into the folder.
        std::filesystem::create_directories(outputs());
        return outputs() + "/" + name;
    }
    // A folder of links to every program but the named ones.
    std::string programsWithout(const std::vector<std::string>& missing) {
        // The folder has a fixed name, so a second call in the same test finds the links already
        // there, and create_symlink throws; a test that loops removes the folder between rounds.
        const std::string folder = work_.file("partial-bin");
        std::filesystem::create_directories(folder);
        for (const auto& entry : std::filesystem::directory_iterator(testsupport::programFolder())) {
            const std::string name = entry.path().filename().string();
            if (std::find(missing.begin(), missing.end(), name) == missing.end())
                std::filesystem::create_symlink(entry.path(), folder + "/" + name);
        }
        return folder + "/";
    }
    // Later tests rely on these exact values: 96x64 pixels, 200 pixels per inch, keyword
    // "harbour", subject "boats", make "TestCam" and a latitude of 48 degrees.
    std::string jpegWithMetadata() {
        const std::string file =
            convert({"-size", "96x64", "gradient:khaki-teal", "-units", "PixelsPerInch", "-density", "200"}, "in.jpg");
        exiftool({"-q", "-overwrite_original", "-IPTC:Keywords=harbour", "-XMP-dc:Subject=boats",
                  "-GPSLatitude=48.1", "-GPSLatitudeRef=N", "-GPSLongitude=11.5", "-GPSLongitudeRef=E",
                  "-EXIF:Make=TestCam", file});
        return file;
    }
};

// ---------------------------------------------------------------------
// Output options

TEST(OutputOptions, JpegQualityIsHeldWithinTenToAHundred) {
    TVantorellEngine engine(true);
    // Each pair is a given value and the value the engine keeps. Values below 10, including -4,
    // become 10; 150 becomes 100; 10, 73 and 100 are kept unchanged.
    const std::vector<std::pair<int32_t, int32_t>> cases = {{5, 10}, {10, 10}, {150, 100}, {100, 100}, {73, 73}, {-4, 10}};
    for (const auto& [given, kept] : cases) {
        // The optimize flag is set only for 73 and the progressive flag only for 100. Because the
        // engine is reused, the checks also show that each call clears a flag set by an earlier
        // call.
        engine.setJpegQuality(given, given == 73, given == 100);
        EXPECT_EQ(engine.jpegQuality(), kept) << given;
        EXPECT_EQ(engine.imageToProcess.params().jpegOptimize, given == 73);
        EXPECT_EQ(engine.imageToProcess.params().jpegProgressive, given == 100);
    }
}

TEST(OutputOptions, TiffCompressionWordsAreExact) {
    using imagepack::TTiffCompression;
    TVantorellEngine engine(true);
    // The match ignores case but not padding: "lzw" counts as LZW, while "LZW " falls back to
    // None. RLE and ZIP both give PackBits, and FALSE gives None.
    const std::vector<std::pair<std::string, TTiffCompression>> steps = {
        {"LZW", TTiffCompression::LZW},       {"lzw", TTiffCompression::LZW},
        {"RLE", TTiffCompression::PackBits},  {"ZIP", TTiffCompression::PackBits},
        {"FALSE", TTiffCompression::None},    {"LZW ", TTiffCompression::None},
    };
    for (const auto& [word, expected] : steps) {
        engine.setTiffCompression(word);
        EXPECT_EQ(engine.imageToProcess.params().tiffCompression, expected) << word;
    }
}

TEST(OutputOptions, XmpFileKeepsItsBytesWithCrLfAfterEveryLine) {
    testsupport::TempDir dir;
    TVantorellEngine engine(true);
    const std::string head = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                             "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">";
    const std::string description =
        "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:source=\"Köln\"/>";
    const std::string tail = "</rdf:RDF></x:xmpmeta>";
    // The file mixes a bare LF, a CRLF and a last line with no ending. The packet stored for the
    // save must have CRLF after all three lines, and the non-ASCII byte in the description must
    // come through unchanged.
    engine.setXMPmetadataFromFile(dir.write("a.xmp", head + "\n" + description + "\r\n" + tail));
    EXPECT_EQ(engine.imageToProcess.params().xmpPacket, head + "\r\n" + description + "\r\n" + tail + "\r\n");
    // A file that cannot be read throws, rather than leaving an empty packet.
    EXPECT_ANY_THROW(engine.setXMPmetadataFromFile(dir.file("missing.xmp")));
}

// ---------------------------------------------------------------------
// The five formats

TEST_F(SaveTest, EachFormatIsWrittenWithItsSizeAndResolution) {
    const std::string input =
        convert({"-size", "90x60", "gradient:khaki-teal", "-units", "PixelsPerInch", "-density", "180"}, "in.png");
    // The PNG source carries 180 pixels per inch, so the resolution check below shows the engine's
    // own writing of each format, not a copy of the source file.
    for (const std::string ext : {".jpg", ".tif", ".png", ".bmp", ".psd"}) {
        auto engine = openPhoto(input);
        const std::string out = output("out" + ext);
        save(*engine, out);
        ASSERT_TRUE(std::filesystem::exists(out)) << ext;
        // identify prints the format once per image in the file, and a PSD holds several, so only
        // the first five characters, from the first image, are compared.
        EXPECT_EQ(identify("%w %h\n", out).substr(0, 5), "90 60") << ext;
        // The PSD is left out of the resolution check. Every other format must report 180 when the
        // resolution is read in pixels per inch.
        if (ext != ".psd") {
            EXPECT_EQ(testsupport::toolOutput("identify", {"-units", "PixelsPerInch", "-format", "%[fx:round(resolution.x)]", out}),
                      "180")
                << ext;
        }
        // After the save, the engine is back on layer 0 whatever the format, including the PSD
        // road, which writes both layers.
        EXPECT_EQ(engine->imageToProcess.currentLayerIndex(), 0) << ext;
    }
    // The check runs once after all five saves, so a leftover from any format fails it.
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
}

// A photo in a wide-gamut profile keeps it in every format that can hold
// one, so colour-managed viewers show its colours as they are; BMP holds
// none.
TEST_F(SaveTest, TheInputsColourProfileReachesJpegTiffPngAndPsd) {
    // Adobe RGB (1998) primaries and white, gamma 2.2, made with LittleCMS.
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.19921875);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE wide = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsMLU* description = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(description, "en", "US", "Wide Gamut Test RGB");
    // The description tag is how the test recognises the profile later, through exiftool's
    // ProfileDescription.
    cmsWriteTag(wide, cmsSigProfileDescriptionTag, description);
    cmsMLUfree(description);
    const std::string profile = work_.write("wide.icc", profileBytes(wide));
    // The tone curve is freed only after the profile has been written out and closed.
    cmsFreeToneCurve(gamma);

    const std::string input = convert({"-size", "60x40", "gradient:khaki-teal"}, "wide.jpg");
    // The ExifTool form "<=" reads the tag's value from the named file, so this embeds the whole
    // profile in the JPEG.
    exiftool({"-q", "-overwrite_original", "-ICC_Profile<=" + profile, input});
    // The input must really carry the profile, so a missing description in an output can only come
    // from the save.
    ASSERT_EQ(tag("ICC_Profile:ProfileDescription", input), "Wide Gamut Test RGB");
    for (const std::string ext : {".jpg", ".tif", ".png", ".psd", ".bmp"}) {
        auto engine = openPhoto(input);
        const std::string out = output("wide" + ext);
        save(*engine, out);
        ASSERT_TRUE(std::filesystem::exists(out)) << ext;
        // BMP is expected to carry no profile description; the four other formats must carry the
        // input's profile.
        EXPECT_EQ(tag("ICC_Profile:ProfileDescription", out), ext == ".bmp" ? "" : "Wide Gamut Test RGB") << ext;
    }
}

TEST_F(SaveTest, OtherExtensionsWriteNothing) {
    const std::string input = convert({"-size", "16x16", "xc:red"}, "in.png");
    // Only the five lowercase extensions with a dot are written. Uppercase, long spellings and
    // other formats produce no file, and the save returns without throwing.
    for (const std::string ext : {".JPG", ".jpeg", ".tiff", ".gif"}) {
        auto engine = openPhoto(input);
        const std::string out = output("out" + ext);
        save(*engine, out);
        EXPECT_FALSE(std::filesystem::exists(out)) << ext;
    }
}

TEST_F(SaveTest, ThePackWritesTheProgramsSoftwareNameAndTheQuality) {
    auto engine = openPhoto(jpegWithMetadata());
    // Quality 83, no optimize, progressive on; the checks below expect exactly these in the
    // written JPEG, along with 4:4:4 subsampling.
    engine->setJpegQuality(83, false, true);
    const std::string out = output("out.jpg");
    save(*engine, out);
    EXPECT_EQ(tag("EXIF:Software", out), EngineSoftware);
    EXPECT_EQ(identify("%Q", out), "83");
    EXPECT_EQ(tag("YCbCrSubSampling", out), "YCbCr4:4:4 (1 1)");
    EXPECT_EQ(tag("EncodingProcess", out), "Progressive DCT, Huffman coding");
    // What the input carried comes along.
    EXPECT_EQ(tag("IPTC:Keywords", out), "harbour");
    EXPECT_EQ(tag("XMP-dc:Subject", out), "boats");
    EXPECT_EQ(tag("EXIF:Make", out), "TestCam");
    EXPECT_THAT(tag("GPSLatitude", out), HasSubstr("48 deg"));
    // The written JPEG carries a GPS version tag next to the coordinates that came from the input.
    EXPECT_EQ(tag("GPSVersionID", out), "2.0.0.0");
}

TEST_F(SaveTest, AnXmpFileReplacesTheBlock) {
    auto engine = openPhoto(jpegWithMetadata());
    const std::string xmp = work_.write(
        "given.xmp",
        "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
        "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>\n"
        "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>Hafen in Köln</rdf:li></rdf:Alt></dc:title>\n"
        "</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end='w'?>");
    // The packet comes from a file with LF endings and a non-ASCII title; the title must arrive in
    // the JPEG unchanged.
    engine->setXMPmetadataFromFile(xmp);
    const std::string out = output("out.jpg");
    save(*engine, out);
    EXPECT_EQ(tag("XMP-dc:Title", out), "Hafen in Köln");
}

TEST_F(SaveTest, PngKeepsAlphaWhileJpegTiffAndBmpAreFlattenedOnWhite) {
    // Source 20x20: columns 0 to 9 are opaque red, and columns 10 to 19 are fully transparent.
    const std::string input = convert({"-size", "20x20", "xc:none", "-fill", "red", "-draw", "rectangle 0,0 9,19"},
                                      "alpha.png");
    for (const std::string ext : {".png", ".jpg", ".tif", ".bmp"}) {
        auto engine = openPhoto(input);
        const std::string out = output("a" + ext);
        save(*engine, out);
        if (ext == ".png") {
            // The value is lowercased before comparing, so the check does not depend on the case
            // identify prints.
            EXPECT_EQ(rtl::LowerCase(identify("%[opaque]", out)), "false");
        } else {
            // The channel list of a file with alpha contains an 'a'; JPEG, TIFF and BMP must have
            // none.
            EXPECT_EQ(identify("%[channels]", out).find('a'), std::string::npos) << ext;
            // The transparent half became white.
            EXPECT_EQ(identify("%[fx:round(255*p{15,10}.b)]", out), "255") << ext;
        }
    }
}

TEST_F(SaveTest, TiffCompressionReachesTheFile) {
    const std::string input = convert({"-size", "40x30", "gradient:red-blue"}, "in.png");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"LZW", "LZW"}, {"RLE", "PackBits"}, {"FALSE", "Uncompressed"}};
    for (const auto& [word, written] : cases) {
        auto engine = openPhoto(input);
        engine->setTiffCompression(word);
        const std::string out = output(word + ".tif");
        save(*engine, out);
        EXPECT_EQ(tag("Compression", out), written) << word;
    }
}

// Layer records of a PSD: name and hidden flag of each, bottom first.
std::vector<std::pair<std::string, bool>> psdLayers(const std::string& path) {
    const std::string data = testsupport::readAll(path);
    // PSD numbers are big-endian, so the most significant byte comes first.
    auto u32 = [&](std::size_t at) {
        return (uint32_t(uint8_t(data[at])) << 24) | (uint32_t(uint8_t(data[at + 1])) << 16) |
               (uint32_t(uint8_t(data[at + 2])) << 8) | uint32_t(uint8_t(data[at + 3]));
    };
    auto u16 = [&](std::size_t at) { return uint16_t((uint8_t(data[at]) << 8) | uint8_t(data[at + 1])); };
    // Offset 26 is just past the fixed header. The two length-prefixed sections after it are
    // skipped using their own 4-byte lengths.
    std::size_t at = 26;
    at += 4 + u32(at);  // colour mode data
    at += 4 + u32(at);  // image resources
    // Only the two lengths are skipped here, not their contents, because the layer count follows
    // them directly.
    at += 4;            // layer and mask information length
    at += 4;            // layer info length
    int count = int16_t(u16(at));
    at += 2;
    // The count is stored as a signed 16-bit value and can be negative; only its magnitude is the
    // number of layers.
    if (count < 0) count = -count;
    std::vector<std::pair<std::string, bool>> layers;
    for (int i = 0; i < count; ++i) {
        at += 16;  // rectangle
        const int channels = u16(at);
        // Each channel takes 6 bytes, a 2-byte id and a 4-byte length. With 3 channels, for
        // example, this adds 2 + 18 + 10 = 30 bytes, which brings at to the flags byte.
        at += 2 + channels * 6 + 4 + 4 + 1 + 1;  // channel info, signature, blend key, opacity, clipping
        // Bit 0x02 of the flags byte is read as the hidden flag.
        const bool hidden = (uint8_t(data[at]) & 0x02) != 0;
        at += 2;  // flags, filler
        const uint32_t extra = u32(at);
        std::size_t field = at + 4;
        // The mask and blending-range blocks both start with their own length; the name comes
        // after them, as a single length byte followed by that many bytes.
        field += 4 + u32(field);  // mask data
        field += 4 + u32(field);  // blending ranges
        const std::size_t nameLength = uint8_t(data[field]);
        layers.emplace_back(data.substr(field + 1, nameLength), hidden);
        // The next record starts after the extra-data block, whatever it holds beyond the name.
        at += 4 + extra;
    }
    return layers;
}

TEST_F(SaveTest, PsdHoldsTheOriginalAndTheEditedPhotoAsNamedLayers) {
    const std::string input = jpegWithMetadata();
    auto engine = openPhoto(input);
    const std::string out = output("out.psd");
    save(*engine, out);
    using Layers = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(psdLayers(out), (Layers{{"Original Image", false}, {"Edited Image", false}}));
    // The keyword reaches the PSD only through the layermetareader tool; the text after << names
    // that road if the check fails.
    EXPECT_EQ(tag("IPTC:Keywords", out), "harbour") << "metadata through layermetareader";

    // A cropped result: the original no longer lines up and is hidden.
    auto cropped = openPhoto(input);
    // Allocating 50x40 in place of 96x64 makes the edited layer a different size from the
    // original, and that alone is what should hide the original layer.
    cropped->imageToProcess.layer(1).bitmap.allocate(50, 40);
    const std::string small = output("cropped.psd");
    save(*cropped, small);
    EXPECT_EQ(psdLayers(small), (Layers{{"Original Image", true}, {"Edited Image", false}}));
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
}

TEST_F(SaveTest, PsdOriginalLayerIsThePhotoAsOpenedWhetherOrNotTheRunFlipped) {
    // Rotating and then forcing 40x30 gives a photo that changes under a flip or a mirror, so a
    // turned layer 0 would not match the copy taken before processing.
    const std::string input = convert({"-size", "40x30", "gradient:orange-navy", "-rotate", "30", "-resize", "40x30!"},
                                      "in.png");
    for (bool turned : {false, true}) {
        auto engine = openPhoto(input);
        // The copy is taken before processing, so it is the photo as opened.
        const imagepack::TBitmap opened = engine->imageToProcess.layer(0).bitmap;
        engine->settings.flip = engine->settings.mirror = turned;
        engine->processInputImage();
        const std::string out = output(turned ? "turned.psd" : "plain.psd");
        save(*engine, out);

        // "[1]" selects the second image ImageMagick reads from the PSD. Alpha is turned off so
        // the PNG can be compared with the opened bitmap.
        const std::string layer = convert({out + "[1]", "-alpha", "off"}, turned ? "turned.png" : "plain.png");
        imagepack::TIOParams params;
        EXPECT_EQ(imagepack::loadImageFile(layer, params), opened) << "turned " << turned;
    }
}

TEST_F(SaveTest, PsdWithoutTheLayerToolFailsAndKeepsThePreviousOutput) {
    const std::string input = convert({"-size", "30x20", "xc:red"}, "in.png");
    // The layer tool is left out of the program folder, so the PSD road cannot finish.
    auto engine = openPhoto(input, programsWithout({"layermetareader"}));
    output("out.psd");
    // The "previous" bytes must still be there after the failed save, which shows the engine does
    // not write over the target before the last step succeeds.
    const std::string out = work_.write("out/out.psd", "previous");
    EXPECT_ANY_THROW(save(*engine, out));
    EXPECT_EQ(testsupport::readAll(out), "previous");
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
}

// ---------------------------------------------------------------------
// GraphicsMagick and ExifTool roads

TEST_F(SaveTest, AJpegFromATiffAlwaysGoesThroughGraphicsMagick) {
    // The two TIFFs are made the same way; only the second then gets an IPTC block and an EXIF
    // make.
    const std::string plain = convert({"-size", "64x48", "gradient:red-blue", "-density", "150"}, "plain.tif");
    const std::string withBlock = convert({"-size", "64x48", "gradient:red-blue", "-density", "150"}, "block.tif");
    exiftool({"-q", "-overwrite_original", "-IPTC:Keywords=pier", "-EXIF:Make=TestCam", withBlock});
    // Both inputs must come out as 81-quality JPEGs named Chromavise, whether or not they carry a
    // block.
    for (const std::string& input : {plain, withBlock}) {
        auto engine = openPhoto(input);
        engine->setJpegQuality(81, false, false);
        const std::string out = output("fromtiff.jpg");
        save(*engine, out);
        EXPECT_EQ(identify("%Q", out), "81") << input;
        EXPECT_EQ(tag("EXIF:Software", out), Chromavise) << input;
        EXPECT_EQ(tag("XMP:CreatorTool", out), Chromavise) << input;
        EXPECT_EQ(tag("YCbCrSubSampling", out), "YCbCr4:4:4 (1 1)") << input;
        EXPECT_EQ(identify("%w %h", out), "64 48");
    }
    // The block's IPTC and the EXIF both survive the embedding.
    const std::string out = output("fromtiff.jpg");
    EXPECT_EQ(tag("IPTC:Keywords", out), "pier");
    EXPECT_EQ(tag("EXIF:Make", out), "TestCam");
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
}

TEST_F(SaveTest, ATiffFromAJpegWithABlockGetsTheBlockAndKeepsItsExif) {
    auto engine = openPhoto(jpegWithMetadata());
    const std::string out = output("out.tif");
    save(*engine, out);
    EXPECT_EQ(tag("IPTC:Keywords", out), "harbour");
    EXPECT_EQ(tag("EXIF:Make", out), "TestCam");
    EXPECT_EQ(tag("EXIF:Software", out), Chromavise);
    EXPECT_EQ(identify("%w %h", out), "96 64");
    // The gm command embeds the block as an 8BIM profile. With no quality set, the gm command
    // carries 95.
    EXPECT_THAT(engine->gmEXEcommand, HasSubstr(" -profile 8bim:"));
    EXPECT_THAT(engine->gmEXEcommand, HasSubstr(" -quality 95 "));
    EXPECT_THAT(engine->bimCommand, HasSubstr(" convert "));
    EXPECT_TRUE(leftoverTemporaryFiles().empty());

    // Without a block the pack writes the TIFF itself.
    auto plain = openPhoto(convert({"-size", "20x20", "xc:red"}, "plain.jpg"));
    const std::string plainOut = output("plain.tif");
    save(*plain, plainOut);
    // The pack's own software name shows that ExifTool was not used for the photo without a block.
    EXPECT_EQ(tag("EXIF:Software", plainOut), EngineSoftware);
}

TEST_F(SaveTest, ABlockFileGmNeverWroteCountsAsPresent) {
    // Without gm no block file appears at all (gm leaves an empty one for a
    // photo without a block): the block road runs all the same, so the
    // TIFF goes through ExifTool and carries its software name.
    auto engine = openPhoto(convert({"-size", "20x20", "xc:red"}, "plain.jpg"), programsWithout({"gm"}));
    const std::string out = output("nogm.tif");
    save(*engine, out);
    ASSERT_TRUE(std::filesystem::exists(out));
    EXPECT_EQ(tag("EXIF:Software", out), Chromavise);
    EXPECT_EQ(identify("%w %h", out), "20 20");
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
}

// ---------------------------------------------------------------------
// Colour management

class ColorManagedSave : public SaveTest {
protected:
    void SetUp() override {
        SaveTest::SetUp();
        // The target profile used by every managed save here; its description is what the outputs
        // are compared against.
        profile_ = testsupport::programFolder() + "/sRGB_IEC61966-2-1_black_scaled.icc";
        for (const char* tool : {"jpegiccbinder", "tifficcbinder", "layermetareader"})
            ASSERT_TRUE(std::filesystem::exists(enginetest::bin(tool))) << tool;
        ASSERT_TRUE(std::filesystem::exists(profile_));
    }
    void manage(TVantorellEngine& engine, const std::string& intent, bool blackpoint) {
        engine.settings.cms = true;
        engine.settings.iccprofile = profile_;
        engine.settings.intent = intent;
        engine.settings.blackpoint = blackpoint;
    }
    std::string profileDescription(const std::string& file) { return tag("ICC_Profile:ProfileDescription", file); }
    std::string profile_;
};

TEST_F(ColorManagedSave, JpegAndTiffCarryTheTargetProfileAndTheMetadata) {
    const std::string input = jpegWithMetadata();
    // -s3 prints only the value, so the expected text is the profile file's own description.
    const std::string expectedProfile =
        testsupport::toolOutput("exiftool", {"-s3", "-ICC_Profile:ProfileDescription", profile_});
    for (const std::string ext : {".jpg", ".tif"}) {
        auto engine = openPhoto(input);
        manage(*engine, "PERCEPTUAL", true);
        const std::string out = output("managed" + ext);
        save(*engine, out);
        ASSERT_TRUE(std::filesystem::exists(out)) << ext;
        EXPECT_EQ(profileDescription(out), expectedProfile) << ext;
        EXPECT_EQ(tag("EXIF:Software", out), Chromavise) << ext;
        EXPECT_EQ(tag("XMP:CreatorTool", out), Chromavise) << ext;
        EXPECT_EQ(tag("IPTC:Keywords", out), "harbour") << ext;
        EXPECT_EQ(tag("EXIF:Make", out), "TestCam") << ext;
        // 200 is the density that jpegWithMetadata gave the input; the managed road must keep it.
        EXPECT_EQ(tag("XResolution", out), "200") << ext;
        EXPECT_EQ(tag("ResolutionUnit", out), "inches") << ext;
        EXPECT_EQ(identify("%w %h", out), "96 64") << ext;
    }
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
}

TEST_F(ColorManagedSave, CommandTextsFollowTheIntentTable) {
    const std::string input = convert({"-size", "24x16", "gradient:red-blue"}, "in.png");
    struct Case {
        std::string ext, intent;
        bool blackpoint;
        std::string expectedTail;
    };
    // Every tail holds an intent flag, then a slot for -b, then a slot for quality, so an empty
    // slot leaves an extra space. A TIFF without black point gives " -t1   -e ". The table maps
    // RELATIVE COLORIMETRIC to -t1, SATURATION BLACK PLANE to -t15, PERCEPTUAL BLACK INK to -t10,
    // and lowercase "perceptual", an empty intent and ABSOLUTE COLORIMETRIC BLACK INK to -t0. Only
    // JPEG fills the quality slot, with -q95.
    const std::vector<Case> cases = {
        {".jpg", "RELATIVE COLORIMETRIC", true, " -t1 -b -q95 -e "},
        {".tif", "RELATIVE COLORIMETRIC", false, " -t1   -e "},
        {".tif", "SATURATION BLACK PLANE", true, " -t15 -b  -e "},
        {".jpg", "ABSOLUTE COLORIMETRIC BLACK INK", false, " -t0  -q95 -e "},
        {".jpg", "perceptual", false, " -t0  -q95 -e "},
        {".jpg", "", false, " -t0  -q95 -e "},
        {".jpg", "PERCEPTUAL BLACK INK", false, " -t10  -q95 -e "},
    };
    for (const Case& c : cases) {
        auto engine = openPhoto(input);
        manage(*engine, c.intent, c.blackpoint);
        save(*engine, output("cmd" + c.ext));
        // The tool is chosen by the output format; the command must begin with its full path, "-o"
        // and the target profile.
        const std::string tool = testsupport::programFolder() + "/" + (c.ext == ".jpg" ? "jpeg" : "tiff") + "iccbinder";
        EXPECT_THAT(engine->settings.cmscommand, ::testing::StartsWith(tool + " -o " + profile_ + " "));
        EXPECT_THAT(engine->settings.cmscommand, HasSubstr(c.expectedTail)) << c.intent << c.ext;
    }
}

TEST_F(ColorManagedSave, AGreyPhotoReachesAManagedResultThroughTheRepairs) {
    const std::string grey = convert({"-size", "40x30", "gradient:", "-colorspace", "Gray"}, "grey.jpg");
    for (const std::string ext : {".jpg", ".tif"}) {
        auto engine = openPhoto(grey);
        manage(*engine, "PERCEPTUAL", false);
        const std::string out = output("grey" + ext);
        save(*engine, out);
        ASSERT_TRUE(std::filesystem::exists(out)) << ext;
        // Only the presence of a profile is checked, not which one, for both formats.
        EXPECT_FALSE(profileDescription(out).empty()) << ext;
    }
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
}

// A grey photo with a grey profile: the pack keeps the profile with the
// RGB pixels it made, which the colour-management tool refuses; the grey
// repair has to bring the photo through.
TEST_F(ColorManagedSave, AGreyPhotoWithAGreyProfileReachesTheGreyRepair) {
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    // A grey profile from LittleCMS, D50 white and gamma 2.2; profileBytes closes the handle.
    const std::string profile = work_.write("grey.icc", profileBytes(cmsCreateGrayProfile(cmsD50_xyY(), gamma)));
    cmsFreeToneCurve(gamma);

    const std::string input = convert({"-size", "40x30", "gradient:", "-colorspace", "Gray"}, "grey.jpg");
    exiftool({"-q", "-overwrite_original", "-ICC_Profile<=" + profile, input});
    for (const std::string ext : {".jpg", ".tif"}) {
        auto engine = openPhoto(input);
        // The photo must open with one sample per pixel, so the save really starts from grey data.
        ASSERT_EQ(engine->imageToProcess.params().samplesPerPixel, 1);
        manage(*engine, "PERCEPTUAL", false);
        const std::string out = output("greyprofile" + ext);
        save(*engine, out);
        ASSERT_TRUE(std::filesystem::exists(out)) << ext;
        // The grey source profile must not reach the output; the target profile is expected
        // instead.
        EXPECT_EQ(profileDescription(out),
                  testsupport::toolOutput("exiftool", {"-s3", "-ICC_Profile:ProfileDescription", profile_}))
            << ext;
    }
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
}

TEST_F(ColorManagedSave, CmykPhotosAreManaged) {
    const std::string plain = convert({"-size", "40x30", "gradient:red-blue", "-colorspace", "CMYK"}, "cmyk.jpg");
    const std::string profiled = convert({"-size", "40x30", "gradient:red-blue", "-colorspace", "CMYK", "-profile",
                                          testsupport::programFolder() + "/GenericCMYKProfile.icc"},
                                         "cmyk-profiled.jpg");
    // Confirms that the profiled source really is four-component, as the plain one is checked
    // through samplesPerPixel below.
    ASSERT_EQ(tag("ColorComponents", profiled), "4");
    for (const std::string& input : {plain, profiled}) {
        for (const std::string ext : {".jpg", ".tif"}) {
            auto engine = openPhoto(input);
            ASSERT_EQ(engine->imageToProcess.params().samplesPerPixel, 4);
            manage(*engine, "PERCEPTUAL", false);
            const std::string out = output("cmyk" + ext);
            save(*engine, out);
            ASSERT_TRUE(std::filesystem::exists(out)) << input << ext;
            // Each format lacks one of the two tags, so the concatenation reads as a single value:
            // a JPEG reports only 3 components, and a TIFF reports only RGB.
            EXPECT_EQ(tag("PhotometricInterpretation", out) + tag("ColorComponents", out),
                      ext == ".jpg" ? "3" : "RGB")
                << input;
            EXPECT_EQ(profileDescription(out),
                      testsupport::toolOutput("exiftool", {"-s3", "-ICC_Profile:ProfileDescription", profile_}))
                << input << ext;
        }
    }
}

// A stand-in jpegiccbinder that fails the way the real one does on data
// it cannot read: it leaves an empty output file.
std::string failingJpegTool(const std::string& folder) {
    const std::string tool = folder + "jpegiccbinder";
    // The fake is a link to the real tool; removing it first keeps the ofstream below from writing
    // through the link into the real program.
    std::filesystem::remove(tool);
    {
        std::ofstream script(tool);
        // The loop leaves the last argument in $last, and ": >" truncates that file, so the output
        // is left empty and the script exits with success.
        script << "#!/bin/sh\nfor last; do :; done\n: > \"$last\"\n";
    }
    // owner_all replaces the permissions, so the script becomes executable by its owner.
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    return folder;
}

TEST_F(ColorManagedSave, AnEmptyJpegResultOfACmykPhotoTakesTheTiffToolAndGraphicsMagick) {
    const std::string input = convert({"-size", "40x30", "gradient:red-blue", "-colorspace", "CMYK"}, "cmyk.jpg");
    auto engine = openPhoto(input, failingJpegTool(programsWithout({"jpegiccbinder"})));
    ASSERT_EQ(engine->imageToProcess.params().samplesPerPixel, 4);
    // SATURATION with black point gives -t2 -b in the TIFF command checked below.
    manage(*engine, "SATURATION", true);
    engine->setJpegQuality(88, false, false);
    const std::string out = output("cmyk-fallback.jpg");
    save(*engine, out);
    ASSERT_TRUE(std::filesystem::exists(out));
    // The last command built is the TIFF variant's, without a quality flag.
    EXPECT_THAT(engine->settings.cmscommand, HasSubstr("tifficcbinder -o " + profile_ + " -t2 -b  -e "));
    EXPECT_EQ(profileDescription(out),
              testsupport::toolOutput("exiftool", {"-s3", "-ICC_Profile:ProfileDescription", profile_}));
    // The quality set before the save still reaches the JPEG after the fallback, and its software
    // name shows it went through GraphicsMagick.
    EXPECT_EQ(identify("%Q", out), "88");
    EXPECT_EQ(tag("EXIF:Software", out), Chromavise);
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
}

TEST_F(ColorManagedSave, AMissingJpegResultTriesNoFallback) {
    // The tool never ran: neither the CMYK-source command nor the repairs
    // are tried, and the save fails without an output.
    const std::string input = convert({"-size", "40x30", "gradient:red-blue", "-colorspace", "CMYK"}, "cmyk.jpg");
    // The tool is absent rather than failing, and that is the case that makes the save give up
    // without trying anything else.
    auto engine = openPhoto(input, programsWithout({"jpegiccbinder"}));
    ASSERT_EQ(engine->imageToProcess.params().samplesPerPixel, 4);
    manage(*engine, "PERCEPTUAL", false);
    const std::string out = output("missing.jpg");
    EXPECT_ANY_THROW(save(*engine, out));
    EXPECT_FALSE(std::filesystem::exists(out));
    // The command left behind is still the JPEG tool's, which shows no fallback command was built.
    EXPECT_THAT(engine->settings.cmscommand, ::testing::StartsWith(engine->utilsfolder + "jpegiccbinder -o "));
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
}

TEST_F(ColorManagedSave, WhenEveryAttemptFailsTheOutputIsLeftAsItWas) {
    const std::string input = convert({"-size", "24x16", "gradient:red-blue"}, "in.png");
    for (const std::string ext : {".jpg", ".tif"}) {
        auto engine = openPhoto(input, programsWithout({"jpegiccbinder", "tifficcbinder"}));
        manage(*engine, "PERCEPTUAL", false);
        output("failed" + ext);
        // Each round writes "previous" into the target first; the failed save must leave those
        // bytes as they are.
        const std::string out = work_.write("out/failed" + ext, "previous");
        EXPECT_ANY_THROW(save(*engine, out)) << ext;
        EXPECT_EQ(testsupport::readAll(out), "previous") << ext;
        // Removing the link folder lets the next round's programsWithout create its links again
        // without a clash.
        std::filesystem::remove_all(work_.file("partial-bin"));
    }
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
}

TEST_F(ColorManagedSave, AnOverlongCommandIsKeptCutAndNotRun) {
    const std::string input = convert({"-size", "24x16", "gradient:red-blue"}, "in.png");
    auto engine = openPhoto(input);
    manage(*engine, "PERCEPTUAL", false);
    // The path alone is over 20500 characters, so the command built from it exceeds the length
    // kept; it must be stored cut to 20000 characters, the save must throw, and no output may
    // appear.
    engine->settings.iccprofile = "/" + std::string(20500, 'p') + ".icc";
    const std::string out = output("long.jpg");
    EXPECT_ANY_THROW(save(*engine, out));
    EXPECT_EQ(engine->settings.cmscommand.size(), 20000u);
    EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
