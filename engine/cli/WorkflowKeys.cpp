/*
 * Turns the values of a read settings file into the engine's settings, one group of keys at a
 * time, and writes a status line for each setting it takes up. TKeys wraps the parser so that each
 * key is read by name as text, switch, number or decimal, and a name missing from the key table
 * makes readvalue throw EListError. readWorkflowKeys runs the groups in an order that later groups
 * depend on: the reconstruction group reads the intensity stored by the manual colour group, and
 * the crop rule reads the sizes from the resize rules and the angle from the geometry group. Some
 * groups reset their switch to false first, while others only ever set fields, so those fields
 * keep whatever the settings held before.
 */
#include "engine/cli/WorkflowKeys.h"

#include <cmath>
#include <limits>
#include <utility>

#include "engine/cli/utils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/TextFiles.h"
#include "platform/rtl/SysUtils.h"

namespace engine {

namespace {

// The parser's values with the four readings a key can get.
class TKeys {
public:
    // Holds only a reference, so the parser must outlive the TKeys built on it; readWorkflowKeys
    // keeps both in one scope.
    explicit TKeys(const TConfigParser& parser) : parser_(parser) {}

    // Every other reading goes through this call, so any name outside the key table throws
    // EListError here.
    std::string text(std::string_view name) const { return parser_.readvalue(name); }
    // Switches are compared exactly: "true" or "True" is not "TRUE".
    bool isTrue(std::string_view name) const { return text(name) == "TRUE"; }
    // A number key counts as set unless it is exactly "0" ("00" is set).
    bool isSet(std::string_view name) const { return text(name) != "0"; }
    // Number keys are converted from their text on each call; nothing is cached, so reading a key
    // twice converts it twice.
    int32_t asInteger(std::string_view name) const { return rtl::StrToInt(text(name)); }
    bool asBoolean(std::string_view name) const { return rtl::StrToBool(text(name)); }
    double asDecimal(std::string_view name) const { return rtl::StrToFloat(text(name)); }

private:
    const TConfigParser& parser_;
};

// Turns a switch into the word used in the status lines.
std::string enabledText(bool on) { return on ? "Enabled" : "Disabled"; }
std::string str(int64_t value) { return rtl::IntToStr(value); }
// Every status message of this file goes through here.
void line(const std::string& text) { writeText(text, true); }

// A computed size, rounded half to even; sizes beyond any photo fail
// rather than wrap around.
int32_t roundSize(double value) {
    // NaN, infinities and magnitudes above the int32_t maximum are rejected before the cast, since
    // casting them would be undefined. For example, a zero photo width makes w / width infinite in
    // the resize lambdas, and the call throws here.
    if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<int32_t>::max())
        throw rtl::EConvertError("Resize : the computed size is out of range");
    // Half to even means 2.5 becomes 2 and 3.5 becomes 4, so centring offsets of x.5 do not always
    // round up.
    return static_cast<int32_t>(rtl::roundHalfEven(value));
}

bool rotatesQuarter(int32_t angle) {
    // A half turn (180 or -180) keeps the frame's width and height, so only these four angles
    // count as a quarter turn.
    return angle == 90 || angle == -90 || angle == 270 || angle == -270;
}

// The two colour-correction switches are stored apart, but they are printed as one "Automatic
// color correction" line that is on when either is on.
void readAutomaticCorrection(const TKeys& keys, TEngineSettings& s) {
    s.automaticWhiteBalance = keys.asBoolean("autoWB");
    s.automaticExposure = keys.asBoolean("autoExposure");
    s.doDynamicCorrection = keys.asBoolean("DoDynamicsEnhancement");
    s.automatic_luminosity = keys.asBoolean("automaticLuminosity");
    s.automatic_color_cast_remove = keys.asBoolean("colorCastRemove");
    s.exposure_boost = keys.asBoolean("ExposureBoost");
    s.DynamicCorrection_level = keys.asInteger("DynamicsLevel");
    s.DynamicCorrection_blur = keys.asInteger("DynamicsBlur");
    // Only the exact text "DEEP" selects the high-contrast mode; any other value, lower case
    // included, selects normal contrast.
    s.DynamicCorrection_darkshadow = keys.text("DynamicsContrast") == "DEEP";
    s.automatic_color_cast_remove_level = keys.asInteger("colorCastRemoveLevel");

    line("Automatic Lumiosity Enhancer : " + enabledText(s.automatic_luminosity));
    line("Automatic Color Cast Remover : " + enabledText(s.automatic_color_cast_remove));
    line("Automatic Color Cast Remover level : " + str(s.automatic_color_cast_remove_level) + " %");
    line("Automatic Dynamics Enhancer : " + enabledText(s.doDynamicCorrection));
    line("Dynamics Enhancer level : " + str(s.DynamicCorrection_level) + " %");
    line("Dynamics Enhancer blur : " + str(s.DynamicCorrection_blur) + " pixels");
    line(s.DynamicCorrection_darkshadow ? "Dynamics Contrast : High Contrast"
                                        : "Dynamics Contrast : Normal Contrast");
    line("Exposure Boost : " + enabledText(s.exposure_boost));
    line("Automatic color correction : " +
         enabledText(s.automaticWhiteBalance || s.automaticExposure));
}

void readManualColor(const TKeys& keys, TEngineSettings& s) {
    // This level is also read later by readReconstruction as its intensity, so this group must run
    // first.
    s.colorCorrectionLevel = keys.asInteger("intensity");
    line("Correction intensity : " + str(s.colorCorrectionLevel) + " %");

    // Pointers let one loop fill the ten bands: index i reads key "eq" followed by i + 1, so
    // bands[0] gets eq1 and bands[9] gets eq10.
    int32_t* bands[10] = {&s.eq1, &s.eq2, &s.eq3, &s.eq4, &s.eq5,
                          &s.eq6, &s.eq7, &s.eq8, &s.eq9, &s.eq10};
    std::string eqLine = "Color-EQ :";
    for (int i = 0; i < 10; ++i) {
        *bands[i] = keys.asInteger("eq" + std::to_string(i + 1));
        eqLine += " " + str(*bands[i]);
    }
    line(eqLine);

    s.exposure = keys.asInteger("exposure");
    line("Exposure : " + str(s.exposure) + " ");
    s.contrast = keys.asInteger("contrast");
    line("Contrast : " + str(s.contrast) + " ");
}

// One grading layer: its switch, level, mode and (for colour layers) colour.
struct TGradingLayer {
    // Key names of the layer are this prefix followed by "enabled", "level", "mode" and "color".
    const char* prefix;      // "colorgradingb", "colorgradingc1", ...
    const char* label;       // "B", "C1", ...
    bool* enabled;
    int32_t* level;
    std::string* mode;
    std::string* color;      // null for black and white
};

// Fills one grading layer through its pointers; the same code serves the two tone layers and the
// three colour layers.
void readGradingLayer(const TKeys& keys, const TGradingLayer& layer) {
    const std::string p = layer.prefix;
    // A disabled layer only clears its switch; its level, mode and colour keep their earlier
    // values and are not read.
    if (!keys.isTrue(p + "enabled")) {
        *layer.enabled = false;
        return;
    }
    *layer.enabled = true;
    *layer.level = keys.asInteger(p + "level");
    *layer.mode = keys.text(p + "mode");
    line(std::string("CG ") + layer.label + " Level: " + str(*layer.level));
    line(std::string("CG ") + layer.label + " Mode: " + *layer.mode);
    // Only the colour layers carry a colour pointer, so only they read the "color" key.
    if (layer.color) {
        *layer.color = keys.text(p + "color");
        line(std::string("CG ") + layer.label + " Color: " + *layer.color);
    }
}

void readColorGrading(const TKeys& keys, TEngineSettings& s) {
    // The five layers are read only when grading as a whole is on; when it is off their switches
    // are left untouched.
    if (keys.isTrue("colorgradingenabled")) {
        line("Color Grading Filter Enabled: : ");
        s.color_grading = true;
        s.color_grading_level = keys.asInteger("colorgradinglevel");
        s.color_grading_mode = keys.text("colorgradingmode");
        line("CG Level: " + str(s.color_grading_level));
        line("CG Mode: " + s.color_grading_mode);
        // The black and white layers pass nullptr for the colour, so readGradingLayer skips their
        // "color" key.
        const TGradingLayer layers[] = {
            {"colorgradingb", "B", &s.color_grading_black, &s.color_grading_black_level,
             &s.color_grading_black_mode, nullptr},
            {"colorgradingw", "W", &s.color_grading_white, &s.color_grading_white_level,
             &s.color_grading_white_mode, nullptr},
            {"colorgradingc1", "C1", &s.color_grading_color1, &s.color_grading_color1_level,
             &s.color_grading_color1_mode, &s.color_grading_color1_color},
            {"colorgradingc2", "C2", &s.color_grading_color2, &s.color_grading_color2_level,
             &s.color_grading_color2_mode, &s.color_grading_color2_color},
            {"colorgradingc3", "C3", &s.color_grading_color3, &s.color_grading_color3_level,
             &s.color_grading_color3_mode, &s.color_grading_color3_color},
        };
        for (const TGradingLayer& layer : layers) readGradingLayer(keys, layer);
    } else {
        s.color_grading = false;
        line("Color Grading Filter Disabled: : ");
    }
    writeEmptyLine();
}

void readReconstruction(const TKeys& keys, TEngineSettings& s) {
    // These two switches are only ever set to true here; when their key is off, the field keeps
    // its earlier value.
    if (keys.isTrue("reconstruct_dark")) {
        s.reconstruct_dark = true;
        s.reconstruct_dark_manual_level = keys.asInteger("reconstruct_dark_manual_level");
        line("Reconstruct dark color: " + str(s.reconstruct_dark_manual_level));
    }
    if (keys.isTrue("reconstruct_light")) {
        s.reconstruct_light = true;
        s.reconstruct_light_manual_level = keys.asInteger("reconstruct_light_manual_level");
        line("Reconstruct light color: " + str(s.reconstruct_light_manual_level));
    }

    s.reconstruct_automatically_dark = false;
    // The automatic reconstruction reuses the correction intensity from readManualColor instead of
    // a key of its own.
    s.reconstruct_dark_light_intensitety = s.colorCorrectionLevel;
    // Converted once because both automatic branches print the same intensity.
    const std::string intensity = rtl::FloatToStr(s.reconstruct_dark_light_intensitety);
    if (keys.isTrue("auto_reconstruct_dark")) {
        s.reconstruct_automatically_dark = true;
        s.reconstruct_automatically_dark_percentile = keys.asDecimal("reconstruct_dark_percentile");
        line("Auto Reconstruct dark color: " + rtl::FloatToStr(s.reconstruct_automatically_dark_percentile));
        line("Auto Reconstruct intensitety: " + intensity);
    }
    s.reconstruct_automatically_light = false;
    if (keys.isTrue("auto_reconstruct_light")) {
        s.reconstruct_automatically_light = true;
        s.reconstruct_automatically_light_percentile = keys.asDecimal("reconstruct_light_percentile");
        line("Auto Reconstruct light color: " + rtl::FloatToStr(s.reconstruct_automatically_light_percentile));
        line("Auto Reconstruct intensitety: " + intensity);
    }
}

void readHighlightGuard(const TKeys& keys, TEngineSettings& s) {
    // Cleared first, so a key that is off always leaves the guard disabled, whatever the settings
    // held before.
    s.avoid_highlights_clipping = false;
    if (!keys.isTrue("avoid_highlights_clipping_enabled")) return;
    s.avoid_highlights_clipping = true;
    s.avoid_highlights_clipping_area_start = keys.asInteger("avoid_highlights_clipping_area_start");
    s.avoid_highlights_clipping_area_stop = keys.asInteger("avoid_highlights_clipping_area_stop");
    s.avoid_highlights_clipping_tolerance = keys.asInteger("avoid_highlights_clipping_tolerance");
    s.avoid_highlights_clipping_correction = keys.asInteger("avoid_highlights_clipping_correction");
    line("Avoid highlights clipping:");
    // The four numbers are printed in the order start, stop, tolerance, correction, separated by
    // spaces.
    line(str(s.avoid_highlights_clipping_area_start) + " " + str(s.avoid_highlights_clipping_area_stop) +
         " " + str(s.avoid_highlights_clipping_tolerance) + " " +
         str(s.avoid_highlights_clipping_correction));
}

void readSelectiveColor(const TKeys& keys, TEngineSettings& s, const std::string& settingsFile) {
    const struct {
        const char* key;
        bool* field;
        const char* text;
    } tones[] = {
        {"selectiveColorAdjustmentSkinEnabled", &s.selectiveColorAdjustmentSkinEnabled,
         "Selective Skin Tones HSL Adjustments"},
        {"selectiveColorAdjustmentGreenEnabled", &s.selectiveColorAdjustmentGreenEnabled,
         "Selective Green HSL Adjustments"},
        {"selectiveColorAdjustmentBlueEnabled", &s.selectiveColorAdjustmentBlueEnabled,
         "Selective Blue HSL Adjustments"},
    };
    // Each tone's switch is cleared and then set from its key; the three tones are independent.
    for (const auto& tone : tones) {
        *tone.field = false;
        if (!keys.isTrue(tone.key)) continue;
        *tone.field = true;
        // Each enabled tone sets the same field to the settings file's name. So the file is
        // recorded once any tone is on, and left unchanged when none is.
        s.selectiveColorAdjustmentConfigFile = settingsFile;
        line(tone.text);
    }
}

void readEffects(const TKeys& keys, TEngineSettings& s) {
    s.useTonebender = false;
    if (keys.isTrue("usecurves")) {
        line("RGB tonebender");
        s.useTonebender = true;
        s.useTonebenderFile = keys.text("curvesfile");
        // The curves file must exist and stay within the text-file size limit before its name is
        // kept.
        rtl::CheckInputFile(s.useTonebenderFile, rtl::MaxTextFileBytes);
        s.tonebenderLevel = keys.asInteger("curveslevel");
        s.tonebenderBlending = keys.text("curvesblending");
    }

    s.boost_colors = false;
    if (keys.isTrue("useBoostColors")) {
        s.boost_colors = true;
        s.boost_colors_intensitety = keys.asInteger("boostColorsIntensitety");
        line("Boost colors");
        line("Boost colors intensity = " + str(s.boost_colors_intensitety));
    }

    // The black-and-white switch is only set to true, never cleared here.
    if (keys.isTrue("bwconvert")) {
        line("Convert Image to Black and White");
        s.doBWconvert = true;
        s.BWred = keys.asInteger("bwred");
        s.BWgreen = keys.asInteger("bwgreen");
        s.BWblue = keys.asInteger("bwblue");
        s.BWcontrast = keys.asInteger("bwcontrast");
        writeEmptyLine();
    }

    if (keys.isTrue("addWatermark")) {
        line("Add watermark");
        s.addWatermark = true;
        s.watermarkImage = keys.text("watermarkImage");
        // The watermark image is checked with no size limit, unlike the curves file.
        rtl::CheckInputFile(s.watermarkImage);
        s.watermarkPos = keys.text("watermarkPos");
        // Unlike watermarkTile below, the scale switch follows the usual exact "TRUE" test.
        s.watermarkScale = keys.isTrue("watermarkScale");
        s.watermarkOpacity = keys.asInteger("watermarkOpacity");
        // Only "1" tiles; "TRUE" does not.
        s.watermarkTile = keys.text("watermarkTile") == "1";
        if (s.watermarkTile) line("Tiling watermark effect");
    }

    if (keys.isTrue("useAddLabel")) {
        s.add_label = true;
        line("Add label");
    }
}

// The resize rules: later rules overwrite earlier sizes; the "Resize : "
// line reflects only the orientation and maximum rules.
void applyResizeRules(const TKeys& keys, TKeyReadingTarget& target) {
    // Runs only when readWorkflowKeys finds at least one size key set. Sizes that no rule fills
    // stay 0 in xsize and ysize, and resize is still switched on.
    TEngineSettings& s = target.settings;
    const int32_t width = target.photoWidth;
    const int32_t height = target.photoHeight;
    int32_t newWidth = 0;
    int32_t newHeight = 0;
    // Each photo is at least one of landscape or square-or-portrait, so one of the two orientation
    // blocks always resets this flag before the maximum rules run.
    bool printed = true;
    // These lambdas keep the photo's aspect ratio. For example, on a 4000x3000 photo,
    // heightFor(2000) is 2000 / 4000 * 3000 = 1500, and widthFor(1500) is 1500 / 3000 * 4000 =
    // 2000.
    auto heightFor = [&](int32_t w) { return roundSize(static_cast<double>(w) / width * height); };
    auto widthFor = [&](int32_t h) { return roundSize(static_cast<double>(h) / height * width); };

    if (width >= height) {
        printed = false;
        if (keys.isSet("landscapeWidth")) {
            newWidth = keys.asInteger("landscapeWidth");
            newHeight = heightFor(newWidth);
            printed = true;
        }
    }
    // A square photo runs both rules, this one last.
    if (width <= height) {
        printed = false;
        if (keys.isSet("portraitHeight")) {
            newHeight = keys.asInteger("portraitHeight");
            newWidth = widthFor(newHeight);
            printed = true;
        }
    }
    // A maximum only applies when the photo exceeds it: maxHeight 3000 on a 3000-high photo leaves
    // the sizes from the earlier rules and clears the print flag.
    if (keys.isSet("maxHeight")) {
        printed = false;
        const int32_t maxHeight = keys.asInteger("maxHeight");
        if (maxHeight < height) {
            newHeight = maxHeight;
            newWidth = widthFor(newHeight);
            printed = true;
        }
    }
    if (keys.isSet("maxWidth")) {
        printed = false;
        const int32_t maxWidth = keys.asInteger("maxWidth");
        if (maxWidth < width) {
            newWidth = maxWidth;
            newHeight = heightFor(newWidth);
            printed = true;
        }
    }
    // With only one of the two set, the other follows the aspect ratio. For example, xsize 0 and
    // ysize 1500 on a 4000x3000 photo give 2000x1500.
    if (keys.isSet("xsize") || keys.isSet("ysize")) {
        newWidth = keys.asInteger("xsize");
        newHeight = keys.asInteger("ysize");
        if (newWidth == 0) newWidth = widthFor(newHeight);
        if (newHeight == 0) newHeight = heightFor(newWidth);
    }
    if (keys.isSet("scale")) {
        // Scale is a percentage of the photo's own size: 50 on 4000x3000 gives 2000x1500,
        // overriding every earlier rule.
        const double factor = keys.asInteger("scale") / 100.0;
        newWidth = roundSize(width * factor);
        newHeight = roundSize(height * factor);
    }
    if (keys.isSet("dpi")) {
        s.doNotChangeDPI = false;
        const int32_t dpi = keys.asInteger("dpi");
        const std::string select = keys.text("dpiselect");
        const int32_t resolution = target.photoDpi;
        // For a dpiselect value other than the three below, the factor stays 0.
        double factor = 0;
        // A photo without a resolution gives no factor rather than a
        // division by zero.
        if (resolution > 0) {
            // ALL rescales by the ratio of the two resolutions. For example, 150 dpi asked of a
            // 300 dpi photo gives a factor of 0.5.
            if (select == "ALL") {
                factor = static_cast<double>(dpi) / resolution;
            } else if (select == "SMALLER") {
                factor = static_cast<double>(dpi) / resolution;
                // SMALLER keeps the size and marks the resolution as unchanged when the asked dpi
                // is below the photo's. BIGGER below does the same when it is above.
                if (dpi < resolution) {
                    factor = 1;
                    s.doNotChangeDPI = true;
                }
            } else if (select == "BIGGER") {
                factor = static_cast<double>(dpi) / resolution;
                if (dpi > resolution) {
                    factor = 1;
                    s.doNotChangeDPI = true;
                }
            }
        }
        // The dpi factor fills in sizes only when no earlier rule produced any. The sum is taken
        // in 64 bits so that two large sizes cannot overflow to 0.
        if (static_cast<int64_t>(newWidth) + newHeight == 0) {
            newWidth = roundSize(width * factor);
            newHeight = roundSize(height * factor);
        }
    }

    // Every resize, even one that leaves the sizes at 0, asks the target for a fresh image.
    target.needFreshImage = true;
    s.resize = true;
    s.xsize = newWidth;
    s.ysize = newHeight;
    if (printed)
        line("Resize : " + str(width) + "x" + str(height) + " -> " + str(newWidth) + "x" +
             str(newHeight) + " [pixels]");
}

void readGeometry(const TKeys& keys, TKeyReadingTarget& target) {
    TEngineSettings& s = target.settings;
    // Only the exact text "FALSE" turns automatic orientation off; any other value leaves the
    // target's setting untouched.
    if (keys.text("autoRotate") == "FALSE") {
        target.setAutoOrientation(false);
        line("Automatic image orientation: Disabled ");
    }

    const std::string angle = keys.text("angle");
    // The angle is matched as exact text against six values. Anything else, such as "45" or "+90",
    // leaves s.rotate unchanged and prints nothing.
    if (angle == "90" || angle == "180" || angle == "270" || angle == "-90" || angle == "-180" ||
        angle == "-270") {
        s.rotate = rtl::StrToInt(angle);
        target.needFreshImage = true;
        writeEmptyLine();
        line("Rotate : " + angle + (s.rotate < 0 ? " degrees counter clockwise" : " degrees clockwise"));
    }

    if (keys.isSet("strAngle")) {
        const int32_t straighten = keys.asInteger("strAngle");
        // Straightening accepts only -19 to 19 degrees; values outside that are dropped without a
        // message.
        if (straighten > -20 && straighten < 20) {
            s.straighten = straighten;
            target.needFreshImage = true;
            writeEmptyLine();
            if (straighten < 0)
                line("Straightening : " + str(-static_cast<int64_t>(straighten)) + " degrees counter clockwise");
            else
                line("Straightening : " + str(straighten) + " degrees clockwise");
        }
    }

    // Mirror and flip are independent; both can be on, and each only ever sets its field to true.
    if (keys.isTrue("horizontal")) {
        target.needFreshImage = true;
        s.mirror = true;
        writeEmptyLine();
        line("Flip Horizontally : Enabled");
    }
    if (keys.isTrue("vertical")) {
        target.needFreshImage = true;
        s.flip = true;
        writeEmptyLine();
        line("Flip Vertically : Enabled");
    }
}

// The crop rectangle for the ratio a:b, centred, as large as fits. It is
// computed in the frame the crop will see: the crop runs after the resize
// and the rotation, so a quarter turn swaps width and height.
void applyCropRule(const TKeys& keys, TKeyReadingTarget& target) {
    // Needs s.rotate from readGeometry and xsize and ysize from applyResizeRules, so
    // readWorkflowKeys calls it after both.
    TEngineSettings& s = target.settings;
    int32_t a = keys.asInteger("cropx");
    int32_t b = keys.asInteger("cropy");
    int32_t photoWidth = target.photoWidth, photoHeight = target.photoHeight;
    int32_t sizeX = s.xsize, sizeY = s.ysize;
    // With a quarter turn the crop sees the rotated frame. For example, a 4000x3000 photo resized
    // to 2000x1500 and turned 90 degrees is cropped as 1500x2000.
    if (rotatesQuarter(s.rotate)) {
        std::swap(photoWidth, photoHeight);
        std::swap(sizeX, sizeY);
    }
    // The product is taken in 64 bits so that two large sizes cannot overflow. A target size
    // counts only when both sizes are nonzero.
    const bool hasTargetSize = static_cast<int64_t>(sizeX) * sizeY != 0;
    if (!hasTargetSize) {
        // The ratio is turned to match the frame's orientation: a 3:2 crop on a portrait frame
        // becomes 2:3.
        if (photoHeight > photoWidth) std::swap(a, b);
    } else if (sizeX < sizeY) {
        std::swap(a, b);
    }
    target.needFreshImage = true;
    const double wanted = static_cast<double>(a) / b;
    // A zero on either side is rejected here: b = 0 makes the ratio infinite and a = 0 makes it 0.
    // A key written as "00" passes isSet and still reaches this test.
    if (!std::isfinite(wanted) || wanted <= 0)
        throw rtl::EConvertError("'" + str(a) + "/" + str(b) + "' is not a valid crop ratio");

    const int32_t w = hasTargetSize ? sizeX : photoWidth;
    const int32_t h = hasTargetSize ? sizeY : photoHeight;
    const double current = static_cast<double>(w) / h;
    int32_t cropWidth, cropHeight, left, top;
    // Ratios are compared at two decimals, so frames within 0.005 of the wanted ratio crop the
    // width. Example: a 4000x3000 frame at 16:9 compares 133 with 178 and takes the else branch,
    // giving cropHeight = 2250 and top = 375.
    if (roundSize(current * 100) >= roundSize(wanted * 100)) {
        cropHeight = h;
        cropWidth = roundSize(h * wanted);
        left = roundSize((w - cropWidth) / 2.0);
        top = 0;
    } else {
        cropWidth = w;
        cropHeight = roundSize(w / wanted);
        left = 0;
        top = roundSize((h - cropHeight) / 2.0);
    }
    line("Crop to ratio : " + str(a) + "/" + str(b));
    s.cropxpos = left;
    s.cropypos = top;
    // The stored values are the last column and row, inclusive, not the width and height. For the
    // 16:9 example they are 3999 and 2624.
    s.cropwidth = left + cropWidth - 1;
    s.cropheight = top + cropHeight - 1;
}

void readDetail(const TKeys& keys, TEngineSettings& s) {
    // Each detail key is printed from its raw text, so a value such as "050" appears as written
    // while the number stored is 50.
    if (keys.isSet("deNoiseAmount")) {
        s.denoise = keys.asInteger("deNoiseAmount");
        writeEmptyLine();
        line("Clean and Noise Remove : " + keys.text("deNoiseAmount") + "/100%");
    }
    if (keys.isSet("sharpness")) {
        s.sharpening = keys.asInteger("sharpness");
        writeEmptyLine();
        line("Sharpness : " + keys.text("sharpness") + "%");
    }
    if (keys.isSet("softness")) {
        s.softening = keys.asInteger("softness");
        writeEmptyLine();
        line("Softness : " + keys.text("softness") + "%");
    }
    // Radius and threshold are read only when the amount is set; when the amount is "0" they are
    // ignored.
    if (keys.isSet("usmAmount")) {
        s.doUsm = true;
        s.usmAmount = keys.asInteger("usmAmount");
        s.usmRadius = keys.asInteger("usmRadius");
        s.usmThreshold = keys.asInteger("usmThreshold");
        writeEmptyLine();
        line("Unsharp masking: Amount: " + keys.text("usmAmount") + "/100%     Radius: " +
             keys.text("usmRadius") + "/250 pixels  Threshold: " + keys.text("usmThreshold") + "/255");
    }
    if (keys.isTrue("mbEnabled")) {
        s.domotionBlur = true;
        s.motionBlurAngle = keys.asInteger("mbAngle");
        s.motionBlurRadius = keys.asInteger("mbDistance");
        // The sigma is fixed; the settings file has no key for it.
        s.motionBlurSigma = 7;
        writeEmptyLine();
        line("Motion Blur: Angle: " + keys.text("mbAngle") + "/360 [degrees]  Distance: " +
             keys.text("mbDistance") + " pixels");
    }
}

void readOutputOptions(const TKeys& keys, TKeyReadingTarget& target) {
    TEngineSettings& s = target.settings;
    // The output format is compared as exact lower-case text, including the dot, so only ".tif"
    // and ".jpg" get these options.
    const bool tiff = target.outputformat == ".tif";
    const bool jpeg = target.outputformat == ".jpg";
    if (tiff) {
        const std::string compression = keys.text("tiffcompression");
        target.setTiffCompression(compression);
        writeEmptyLine();
        line("TIFF Compression: " + compression + "% ");
    }
    if (jpeg) {
        const bool optimized = keys.isTrue("jpegoptimized");
        const bool progressive = keys.isTrue("jpegprogressive");
        target.setJpegQuality(keys.asInteger("jpegquality"), optimized, progressive);
        writeEmptyLine();
        line("JPEG Quality: " + keys.text("jpegquality") + "% ");
        if (optimized) line("JPEG Baseline Optimized");
        if (progressive) line("JPEG Interlaced Progressive");
    }

    const std::string xmpFile = keys.text("xmpFileName");
    if (!xmpFile.empty()) {
        writeEmptyLine();
        // A missing XMP file stops the reading with EFOpenError before anything is handed to the
        // target.
        if (!rtl::FileExists(xmpFile)) throw rtl::EFOpenError("XMP file not found");
        target.setXMPmetadataFromFile(xmpFile);
        line("Include XMP-metadata from file :  " + xmpFile);
        line(" to output image");
    }

    const std::string profile = keys.text("iccprofile");
    // The profile is used only for JPEG or TIFF output; for any other format the key is ignored
    // without a message.
    if ((jpeg || tiff) && !profile.empty()) {
        writeEmptyLine();
        if (!rtl::FileExists(profile)) throw rtl::EFOpenError("ICC profile file not found");
        rtl::CheckInputFile(profile);
        s.cms = true;
        // The colour tool runs as a child process: give it a full path.
        s.iccprofile = rtl::ExpandFileName(profile);
        s.intent = rtl::Trim(keys.text("renderingIntent"));
        s.blackpoint = keys.asBoolean("useBlackPoint");
        line("Color management for output file : Enabled ");
        line("ICC profile : " + profile);
        line("Rendering intent : " + s.intent);
        line(std::string("Black point compensation : ") + (s.blackpoint ? "ON" : "OFF"));
    }

    // Like watermarkTile, only the exact text "1" turns this on; "TRUE" does not.
    if (keys.text("setCanvasSize") == "1") {
        s.canvas_size = true;
        line("Canvas size");
    }
}

}  // namespace

// Fills target.settings from the parser's values and writes one status line for each setting taken
// up. The parser must already hold values from readSettings; otherwise the first read throws
// EListError.
void readWorkflowKeys(const TConfigParser& parser, TKeyReadingTarget& target) {
    const TKeys keys(parser);
    TEngineSettings& s = target.settings;

    readAutomaticCorrection(keys, s);
    readManualColor(keys, s);
    readColorGrading(keys, s);
    readReconstruction(keys, s);
    readHighlightGuard(keys, s);
    readSelectiveColor(keys, s, target.settingsFile);
    readEffects(keys, s);

    // The resolution is stored and printed here, before the resize rules, which use the same key
    // to derive sizes.
    if (keys.isSet("dpi")) {
        s.dpi = keys.asInteger("dpi");
        line("Resolution : " + str(target.photoDpi) + "dpi -> " + keys.text("dpi") + " dpi");
    }
    // Any one of these keys runs the resize rules; "dpi" alone is enough, and its factor then sets
    // the sizes.
    static constexpr const char* sizeKeys[] = {"scale",    "xsize",          "ysize",         "dpi",
                                               "maxHeight", "maxWidth", "portraitHeight", "landscapeWidth"};
    bool anySize = false;
    for (const char* key : sizeKeys) anySize = anySize || keys.isSet(key);
    if (anySize) applyResizeRules(keys, target);

    // The geometry must run before the crop rule, because the crop needs the rotation angle stored
    // here.
    readGeometry(keys, target);
    // The crop rule runs only when both parts of the ratio are set, after the resize and rotation
    // it depends on.
    if (keys.isSet("cropx") && keys.isSet("cropy")) applyCropRule(keys, target);
    readDetail(keys, s);
    readOutputOptions(keys, target);
}

}  // namespace engine
