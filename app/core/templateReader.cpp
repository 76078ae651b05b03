/*
 * Turns an output template into settings for the adjustment panel and the output state, in two
 * stages. readTemplatePlan either returns a built-in entry (disable, automatic) or finds the
 * template's INI file and builds a TtemplatePlan with templatePlanFromIni. Each group is read only
 * when its "Glimora" switch is exactly "TRUE", and each number is clamped to the range of the box
 * that shows it. applyTemplatePlan then resets every template group, writes each group the plan
 * holds into the panel's boxes and record, and starts processing once at the end. loadFromIniFile
 * chains the two stages, checking file existence with rtl::FileExists.
 */
#include "app/core/templateReader.h"

#include "app/core/outputOptionRules.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <system_error>

#include "app/core/adjustmentPanelModel.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"

namespace glimora {

namespace {

// Every comparison of a value with a word is exact: "true" is not "TRUE".
bool isTrue(const rtl::TIniFile& ini, const char* section, const char* key) {
    return ini.ReadString(section, key, "") == "TRUE";
}

// An absent key, and a value that is no whole number, give the default. A
// whole number too large for an integer comes in at the integer's nearer
// end, so that the box's range then brings it to the box's nearer end as
// any other number beyond it.
int readInt(const rtl::TIniFile& ini, const char* section, const char* key, int fallback) {
    const auto value = ini.find(section, key);
    return value ? rtl::StrToIntSaturatedDef(*value, fallback) : fallback;
}

int negated(int value) {
    // The negation is done in 64 bits because negating INT32_MIN does not fit in an int:
    // -2147483648 becomes 2147483648, and the clamp brings it down to 2147483647. readRotate
    // negates both of the file's angles with this before using them.
    return int(std::clamp<int64_t>(-int64_t(value), std::numeric_limits<int32_t>::min(),
                                   std::numeric_limits<int32_t>::max()));
}

// A hand-made file may hold numbers the panel's boxes cannot show: each
// comes in as its box takes it, clamped to the box's range, so the box and
// what reaches the engine agree.
int inBox(Tbox box, int value) {
    const TboxRange range = boxRange(box);
    return std::clamp(value, range.minimum, range.maximum);
}

// The panel turns by quarter turns and comes back to no turn past 270
// either way, so whole turns drop out of a quarter-turn angle. Any other
// angle is no turn the panel can make: none.
std::optional<int> quarterTurn(int angle) {
    // C++ % keeps the sign of the dividend, so 450 gives 90 while -450 gives -90: negative turns
    // stay negative. An angle of 45 gives nothing, which readRotate turns into 0.
    if (angle % 90 != 0) return std::nullopt;
    return angle % 360;
}

constexpr const char* Intents[] = {"PERCEPTUAL", "RELATIVE COLORIMETRIC", "SATURATION", "ABSOLUTE COLORIMETRIC"};

// The file's intent carries the black preservation the writer appended;
// both come back. Absolute colorimetric has no black preservation.
void readIntent(const std::string& value, TcolourManagementPlan& plan) {
    // A suffix follows the intent after a blank, so "PERCEPTUAL BLACK INK" gives perceptual with
    // black ink. A value that matches nothing, such as "ABSOLUTE COLORIMETRIC BLACK INK", leaves
    // both plan fields unset, and applyColourManagement then keeps the output's current ones.
    static const std::pair<const char*, BlackPreservation> suffixes[] = {
        {" BLACK PLANE", BlackPreservation::BlackPlane}, {" BLACK INK", BlackPreservation::BlackInk}};
    for (const char* intent : Intents) {
        const std::string plain = intent;
        const bool absolute = plain == "ABSOLUTE COLORIMETRIC";
        if (value == plain) {
            plan.intent = plain;
            plan.blackPreservation = BlackPreservation::Disabled;
            return;
        }
        for (const auto& [suffix, preservation] : suffixes) {
            if (!absolute && value == plain + suffix) {
                plan.intent = plain;
                plan.blackPreservation = preservation;
                return;
            }
        }
    }
}

TcolourPlan readColour(const rtl::TIniFile& ini) {
    TcolourPlan c;
    c.autoWB = isTrue(ini, "ColorCorrection", "autoWB");
    c.autoExposure = isTrue(ini, "ColorCorrection", "autoExposure");
    // One consistent master switch: on when the file says so or when one
    // of the automatic corrections it governs is on.
    c.masterOn = isTrue(ini, "Glimora", "automaticSwitch") || c.autoWB || c.autoExposure;
    c.dynamics = isTrue(ini, "DynamicsEnhancement", "DoDynamicsEnhancement");
    // Only the exact word "DEEP" turns dark shadows on; any other value, or no value, leaves them
    // off.
    c.darkShadows = ini.ReadString("DynamicsEnhancement", "DynamicsContrast", "") == "DEEP";
    c.blur = inBox(Tbox::dynamics_blur_spinbox, readInt(ini, "DynamicsEnhancement", "DynamicsBlur", 9));
    c.intensity = inBox(Tbox::SpinBox11, readInt(ini, "ColorCorrection", "intensity", 100));
    c.exposure = inBox(Tbox::SpinBox12, readInt(ini, "ColorCorrection", "exposure", 0));
    c.contrast = inBox(Tbox::SpinBox13, readInt(ini, "ColorCorrection", "contrast", 0));
    // A preset name that findEqPreset does not know leaves eqPreset empty, so applyColour clicks
    // no preset and only the band values apply.
    const std::string preset = ini.ReadString("Glimora", "eqBOX", NeutralEqPreset);
    if (findEqPreset(preset)) c.eqPreset = preset;
    // Keys eq1 to eq10 feed bands 0 to 9; a missing key gives 0 after clamping.
    for (int band = 0; band < 10; ++band) {
        const std::string key = "eq" + std::to_string(band + 1);
        c.bands[size_t(band)] = inBox(bandBox(band), readInt(ini, "ColorCorrection", key.c_str(), 0));
    }
    return c;
}

TcolourManagementPlan readColourManagement(const rtl::TIniFile& ini, const TfileExists& fileExists) {
    TcolourManagementPlan m;
    readIntent(ini.ReadString("ColorManagement", "renderingIntent", "PERCEPTUAL"), m);
    m.blackPoint = ini.ReadString("ColorManagement", "useBlackPoint", "FALSE") == "TRUE";
    m.useSrgb = isTrue(ini, "Glimora", "useSrgb");
    m.iccprofile = ini.ReadString("ColorManagement", "iccprofile", "");
    // Existence is checked only for a non-empty path. applyColourManagement falls back to sRGB
    // when the profile file is missing.
    m.iccprofileExists = !m.iccprofile.empty() && fileExists(m.iccprofile);
    return m;
}

TrotatePlan readRotate(const rtl::TIniFile& ini) {
    TrotatePlan p;
    // Example: a stored angle of 90 is negated to -90 and stays -90; a stored angle of 720 becomes
    // -720, whose remainder is 0, so no turn.
    p.rotate = quarterTurn(negated(readInt(ini, "Rotate", "angle", 0))).value_or(0);
    p.straighten = inBox(Tbox::NumberBox6, negated(readInt(ini, "Straighten", "strAngle", 0)));
    p.mirror = ini.ReadString("Flip", "horizontal", "FALSE") == "TRUE";
    p.flip = ini.ReadString("Flip", "vertical", "FALSE") == "TRUE";
    return p;
}

// A width below one pixel is no size to resize to (the engine reads 0 as
// no resize at all): the group is left out.
std::optional<TresizePlan> readResize(const rtl::TIniFile& ini) {
    TresizePlan p;
    // A missing xsize reads as 100. Zero or a negative value drops the whole resize group,
    // including its dpi.
    const int xsize = readInt(ini, "Resize", "xsize", 100);
    if (xsize < 1) return std::nullopt;
    p.xsize = inBox(Tbox::NumberBox1, xsize);
    const int dpi = readInt(ini, "Resolution", "dpi", 0);
    // A dpi of zero or less leaves the plan without one, so applyResize does not touch the panel's
    // resolution.
    if (dpi > 0) p.dpi = inBox(Tbox::SpinBox14, dpi);
    return p;
}

std::optional<TsharpenPlan> readSharpen(const rtl::TIniFile& ini) {
    TsharpenPlan p;
    // When unsharp masking is chosen, an amount of zero or less drops the whole sharpen group; it
    // does not fall back to plain sharpness.
    if (ini.ReadString("Glimora", "useUSM", "FALSE") == "TRUE") {
        const int amount = readInt(ini, "UnSharpMask", "usmAmount", 0);
        if (amount <= 0) return std::nullopt;
        p.usm = true;
        p.usmAmount = inBox(Tbox::usmAmount, amount);
        p.usmRadius = inBox(Tbox::usmRadius, readInt(ini, "UnSharpMask", "usmRadius", 0));
        p.usmThreshold = inBox(Tbox::usmThreshold, readInt(ini, "UnSharpMask", "usmThreshold", 0));
        return p;
    }
    const int sharpness = readInt(ini, "Sharpen", "sharpness", 0);
    // Plain sharpness of zero or less also means no sharpen group at all.
    if (sharpness <= 0) return std::nullopt;
    p.sharpness = inBox(Tbox::SpinBox15, sharpness);
    return p;
}

TdenoisePlan readDenoise(const rtl::TIniFile& ini) {
    TdenoisePlan p;
    // The denoise amount is always set (a missing key gives 0). The radius is set only when it is
    // positive.
    p.denoise = inBox(Tbox::spinbox16, readInt(ini, "DeNoise", "deNoiseAmount", 0));
    // The writer stores the noise filter's radius as the softness.
    const int radius = readInt(ini, "Soften", "softness", 0);
    if (radius > 0) p.noiseRadius = inBox(Tbox::SpinBox17, radius);
    return p;
}

TblackWhitePlan readBlackWhite(const rtl::TIniFile& ini) {
    TblackWhitePlan p;
    p.red = inBox(Tbox::SpinBox18, readInt(ini, "BlackWhite", "bwred", 21));
    p.green = inBox(Tbox::SpinBox19, readInt(ini, "BlackWhite", "bwgreen", 71));
    p.blue = inBox(Tbox::SpinBox20, readInt(ini, "BlackWhite", "bwblue", 8));
    p.contrast = inBox(Tbox::SpinBox21, readInt(ini, "BlackWhite", "bwcontrast", 0));
    return p;
}

TwatermarkPlan readWatermark(const rtl::TIniFile& ini) {
    TwatermarkPlan p;
    // The image path is checked later: templatePlanFromIni keeps the watermark only when
    // fileExists accepts this path.
    p.file = ini.ReadString("Watermark", "watermarkImage", "NULL");
    // applyWatermark uses the position only when it appears in watermarkPositions; otherwise the
    // reset position stays.
    p.position = ini.ReadString("Watermark", "watermarkPos", "SW");
    p.opacity = inBox(Tbox::SpinBox23, readInt(ini, "Watermark", "watermarkOpacity", 100));
    p.fit = isTrue(ini, "Watermark", "watermarkScale");
    return p;
}

}  // namespace

TtemplatePlan templatePlanFromIni(const rtl::TIniFile& ini, const TfileExists& fileExists) {
    TtemplatePlan plan;
    // A group whose switch is not exactly "TRUE" stays empty in the plan, so after
    // applyTemplatePlan resets it, that group keeps its reset values.
    const auto gate = [&](const char* key) { return isTrue(ini, "Glimora", key); };
    if (gate("useColorTools")) plan.colour = readColour(ini);
    if (gate("useCOLORMANAGEMENT")) plan.colourManagement = readColourManagement(ini, fileExists);
    if (gate("useRotateTools")) plan.rotate = readRotate(ini);
    if (gate("useResizeTools")) plan.resize = readResize(ini);
    if (gate("useSharpenTools")) plan.sharpen = readSharpen(ini);
    if (gate("useDenoiseTools")) plan.denoise = readDenoise(ini);
    // Black and white needs both its group switch and bwconvert; a watermark needs its switch,
    // addWatermark and an existing image.
    if (gate("useBWTools") && isTrue(ini, "BlackWhite", "bwconvert")) plan.blackWhite = readBlackWhite(ini);
    if (gate("useWatermarkTools") && isTrue(ini, "Watermark", "addWatermark")) {
        TwatermarkPlan watermark = readWatermark(ini);
        if (fileExists(watermark.file)) plan.watermark = std::move(watermark);
    }
    return plan;
}

bool isTemplateFileName(const std::string& fileName) {
    // A name must be longer than four characters, so ".ini" alone is rejected. Only the extension
    // is compared without regard to case.
    return fileName.size() > 4 && rtl::SameText(std::string_view(fileName).substr(fileName.size() - 4), ".ini");
}

std::string templateFilePath(const std::string& templatesFolder, const std::string& name) {
    const std::string usual = templatesFolder + "/" + name + ".ini";
    if (rtl::FileExists(usual)) return usual;
    // Files copied in by hand may end in ".INI" or any other case of it.
    namespace fs = std::filesystem;
    std::error_code error;
    // The error_code overloads make an unreadable or missing folder end the loop instead of
    // throwing; the usual path is then returned even though it does not exist.
    for (fs::directory_iterator it(templatesFolder, error), end; !error && it != end; it.increment(error)) {
        const std::string fileName = it->path().filename().string();
        std::error_code typeError;
        // The template name must match exactly; only the extension's case may differ. Example:
        // "Portrait" finds "Portrait.INI" but not "portrait.ini". A failed type check counts as
        // not a regular file.
        if (fileName.size() == name.size() + 4 && fileName.compare(0, name.size(), name) == 0 &&
            isTemplateFileName(fileName) && it->is_regular_file(typeError))
            return templatesFolder + "/" + fileName;
    }
    return usual;
}

TtemplatePlan readTemplatePlan(const std::string& name, const std::string& templatesFolder,
                               const TfileExists& fileExists) {
    TtemplatePlan builtIn;
    // The two built-in entries are answered without touching the disk or the templates folder.
    if (name == DisableEntry || name == AutomaticEntry) {
        builtIn.kind = name == DisableEntry ? TtemplateKind::Disable : TtemplateKind::Automatic;
        return builtIn;
    }
    return templatePlanFromIni(rtl::TIniFile(templateFilePath(templatesFolder, name)), fileExists);
}

namespace {

constexpr const char* TemplateGroups[] = {"color", "coloreq", "rotate", "resize", "sharpen",
                                          "denoise", "redeye", "bw", "addwatermark"};

void resetTemplateGroups(TadjustmentPanelModel& panel) {
    // Every group is reset before any template is applied, so a template never inherits values
    // from the previous one.
    for (const char* group : TemplateGroups) panel.resetAdjustments(group);
    panel.adjustmentsValues.needFreshImage = true;
}

// Converted outputs are JPEG or TIFF only: switched on, another format
// becomes JPEG.
void setColourManagementSwitch(ToutputTemplateState& output, bool on) {
    output.colourManagementOn = on;
    setIccSwitch(on, output.outputs, output.controls);
}

// A number the template sets, in the record and in the box that shows it.
void setShown(TadjustmentPanelModel& panel, Tbox box, int32_t& field, int32_t value) {
    // Writing the record and the box together keeps what the engine receives equal to what the
    // panel shows.
    field = value;
    panel.setBox(box, value);
}

void applyColour(const TcolourPlan& c, TadjustmentPanelModel& panel) {
    panel.automatic_color_correction_used = c.masterOn;
    panel.automaticWBused = c.autoWB;
    panel.automaticExposureUsed = c.autoExposure;
    panel.dynamicEnhancementUsed = c.dynamics;
    panel.buttons.Layout1 = c.dynamics;
    panel.dynamicEnhancementDarkShadows = c.darkShadows;
    panel.setBox(Tbox::dynamics_blur_spinbox, c.blur);
    panel.setBox(Tbox::SpinBox11, c.intensity);
    panel.setBox(Tbox::SpinBox12, c.exposure);
    panel.setBox(Tbox::SpinBox13, c.contrast);
    // The preset is clicked first, so the band values set next replace the preset's bands.
    if (c.eqPreset) panel.eqBoxClick(*c.eqPreset);
    // The file's bands win over the preset's.
    for (int band = 0; band < 10; ++band) panel.setBox(bandBox(band), c.bands[size_t(band)]);
    panel.pressLock("color");
}

void applyColourManagement(const TcolourManagementPlan& m, ToutputTemplateState& output) {
    auto& controls = output.controls;
    setColourManagementSwitch(output, true);
    if (m.intent) output.outputs.renderingIntent = *m.intent;
    if (m.blackPreservation) controls.blackPreservation = *m.blackPreservation;
    if (m.blackPoint) controls.blackPointBox = true;
    // The label is cleared first so the previous profile's name never stays shown; the sRGB branch
    // returns with it empty.
    output.profileLabel.clear();
    if (m.useSrgb) {
        controls.targetIsSRGB = true;
        return;
    }
    output.outputICCprofileFile = m.iccprofile;
    // A missing profile file still becomes outputICCprofileFile, but the target falls back to sRGB
    // and no label is shown.
    controls.targetIsSRGB = !m.iccprofileExists;
    if (m.iccprofileExists) output.profileLabel = rtl::ExtractFileName(m.iccprofile);
}

void applyRotate(const TrotatePlan& p, TadjustmentPanelModel& panel) {
    auto& r = panel.adjustmentsValues;
    r.rotate = p.rotate;
    setShown(panel, Tbox::NumberBox6, r.straigthen, p.straighten);
    // Mirror and flip are only ever switched on here; a template that says "FALSE" leaves the
    // reset values.
    if (p.mirror) r.mirror = true;
    if (p.flip) r.flip = true;
    panel.pressLock("rotate");
}

void applyResize(const TresizePlan& p, TadjustmentPanelModel& panel) {
    auto& r = panel.adjustmentsValues;
    r.resize = true;
    if (p.dpi) setShown(panel, Tbox::SpinBox14, r.dpi, *p.dpi);
    // The same width goes into both record fields and into the box.
    r.xSize = r.resizeX = p.xsize;
    panel.setBox(Tbox::NumberBox1, p.xsize);
    panel.setSize(true, false, false);
    panel.pressLock("resize");
}

void applySharpen(const TsharpenPlan& p, TadjustmentPanelModel& panel) {
    auto& r = panel.adjustmentsValues;
    // The sharpening mode is set before the values, and only the chosen mode's fields are written.
    panel.setSharpeningMode(p.usm);
    if (p.usm) {
        r.usm = true;
        setShown(panel, Tbox::usmAmount, r.usmAmount, p.usmAmount);
        setShown(panel, Tbox::usmRadius, r.usmRadius, p.usmRadius);
        setShown(panel, Tbox::usmThreshold, r.usmThreshold, p.usmThreshold);
    } else {
        setShown(panel, Tbox::SpinBox15, r.automaticSharpen, p.sharpness);
    }
    panel.pressLock("sharpen");
}

void applyDenoise(const TdenoisePlan& p, TadjustmentPanelModel& panel) {
    auto& r = panel.adjustmentsValues;
    setShown(panel, Tbox::spinbox16, r.denoise, p.denoise);
    if (p.noiseRadius) setShown(panel, Tbox::SpinBox17, r.blur, *p.noiseRadius);
    panel.pressLock("denoise");
}

void applyBlackWhite(const TblackWhitePlan& p, TadjustmentPanelModel& panel) {
    auto& r = panel.adjustmentsValues;
    r.convertToBW = panel.convertToBw = true;
    panel.buttons.Layout5 = true;
    setShown(panel, Tbox::SpinBox18, r.BWred, p.red);
    setShown(panel, Tbox::SpinBox19, r.BWgreen, p.green);
    setShown(panel, Tbox::SpinBox20, r.BWblue, p.blue);
    setShown(panel, Tbox::SpinBox21, r.BWcontrast, p.contrast);
    panel.pressLock("bw");
}

void applyWatermark(const TwatermarkPlan& p, TadjustmentPanelModel& panel) {
    auto& r = panel.adjustmentsValues;
    panel.buttons.Layout13 = true;
    panel.buttons.watermarkSwitchAvailable = true;
    r.addwatermark = panel.addWatermark = true;
    r.watermarkfile = panel.watermarkimagefile = p.file;
    // An unknown position leaves both the record's position and the panel's selection at their
    // reset values.
    const auto* position = std::find(watermarkPositions.begin(), watermarkPositions.end(), p.position);
    if (position != watermarkPositions.end()) {
        r.watermarkPOS = p.position;
        panel.watermarkPositionClick(int(position - watermarkPositions.begin()));
    }
    r.watermarkOpacity = p.opacity;
    panel.setBox(Tbox::SpinBox23, p.opacity);
    r.watermarkFit = p.fit;
    // The click toggles the fit, so it is sent only when the current state differs from the
    // template's.
    if (panel.watermarkFitChecked() != p.fit) panel.watermarkFitClick();
    panel.pressLock("addwatermark");
}

void applyDisablingEntry(TadjustmentPanelModel& panel) {
    panel.automatic_color_correction_used = false;
    panel.automaticWBused = panel.automaticExposureUsed = panel.dynamicEnhancementUsed = false;
    panel.buttons.Layout1 = false;
    panel.dynamicEnhancementDarkShadows = false;
    panel.setBox(Tbox::SpinBox11, 100);
    panel.setBox(Tbox::SpinBox12, 0);
    panel.setBox(Tbox::SpinBox13, 0);
    // The neutral preset stays current: later files name it, not the last
    // preset of the row.
    panel.resetEQbox();
    for (int band = 0; band < 10; ++band) panel.setBox(bandBox(band), 0);
    panel.pressLock("color");
}

}  // namespace

void applyTemplatePlan(const TtemplatePlan& plan, TadjustmentPanelModel& panel, ToutputTemplateState& output) {
    // wait_to_start stays true across the reset and every apply step, and is cleared only before
    // the single startProcessing call at the end.
    panel.wait_to_start = true;
    resetTemplateGroups(panel);
    if (plan.kind == TtemplateKind::Disable) {
        applyDisablingEntry(panel);
    } else if (plan.kind == TtemplateKind::File) {
        // Colour management is switched off first, so only a template that has the
        // colour-management group turns it on. The automatic entry does nothing beyond the reset
        // and processing.
        setColourManagementSwitch(output, false);
        if (plan.colour) applyColour(*plan.colour, panel);
        if (plan.colourManagement) applyColourManagement(*plan.colourManagement, output);
        if (plan.rotate) applyRotate(*plan.rotate, panel);
        if (plan.resize) applyResize(*plan.resize, panel);
        if (plan.sharpen) applySharpen(*plan.sharpen, panel);
        if (plan.denoise) applyDenoise(*plan.denoise, panel);
        if (plan.blackWhite) applyBlackWhite(*plan.blackWhite, panel);
        if (plan.watermark) applyWatermark(*plan.watermark, panel);
    }
    panel.wait_to_start = false;
    panel.adjustmentsValues.needFreshImage = true;
    panel.startProcessing();
}

void loadFromIniFile(const std::string& name, const std::string& templatesFolder, TadjustmentPanelModel& panel,
                     ToutputTemplateState& output) {
    // The existence check is passed in as a function; here it is the real file system check, used
    // both for the ICC profile and for the watermark image.
    const auto exists = [](const std::string& path) { return rtl::FileExists(path); };
    applyTemplatePlan(readTemplatePlan(name, templatesFolder, exists), panel, output);
}

}  // namespace glimora
