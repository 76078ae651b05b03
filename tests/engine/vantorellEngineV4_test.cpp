// The engine object: construction, opening with the resolution probe, the
// file check and the frame of the correction pipeline, on photos made with
// the real ImageMagick and ExifTool.
#include "engine/vantorellEngineV4.h"

#include <exiv2/exiv2.hpp>

#include "platform/imagepack/PackSettings.h"
#include "vantorellEngineV4TestPhotos.h"

namespace {

using engine::TVantorellEngine;
using imagepack::TRGB;

// Every engine a test uses is made through makeEngine, so the colour-management switch and the
// utilities folder are set the same way each time.
class EngineTest : public enginetest::PhotoTest {
protected:
    // kitbench goes straight to the engine's constructor, and isKitbench() reports it back.
    // Opening a very large photo can later switch it on, as the large-limit test shows.
    std::unique_ptr<TVantorellEngine> makeEngine(bool kitbench) {
        auto engine = std::make_unique<TVantorellEngine>(kitbench);
        // Colour management is turned off on the image pack rather than on this engine, before any
        // photo is opened.
        imagepack::setColorManagement(false);
        // Points the engine at the test program's own folder, with a trailing slash.
        engine->utilsfolder = testsupport::programFolder() + "/";
        return engine;
    }
    // openInputImage takes no file argument and reads the file named in inputImageFilename, so
    // that field is always set first.
    void open(TVantorellEngine& engine, const std::string& file) {
        engine.inputImageFilename = file;
        engine.openInputImage();
    }
};

// Checks the state of a fresh engine before any photo is opened. The kitbench flag reads back as
// given in both directions.
TEST_F(EngineTest, ConstructionGivesTwoWorkingLayersAndFourStorageLayers) {
    const auto engine = makeEngine(true);
    EXPECT_EQ(engine->imageToProcess.layerCount(), 2);
    EXPECT_EQ(engine->imageToProcess.currentLayerIndex(), 0);
    EXPECT_EQ(engine->storageImage.layerCount(), 4);
    EXPECT_EQ(engine->outputformat, ".jpg");
    EXPECT_EQ(engine->jpegQuality(), 95);
    EXPECT_EQ(engine->vantorellsoftware, "Vantorell Chromavise Engine");
    EXPECT_TRUE(engine->isKitbench());
    EXPECT_FALSE(makeEngine(false)->isKitbench());
    EXPECT_TRUE(engine->imageToProcess.params().autoOrientation);
    // A photo without a stated density ends up with this pack default of 72, as the third case of
    // the probe test expects.
    EXPECT_EQ(imagepack::defaultResolution(), 72);
    // Defaults of the settings record are in place from the start.
    engine::TEngineSettings defaults;
    EXPECT_EQ(engine->settings.colorCorrectionLevel, defaults.colorCorrectionLevel);
}

// Fills the engine with what an earlier run would leave: an extra layer, a fresh-image request,
// changed settings, a colour-cast coefficient, and set run and cache flags. It then checks that
// opening clears every one of them.
TEST_F(EngineTest, OpeningLoadsBothViewsAndStartsThePhotoAfresh) {
    const std::string file =
        convert({"-size", "120x80", "gradient:red-blue", "-units", "PixelsPerInch", "-density", "240"}, "p.jpg");
    auto engine = makeEngine(false);
    engine->imageToProcess.addLayer();  // a work layer an earlier run left
    engine->needFreshImage = true;
    engine->settings.colorCorrectionLevel = 3;
    // A red coefficient of 2 must be back at the neutral 1.0 after opening.
    engine->colorcast_coeff_red = 2.0L;
    engine->colorcast_calculated = engine->colorcast_tempImage_created = true;
    engine->luminance_tempImage_created = engine->dynamics_tempImage_created = engine->runned_once = true;

    open(*engine, file);

    // Exactly two layers again, so the extra layer is dropped rather than kept beside the new
    // photo.
    EXPECT_EQ(engine->imageToProcess.layerCount(), 2);
    EXPECT_EQ(engine->imageToProcess.currentLayerIndex(), 0);
    // Size and density come from the file: 120 by 80 pixels at 240 pixels per inch.
    EXPECT_EQ(engine->orgXsize, 120);
    EXPECT_EQ(engine->orgYsize, 80);
    EXPECT_EQ(engine->orgDPI, 240);
    // Storage layer 0 holds the opened photo with the same pixels as working layer 0; the pipeline
    // tests below compare against this copy.
    EXPECT_EQ(engine->storageImage.layer(0).bitmap, engine->imageToProcess.layer(0).bitmap);
    EXPECT_FALSE(engine->needFreshImage);
    engine::TEngineSettings defaults;
    // Opening puts the settings record back to its defaults and writes those defaults into the
    // latest-value fields.
    EXPECT_EQ(engine->settings.colorCorrectionLevel, defaults.colorCorrectionLevel);
    EXPECT_EQ(engine->latest_intensitety_value, defaults.colorCorrectionLevel);
    EXPECT_EQ(engine->latest_colorCast_value, defaults.automatic_color_cast_remove);
    EXPECT_EQ(engine->colorcast_coeff_red, 1.0L);
    EXPECT_FALSE(engine->colorcast_calculated);
    EXPECT_FALSE(engine->colorcast_tempImage_created);
    EXPECT_FALSE(engine->luminance_tempImage_created);
    EXPECT_FALSE(engine->dynamics_tempImage_created);
    EXPECT_FALSE(engine->runned_once);
    // Neither opening nor the reset leaves temporary files behind.
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
}

// Each case states its density in a different unit or format. The probed value must reach orgDPI
// and all three resolution fields of the parameters.
TEST_F(EngineTest, TheProbedResolutionWins) {
    struct Case {
        std::vector<std::string> args;
        std::string name;
        int32_t dpi;
    };
    // 118.11 pixels per centimetre times 2.54 is 299.9994, so the centimetre case expects 300.
    const std::vector<Case> cases = {
        {{"-size", "40x30", "xc:red", "-units", "PixelsPerInch", "-density", "300"}, "inch.jpg", 300},
        {{"-size", "40x30", "xc:red", "-units", "PixelsPerCentimeter", "-density", "118.11"}, "cm.tif", 300},
        // Nothing stated: the pack's default stands.
        {{"-size", "40x30", "xc:red", "-strip"}, "none.png", 72},
    };
    for (const Case& c : cases) {
        // A new engine for each case, so nothing from the previous photo carries over.
        auto engine = makeEngine(true);
        open(*engine, convert(c.args, c.name));
        const imagepack::TIOParams& params = engine->imageToProcess.params();
        EXPECT_EQ(engine->orgDPI, c.dpi) << c.name;
        EXPECT_EQ(params.dpiX, c.dpi) << c.name;
        EXPECT_EQ(params.dpiY, c.dpi) << c.name;
        EXPECT_EQ(params.dpi, c.dpi) << c.name;
    }
}

// EXIF orientation 6 is a quarter turn, so a 60 x 20 photo opened with auto-orientation reports
// the turned size, 20 x 60.
TEST_F(EngineTest, ExifOrientationIsAppliedOnceUnlessSwitchedOff) {
    const std::string file = convert({"-size", "60x20", "xc:red"}, "turned.jpg");
    // The # after the tag name makes ExifTool write the number itself rather than a text label.
    exiftool({"-q", "-overwrite_original", "-Orientation#=6", file});
    auto upright = makeEngine(true);
    open(*upright, file);
    EXPECT_EQ(upright->orgXsize, 20);
    EXPECT_EQ(upright->orgYsize, 60);

    auto asStored = makeEngine(true);
    // Switched off before opening. Opening resets other state but keeps this parameter, so the
    // size stays as stored, 60 wide.
    asStored->imageToProcess.params().autoOrientation = false;
    open(*asStored, file);
    EXPECT_EQ(asStored->orgXsize, 60);
    EXPECT_FALSE(asStored->imageToProcess.params().autoOrientation) << "the reset of opening keeps the switch";
}

// Reads the GPS version from the Exif data held in the engine's parameters, giving an empty text
// when the tag is absent. Exiv2 prints the four bytes separated by blanks.
std::string gpsVersion(const TVantorellEngine& engine) {
    const Exiv2::ExifData& exif = engine.imageToProcess.params().exif;
    auto it = exif.findKey(Exiv2::ExifKey("Exif.GPSInfo.GPSVersionID"));
    return it == exif.end() ? "" : it->toString();
}

TEST_F(EngineTest, PositiveGpsCoordinatesGetAVersion) {
    const std::string north = convert({"-size", "40x30", "xc:red"}, "north.jpg");
    exiftool({"-q", "-overwrite_original", "-GPSLatitude=48.1", "-GPSLatitudeRef=N", "-GPSLongitude=11.5",
              "-GPSLongitudeRef=E", "-GPSVersionID=", north});
    // Makes sure ExifTool really removed the tag, so any version seen later can only come from
    // opening.
    ASSERT_EQ(tag("GPSVersionID", north), "");
    auto engine = makeEngine(true);
    open(*engine, north);
    EXPECT_EQ(gpsVersion(*engine), "2 0 0 0");

    const std::string equator = convert({"-size", "40x30", "xc:red"}, "equator.jpg");
    exiftool({"-q", "-overwrite_original", "-GPSLatitude=0", "-GPSLatitudeRef=N", "-GPSLongitude=11.5",
              "-GPSLongitudeRef=E", "-GPSVersionID=2.2.0.0", equator});
    // The same engine opens a second photo, and the version read must be that of the new file, not
    // one left over from the first.
    open(*engine, equator);
    EXPECT_EQ(gpsVersion(*engine), "2 2 0 0");
}

// A file with a .jpg name but no decodable photo, and a file that does not exist, both make
// openInputImage throw. Neither failure leaves temporary files.
TEST_F(EngineTest, APhotoThatCannotBeDecodedFailsTheOpening) {
    auto engine = makeEngine(true);
    engine->inputImageFilename = work_.write("photos/broken.jpg", "\xFF\xD8\xFF\xE0 not really a photo");
    EXPECT_ANY_THROW(engine->openInputImage());
    engine->inputImageFilename = photo("missing.jpg");
    EXPECT_ANY_THROW(engine->openInputImage());
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
}

// checkimagefile is static and judges the file itself. The text file named .jpg fails, so the
// extension alone is not enough. The photo formats convert makes pass, while PDF, PostScript, the
// video headers and a missing file do not.
TEST_F(EngineTest, CheckImageFileAcceptsPhotosOnly) {
    const std::vector<std::pair<std::string, bool>> made = {
        {"p.jpg", true}, {"p.tif", true}, {"p.png", true}, {"p.psd", true},
        {"p.bmp", true}, {"p.pdf", false}, {"p.ps", false},
    };
    for (const auto& [name, expected] : made)
        EXPECT_EQ(TVantorellEngine::checkimagefile(convert({"-size", "16x16", "xc:red"}, name)), expected) << name;

    // Video containers, recognised by their signatures.
    const std::vector<std::pair<std::string, std::string>> videos = {
        {"v.avi", std::string("RIFF\x10\0\0\0AVI LIST", 16)},
        {"v.mpg", std::string("\0\0\x01\xBA\x44\0\x04\0\x04\x01\x01\x89\xC3\xF8", 14)},
        {"v.wmv", std::string("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16)},
    };
    for (const auto& [name, bytes] : videos)
        EXPECT_FALSE(TVantorellEngine::checkimagefile(work_.write(name, bytes + std::string(64, '\0')))) << name;

    EXPECT_FALSE(TVantorellEngine::checkimagefile(work_.write("notes.jpg", "just some text")));
    EXPECT_FALSE(TVantorellEngine::checkimagefile(photo("missing.jpg")));
}

// Only an engine with isglimora set and not made as kitbench takes the switch. A photo of exactly
// the limit leaves the engine as it was. One row more turns on both isKitbench and
// glimora_memory_fix, and a later small photo does not turn them off.
TEST_F(EngineTest, OnlyPhotosAboveTheLargeLimitSwitchTheMainProgramToNoCaching) {
    // 6820 x 7155 is exactly the limit.
    const std::string exact = convert({"-size", "6820x7155", "xc:gray"}, "exact.png");
    // One row taller than the limit: 6820 x 7156.
    const std::string above = convert({"-size", "6820x7156", "xc:gray"}, "above.png");
    const std::string small = convert({"-size", "40x30", "xc:gray"}, "small.png");
    auto engine = makeEngine(false);
    engine->isglimora = true;

    open(*engine, exact);
    EXPECT_FALSE(engine->isKitbench());
    EXPECT_FALSE(engine->glimora_memory_fix);
    open(*engine, above);
    EXPECT_TRUE(engine->isKitbench());
    EXPECT_TRUE(engine->glimora_memory_fix);
    open(*engine, small);
    EXPECT_TRUE(engine->isKitbench()) << "the switch is for good";

    // The command-line engine of the engine program never takes it.
    auto commandLine = makeEngine(true);
    // This engine was made as kitbench and has isglimora left unset.
    open(*commandLine, above);
    EXPECT_FALSE(commandLine->glimora_memory_fix);
}

// ---------------------------------------------------------------------
// The pipeline frame

class PipelineFrame : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Every pipeline test opens the same 48 x 32 gradient PNG, made after the base SetUp has
        // run.
        file_ = convert({"-size", "48x32", "gradient:orange-navy"}, "p.png");
    }
    std::string file_;
};

// With layer 1 removed, processInputImage changes nothing: layer 0 keeps its pixels, no layer is
// added back, and runned_once stays false.
TEST_F(PipelineFrame, AViewWithOneLayerIsLeftAlone) {
    auto engine = makeEngine(true);
    open(*engine, file_);
    engine->imageToProcess.removeLayer(1);
    const imagepack::TBitmap before = engine->imageToProcess.layer(0).bitmap;
    engine->processInputImage();
    EXPECT_EQ(engine->imageToProcess.layerCount(), 1);
    EXPECT_EQ(engine->imageToProcess.layer(0).bitmap, before);
    EXPECT_FALSE(engine->runned_once);
}

// With every automatic step off and the level at 0, layer 1 ends equal to layer 0. It was shrunk
// to 5 x 5 beforehand, so it must have been rebuilt from the original rather than from what it
// held.
TEST_F(PipelineFrame, TheEditedLayerStartsFromTheOriginalAndLayerZeroEndsCurrent) {
    auto engine = makeEngine(true);
    open(*engine, file_);
    engine->settings.automaticWhiteBalance = false;
    engine->settings.automaticExposure = false;
    engine->settings.colorCorrectionLevel = 0;  // identity tables
    engine->settings.automatic_color_cast_remove = false;
    engine->settings.automatic_luminosity = false;
    engine->settings.doDynamicCorrection = false;
    engine->imageToProcess.layer(1).bitmap.allocate(5, 5);
    engine->processInputImage();
    EXPECT_EQ(engine->imageToProcess.layerCount(), 2);
    EXPECT_EQ(engine->imageToProcess.currentLayerIndex(), 0);
    EXPECT_EQ(engine->imageToProcess.layer(1).bitmap, engine->imageToProcess.layer(0).bitmap);
    EXPECT_TRUE(engine->runned_once);
}

// Layer 0 is overwritten with one colour before a needFreshImage run. Only the non-kitbench engine
// copies the stored original back; the kitbench engine keeps the overwritten pixels.
TEST_F(PipelineFrame, AFreshOriginalIsRestoredOnlyWhereGeometryTouchesLayerZero) {
    for (bool kitbench : {false, true}) {
        auto engine = makeEngine(kitbench);
        open(*engine, file_);
        engine->needFreshImage = true;
        engine->imageToProcess.layer(0).bitmap.fill(TRGB{1, 2, 3});
        engine->processInputImage();
        const bool restored = engine->imageToProcess.layer(0).bitmap == engine->storageImage.layer(0).bitmap;
        EXPECT_EQ(restored, !kitbench) << "kitbench " << kitbench;
    }
}

// Flip and mirror change working layer 0 in both modes, yet storage layer 0 must still equal the
// photo as opened.
TEST_F(PipelineFrame, StorageLayerZeroKeepsThePhotoAsOpenedWhenFlipAndMirrorTurnLayerZero) {
    for (bool kitbench : {false, true}) {
        auto engine = makeEngine(kitbench);
        open(*engine, file_);
        const imagepack::TBitmap opened = engine->imageToProcess.layer(0).bitmap;
        engine->settings.flip = engine->settings.mirror = true;
        engine->processInputImage();
        EXPECT_NE(engine->imageToProcess.layer(0).bitmap, opened) << "kitbench " << kitbench;
        EXPECT_EQ(engine->storageImage.layer(0).bitmap, opened) << "kitbench " << kitbench;
    }
}

// Two extra layers filled with red act as leftovers of an interrupted run. Afterwards the view has
// two layers again and layer 1 equals layer 0, so the red never reached the photo.
TEST_F(PipelineFrame, WorkLayersAnInterruptedRunLeftAreDroppedNotMergedIntoThePhoto) {
    auto engine = makeEngine(true);
    open(*engine, file_);
    engine->settings.automaticWhiteBalance = false;
    engine->settings.automaticExposure = false;
    engine->settings.colorCorrectionLevel = 0;
    engine->settings.automatic_color_cast_remove = false;
    engine->settings.automatic_luminosity = false;
    engine->settings.doDynamicCorrection = false;
    for (int i = 0; i < 2; ++i) {
        const int work = engine->imageToProcess.addLayer();
        engine->imageToProcess.layer(work).bitmap.fill(TRGB{200, 10, 10});
    }
    engine->processInputImage();
    ASSERT_EQ(engine->imageToProcess.layerCount(), 2);
    EXPECT_EQ(engine->imageToProcess.layer(1).bitmap, engine->imageToProcess.layer(0).bitmap);
    EXPECT_EQ(engine->imageToProcess.currentLayerIndex(), 0);
}

// A non-kitbench engine with isglimora records its run's settings in the latest-value fields and
// keeps its cache flags from one run to the next. A kitbench engine with isglimora clears them at
// the end of its run.
TEST_F(PipelineFrame, BookkeepingRemembersTheRunAndTheLargePhotoModeForgetsItsCache) {
    auto engine = makeEngine(false);
    engine->isglimora = true;
    open(*engine, file_);
    engine->settings.automatic_color_cast_remove = false;
    engine->settings.automatic_luminosity = true;
    engine->settings.doDynamicCorrection = true;
    engine->settings.DynamicCorrection_darkshadow = true;
    engine->settings.DynamicCorrection_blur = 7;
    engine->settings.colorCorrectionLevel = 75;
    engine->settings.exposure_boost = true;
    engine->processInputImage();
    EXPECT_TRUE(engine->runned_once);
    EXPECT_FALSE(engine->latest_colorCast_value);
    EXPECT_TRUE(engine->latest_luminance_value);
    EXPECT_TRUE(engine->latest_dynamics_value);
    EXPECT_TRUE(engine->latest_dynamicsdarkshadow_value);
    EXPECT_EQ(engine->latest_dynamicsblur_value, 7);
    // The level was set to 75 and the recorded value is 55.
    EXPECT_EQ(engine->latest_intensitety_value, 55) << "the level after the exposure boost";

    // Interactive mode keeps whatever the run cached.
    engine->colorcast_tempImage_created = true;
    engine->processInputImage();
    EXPECT_TRUE(engine->colorcast_tempImage_created);

    // The large-photo mode (main program, no caching) forgets it at the end.
    auto large = makeEngine(true);
    large->isglimora = true;
    open(*large, file_);
    // All three cache flags are set by hand before the run, so the test sees them cleared by the
    // run itself.
    large->colorcast_tempImage_created = large->luminance_tempImage_created = true;
    large->dynamics_tempImage_created = true;
    large->processInputImage();
    EXPECT_FALSE(large->colorcast_tempImage_created);
    EXPECT_FALSE(large->luminance_tempImage_created);
    EXPECT_FALSE(large->dynamics_tempImage_created);
}

}  // namespace
