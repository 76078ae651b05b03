/*
 * Tests for TvantorellProcessor, which collects string key/value settings through setValue.
 * setEngineSetup maps those values into the engine's settings and writes readable lines to
 * adjustmentsDetails. setOutputSetup maps the output options, and saveImageFile takes the output
 * format from the file name. MappedPhoto fakes an open photo by writing its original size and dpi
 * into the engine, so the mapping can run without an image. RealEngine runs the whole path of
 * open, setup, process, output setup and save with helper programs. The locale tests check that a
 * German process locale changes no mapped number and no written pixel.
 */
#include "app/core/vantorellProcessorU.h"

#include <gtest/gtest.h>

#include <clocale>
#include <tuple>

#include "platform/imagepack/ImageIO.h"
#include "platform/rtl/SysUtils.h"
#include "support/ProgramRun.h"
#include "support/EnvGuard.h"
#include "support/TempDir.h"

namespace glimora {
namespace {

// A facade whose engine believes a photo of the given size is open.
struct MappedPhoto {
    // Defaults are loaded before the size and dpi are written, so the mapping reads these values
    // as the open photo's. A dpi of 0 is used below to reach a division by zero.
    explicit MappedPhoto(int32_t width = 4000, int32_t height = 3000, int32_t dpi = 72) {
        facade.initWithDefaults();
        facade.engine->orgXsize = width;
        facade.engine->orgYsize = height;
        facade.engine->orgDPI = dpi;
    }
    MappedPhoto& set(const std::string& key, const std::string& value) {
        facade.setValue(key, value);
        return *this;
    }
    // Each call maps again with whatever keys have been set so far, and returns the engine's
    // settings by reference, so a held reference also sees later mappings.
    engine::TEngineSettings& map() {
        facade.setEngineSetup();
        return facade.engine->settings;
    }
    bool hasLine(const std::string& text) const {
        for (const auto& line : facade.adjustmentsDetails)
            if (line == text) return true;
        return false;
    }
    bool hasLineStarting(const std::string& prefix) const {
        // rfind with position 0 only matches at the start, so this is a starts-with test.
        for (const auto& line : facade.adjustmentsDetails)
            if (line.rfind(prefix, 0) == 0) return true;
        return false;
    }
    TvantorellProcessor facade{"glimora"};
};

TEST(ProcessorFacade, CreationModes) {
    // The mode name is matched exactly: "Glimora" selects neither the kitbench nor the glimora
    // mode.
    TvantorellProcessor kitbench("kitbench"), glimora("glimora"), other("Glimora");
    EXPECT_TRUE(kitbench.engine->isKitbench());
    EXPECT_FALSE(kitbench.engine->isglimora);
    EXPECT_FALSE(glimora.engine->isKitbench());
    EXPECT_TRUE(glimora.engine->isglimora);
    EXPECT_FALSE(other.engine->isKitbench());
    EXPECT_FALSE(other.engine->isglimora);
    // The helper folder ends in a slash, so a program name can be appended directly.
    EXPECT_EQ(glimora.engine->utilsfolder.back(), '/');
    EXPECT_EQ(glimora.status(), "");
}

TEST(ProcessorFacade, DefaultLinesDescribeTheAutomaticCorrection) {
    MappedPhoto photo;
    const auto& s = photo.map();
    EXPECT_EQ(photo.facade.adjustmentsDetails,
              (std::vector<std::string>{"Automatic color correction : Enabled", "Correction intensity : 100 %",
                                        "Color-EQ : 0 0 0 0 0 0 0 0 0 0", "Exposure : 0", "Contrast : 0"}));
    // With no keys set, the automatic correction, the cast removal and both reconstructions are
    // on, with the percentiles and blur checked below.
    EXPECT_TRUE(s.automaticWhiteBalance && s.automatic_color_cast_remove && s.automaticExposure);
    EXPECT_TRUE(s.reconstruct_dark && s.reconstruct_light && s.reconstruct_automatically_dark);
    EXPECT_EQ(s.reconstruct_automatically_dark_percentile, 0.2);
    EXPECT_EQ(s.reconstruct_automatically_light_percentile, 0.1);
    EXPECT_EQ(s.DynamicCorrection_blur, 9);
    EXPECT_FALSE(s.resize);
}

TEST(ProcessorFacade, IntensityZeroSwitchesEveryAutomaticStepOff) {
    MappedPhoto photo;
    // Intensity 0 turns off every automatic step listed below and marks the correction Disabled in
    // the lines.
    const auto& s = photo.set("intensity", "0").map();
    EXPECT_TRUE(photo.hasLine("Automatic color correction : Disabled"));
    for (bool flag : {s.automatic_luminosity, s.automaticWhiteBalance, s.automaticExposure, s.doDynamicCorrection,
                      s.automatic_color_cast_remove, s.reconstruct_dark, s.reconstruct_light,
                      s.reconstruct_automatically_dark, s.reconstruct_automatically_light})
        EXPECT_FALSE(flag);
}

// The workflow writer describes the facade's manual reconstruction by
// manualReconstructionOn and the two levels; the facade must do just that.
TEST(ProcessorFacade, TheManualReconstructionIsTheOneTheWorkflowWriterDescribes) {
    for (const char* exposure : {"TRUE", "FALSE"})
        for (const char* intensity : {"100", "40", "0"}) {
            SCOPED_TRACE(std::string(exposure) + " at " + intensity);
            MappedPhoto photo;
            const auto& s = photo.set("autoExposure", exposure).set("intensity", intensity).map();
            // manualReconstructionOn is the reference: for each exposure switch and intensity,
            // both reconstruction flags must equal it, while the manual levels stay at their
            // constants.
            const bool on = manualReconstructionOn(std::string(exposure) == "TRUE", rtl::StrToInt(intensity));
            EXPECT_EQ(s.reconstruct_dark, on);
            EXPECT_EQ(s.reconstruct_light, on);
            EXPECT_EQ(s.reconstruct_dark_manual_level, ManualReconstructionDarkLevel);
            EXPECT_EQ(s.reconstruct_light_manual_level, ManualReconstructionLightLevel);
        }
}

TEST(ProcessorFacade, IntensityRoundsHalfToEvenWhereItIsRounded) {
    MappedPhoto photo;
    photo.set("intensity", "2.5").set("DynamicCorrectionBlur", "3.5");
    // The mapping throws at the integer reading, but steps mapped before it already rounded half
    // to even: intensity 2.5 becomes 2 for both levels, and blur 3.5 becomes 4.
    EXPECT_THROW(photo.map(), rtl::EConvertError) << "the integer reading of step 11 refuses a decimal";
    const auto& s = photo.facade.engine->settings;
    EXPECT_EQ(s.automatic_color_cast_remove_level, 2);
    EXPECT_EQ(s.DynamicCorrection_level, 2);
    EXPECT_EQ(s.DynamicCorrection_blur, 4);
}

struct AngleCase {
    const char* key;
    const char* text;
    int32_t before;
    int32_t after;
    const char* line;  // "" when no line comes
};
// Test names show the case by its key fields, never as raw bytes (which hold
// addresses and so change from run to run).
void PrintTo(const AngleCase& c, std::ostream* os) { *os << c.key << "=" << c.text; }

class Angles : public ::testing::TestWithParam<AngleCase> {};

TEST_P(Angles, MapWithTheirSignAndLine) {
    const auto& c = GetParam();
    MappedPhoto photo;
    auto& s = photo.facade.engine->settings;
    s.rotate = s.straighten = c.before;
    photo.set(c.key, c.text).map();
    // Angle keys set rotate and strAngle keys set straighten; the other field is only checked
    // through its line.
    EXPECT_EQ(std::string(c.key) == "angle" ? s.rotate : s.straighten, c.after);
    const std::string prefix = std::string(c.key) == "angle" ? "Rotate : " : "Straightening : ";
    if (*c.line)
        EXPECT_TRUE(photo.hasLine(c.line));
    else
        EXPECT_FALSE(photo.hasLineStarting(prefix));
}

// The stored angle is the text negated: 90 becomes -90 and -270 becomes 270. Text the mapping does
// not take ("+90", "45", and ±20 for straightening) leaves the previous value and writes no line.
// Zero is stored but also writes no line.
INSTANTIATE_TEST_SUITE_P(
    ProcessorFacade, Angles,
    ::testing::Values(AngleCase{"angle", "90", 0, -90, "Rotate : 90 degrees degrees clockwise"},
                      AngleCase{"angle", "-270", 0, 270, "Rotate : 270 degrees counter clockwise"},
                      AngleCase{"angle", "+90", 7, 7, ""}, AngleCase{"angle", "45", 7, 7, ""},
                      AngleCase{"angle", "0", 7, 0, ""},
                      AngleCase{"strAngle", "19", 0, -19, "Straightening : 19 degrees clockwise"},
                      AngleCase{"strAngle", "-5", 0, 5, "Straightening : 5 degrees counter clockwise"},
                      AngleCase{"strAngle", "20", 3, 3, ""}, AngleCase{"strAngle", "-20", 3, 3, ""},
                      AngleCase{"strAngle", "0", 3, 0, ""}));

// A photo's original size and dpi, the keys to set, and the expected resize flag, target size and
// resize line.
struct ResizeCase {
    int32_t width, height, dpi;
    std::vector<std::pair<std::string, std::string>> keys;
    bool resize;
    int32_t xsize, ysize;
    const char* resizeLine;  // "" when none
};
void PrintTo(const ResizeCase& c, std::ostream* os) {
    *os << c.width << "x" << c.height << " at " << c.dpi << " dpi,";
    if (c.keys.empty()) *os << " no size keys";
    for (const auto& [key, value] : c.keys) *os << " " << key << "=" << value;
}

class Resizes : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(Resizes, FollowTheSizeRules) {
    const auto& c = GetParam();
    MappedPhoto photo(c.width, c.height, c.dpi);
    for (const auto& [key, value] : c.keys) photo.set(key, value);
    const auto& s = photo.map();
    EXPECT_EQ(s.resize, c.resize);
    EXPECT_EQ(s.xsize, c.xsize);
    EXPECT_EQ(s.ysize, c.ysize);
    if (*c.resizeLine)
        EXPECT_TRUE(photo.hasLine(c.resizeLine));
    else
        EXPECT_FALSE(photo.hasLineStarting("Resize : "));
}

// Worked sizes: maxWidth 1000 on 4000x3000 gives 3000*1000/4000 = 750. A dpi of 144 on a 72 dpi
// photo doubles 2000x1000. maxWidth 5000, wider than the photo, sets the flag but leaves both
// sizes 0. Scale 50 on 1001x700 gives 500.5, rounded to 500, with no line.
INSTANTIATE_TEST_SUITE_P(
    ProcessorFacade, Resizes,
    ::testing::Values(
        // A landscape photo loses the line flag to the landscape rule.
        ResizeCase{4000, 3000, 72, {{"xsize", "1000"}}, true, 1000, 750, ""},
        ResizeCase{4000, 3000, 72, {{"xsize", "1000"}, {"dpi", "300"}}, true, 1000, 750, "Resize : 4000x3000 -> 1000x750 [pixels]"},
        ResizeCase{2000, 1000, 72, {{"dpi", "144"}}, true, 4000, 2000, "Resize : 2000x1000 -> 4000x2000 [pixels]"},
        ResizeCase{4000, 3000, 72, {{"maxWidth", "5000"}}, true, 0, 0, ""},
        ResizeCase{4000, 3000, 72, {{"maxWidth", "1000"}}, true, 1000, 750, "Resize : 4000x3000 -> 1000x750 [pixels]"},
        // Halves go to the even neighbour: 500.5 -> 500.
        ResizeCase{2000, 1001, 72, {{"landscapeWidth", "1000"}}, true, 1000, 500, "Resize : 2000x1001 -> 1000x500 [pixels]"},
        ResizeCase{1001, 700, 72, {{"scale", "50"}}, true, 500, 350, ""},
        ResizeCase{1001, 2002, 72, {{"portraitHeight", "1001"}}, true, 500, 1001, "Resize : 1001x2002 -> 500x1001 [pixels]"},
        ResizeCase{4000, 3000, 72, {}, false, 0, 0, ""}));

// The line keeps the literal spacing of the two values: "72dpi" for the original and "144 dpi" for
// the new resolution.
TEST(ProcessorFacade, ResolutionLineNamesBothResolutions) {
    MappedPhoto photo(2000, 1000, 72);
    photo.set("dpi", "144").map();
    EXPECT_TRUE(photo.hasLine("Resolution : 72dpi -> 144 dpi"));
    EXPECT_EQ(photo.facade.engine->settings.dpi, 144);
}

TEST(ProcessorFacade, ZeroDivisorsFailInsteadOfMakingAbsurdSizes) {
    // An original dpi of 0 and a ratio with a zero denominator ("00") must both raise
    // EConvertError from the mapping.
    MappedPhoto noResolution(2000, 1000, 0);
    noResolution.set("dpi", "144");
    EXPECT_THROW(noResolution.map(), rtl::EConvertError);
    MappedPhoto zeroRatio;
    zeroRatio.set("cropx", "3").set("cropy", "00");
    EXPECT_THROW(zeroRatio.map(), rtl::EConvertError);
}

TEST(ProcessorFacade, CropRatioCentresTheRectangle) {
    // For 3:2 on a 3000x3000 photo, the height is 2000 and the top is (3000-2000)/2 = 500. The
    // width and height fields match the last column and row included: 0+3000-1 and 500+2000-1.
    MappedPhoto photo(3000, 3000, 72);
    const auto& s = photo.set("cropx", "3").set("cropy", "2").map();
    EXPECT_EQ(s.cropxpos, 0);
    EXPECT_EQ(s.cropypos, 500);
    EXPECT_EQ(s.cropwidth, 2999);
    EXPECT_EQ(s.cropheight, 2499);
    EXPECT_TRUE(photo.hasLine("Crop to ratio : 3/2"));
}

TEST(ProcessorFacade, EffectLinesAndFields) {
    MappedPhoto photo;
    photo.set("sharpness", "40").set("softness", "3").set("deNoiseAmount", "25");
    photo.set("usmAmount", "120").set("usmRadius", "6").set("usmThreshold", "2");
    // Flip switches need exactly "TRUE"; here horizontal sets mirror. Lowercase "true" for
    // vertical leaves flip off, while bwconvert accepts it.
    photo.set("horizontal", "TRUE").set("vertical", "true").set("autoRotate", "FALSE");
    photo.set("bwconvert", "true").set("bwred", "30").set("watermarkPos", "NE").set("watermarkOpacity", "60");
    const auto& s = photo.map();
    EXPECT_TRUE(photo.hasLine("Sharpness : 40%"));
    EXPECT_TRUE(photo.hasLine("Softness : 3%"));
    EXPECT_TRUE(photo.hasLine("Clean and Noise Remove : 25/100%"));
    EXPECT_TRUE(photo.hasLine("Unsharp masking :  Amount = 120 % Radius = 6 pixels  Threshold = 2"));
    EXPECT_TRUE(photo.hasLine("Flip Horizontally : Enabled"));
    EXPECT_FALSE(photo.hasLineStarting("Flip Vertically")) << "\"true\" is not \"TRUE\"";
    // The expected line ends in a space, which the comparison requires exactly.
    EXPECT_TRUE(photo.hasLine("Automatic image orientation: Disabled "));
    EXPECT_TRUE(s.mirror);
    EXPECT_FALSE(s.flip);
    EXPECT_TRUE(s.doUsm);
    EXPECT_EQ(s.usmRadius, 6);
    EXPECT_TRUE(s.doBWconvert) << "switches read as Booleans take any case";
    EXPECT_EQ(s.BWred, 30);
    EXPECT_EQ(s.watermarkPos, "NE");
    EXPECT_EQ(s.watermarkOpacity, 60);
}

TEST(ProcessorFacade, MotionBlurIsWrittenOnlyWhenSwitchedOn) {
    MappedPhoto photo;
    auto& s = photo.facade.engine->settings;
    s.motionBlurRadius = 33;
    // Lowercase "true" leaves motion blur off and keeps the earlier radius. The distance key
    // persists into the second mapping, where "TRUE" applies it as the radius.
    photo.set("mbEnabled", "true").set("mbDistance", "12").map();
    EXPECT_FALSE(s.domotionBlur);
    EXPECT_EQ(s.motionBlurRadius, 33);
    photo.set("mbEnabled", "TRUE").set("mbAngle", "45").map();
    EXPECT_TRUE(s.domotionBlur);
    EXPECT_EQ(s.motionBlurAngle, 45.0);
    EXPECT_EQ(s.motionBlurRadius, 12);
    EXPECT_EQ(s.motionBlurSigma, 7);
    EXPECT_TRUE(photo.hasLine("Motion Blur : Angle = 45/360 [degrees]  Distance = 12 pixels"));
}

TEST(ProcessorFacade, AFailedReadingStopsTheLaterMappers) {
    MappedPhoto photo;
    auto& s = photo.facade.engine->settings;
    s.resize = true;
    s.mirror = true;
    // "abc" cannot be read as exposure, so the mapping stops there. Earlier steps (white balance,
    // correction level) ran, while later ones kept their prior values (contrast, resize, mirror).
    photo.set("exposure", "abc").set("contrast", "5").set("horizontal", "FALSE");
    EXPECT_THROW(photo.map(), rtl::EConvertError);
    EXPECT_TRUE(s.automaticWhiteBalance) << "the steps before the bad value ran";
    EXPECT_EQ(s.colorCorrectionLevel, 100);
    EXPECT_EQ(s.contrast, 0) << "the steps after it did not";
    EXPECT_TRUE(s.resize);
    EXPECT_TRUE(s.mirror);
}

TEST(ProcessorFacade, OutputOptionsFollowTheKeysEachTime) {
    MappedPhoto photo;
    auto& s = photo.facade.engine->settings;
    // The rendering intent is passed on as is, trailing space included. Clearing iccprofile and
    // mapping again turns colour management off.
    photo.set("iccprofile", "/p/profile.icc").set("renderingIntent", "SATURATION BLACK INK ").set("useBlackPoint", "TRUE");
    photo.set("jpegquality", "80");
    photo.facade.setOutputSetup();
    EXPECT_TRUE(s.cms);
    EXPECT_EQ(s.intent, "SATURATION BLACK INK ");
    EXPECT_TRUE(s.blackpoint);
    EXPECT_EQ(photo.facade.engine->jpegQuality(), 80);
    photo.set("iccprofile", "");
    photo.facade.setOutputSetup();
    EXPECT_FALSE(s.cms);
}

TEST(ProcessorFacade, SavingTakesTheFormatFromTheName) {
    // The format is the last extension, lower-cased, with its dot. A name without an extension
    // gives an empty format, even when a folder name contains a dot.
    for (const auto& [name, format] : std::vector<std::pair<std::string, std::string>>{
             {"/x/IMG.JPG", ".jpg"}, {"/x/noext", ""}, {"/x.d/noext", ""}, {"/x/a.b.TIF", ".tif"}}) {
        TvantorellProcessor facade("glimora");
        try {
            // Nothing is open, so any exception is ignored; only the chosen format is checked.
            facade.saveImageFile(name);  // nothing was opened: fails or writes nothing
        } catch (const std::exception&) {
        }
        EXPECT_EQ(facade.engine->outputformat, format) << name;
    }
}

// The first processing of a photo as the editor runs it, with the real
// engine, saved through the image pack.
class RealEngine : public ::testing::Test {
protected:
    void SetUp() override {
        photo = dir.path() + "/photo.jpg";
        // convert makes a 1200x800 gradient JPEG, and identify confirms its size before any test
        // uses it.
        testsupport::runProgram("convert", {"-size", "1200x800", "gradient:orange-navy", "-quality", "90", photo});
        ASSERT_EQ(testsupport::identifyFormat(photo, "%wx%h"), "1200x800");
    }

    void correctAndSave(const std::string& output) {
        auto facade = makeGlimoraProcessor();
        // The helper programs (the white-balance tool among them) live in
        // the program folder, not beside the test program.
        facade->engine->utilsfolder = testsupport::programFolder() + "/";
        facade->initWithDefaults();
        facade->openImageFile(photo);
        EXPECT_EQ(facade->status(), "Input image loaded:");
        EXPECT_EQ(facade->inputFileType(), "JPEG");
        // What a first processing run sends: the panel's reset values.
        for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
                 {"intensity", "75"}, {"DynamicCorrectionBlur", "14"}, {"DynamicCorrectionDarkShadow", "FALSE"}})
            facade->setValue(key, value);
        // The order is engine setup, then processing, then output setup, then saving. The JPEG
        // quality is set after processing and is read by setOutputSetup.
        facade->setEngineSetup();
        facade->processImageFile();
        facade->setValue("jpegquality", "95");
        facade->setOutputSetup();
        facade->saveImageFile(output);
        EXPECT_EQ(facade->status(), "Output image saved");
    }

    testsupport::TempDir dir;
    std::string photo;
};

TEST_F(RealEngine, WritesTheCorrectedPhotoWithTheEditorsName) {
    const std::string output = dir.path() + "/photo_vt.jpg";
    correctAndSave(output);
    EXPECT_EQ(testsupport::identifyFormat(output, "%wx%h"), "1200x800");
    // The saved photo keeps its size and carries the editor's name in the EXIF Software tag.
    EXPECT_EQ(testsupport::exifTag(output, "-EXIF:Software"), "Vantorell Glimora");
}

// Qt sets the process locale from the environment, and the engine's
// children inherit it: a German locale must change no number anywhere.
class GermanLocale {
public:
    // The current locale name is copied before any change, and env_ sets LC_ALL for child
    // processes. The destructor restores the locale, after which env_ is destroyed.
    GermanLocale() : previous_(std::setlocale(LC_ALL, nullptr)), env_("LC_ALL", "de_DE.UTF-8") {
        // setlocale returns null when the locale is not installed; active() then reports false and
        // the tests stop at their assertion.
        active_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    ~GermanLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    bool active() const { return active_; }

private:
    std::string previous_;
    testsupport::EnvGuard env_;
    bool active_ = false;
};

TEST_F(RealEngine, GivesTheSamePhotoWhateverTheLocale) {
    const std::string plain = dir.path() + "/plain.jpg";
    const std::string german = dir.path() + "/german.jpg";
    correctAndSave(plain);
    {
        GermanLocale locale;
        ASSERT_TRUE(locale.active()) << "de_DE.UTF-8 missing: scripts/install-deps generates it";
        correctAndSave(german);
    }
    imagepack::TIOParams a, b;
    // Both outputs, made with and without the German locale, must load to equal results.
    EXPECT_EQ(imagepack::loadImageFile(plain, a), imagepack::loadImageFile(german, b));
}

TEST(ProcessorFacadeLocale, MapsDecimalsTheSameUnderAGermanLocale) {
    // Each call builds a fresh photo, so both runs map the same keys from the same defaults.
    const auto mapped = [] {
        MappedPhoto photo(2000, 1001, 72);
        photo.set("DynamicCorrectionBlur", "62.5").set("landscapeWidth", "1000").set("dpi", "144");
        const auto& s = photo.map();
        return std::make_tuple(s.DynamicCorrection_blur, s.xsize, s.ysize, photo.facade.adjustmentsDetails);
    };
    const auto plain = mapped();
    GermanLocale locale;
    ASSERT_TRUE(locale.active()) << "de_DE.UTF-8 missing: scripts/install-deps generates it";
    // 62.5 rounds half to even to 62, so the decimal point is read as a point. The repeat under
    // the German locale must match the blur, the sizes and every line.
    EXPECT_EQ(std::get<0>(plain), 62);
    EXPECT_EQ(mapped(), plain);
}

}  // namespace
}  // namespace glimora
