// The pipeline's analysis steps with their interactive cache, and the
// colour steps of the engine, through the engine object. The external
// programs come from a private tools folder: links to the real ImageMagick,
// GraphicsMagick and ExifTool, and a stand-in hueleveller that counts its
// runs and writes fixed coefficients.
#include <omp.h>
#include <sys/stat.h>

#include <filesystem>

#include "engine/colorCastRemoval.h"
#include "engine/luminosityDynamics.h"
#include "engine/vantorellEngineV4.h"
#include "platform/imagepack/PackSettings.h"
#include "platform/rtl/Exceptions.h"
#include "vantorellEngineV4TestPhotos.h"

namespace {

using engine::TVantorellEngine;
using imagepack::TBitmap;
using imagepack::TRGB;
namespace fs = std::filesystem;

// Coefficients the stand-in reports.
constexpr long double StandInRed = 1.2L;
// These must match the ratios the hueleveller script writes, which the tests compare with the
// engine's coefficients.
constexpr long double StandInGreen = 1.0L;
constexpr long double StandInBlue = 1.1L;

// Each test gets a work folder with a tools folder of program links and a hueleveller script that
// logs one line per run into counter_.
class EngineLayers : public enginetest::PhotoTest {
protected:
    void SetUp() override {
        PhotoTest::SetUp();
        tools_ = work_.file("tools");
        fs::create_directories(tools_);
        // Links to the real programs, so the engine finds everything it calls under one
        // utilsfolder.
        for (const char* program : {"convert", "identify", "composite", "gm", "exiftool", "magick"})
            fs::create_symlink(enginetest::bin(program), tools_ + "/" + program);
        counter_ = work_.file("hueleveller-runs");
        const std::string script = tools_ + "/hueleveller";
        // The doubled backslashes leave the two-character sequences backslash-r and backslash-n in
        // the string; printf in the script turns them into CR LF line ends in the coefficients
        // file.
        const std::string coefficients =
            "[coeff]\\r\\nredratio_value=1.2\\r\\ngreenratio_value=1\\r\\nblueratio_value=1.1\\r\\n";
        // The script appends "run" to the counter file and writes the coefficients to the path
        // given as its second argument. The counter path is single-quoted in the shell.
        work_.write("tools/hueleveller", "#!/bin/sh\n"
                                         "echo run >> '" + counter_ + "'\n"
                                         "printf '" + coefficients + "' > \"$2\"\n");
        ::chmod(script.c_str(), 0755);
        // Two blended gradients give a photo that is neither flat nor grey, so cast removal,
        // luminosity and dynamics each change it visibly.
        file_ = convert(
            {"-size", "160x120", "gradient:khaki-navy", "(", "-size", "160x120", "gradient:red-green", "-rotate", "90",
             "-resize", "160x120!", ")", "-compose", "blend", "-define", "compose:args=40", "-composite"},
            "p.png");
    }

    // The constructor argument is false here and true for commandLineEngine. The folder and file
    // must be set before openInputImage, which reads them. The trailing slash suggests the engine
    // appends program names directly to utilsfolder.
    std::unique_ptr<TVantorellEngine> interactiveEngine() {
        auto engine = std::make_unique<TVantorellEngine>(false);
        imagepack::setColorManagement(false);
        engine->isglimora = true;
        engine->utilsfolder = tools_ + "/";
        engine->inputImageFilename = file_;
        engine->openInputImage();
        return engine;
    }
    std::unique_ptr<TVantorellEngine> commandLineEngine() {
        auto engine = std::make_unique<TVantorellEngine>(true);
        imagepack::setColorManagement(false);
        engine->utilsfolder = tools_ + "/";
        engine->inputImageFilename = file_;
        engine->openInputImage();
        return engine;
    }
    // The main program fills the settings anew before every run.
    static void refill(TVantorellEngine& engine) { engine.settings.resetSettings(); }

    // One line per script run, so this is the number of colour cast measurements taken.
    int measurements() const {
        const std::string text = testsupport::readAll(counter_);
        return int(std::count(text.begin(), text.end(), '\n'));
    }
    static bool isFlat(const TBitmap& b) {
        for (int64_t y = 0; y < b.height(); ++y)
            for (int64_t x = 0; x < b.width(); ++x)
                if (b.pixel(x, y) != b.pixel(0, 0)) return false;
        return true;
    }
    // Overwriting a storage layer with one colour makes any later reuse of it visible, either as a
    // flat result or as the marker surviving.
    static void mark(TVantorellEngine& engine, int storageLayer, TRGB colour) {
        engine.storageImage.layer(storageLayer).bitmap.fill(colour);
    }

    std::string tools_, counter_, file_;
};

TEST_F(EngineLayers, AFirstInteractiveRunFillsTheThreeStorageLayers) {
    auto engine = interactiveEngine();
    engine->processInputImage();
    EXPECT_EQ(measurements(), 1);
    EXPECT_EQ(engine->colorcast_coeff_red, StandInRed);
    EXPECT_TRUE(engine->colorcast_tempImage_created);
    EXPECT_TRUE(engine->luminance_tempImage_created);
    EXPECT_TRUE(engine->dynamics_tempImage_created);

    // Storage layer 1 is the original with the cast removed at level 100.
    TBitmap removed = engine->storageImage.layer(0).bitmap;
    // Rebuilds the cast removal from the stored original with the reported coefficients at level
    // 100, which must match storage layer 1 exactly.
    engine::removeColorCast(removed, {StandInRed, StandInGreen, StandInBlue}, 100);
    EXPECT_EQ(engine->storageImage.layer(1).bitmap, removed);
    // Luminosity and dynamics each changed the photo further.
    EXPECT_NE(engine->storageImage.layer(2).bitmap, removed);
    EXPECT_NE(engine->storageImage.layer(3).bitmap, engine->storageImage.layer(2).bitmap);
    EXPECT_EQ(engine->imageToProcess.layerCount(), 2);
    // Runs that call external programs must remove every temporary file they create.
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
}

TEST_F(EngineLayers, OnlyExposureChangedReusesTheStorageLayersWithoutMeasuring) {
    auto engine = interactiveEngine();
    engine->processInputImage();
    ASSERT_EQ(measurements(), 1);
    // A marker in the last cached result shows where the next run starts.
    mark(*engine, 3, TRGB{90, 60, 30});

    // Only exposure differs from the first run, and exposure is not among the watched settings.
    refill(*engine);
    engine->settings.exposure = 20;
    engine->processInputImage();
    EXPECT_EQ(measurements(), 1) << "the coefficients are measured once per photo";
    EXPECT_TRUE(isFlat(engine->imageToProcess.layer(1).bitmap)) << "step 6 copied storage layer 3";
    // Flat proves the run started from the marked layer 3; a colour other than the marker proves
    // the later tone step still ran on it.
    EXPECT_NE(engine->imageToProcess.layer(1).bitmap.pixel(0, 0), (TRGB{90, 60, 30})) << "and the tone step ran";
}

TEST_F(EngineLayers, ACachedRunGivesWhatAFreshRunGives) {
    auto interactive = interactiveEngine();
    interactive->processInputImage();
    refill(*interactive);
    interactive->settings.exposure = 20;
    interactive->settings.eq3 = 15;
    // The second run reuses cached results, yet must give the same pixels as a command-line engine
    // that computes everything at once.
    interactive->processInputImage();

    auto fresh = commandLineEngine();
    fresh->settings.exposure = 20;
    fresh->settings.eq3 = 15;
    fresh->processInputImage();
    EXPECT_EQ(interactive->imageToProcess.layer(1).bitmap, fresh->imageToProcess.layer(1).bitmap);
}

// A sequence of editor runs on one photo, each against a fresh engine given
// the same settings: whatever a run takes from the cache (every result, a
// part of them, or after black and white has changed the grey weights),
// the edited photo is what a fresh run makes, and it is the same with one,
// two or eight threads. The photo's sides are odd, so rows split unevenly.
TEST_F(EngineLayers, ReRunsGiveWhatFreshRunsGiveWithAnyThreadCount) {
    struct Run {
        const char* name;
        void (*apply)(engine::TEngineSettings&);
    };
    // Each run after the first starts from defaults plus its own changes, so one run's changes do
    // not carry into the next. DynamicCorrection_blur repeats in later runs so that only the named
    // change differs from the run before.
    const Run runs[] = {
        {"opening run", [](engine::TEngineSettings&) {}},
        {"contrast", [](engine::TEngineSettings& s) { s.contrast = 25; }},
        {"contrast again", [](engine::TEngineSettings& s) { s.contrast = -10; }},
        {"dynamics blur", [](engine::TEngineSettings& s) { s.DynamicCorrection_blur = 4; }},
        {"dynamics off",
         [](engine::TEngineSettings& s) {
             s.DynamicCorrection_blur = 4;
             s.doDynamicCorrection = false;
         }},
        {"black and white",
         [](engine::TEngineSettings& s) {
             s.DynamicCorrection_blur = 4;
             s.doBWconvert = true;
             s.BWred = 50, s.BWgreen = 30, s.BWblue = 20;
         }},
        {"after black and white", [](engine::TEngineSettings& s) { s.DynamicCorrection_blur = 4; }},
    };
    file_ = convert({"-seed", "4", "-size", "203x117", "plasma:fractal"}, "odd.png");
    const int threadsBefore = omp_get_max_threads();
    std::vector<TBitmap> single;
    // The one-thread pass stores each result in single and checks it against a fresh engine; the
    // passes with 2 and 8 threads must reproduce those results pixel for pixel.
    for (int threads : {1, 2, 8}) {
        omp_set_num_threads(threads);
        // Every pass starts from default-constructed grey weights, since the black-and-white run
        // changes them globally.
        imagepack::setGreyCoefficients({});
        auto interactive = interactiveEngine();
        for (size_t i = 0; i < std::size(runs); ++i) {
            const Run& run = runs[i];
            SCOPED_TRACE(::testing::Message() << run.name << ", " << threads << " threads");
            refill(*interactive);
            run.apply(interactive->settings);
            // Black and white leaves its weights behind for later analyses;
            // the fresh run starts from the weights this run started from.
            const imagepack::TGreyCoefficients weights = imagepack::greyCoefficients();
            interactive->processInputImage();
            const TBitmap& edited = interactive->imageToProcess.layer(1).bitmap;
            if (threads > 1) {
                EXPECT_EQ(edited, single[i]);
                continue;
            }
            single.push_back(edited);
            const imagepack::TGreyCoefficients after = imagepack::greyCoefficients();
            // The fresh engine runs with the weights the interactive run started from. Then the
            // weights the run left are put back, so the next interactive run sees the same state
            // it would have seen without this check.
            imagepack::setGreyCoefficients(weights);
            auto fresh = commandLineEngine();
            run.apply(fresh->settings);
            fresh->processInputImage();
            imagepack::setGreyCoefficients(after);
            EXPECT_EQ(edited, fresh->imageToProcess.layer(1).bitmap);
        }
    }
    // Restores the thread count and weights so later tests are not affected.
    omp_set_num_threads(threadsBefore);
    imagepack::setGreyCoefficients({});
}

TEST_F(EngineLayers, AChangedDynamicsBlurOrDepthRecomputesStepSixOnly) {
    auto engine = interactiveEngine();
    engine->processInputImage();
    // Distinct markers in layers 1, 2 and 3 show which of them the next run recomputes.
    mark(*engine, 1, TRGB{10, 20, 30});
    mark(*engine, 2, TRGB{120, 120, 120});
    mark(*engine, 3, TRGB{1, 2, 3});

    refill(*engine);
    engine->settings.DynamicCorrection_blur = 4;
    engine->processInputImage();
    EXPECT_EQ(measurements(), 1);
    EXPECT_EQ(engine->storageImage.layer(1).bitmap.pixel(5, 5), (TRGB{10, 20, 30})) << "cast result reused";
    EXPECT_EQ(engine->storageImage.layer(2).bitmap.pixel(5, 5), (TRGB{120, 120, 120})) << "luminosity reused";
    // Dynamics rebuilt from the luminosity result: grey 120 inverted is 135,
    // overlaid on 120 gives (120 * 135) >> 7 = 126.
    const TBitmap& dynamics = engine->storageImage.layer(3).bitmap;
    // Dynamics rebuilt from the flat grey marker of layer 2 gives a flat result. 120 * 135 =
    // 16200, and 16200 >> 7 = 126.
    EXPECT_TRUE(isFlat(dynamics));
    EXPECT_EQ(dynamics.pixel(5, 5), (TRGB{126, 126, 126}));

    // The deep switch is watched as well; the strength is not.
    mark(*engine, 3, TRGB{1, 2, 3});
    refill(*engine);
    engine->settings.DynamicCorrection_blur = 4;
    // A level change alone keeps the marked layer 3, so the level is not watched.
    engine->settings.DynamicCorrection_level = 50;
    engine->processInputImage();
    EXPECT_EQ(engine->storageImage.layer(3).bitmap.pixel(5, 5), (TRGB{1, 2, 3}));
    refill(*engine);
    engine->settings.DynamicCorrection_blur = 4;
    // Switching darkshadow off rebuilds layer 3 but still reuses layer 2.
    engine->settings.DynamicCorrection_darkshadow = false;
    engine->processInputImage();
    EXPECT_NE(engine->storageImage.layer(3).bitmap.pixel(5, 5), (TRGB{1, 2, 3}));
    EXPECT_EQ(engine->storageImage.layer(2).bitmap.pixel(5, 5), (TRGB{120, 120, 120}));
}

TEST_F(EngineLayers, AChangedIntensityOrSwitchRecomputesStepsFiveAndSix) {
    struct Change {
        const char* name;
        void (*apply)(engine::TEngineSettings&);
    };
    const Change changes[] = {
        {"intensity", [](engine::TEngineSettings& s) { s.colorCorrectionLevel = 80; }},
        {"luminosity off", [](engine::TEngineSettings& s) { s.automatic_luminosity = false; }},
    };
    for (const Change& change : changes) {
        auto engine = interactiveEngine();
        engine->processInputImage();
        // All three layers carry the marker, so recomputation of layers 1 and 3 shows as the
        // marker disappearing.
        for (int layer : {1, 2, 3}) mark(*engine, layer, TRGB{1, 2, 3});
        refill(*engine);
        change.apply(engine->settings);
        engine->processInputImage();
        EXPECT_NE(engine->storageImage.layer(1).bitmap.pixel(5, 5), (TRGB{1, 2, 3})) << change.name;
        EXPECT_NE(engine->storageImage.layer(3).bitmap.pixel(5, 5), (TRGB{1, 2, 3})) << change.name;
    }
    // Each of the two changes opens its own engine, and each opening measures once, so there are
    // two runs in total.
    EXPECT_EQ(measurements(), 2) << "once per opened photo";
}

TEST_F(EngineLayers, SettingsOutsideTheWatchedOnesKeepTheCache) {
    // Only intensity, the cast and luminosity switches, the deep switch and
    // the dynamics blur are watched: other changes reuse stale results.
    struct Change {
        const char* name;
        void (*apply)(engine::TEngineSettings&);
    };
    const Change changes[] = {
        {"cast level", [](engine::TEngineSettings& s) { s.automatic_color_cast_remove_level = 40; }},
        {"highlight guard", [](engine::TEngineSettings& s) {
             s.avoid_highlights_clipping = true;
             s.avoid_highlights_clipping_tolerance = 0;
         }},
        {"dynamics level", [](engine::TEngineSettings& s) { s.DynamicCorrection_level = 30; }},
        {"equaliser and contrast", [](engine::TEngineSettings& s) {
             s.eq4 = 10;
             s.contrast = -20;
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        auto engine = interactiveEngine();
        engine->processInputImage();
        mark(*engine, 1, TRGB{10, 20, 30});
        mark(*engine, 2, TRGB{120, 120, 120});
        mark(*engine, 3, TRGB{1, 2, 3});
        refill(*engine);
        change.apply(engine->settings);
        engine->processInputImage();
        // All three markers survive, which shows none of these settings invalidate a stored
        // result.
        EXPECT_EQ(engine->storageImage.layer(1).bitmap.pixel(5, 5), (TRGB{10, 20, 30}));
        EXPECT_EQ(engine->storageImage.layer(2).bitmap.pixel(5, 5), (TRGB{120, 120, 120}));
        EXPECT_EQ(engine->storageImage.layer(3).bitmap.pixel(5, 5), (TRGB{1, 2, 3}));
        EXPECT_TRUE(isFlat(engine->imageToProcess.layer(1).bitmap)) << "the run went on from storage layer 3";
    }
}

TEST_F(EngineLayers, DynamicsSwitchedOffAndOnAgainReusesItsStoredResult) {
    auto engine = interactiveEngine();
    engine->processInputImage();
    mark(*engine, 3, TRGB{1, 2, 3});
    refill(*engine);
    engine->settings.doDynamicCorrection = false;
    engine->processInputImage();
    // With dynamics off the run continues from a layer other than the marked layer 3, so its
    // result is not flat.
    EXPECT_FALSE(isFlat(engine->imageToProcess.layer(1).bitmap)) << "without dynamics storage layer 3 is not read";
    EXPECT_TRUE(engine->dynamics_tempImage_created);
    refill(*engine);
    engine->processInputImage();
    // Default settings switch dynamics back on, and since the switch is not watched, the marked
    // stored layer 3 is used again as it stands.
    EXPECT_TRUE(isFlat(engine->imageToProcess.layer(1).bitmap)) << "the switch itself is not watched";
}

TEST_F(EngineLayers, EachAnalysisReadsTheEditedPhotoOfItsMoment) {
    // The luminosity step analyses layer 1 after the cast removal; the tone
    // step analyses it after the dynamics layer.
    auto engine = interactiveEngine();
    engine->processInputImage();
    // These are references into the engine's storage, used as inputs to recompute each analysis
    // independently.
    const TBitmap& original = engine->storageImage.layer(0).bitmap;
    const TBitmap& castRemoved = engine->storageImage.layer(1).bitmap;
    const TBitmap& afterDynamics = engine->storageImage.layer(3).bitmap;

    engine::TColorCorrection analysis;
    analysis.CalculateColorCorrection(original);
    const int32_t originalMean = analysis.meanValue;
    analysis.CalculateColorCorrection(castRemoved);
    // If cast removal left the mean unchanged, the comparison below could not show which moment
    // the luminosity step analysed.
    ASSERT_NE(analysis.meanValue, originalMean) << "the photo must tell the two moments apart";
    imagepack::TImageView view;
    view.bitmap() = original;
    view.addLayer();
    view.bitmap() = castRemoved;
    // The luminosity blend is rebuilt from the mean of the cast-removed photo; it must equal
    // storage layer 2.
    engine::blendLuminosityLayer(view, analysis.meanValue);
    EXPECT_EQ(engine->storageImage.layer(2).bitmap, view.layer(1).bitmap);

    // Defaults, as the run had them before step 7 wrote into them.
    engine::TEngineSettings settings;
    TBitmap toned = afterDynamics;
    analysis.CalculateColorCorrection(toned);
    // Tone tables built from an analysis of the photo after dynamics must give the run's final
    // edited layer.
    engine::applyToneAndColorTables(settings, analysis, toned);
    EXPECT_EQ(engine->imageToProcess.layer(1).bitmap, toned);
    // An analysis of the photo before dynamics gives another result.
    TBitmap tonedEarly = afterDynamics;
    engine::TEngineSettings early;
    // The analysis of layer 2, taken before dynamics, must give a different toned result, so the
    // order of analysis matters.
    analysis.CalculateColorCorrection(engine->storageImage.layer(2).bitmap);
    engine::applyToneAndColorTables(early, analysis, tonedEarly);
    EXPECT_NE(tonedEarly, toned);
}

TEST_F(EngineLayers, CastRemovalSwitchedOnLaterMeasuresOnce) {
    auto engine = interactiveEngine();
    // Set before the first run without refill, so this run uses the defaults apart from the
    // switch.
    engine->settings.automatic_color_cast_remove = false;
    engine->processInputImage();
    EXPECT_FALSE(engine->colorcast_calculated) << "the measurement the opening started is not taken yet";
    EXPECT_FALSE(engine->colorcast_tempImage_created);

    refill(*engine);  // the default: removal on
    engine->processInputImage();
    // Switching removal on triggers the one measurement, and the removal is applied in that same
    // run.
    EXPECT_EQ(measurements(), 1);
    EXPECT_EQ(engine->colorcast_coeff_red, StandInRed);
    TBitmap removed = engine->storageImage.layer(0).bitmap;
    engine::removeColorCast(removed, {StandInRed, StandInGreen, StandInBlue}, 100);
    EXPECT_EQ(engine->storageImage.layer(1).bitmap, removed) << "the switch took effect at once";

    refill(*engine);
    engine->settings.exposure = -10;
    engine->processInputImage();
    refill(*engine);
    engine->settings.automatic_color_cast_remove = false;
    engine->processInputImage();
    refill(*engine);
    engine->processInputImage();
    // Later runs with exposure changed, with removal off, and with removal on again reuse the
    // stored coefficients and never run hueleveller again.
    EXPECT_EQ(measurements(), 1);
}

TEST_F(EngineLayers, TheLargePhotoModeStoresNothingAndRecomputesEveryRun) {
    // The state openInputImage gives a main-program engine for a photo above
    // the large limit.
    auto engine = std::make_unique<TVantorellEngine>(true);
    imagepack::setColorManagement(false);
    engine->isglimora = true;
    // Sets glimora_memory_fix, the flag the test's own comment links to photos above the large
    // limit.
    engine->glimora_memory_fix = true;
    engine->utilsfolder = tools_ + "/";
    engine->inputImageFilename = file_;
    engine->openInputImage();

    engine->processInputImage();
    const TBitmap first = engine->imageToProcess.layer(1).bitmap;
    // Nothing is cached: the storage layers stay empty and no created flag is set.
    for (int layer : {1, 2, 3}) EXPECT_TRUE(engine->storageImage.layer(layer).bitmap.empty()) << layer;
    EXPECT_FALSE(engine->colorcast_tempImage_created);
    EXPECT_FALSE(engine->luminance_tempImage_created);
    EXPECT_FALSE(engine->dynamics_tempImage_created);

    // A run that fails after steps 5 and 6 leaves no flag that would make
    // the next run copy an empty storage layer.
    refill(*engine);
    engine->settings.color_grading = true;
    // A colour string the parser refuses, so the run throws EConvertError partway through.
    engine->settings.color_grading_color2_color = "#FFXX0000";
    EXPECT_THROW(engine->processInputImage(), rtl::EConvertError);
    EXPECT_FALSE(engine->colorcast_tempImage_created);
    EXPECT_FALSE(engine->luminance_tempImage_created);
    EXPECT_FALSE(engine->dynamics_tempImage_created);

    refill(*engine);
    engine->processInputImage();
    // The next run recomputes everything and must give exactly the first result. The count stays
    // at 1, so the coefficients are kept even without storage layers.
    EXPECT_EQ(engine->imageToProcess.layer(1).bitmap, first);
    EXPECT_EQ(measurements(), 1);
}

TEST_F(EngineLayers, AutomaticReconstructionTakesItsStrengthFromTheDynamicsLevel) {
    auto engine = commandLineEngine();
    engine->settings.reconstruct_automatically_dark = true;
    engine->settings.reconstruct_automatically_dark_percentile = 5.0;
    engine->settings.DynamicCorrection_level = 60;
    // A value other than 60, so the check shows that automatic reconstruction overwrote it with
    // the dynamics level.
    engine->settings.reconstruct_dark_light_intensitety = 7;
    engine->processInputImage();
    EXPECT_EQ(engine->settings.reconstruct_dark_light_intensitety, 60);
    EXPECT_EQ(engine->imageToProcess.layerCount(), 2);
    // After automatic reconstruction the run leaves layer 0 current, unlike the geometry steps,
    // which leave layer 1 current.
    EXPECT_EQ(engine->imageToProcess.currentLayerIndex(), 0);
}

TEST_F(EngineLayers, BoostAndGradingRunFromTheToolsFolderAndCleanUp) {
    auto plain = commandLineEngine();
    plain->processInputImage();
    auto boosted = commandLineEngine();
    boosted->settings.boost_colors = true;
    boosted->settings.boost_colors_intensitety = 50;
    boosted->settings.color_grading = true;
    // Both the colour boost and colour grading run through external programs in the tools folder.
    // The result must differ from a plain run, keep two layers and leave no temporary files
    // behind.
    boosted->processInputImage();
    EXPECT_NE(boosted->imageToProcess.layer(1).bitmap, plain->imageToProcess.layer(1).bitmap);
    EXPECT_EQ(boosted->imageToProcess.layerCount(), 2);
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
}

}  // namespace
