// JPEG input and output: pixels, resolution, orientation, metadata and
// colour models, against files made by ImageMagick and ExifTool.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <filesystem>
#include <functional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "IoTestSupport.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/TextFiles.h"
#include "platform/rtl/WorkFileRecorder.h"
#include "platform/imagepack/ImageIO.h"
#include "platform/imagepack/ImageView.h"
#include "platform/imagepack/PackSettings.h"
#include "platform/imagepack/Thumbnail.h"

using namespace imagepack;
using namespace imagepack::iotest;

namespace {

// ImageMagick's decoding of a file as 8-bit RGB: the reference pixels.
TBitmap referencePixels(const std::string& file, int64_t width, int64_t height, const TempFolder& tmp) {
    // A fresh GUID in the name keeps two calls in one folder from sharing a raw file.
    const std::string raw = tmp.file("ref-" + helpers::NewGuidText() + ".rgb");
    // The rgb: prefix makes convert write bare interleaved 8-bit samples with no header, so the
    // file holds exactly width x height x 3 bytes.
    runTool("convert", {file, "-depth", "8", "rgb:" + raw});
    const std::vector<uint8_t> bytes = readBytes(raw);
    TBitmap bmp(width, height);
    // For 97x61 that is 17751 bytes. A size mismatch is recorded as a failure, and the bitmap is
    // then returned without the copy.
    EXPECT_EQ(bytes.size(), std::size_t(width * height * 3));
    if (bytes.size() == std::size_t(width * height * 3)) std::copy(bytes.begin(), bytes.end(), bmp.data());
    return bmp;
}

// A picture whose four quadrants differ, so every turn and mirror shows.
void writeQuadrants(const std::string& path, const TempFolder& tmp) {
    // The 24x16 picture is red top-left, lime top-right (columns 12..23, rows 0..7), blue
    // bottom-left and white bottom-right. Quality 100 keeps the flat colours close enough for the
    // orientation test's tolerance.
    runTool("convert", {"-size", "24x16", "xc:red", "-fill", "lime", "-draw", "rectangle 12,0 23,7", "-fill", "blue",
                        "-draw", "rectangle 0,8 11,15", "-fill", "white", "-draw", "rectangle 12,8 23,15",
                        "-quality", "100", path});
}

std::string srgbProfileFile(const TempFolder& tmp) {
    const std::string path = tmp.file("srgb.icc");
    // lcms builds an sRGB profile, and the description "Test sRGB" is set so the metadata test can
    // find the profile again by that text in the written files.
    cmsHPROFILE p = cmsCreate_sRGBProfile();
    cmsMLU* d = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(d, "en", "US", "Test sRGB");
    cmsWriteTag(p, cmsSigProfileDescriptionTag, d);
    cmsSaveProfileToFile(p, path.c_str());
    cmsMLUfree(d);
    cmsCloseProfile(p);
    return path;
}

// Each test gets its own temporary folder through this fixture.
class JpegIO : public ::testing::Test {
protected:
    TempFolder tmp;
};

}  // namespace

TEST_F(JpegIO, OwnFileRoundTripsWithinABoundAndMatchesImageMagicksDecoding) {
    const TBitmap source = rampBitmap(97, 61);  // odd sizes: partial blocks
    TIOParams params;
    params.jpegQuality = 95;
    const std::string path = tmp.file("ramp.jpg");
    // Saving records the type it wrote back into params.
    saveImageFile(path, source, params, ioJPEG);
    EXPECT_EQ(params.fileType, ioJPEG);

    TIOParams readBack;
    const TBitmap loaded = loadImageFile(path, readBack);
    EXPECT_EQ(readBack.fileType, ioJPEG);
    EXPECT_EQ(readBack.samplesPerPixel, 3);
    // The loaded pixels must be within 6 per channel of the ramp after lossy coding. They must
    // also be within 1 of ImageMagick's decoding of the same file, so the decoder agrees with an
    // independent one.
    EXPECT_LE(maxChannelDifference(loaded, source), 6);
    EXPECT_LE(maxChannelDifference(loaded, referencePixels(path, 97, 61, tmp)), 1);
}

TEST_F(JpegIO, WriterHonoursQualitySamplingProgressiveAndOptimisedCoding) {
    const TBitmap source = noisyBitmap(64, 64, 3);
    TIOParams plain;
    plain.jpegQuality = 90;
    saveImageFile(tmp.file("plain.jpg"), source, plain, ioJPEG);
    TIOParams optimised = plain;
    optimised.jpegOptimize = true;
    saveImageFile(tmp.file("optimised.jpg"), source, optimised, ioJPEG);
    TIOParams progressive = plain;
    progressive.jpegProgressive = true;
    saveImageFile(tmp.file("progressive.jpg"), source, progressive, ioJPEG);
    TIOParams low = plain;
    low.jpegQuality = 10;
    saveImageFile(tmp.file("low.jpg"), source, low, ioJPEG);

    // At quality 90 without the progressive flag, the writer must use baseline coding and keep
    // chroma at full resolution (4:4:4).
    EXPECT_EQ(exifTag(tmp.file("plain.jpg"), "-EncodingProcess"), "Baseline DCT, Huffman coding");
    EXPECT_EQ(exifTag(tmp.file("plain.jpg"), "-YCbCrSubSampling"), "YCbCr4:4:4 (1 1)");
    EXPECT_EQ(exifTag(tmp.file("progressive.jpg"), "-EncodingProcess"),
              "Progressive DCT, Huffman coding");
    // Optimised Huffman tables must make the same picture smaller than the plain file, and quality
    // 10 must make it smaller too.
    EXPECT_LT(helpers::FileSizeByName(tmp.file("optimised.jpg")), helpers::FileSizeByName(tmp.file("plain.jpg")));
    EXPECT_LT(helpers::FileSizeByName(tmp.file("low.jpg")), helpers::FileSizeByName(tmp.file("plain.jpg")));
    // ImageMagick estimates the quality from the quantisation tables.
    EXPECT_EQ(rtl::Trim(runTool("identify", {"-format", "%Q", tmp.file("plain.jpg")})), "90");
}

TEST_F(JpegIO, ResolutionIsReadFromJfifOrExifAndWrittenToBoth) {
    struct Case {
        const char* name;
        std::vector<std::string> convertArgs;  // density options
        const char* exifResolution;            // set afterwards by ExifTool, or null
        int32_t expected;
    };
    // jfifcm gives 118 per centimetre, which is 118 x 2.54 per inch and is expected as 300. In
    // exifwins, JFIF says 72 and EXIF says 240, and EXIF must win. In none, undefined units make
    // the reader fall back to 72.
    const Case cases[] = {
        {"jfif300", {"-units", "PixelsPerInch", "-density", "300"}, nullptr, 300},
        {"jfifcm", {"-units", "PixelsPerCentimeter", "-density", "118"}, nullptr, 300},  // 299.72
        {"exifwins", {"-units", "PixelsPerInch", "-density", "72"}, "240", 240},
        {"none", {"-units", "Undefined", "-density", "1"}, nullptr, 72},
    };
    for (const Case& c : cases) {
        const std::string path = tmp.file(std::string(c.name) + ".jpg");
        std::vector<std::string> args{"-size", "8x8", "xc:gray"};
        args.insert(args.end(), c.convertArgs.begin(), c.convertArgs.end());
        args.push_back(path);
        runTool("convert", args);
        // ExifTool writes the EXIF resolution after convert has run, so the file carries JFIF and
        // EXIF values that disagree.
        if (c.exifResolution)
            runTool("exiftool", {"-overwrite_original", "-EXIF:XResolution=" + std::string(c.exifResolution),
                                 "-EXIF:YResolution=" + std::string(c.exifResolution), "-EXIF:ResolutionUnit=inches",
                                 path});
        TIOParams params;
        loadImageFile(path, params);
        EXPECT_EQ(params.dpiX, c.expected) << c.name;
        EXPECT_EQ(params.dpiY, c.expected) << c.name;
        EXPECT_EQ(params.dpi, c.expected) << c.name;
    }

    TIOParams out;
    // setResolution(300) must reach the file, so ImageMagick reports 300 on both axes and loading
    // it back gives dpi 300 again.
    out.setResolution(300);
    const std::string written = tmp.file("out300.jpg");
    saveImageFile(written, rampBitmap(8, 8), out, ioJPEG);
    EXPECT_EQ(rtl::Trim(runTool("identify", {"-format", "%x %y", written})), "300 300");
    TIOParams again;
    loadImageFile(written, again);
    EXPECT_EQ(again.dpi, 300);
}

TEST_F(JpegIO, EveryExifOrientationIsTurnedUprightLikeImageMagickDoes) {
    const std::string base = tmp.file("quadrants.jpg");
    writeQuadrants(base, tmp);
    // Orientations 5 to 8 swap the axes, so the upright picture is 16 wide instead of 24.
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const std::string path = tmp.file("o" + std::to_string(orientation) + ".jpg");
        std::filesystem::copy_file(base, path);
        runTool("exiftool", {"-overwrite_original", "-n", "-Orientation=" + std::to_string(orientation), path});
        const std::string upright = tmp.file("o" + std::to_string(orientation) + "-upright.jpg");
        // ImageMagick's -auto-orient gives the upright reference; being re-encoded, it is matched
        // with a tolerance of 40 rather than exactly.
        runTool("convert", {path, "-auto-orient", "-quality", "100", upright});
        const TBitmap expected = loadBitmapFile(upright);

        TIOParams params;
        const TBitmap turned = loadImageFile(path, params);
        EXPECT_LE(maxChannelDifference(turned, expected), 40) << "orientation " << orientation;
        EXPECT_EQ(turned.width(), orientation >= 5 ? 16 : 24);
        // Once the pixels are turned, the held Orientation tag must be 1, so saving the upright
        // pixels does not make a viewer turn them again.
        const auto tag = params.exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        ASSERT_NE(tag, params.exif.end());
        EXPECT_EQ(tag->toLong(), 1) << "the held tag is upright now";

        TIOParams asStored;
        // With autoOrientation off, the pixels keep their stored 24-wide layout and the tag keeps
        // the value ExifTool wrote.
        asStored.autoOrientation = false;
        const TBitmap stored = loadImageFile(path, asStored);
        EXPECT_EQ(stored.width(), 24);
        EXPECT_EQ(asStored.exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"))->toLong(), orientation);
    }
}

TEST_F(JpegIO, MetadataSurvivesJpegToJpegAndJpegToTiff) {
    const std::string input = tmp.file("camera.jpg");
    runTool("convert", {"-size", "400x300", "gradient:yellow-navy", "-quality", "92", input});
    // ExifTool adds EXIF, IPTC, XMP and an ICC profile to the gradient; each must come out again
    // in both the JPEG and the TIFF.
    runTool("exiftool", {"-overwrite_original", "-Make=TestMaker", "-Model=Model X", "-Artist=Ana Example",
                         "-ExposureCompensation=-1", "-ISO=400", "-IPTC:Keywords=harbour", "-IPTC:City=Porto",
                         "-XMP-dc:Title=Evening light", "-ICC_Profile<=" + srgbProfileFile(tmp), input});
    // The software name is global, so it is reset at the end of the test to keep later tests from
    // writing it.
    setSoftwareName("Vantorell Engine V12.16");

    TImageView view;
    view.loadFromFile(input);
    EXPECT_EQ(view.params().fileType, ioJPEG);
    EXPECT_FALSE(view.params().iccProfile.empty());
    // The EXIF thumbnail is regenerated from the loaded bitmap before either save.
    updateExifThumbnail(view.bitmap(), view.params());
    view.params().setResolution(300);

    const std::string jpegOut = tmp.file("out.jpg");
    const std::string tiffOut = tmp.file("out.tif");
    // saveToFile takes the type from the file extension and stores it in params, as the two checks
    // after each save show.
    view.saveToFile(jpegOut);
    EXPECT_EQ(view.params().fileType, ioJPEG);
    view.saveToFile(tiffOut);
    EXPECT_EQ(view.params().fileType, ioTIFF);

    for (const std::string& out : {jpegOut, tiffOut}) {
        EXPECT_EQ(exifTag(out, "-Make"), "TestMaker") << out;
        EXPECT_EQ(exifTag(out, "-Model"), "Model X") << out;
        EXPECT_EQ(exifTag(out, "-Artist"), "Ana Example") << out;
        EXPECT_EQ(exifTag(out, "-ISO"), "400") << out;
        EXPECT_EQ(exifTag(out, "-Keywords"), "harbour") << out;
        EXPECT_EQ(exifTag(out, "-City"), "Porto") << out;
        EXPECT_EQ(exifTag(out, "-Title"), "Evening light") << out;
        EXPECT_EQ(exifTag(out, "-ProfileDescription"), "Test sRGB") << out;
        EXPECT_EQ(exifTag(out, "-Software"), "Vantorell Engine V12.16") << out;
        EXPECT_EQ(exifTag(out, "-XResolution"), "300") << out;
        EXPECT_EQ(exifTag(out, "-ResolutionUnit"), "inches") << out;
    }
    // The regenerated thumbnail: 400 x 300 fits 160 x 120. (A TIFF carries
    // none: it would be a second directory.)
    const std::string thumb = tmp.file("thumb.jpg");
    // 400x300 scaled into 160x120 keeps the 4:3 shape and fills the box exactly.
    runTool("exiftool", {"-b", "-ThumbnailImage", jpegOut, "-W", thumb});
    EXPECT_EQ(rtl::Trim(runTool("identify", {"-format", "%w %h", thumb})), "160 120");
    setSoftwareName("");
}

TEST_F(JpegIO, XmpPacketIsWrittenAsItsBytesStand) {
    const std::string packet =
        "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\r\n"
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>"
        "<dc:creator><rdf:Seq><rdf:li>J\xC3\xBCrgen  \xC3\x98stergaard</rdf:li></rdf:Seq></dc:creator>"
        "</rdf:Description></rdf:RDF></x:xmpmeta>\r\n<?xpacket end='w'?>";
    TIOParams params;
    params.xmpPacket = packet;
    const std::string path = tmp.file("xmp.jpg");
    saveImageFile(path, rampBitmap(16, 16), params, ioJPEG);
    // The creator must come back as the same UTF-8 bytes. The whole packet dumped by ExifTool must
    // also equal the one given, CR LF breaks and the doubled space included.
    EXPECT_EQ(exifTag(path, "-Creator"), "J\xC3\xBCrgen  \xC3\x98stergaard");
    const std::string dumped = tmp.file("dumped.xmp");
    runTool("exiftool", {"-b", "-XMP", path, "-W", dumped});
    const std::vector<uint8_t> bytes = readBytes(dumped);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), packet);
}

TEST_F(JpegIO, CmykAndGreyInputsBecomeRgbAndDropTheirProfile) {
    struct Case {
        const char* name;
        const char* colour;
        TRGB expected;
    };
    // ImageMagick converts each colour to CMYK; after loading, the centre pixel must be within 8
    // per channel of the RGB it started as.
    const Case cases[] = {
        {"cyan", "cyan", {0, 255, 255}},
        {"red", "red", {255, 0, 0}},
        {"navy", "rgb(0,0,128)", {0, 0, 128}},
        {"white", "white", {255, 255, 255}},
    };
    // Through the generic profile that the build ships, and through the
    // plain ink formula when no profile can be had.
    const std::string shipped = programFolder() + "/GenericCMYKProfile.icc";
    // The second pass points the loader at a profile file that does not exist, so the conversion
    // must also work without any profile.
    for (const std::string& profile : {shipped, tmp.file("missing.icc")})
    for (const Case& c : cases) {
        for (const char* ext : {".jpg", ".tif"}) {
            const std::string path = tmp.file(std::string(c.name) + ext);
            // The JPEG and TIFF files are made on the first pass only and reused with the second
            // profile path.
            if (!rtl::FileExists(path))
                runTool("convert", {"-size", "16x16", std::string("xc:") + c.colour, "-colorspace", "CMYK", "-quality",
                                    "100", path});
            // The profile path is global state; it is set back to the shipped file after the
            // loops, so later tests see the usual profile.
            setGenericCmykProfilePath(profile);
            TIOParams params;
            const TBitmap bmp = loadImageFile(path, params);
            // samplesPerPixel still reports the file's four channels, while the bitmap holds RGB
            // and the CMYK profile is dropped.
            EXPECT_EQ(params.samplesPerPixel, 4) << path;
            EXPECT_TRUE(params.iccProfile.empty()) << path;
            const TRGB p = bmp.pixel(8, 8);
            EXPECT_NEAR(p.r, c.expected.r, 8) << path;
            EXPECT_NEAR(p.g, c.expected.g, 8) << path;
            EXPECT_NEAR(p.b, c.expected.b, 8) << path;
        }
    }
    setGenericCmykProfilePath(shipped);

    const std::string grey = tmp.file("grey.jpg");
    // Turned by 90, the 32x8 gradient becomes 8 wide. A one-channel JPEG must load with equal red,
    // green and blue in each pixel of row 3.
    runTool("convert", {"-size", "32x8", "gradient:", "-rotate", "90", "-colorspace", "Gray", grey});
    TIOParams params;
    const TBitmap bmp = loadImageFile(grey, params);
    EXPECT_EQ(params.samplesPerPixel, 1);
    for (int64_t x = 0; x < bmp.width(); ++x) {
        const TRGB p = bmp.pixel(x, 3);
        EXPECT_EQ(p.r, p.g);
        EXPECT_EQ(p.g, p.b);
    }
}

// The loader relies on this file for CMYK input; it must open in lcms as a CMYK output profile
// usable perceptually in both directions.
TEST(GenericCmykProfile, IsACmykOutputProfileThatLittleCmsOpens) {
    const std::string path = programFolder() + "/GenericCMYKProfile.icc";
    cmsHPROFILE p = cmsOpenProfileFromFile(path.c_str(), "r");
    ASSERT_NE(p, nullptr) << path;
    EXPECT_EQ(cmsGetColorSpace(p), cmsSigCmykData);
    EXPECT_EQ(cmsGetDeviceClass(p), cmsSigOutputClass);
    EXPECT_TRUE(cmsIsIntentSupported(p, INTENT_PERCEPTUAL, LCMS_USED_AS_INPUT));
    EXPECT_TRUE(cmsIsIntentSupported(p, INTENT_PERCEPTUAL, LCMS_USED_AS_OUTPUT));
    cmsCloseProfile(p);
}

TEST_F(JpegIO, UndecodableFilesRaiseAnErrorNamingTheFile) {
    const std::string text = tmp.file("not-a-photo.jpg");
    // Five bytes of text under a .jpg name cannot be decoded, and the error message must contain
    // the path.
    writeBytes(text, {'h', 'e', 'l', 'l', 'o'});
    TIOParams params;
    try {
        loadImageFile(text, params);
        FAIL() << "no error";
    } catch (const EImageError& e) {
        EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
    }
    // A JPEG cut short never yields a partial picture.
    const std::string whole = tmp.file("whole.jpg");
    saveImageFile(whole, noisyBitmap(64, 64, 1), params, ioJPEG);
    std::vector<uint8_t> bytes = readBytes(whole);
    // A file holding only the first half of a valid JPEG must throw rather than return the top
    // part of the picture.
    bytes.resize(bytes.size() / 2);
    const std::string half = tmp.file("half.jpg");
    writeBytes(half, bytes);
    EXPECT_THROW(loadImageFile(half, params), EImageError);
    EXPECT_THROW(loadImageFile(tmp.file("missing.jpg"), params), EImageError);
}

TEST_F(JpegIO, AFailedWriteLeavesThePreviousFileAndNoTemporaryBehind) {
    const std::string path = tmp.file("keep.jpg");
    TIOParams params;
    saveImageFile(path, rampBitmap(10, 10), params, ioJPEG);
    const std::vector<uint8_t> before = readBytes(path);
    // An empty bitmap and a GIF target both fail, and neither may change the existing keep.jpg.
    EXPECT_THROW(saveImageFile(path, TBitmap(), params, ioJPEG), EImageError);
    EXPECT_THROW(saveImageFile(path, rampBitmap(10, 10), params, ioGIF), EImageError);
    EXPECT_EQ(readBytes(path), before);
    // The message names the file the caller asked for, not the temporary one.
    for (const TFileType type : {ioJPEG, ioTIFF, ioPNG, ioBMP, ioPSD}) {
        // The folder does not exist, so each writer fails. Its message must quote the requested
        // path in double quotes and name no .tmp work file.
        const std::string target = tmp.file("no/such/folder/x.out");
        try {
            saveImageFile(target, rampBitmap(4, 4), params, type);
            ADD_FAILURE() << "no error for type " << int(type);
        } catch (const EImageError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("\"" + target + "\""), std::string::npos) << message;
            EXPECT_EQ(message.find(".tmp"), std::string::npos) << message;
        }
    }
    // Only keep.jpg may remain in the folder, so the failed writes left no work file behind.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(tmp.path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

namespace {

// What a program that records its writers' work files is told.
class RecorderLog : public rtl::TWorkFileRecorder {
public:
    // One work file as reported: its path, its inode, whether it is a regular file and whether it
    // was locked at the time of the report.
    struct Tcreated {
        std::string path;
        ino_t inode = 0;
        bool regular = false, locked = false;
    };
    // Constructing the log installs it as the recorder and destroying it removes it, so each loop
    // pass gets a fresh log.
    RecorderLog() { rtl::SetWorkFileRecorder(this); }
    ~RecorderLog() { rtl::ClearWorkFileRecorder(this); }
    void workFileCreated(const std::string& path, int fd) noexcept override {
        struct stat info {};
        Tcreated c{path};
        // Inode and type come from the writer's own descriptor, so they describe the file actually
        // opened even after the path is renamed.
        if (::fstat(fd, &info) == 0) c.inode = info.st_ino, c.regular = S_ISREG(info.st_mode);
        // Another open of the file cannot take the writer's lock.
        const int other = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        // flock locks belong to an open file description, so a second open cannot take an
        // exclusive lock while the writer holds one. LOCK_NB makes the attempt fail at once
        // instead of waiting.
        c.locked = other >= 0 && ::flock(other, LOCK_EX | LOCK_NB) != 0;
        if (other >= 0) ::close(other);
        created.push_back(c);
    }
    void workFileFinished(int fd) noexcept override {
        struct stat info {};
        // Only the inode is kept, to be matched against the one recorded by workFileCreated.
        if (::fstat(fd, &info) == 0) finished.push_back(info.st_ino);
    }
    std::vector<Tcreated> created;
    std::vector<ino_t> finished;
};

}  // namespace

// Every writer that puts a work file beside its target makes it new, holds
// it locked and tells the program's recorder, then tells it again once the
// file is renamed into place or removed, whether the write succeeded or not.
TEST_F(JpegIO, EveryWriterTellsTheRecorderOfItsLockedWorkFile) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> write;
        bool succeeds;
    };
    TIOParams params;
    // The four cases cover success and failure for each kind of writer. They are an image save, a
    // save refused as GIF, an atomic write, and a TAtomicFile destroyed without being written.
    const std::vector<Case> cases{
        {"image", [&](const std::string& t) { saveImageFile(t, rampBitmap(8, 8), params, ioJPEG); }, true},
        {"image refused", [&](const std::string& t) { saveImageFile(t, rampBitmap(8, 8), params, ioGIF); }, false},
        {"atomic file", [](const std::string& t) { rtl::WriteFileAtomically(t, "text"); }, true},
        {"atomic file never committed", [](const std::string& t) { rtl::TAtomicFile unfinished(t); }, false},
    };
    for (const Case& c : cases) {
        const std::string target = tmp.file(std::string(c.name) + ".out");
        RecorderLog log;
        try {
            c.write(target);
        } catch (const std::exception&) {
        }
        // Exactly one work file must be reported, made in the target's folder, regular and locked
        // at the time of the report.
        ASSERT_EQ(log.created.size(), 1u) << c.name;
        const RecorderLog::Tcreated& made = log.created[0];
        EXPECT_EQ(rtl::ExtractFilePath(made.path), rtl::ExtractFilePath(target)) << c.name;
        EXPECT_TRUE(made.regular) << c.name;
        EXPECT_TRUE(made.locked) << c.name;
        // The finish report must come once, naming the same inode as the creation report.
        EXPECT_EQ(log.finished, std::vector<ino_t>{made.inode}) << c.name;
        // Afterwards the work file's path is gone, renamed into place or removed, and the target
        // exists only after a successful write.
        EXPECT_FALSE(std::filesystem::exists(made.path)) << c.name;
        EXPECT_EQ(std::filesystem::exists(target), c.succeeds) << c.name;
    }
    // Without a recorder nothing is told, and the writers write as ever.
    RecorderLog uninstalled;
    // This log registers itself when built and is removed at once, so the save below runs with no
    // recorder and must report nothing to it.
    rtl::ClearWorkFileRecorder(&uninstalled);
    saveImageFile(tmp.file("quiet.jpg"), rampBitmap(8, 8), params, ioJPEG);
    EXPECT_TRUE(uninstalled.created.empty());
}
