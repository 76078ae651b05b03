/*
 * Models the adjustment panel: clamped box values, a lock flag per group, button and tool states,
 * and the adjustmentsValues record handed to processing. Gestures on tracks, boxes, switches and
 * buttons change these, then usually call startProcessing. That call copies the boxes into the
 * record through readAdjustments and asks the host to process. The host is optional, and every
 * call through it is skipped when it is null. It supplies the view's selection, questions to the
 * user and indicator refreshes. wait_to_start blocks processing while resetAdjustmentsControls
 * resets the groups.
 */
#include "app/core/adjustmentPanelModel.h"

#include <algorithm>

#include "platform/rtl/FileNames.h"

namespace glimora {

namespace {

// Track numbers as the rest of this file counts them, from 1 to 17.
constexpr int StrengthTrack = 11;
constexpr int StraightenTrack = 14;

// Relies on the enum order: every box up to SpinBox10 is one of the ten bands, all sharing the
// range -99 to 99.
bool isBand(Tbox b) { return int(b) <= int(Tbox::SpinBox10); }

// Boxes whose Enter or plus/minus release starts processing.
bool processesOnGesture(Tbox b) {
    // Also relies on the enum order: every box up to dynamics_blur_spinbox, plus three named ones
    // further on.
    return int(b) <= int(Tbox::dynamics_blur_spinbox) || b == Tbox::SpinBox15 || b == Tbox::spinbox16 ||
           b == Tbox::SpinBox17;
}

bool isBlackAndWhiteBox(Tbox b) { return int(b) >= int(Tbox::SpinBox18) && int(b) <= int(Tbox::SpinBox21); }

// The box a track shows, or none for the straightening track's own box.
Tbox boxOfTrack(int track) {
    // Tracks 1 to 13 map by position, for example track 1 to Tbox(0) and track 13 to Tbox(12). Any
    // track not matched below, 17 or otherwise, falls to SpinBox17.
    if (track >= 1 && track <= 13) return Tbox(track - 1);
    switch (track) {
    case StraightenTrack: return Tbox::NumberBox6;
    case 15: return Tbox::SpinBox15;
    case 16: return Tbox::spinbox16;
    default: return Tbox::SpinBox17;
    }
}

}  // namespace

TboxRange boxRange(Tbox b) {
    // The band test comes before the switch, so the bands need no cases there.
    if (isBand(b)) return {-99, 99};
    switch (b) {
    case Tbox::SpinBox11: return {0, 100};
    case Tbox::SpinBox12:
    case Tbox::SpinBox13: return {-99, 99};
    case Tbox::dynamics_blur_spinbox: return {1, 99};
    case Tbox::NumberBox6: return {-MaxStraightenAngle, MaxStraightenAngle};
    case Tbox::NumberBox1:
    case Tbox::NumberBox2: return {1, 100000};
    case Tbox::SpinBox14: return {10, 5000};
    case Tbox::NumberBox4:
    case Tbox::NumberBox5: return {0, 100000};
    case Tbox::SpinBox15: return {0, 100};
    case Tbox::usmAmount: return {1, 500};
    case Tbox::usmRadius:
    case Tbox::usmThreshold: return {1, 1000};
    case Tbox::spinbox16: return {0, 100};
    case Tbox::SpinBox17: return {1, 10};
    case Tbox::SpinBox18:
    case Tbox::SpinBox19:
    case Tbox::SpinBox20: return {0, 100};
    case Tbox::SpinBox21: return {-100, 100};
    case Tbox::SpinBox23: return {1, 100};
    // A box without a case has the range 0 to 0, so setBox always stores 0 in it.
    default: return {0, 0};
    }
}

TboxRange trackRange(int track) {
    // Track 12 alone has a range of its own, not taken from its box; whatever it sends is still
    // clamped by setBox.
    if (track == 12) return {-110, 110};
    if (track == StraightenTrack) return boxRange(Tbox::NumberBox6);
    return boxRange(boxOfTrack(track));
}

// watermarkPosition_ indexes this table; the reset sets 8, which is "SW".
const std::array<const char*, 9> watermarkPositions = {"NE", "N", "NW", "E", "C", "W", "SE", "S", "SW"};

// Each value below goes through setBox and so lands inside its box's range.
TadjustmentPanelModel::TadjustmentPanelModel() : adjustmentsValues(creationAdjustments()) {
    // The controls as the form creates them, before the first photo's reset.
    setBox(Tbox::SpinBox11, 100);
    setBox(Tbox::dynamics_blur_spinbox, 9);
    setBox(Tbox::NumberBox1, 1);
    setBox(Tbox::NumberBox2, 1);
    setBox(Tbox::SpinBox14, 72);
    setBox(Tbox::usmAmount, 50);
    setBox(Tbox::usmRadius, 5);
    setBox(Tbox::usmThreshold, 4);
    setBox(Tbox::SpinBox17, 1);
    setBox(Tbox::SpinBox18, 21);
    setBox(Tbox::SpinBox19, 71);
    setBox(Tbox::SpinBox20, 8);
    setBox(Tbox::SpinBox23, 100);
}

void TadjustmentPanelModel::setBox(Tbox b, int value) {
    const TboxRange range = boxRange(b);
    // Every stored value is kept inside its range; for example setBox(SpinBox17, 0) stores 1,
    // because that range is 1 to 10.
    boxes_[size_t(b)] = std::clamp(value, range.minimum, range.maximum);
}

int TadjustmentPanelModel::trackValue(int track) const {
    const int value = box(boxOfTrack(track));
    // Tracks 1 to 10 show their box with the sign reversed: a box holding 30 puts the thumb at
    // -30. The moves negate again before storing.
    return track <= 10 ? -value : value;
}

bool TadjustmentPanelModel::isLocked(const std::string& group) const {
    const auto it = locks_.find(group);
    // A group never set counts as unlocked.
    return it != locks_.end() && it->second;
}

void TadjustmentPanelModel::setLocked(const std::string& group, bool locked) { locks_[group] = locked; }

// ---- Processing trigger ----

void TadjustmentPanelModel::startProcessing() {
    // Set by resetAdjustmentsControls, so resets reached during it start no processing.
    if (wait_to_start) return;
    // The master flag is dropped once none of its three parts is on.
    if (automatic_color_correction_used && !automaticWBused && !automaticExposureUsed && !dynamicEnhancementUsed)
        automatic_color_correction_used = false;
    // The record is filled before the host processes, so processing sees the boxes as they are
    // now.
    readAdjustments();
    if (host_) host_->processPhoto();
}

void TadjustmentPanelModel::readAdjustments() {
    auto& r = adjustmentsValues;
    r.automaticWB = automaticWBused;
    r.automaticExposure = automaticExposureUsed;
    r.dynamicsEnhancements = dynamicEnhancementUsed;
    r.dynamicsEnhancementsDarkShadows = dynamicEnhancementDarkShadows;
    r.dynamicsEnhancementsBlur = box(Tbox::dynamics_blur_spinbox);
    r.convertToBW = convertToBw;
    r.exposure = box(Tbox::SpinBox12);
    r.contrast = box(Tbox::SpinBox13);
    r.intensity = box(Tbox::SpinBox11);
    int32_t* bands[] = {&r.eq1, &r.eq2, &r.eq3, &r.eq4, &r.eq5, &r.eq6, &r.eq7, &r.eq8, &r.eq9, &r.eq10};
    for (int band = 0; band < 10; ++band) *bands[band] = box(bandBox(band));
    r.watermarkfile = watermarkimagefile;
    r.BWred = box(Tbox::SpinBox18);
    r.BWgreen = box(Tbox::SpinBox19);
    r.BWblue = box(Tbox::SpinBox20);
    r.BWcontrast = box(Tbox::SpinBox21);
    r.addwatermark = addWatermark;
    // At -1, the result of an unknown code in setWatermarkPosition, the record keeps its previous
    // position.
    if (watermarkPosition_ >= 0) r.watermarkPOS = watermarkPositions[size_t(watermarkPosition_)];
    r.watermarkFit = watermarkFit_;
    r.watermarkOpacity = box(Tbox::SpinBox23);
    r.straigthen = box(Tbox::NumberBox6);
    r.xSize = box(Tbox::NumberBox1);
    r.ySize = box(Tbox::NumberBox2);
    r.dpi = box(Tbox::SpinBox14);
    // With no crop in use, the crop buttons' layout is shown again.
    if (!r.crop) buttons.hideCropButtonLayout = false;
    // The unsharp-mask values are copied only while that mask is applied; otherwise the record
    // keeps older ones.
    if (r.usm) {
        r.usmAmount = box(Tbox::usmAmount);
        r.usmRadius = box(Tbox::usmRadius);
        r.usmThreshold = box(Tbox::usmThreshold);
    }
    r.automaticSharpen = box(Tbox::SpinBox15);
    r.denoise = box(Tbox::spinbox16);
    r.blur = box(Tbox::SpinBox17);
}

// ---- Tracks and boxes ----

int TadjustmentPanelModel::trackBarMouseMove(int track, int value) {
    // An out-of-range track returns its value unchanged and touches nothing.
    if (track < 1 || track > 17) return value;
    if (track > 13) {
        // The straightening, sharpening and noise boxes are bound to their
        // tracks: they follow the thumb, and nothing else happens until the
        // release.
        setBox(boxOfTrack(track), value);
        return value;
    }
    // The drag snaps near the ends, so 3 becomes 0 and 97 becomes 100. The release in
    // changeTrackValue snaps more widely, below 9 and above 90.
    if (track == StrengthTrack) {
        if (value < 5) value = 0;
        if (value > 95) value = 100;
    }
    setBox(boxOfTrack(track), track <= 10 ? -value : value);
    // Tells the following changeTrackValue that the box already holds the dragged value.
    doNotMoveSlider = true;
    return value;
}

void TadjustmentPanelModel::changeTrackValue(int track, int value) {
    if (track < 1 || track > 17) return;
    if (track == StraightenTrack) {
        changeTrackValueStraigthen(value);
        return;
    }
    // After a drag, the release leaves the box as the drag stored it. For example, a drag of track
    // 11 to 7 stores 7, and the release keeps 7 rather than snapping it to 0. A release without a
    // drag stores and snaps the value itself.
    if (track >= 1 && track <= 13) {
        if (!doNotMoveSlider) {
            if (track == StrengthTrack) {
                if (value < 9) value = 0;
                if (value > 90) value = 100;
            }
            setBox(boxOfTrack(track), track <= 10 ? -value : value);
        }
    } else {
        // Tracks 15 to 17 store their value directly.
        setBox(boxOfTrack(track), value);
    }
    // Cleared on every release, so the next release without a drag stores its value again.
    doNotMoveSlider = false;
    startProcessing();
}

// For the size boxes, the edited one tells setSize which value stays fixed while the other
// dimension is recomputed.
void TadjustmentPanelModel::boxEdited(Tbox b, int value) {
    setBox(b, value);
    if (b == Tbox::NumberBox1) setSize(true, false, false);
    if (b == Tbox::NumberBox2) setSize(false, true, false);
    if (b == Tbox::SpinBox14) setSize(false, false, true);
}

void TadjustmentPanelModel::boxGesture(Tbox b, int value) {
    // The value is stored, and the size recomputed, before any processing reads the boxes.
    boxEdited(b, value);
    // Black-and-white shares and the watermark's opacity process on each
    // committed change (never per keystroke), only while their group is on.
    if (processesOnGesture(b) || (isBlackAndWhiteBox(b) && buttons.Layout5) ||
        (b == Tbox::SpinBox23 && buttons.Layout12 && buttons.Layout13))
        startProcessing();
}

// ---- Switches ----

void TadjustmentPanelModel::auto_color_correction_switch() {
    // All four flags take the same new value, the opposite of the master flag.
    const bool on = !automatic_color_correction_used;
    automatic_color_correction_used = automaticWBused = automaticExposureUsed = dynamicEnhancementUsed = on;
    buttons.Layout1 = on;
    startProcessing();
}

void TadjustmentPanelModel::colorCorrectionSwithc() {
    // Any single switch turns the master flag on; startProcessing clears it again when all three
    // parts are off.
    automatic_color_correction_used = true;
    automaticWBused = !automaticWBused;
    startProcessing();
}

void TadjustmentPanelModel::exposureCorrectionSwithc() {
    automatic_color_correction_used = true;
    automaticExposureUsed = !automaticExposureUsed;
    startProcessing();
}

void TadjustmentPanelModel::dynamicsEnhancementSwitch() {
    automatic_color_correction_used = true;
    dynamicEnhancementUsed = !dynamicEnhancementUsed;
    startProcessing();
    // Layout1 follows this switch alone, set after processing has started.
    buttons.Layout1 = dynamicEnhancementUsed;
}

void TadjustmentPanelModel::setShadowStyle(bool hard) {
    // Choosing the style already in force starts no processing.
    if (dynamicEnhancementDarkShadows == hard) return;  // the chosen radio does not react
    dynamicEnhancementDarkShadows = hard;
    startProcessing();
}

void TadjustmentPanelModel::convertToBWswitch() {
    convertToBw = !convertToBw;
    startProcessing();
    buttons.Layout5 = convertToBw;
}

void TadjustmentPanelModel::addWatermarkSwitch() {
    // The switch does nothing until a watermark file that exists has been chosen. The watermark
    // reset makes it unavailable again.
    if (!buttons.watermarkSwitchAvailable) return;
    addWatermark = !addWatermark;
    buttons.Layout13 = addWatermark;
    startProcessing();
}

// ---- Equaliser ----

void TadjustmentPanelModel::eqBoxClick(const std::string& presetName) {
    // The selected preset stays pressed and does not react; a click on it
    // (a template naming the current one) changes nothing but the values.
    const TeqPreset* preset = findEqPreset(presetName);
    // An unknown preset name changes nothing, not even the current preset.
    if (preset == nullptr) return;
    // The neutral preset zeroes the bands through the eq reset instead of copying its own bands.
    if (presetName == NeutralEqPreset) {
        resetAdjustments("coloreq");
        current_eq_box = presetName;
        startProcessing();
        return;
    }
    current_eq_box = presetName;
    changeEQvalues(preset->bands);
}

// All ten bands are set first, so processing runs once, not once per band.
void TadjustmentPanelModel::changeEQvalues(const TeqBands& bands) {
    for (int band = 0; band < 10; ++band) setBox(bandBox(band), bands[size_t(band)]);
    startProcessing();
}

void TadjustmentPanelModel::resetEQbox() { current_eq_box = NeutralEqPreset; }

void TadjustmentPanelModel::eqResetClick() {
    resetAdjustments("coloreq");
    resetEQbox();
    startProcessing();
}

void TadjustmentPanelModel::loadColorCorrectionTemplate(const std::string& name) {
    resetAdjustments("color");
    resetAdjustments("coloreq");
    // An unknown template still resets colour and equaliser and processes, which leaves the
    // defaults. Bands at 0 in a template are skipped, but the reset has just set them to 0 anyway.
    if (const TcolorPreset* preset = findColorPreset(name)) {
        setBox(Tbox::SpinBox11, preset->strength);
        setBox(Tbox::SpinBox12, preset->exposure);
        setBox(Tbox::SpinBox13, preset->contrast);
        for (int band = 0; band < 10; ++band)
            if (preset->bands[size_t(band)] != 0) setBox(bandBox(band), preset->bands[size_t(band)]);
    }
    startProcessing();
}

// ---- Resets and locks ----

void TadjustmentPanelModel::resetButtonClick(const std::string& group) {
    // "color" also resets the equaliser. Rotate, resize, crop and red eye are reset through their
    // own buttons here, and any other name returns without processing.
    if (group == "color") {
        resetAdjustments("color");
        resetAdjustments("coloreq");
    } else if (group == "sharpen" || group == "denoise" || group == "bw" || group == "addwatermark") {
        resetAdjustments(group);
    } else {
        return;
    }
    startProcessing();
}

void TadjustmentPanelModel::lockClick(const std::string& group) {
    // A toggle; the host then refreshes the indicators.
    setLocked(group, !isLocked(group));
    if (host_) host_->setButtonsIndicators();
}

void TadjustmentPanelModel::pressLock(const std::string& group) {
    setLocked(group, true);
    // The equaliser's lock always follows the colour lock after a press.
    setLocked("coloreq", isLocked("color"));
    if (host_) host_->setButtonsIndicators();
}

TindicatorStates TadjustmentPanelModel::setButtonsIndicators() {
    // The same rule is kept before the indicators are computed from the record and the locks.
    setLocked("coloreq", isLocked("color"));
    return computeIndicators(adjustmentsValues, locks_);
}

// Each branch resets both the panel's boxes and flags and the matching fields of the record. An
// unknown name touches nothing but the flag at the end.
void TadjustmentPanelModel::resetAdjustments(const std::string& name) {
    auto& r = adjustmentsValues;
    if (name == "color") {
        // The reset strength is 75, unlike the 100 the constructor sets.
        setBox(Tbox::SpinBox11, 75);
        setBox(Tbox::SpinBox12, 0);
        setBox(Tbox::SpinBox13, 0);
        buttons.Layout1 = true;
        setLocked("color", false);
        // Record and panel flags are both set on, so the master-flag check in startProcessing
        // keeps colour correction on.
        r.automaticWB = r.automaticExposure = r.dynamicsEnhancements = true;
        r.dynamicsEnhancementsDarkShadows = false;
        automaticWBused = automaticExposureUsed = dynamicEnhancementUsed = true;
        automatic_color_correction_used = true;
        dynamicEnhancementDarkShadows = false;
        r.intensity = 75;
        r.contrast = 0;
        r.exposure = 0;
        setBox(Tbox::dynamics_blur_spinbox, 14);
        r.dynamicsEnhancementsBlur = 14;
        resetEQbox();
        resetAdjustments("coloreq");
    } else if (name == "coloreq") {
        for (int band = 0; band < 10; ++band) setBox(bandBox(band), 0);
        r.eq1 = r.eq2 = r.eq3 = r.eq4 = r.eq5 = r.eq6 = r.eq7 = r.eq8 = r.eq9 = r.eq10 = 0;
        setLocked("coloreq", false);
    } else if (name == "rotate") {
        setBox(Tbox::NumberBox6, 0);
        setLocked("rotate", false);
        r.flip = r.mirror = false;
        r.rotate = r.straigthen = 0;
    } else if (name == "resize") {
        // Restores the original DPI and size, and the size list's first label.
        setBox(Tbox::SpinBox14, r.originalDPI);
        r.currentDPI = r.dpi = r.originalDPI;
        setBox(Tbox::NumberBox1, r.originalWidth);
        setBox(Tbox::NumberBox2, r.originalHeight);
        sizeListLabel = sizeListTexts[0];
        setLocked("resize", false);
        r.resize = false;
    } else if (name == "crop") {
        buttons.hideCropButtonLayout = false;
        r.cropReseted = false;
        buttons.BitmapStateButton11 = false;
        setBox(Tbox::NumberBox4, 0);
        setBox(Tbox::NumberBox5, 0);
        r.crop = false;
        // Dropping the crop also drops the view's selection when a host is present.
        if (host_) host_->deselect();
        buttons.Layout10 = false;
        buttons.Button6 = false;
        buttons.Button5Pressed = false;
        buttons.Button5Clickable = true;
        tools.toolsVisibleCrop = false;
    } else if (name == "sharpen") {
        setBox(Tbox::usmAmount, 50);
        setBox(Tbox::usmRadius, 4);
        setBox(Tbox::usmThreshold, 5);
        r.usm = false;
        setBox(Tbox::SpinBox15, 0);
        setLocked("sharpen", false);
        r.automaticSharpen = 0;
    } else if (name == "denoise") {
        setBox(Tbox::spinbox16, 0);
        setBox(Tbox::SpinBox17, 1);
        setLocked("denoise", false);
        r.blur = 1;
        r.denoise = 0;
    } else if (name == "redeye") {
        // The saved selections are emptied, so the next red-eye fix starts a new list.
        redEyeSelections.reset();
        tools.redeye_tools_visibile = tools.toolsVisibleRedeye = false;
        r.redEyeFix = false;
        buttons.BitmapStateButton20 = false;
        buttons.Button9 = false;
        buttons.Button8Pressed = false;
        buttons.Button8Clickable = true;
    } else if (name == "bw") {
        setLocked("bw", false);
        convertToBw = r.convertToBW = false;
        buttons.Layout5 = false;
        setBox(Tbox::SpinBox18, 21);
        setBox(Tbox::SpinBox19, 71);
        setBox(Tbox::SpinBox20, 8);
        setBox(Tbox::SpinBox21, 0);
    } else if (name == "addwatermark") {
        // The watermark stays unavailable until a file that exists is chosen again.
        buttons.watermarkSwitchAvailable = false;
        setLocked("addwatermark", false);
        addWatermark = r.addwatermark = false;
        watermarkPosition_ = 8;
        watermarkFit_ = true;
        setBox(Tbox::SpinBox23, 100);
        watermarkimagefile.clear();
        buttons.Layout13 = false;
    }
    // Any name, a group's or not, ends with the cached results usable again.
    r.needFreshImage = false;
}

void TadjustmentPanelModel::resetAdjustmentsControls() {
    // Blocks startProcessing for anything this loop reaches.
    wait_to_start = true;
    for (const char* group : {"color", "coloreq", "rotate", "resize", "crop", "sharpen", "denoise", "redeye", "bw",
                              "addwatermark"}) {
        // Crop and red eye are reset even when locked, so a crop never carries over to the next
        // reset of the controls.
        const bool alwaysReset = std::string(group) == "crop" || std::string(group) == "redeye";
        if (alwaysReset || !isLocked(group)) resetAdjustments(group);
    }
    wait_to_start = false;
}

// ---- Rotate ----

bool TadjustmentPanelModel::askBeforeDropping(TresetAction action) {
    auto& r = adjustmentsValues;
    // A crop counts as nothing to drop when the crop itself is applied again. When no kind is
    // returned, there is nothing to lose and no question is asked.
    const auto kind = action == TresetAction::Crop ? resetKind(false, r.redEyeFix) : resetKind(r.crop, r.redEyeFix);
    if (!kind) return true;
    // A declined question returns false and the caller abandons its change. Without a host, no
    // question is asked and the drop goes ahead.
    if (host_ && !host_->askQuestion(resetQuestion(action, *kind))) return false;
    // Once accepted, an applied crop is dropped unless the action is a crop, and any red-eye fix
    // is reset.
    if (action != TresetAction::Crop) r.crop = false;
    if (r.redEyeFix) resetAdjustments("redeye");
    return true;
}

void TadjustmentPanelModel::flipClick() {
    adjustmentsValues.flip = !adjustmentsValues.flip;
    startProcessing();
}

void TadjustmentPanelModel::mirrorClick() {
    adjustmentsValues.mirror = !adjustmentsValues.mirror;
    startProcessing();
}

void TadjustmentPanelModel::rotateRightClick() {
    if (!askBeforeDropping(TresetAction::Rotate)) return;
    adjustmentsValues.rotate = rotatedRight(adjustmentsValues.rotate);
    startProcessing();
}

void TadjustmentPanelModel::rotateLeftClick() {
    if (!askBeforeDropping(TresetAction::Rotate)) return;
    adjustmentsValues.rotate = rotatedLeft(adjustmentsValues.rotate);
    startProcessing();
}

int TadjustmentPanelModel::changeTrackValueStraigthen(int value) {
    // The box is set before the question, so it shows the requested angle while the user decides.
    setBox(Tbox::NumberBox6, value);
    if (!askBeforeDropping(TresetAction::Rotate)) {
        // On a refusal, the box returns to the last angle read into the record, and the track can
        // take that value back from the return.
        setBox(Tbox::NumberBox6, adjustmentsValues.straigthen);
        return box(Tbox::NumberBox6);
    }
    startProcessing();
    return box(Tbox::NumberBox6);
}

void TadjustmentPanelModel::rotateResetClick() {
    if (!askBeforeDropping(TresetAction::Rotate)) return;
    resetAdjustments("rotate");
    // Set after the reset, because resetAdjustments clears it at its end.
    adjustmentsValues.needFreshImage = true;
    startProcessing();
}

// ---- Resize ----

void TadjustmentPanelModel::setSize(bool byWidth, bool byHeight, bool byDpi) {
    const auto& r = adjustmentsValues;
    // The other dimension follows from the edited box, the current size and the original DPI.
    const TsizeBoxes boxes =
        glimora::setSize(byWidth, byHeight, byDpi, {box(Tbox::NumberBox1), box(Tbox::NumberBox2)},
                         box(Tbox::SpinBox14), r.currentWidth, r.currentHeight, r.originalDPI);
    setBox(Tbox::NumberBox1, boxes.width);
    setBox(Tbox::NumberBox2, boxes.height);
}

void TadjustmentPanelModel::chooseSizeListEntry(int entry) {
    // An entry outside the list is ignored.
    if (entry < 0 || entry >= SizeListEntries) return;
    selectedResizeItem = entry;
    sizeListLabel = sizeListTexts[size_t(entry)];
    // An entry without a width changes only the label; the height is still recomputed from the
    // width box.
    if (const auto width = sizeListWidth(entry)) setBox(Tbox::NumberBox1, *width);
    setSize(true, false, false);
}

void TadjustmentPanelModel::resizeApplyClick() {
    if (!askBeforeDropping(TresetAction::Resize)) return;
    auto& r = adjustmentsValues;
    r.resize = true;
    r.xSize = box(Tbox::NumberBox1);
    r.ySize = box(Tbox::NumberBox2);
    r.dpi = box(Tbox::SpinBox14);
    r.resizeY = r.ySize;
    // The width given to processing is derived from the original and current sizes, not taken from
    // the box as it stands.
    r.resizeX = resizeWidthForEngine(r.xSize, r.originalWidth, r.originalHeight, r.currentWidth, r.currentHeight);
    startProcessing();
}

void TadjustmentPanelModel::resizeResetClick() {
    if (!askBeforeDropping(TresetAction::Resize)) return;
    resetAdjustments("resize");
    adjustmentsValues.needFreshImage = true;
    startProcessing();
}

void TadjustmentPanelModel::updateSizeBoxes() {
    const auto& r = adjustmentsValues;
    // The DPI box shows the current DPI only while a resize is applied.
    setBox(Tbox::SpinBox14, r.resize ? r.currentDPI : r.originalDPI);
    setBox(Tbox::NumberBox1, r.currentWidth);
    setBox(Tbox::NumberBox2, r.currentHeight);
}

// ---- Crop and red eye ----

void TadjustmentPanelModel::setSelectionToView(const std::string& viewType) {
    if (host_) host_->setSelectionToView(viewType);
    // A new mode removes the view's selection, and with it what acts on one.
    if (!host_ || !host_->hasSelection()) selectionRemoved();
}

void TadjustmentPanelModel::selectionRemoved() {
    setBox(Tbox::NumberBox4, 0);
    setBox(Tbox::NumberBox5, 0);
    buttons.BitmapStateButton11 = false;
    buttons.BitmapStateButton20 = false;
}

void TadjustmentPanelModel::endCropSelection() {
    buttons.Button5Pressed = false;
    buttons.Button5Clickable = true;
    buttons.Button6 = false;
    setSelectionToView("none");
    buttons.Layout10 = false;
}

void TadjustmentPanelModel::cropSelectClick() {
    buttons.redEyePanel = false;
    // Starting a crop selection drops a red-eye selection and its buttons.
    if (host_ && host_->hasSelection()) {
        host_->deselect();
        buttons.Button8Pressed = false;
        buttons.Button8Clickable = true;
        buttons.Button9 = false;
        buttons.BitmapStateButton20 = false;
    }
    buttons.Button5Clickable = false;
    buttons.Button5Pressed = true;
    buttons.Button6 = true;
    if (adjustmentsValues.crop) {
        // The applied crop goes first: the selection is switched on again
        // once the uncropped photo is back.
        tools.reEnableCropSelection = true;
        cropResetClick();
        // The crop reset inside cropResetClick cleared these buttons, so they are set again.
        buttons.Button6 = true;
        buttons.Button5Pressed = true;
        buttons.Button5Clickable = false;
    } else {
        tools.toolsVisibleCrop = true;
        setSelectionToView("crop");
    }
    buttons.Layout10 = true;
}

void TadjustmentPanelModel::cropCancelClick() {
    buttons.redEyePanel = true;
    buttons.Layout10 = false;
    buttons.BitmapStateButton11 = false;
    buttons.Button5Pressed = false;
    buttons.Button5Clickable = true;
    tools.toolsVisibleCrop = false;
    setSelectionToView("none");
    buttons.Button6 = false;
}

void TadjustmentPanelModel::cropSetAreaClick() {
    const auto& r = adjustmentsValues;
    std::optional<std::pair<int, int>> corner;
    if (host_ && host_->hasSelection()) {
        const TcropArea current = host_->selection();
        // An existing selection keeps its top-left corner; only its size comes from the boxes.
        corner = std::pair{current.x1, current.y1};
    }
    const TcropArea area =
        cropAreaFromBoxes(box(Tbox::NumberBox4), box(Tbox::NumberBox5), corner, r.originalWidth, r.originalHeight);
    if (host_) host_->select(area);
    buttons.BitmapStateButton11 = true;
}

void TadjustmentPanelModel::cropApplyClick() {
    auto& r = adjustmentsValues;
    // Without a selection there is nothing to crop to: applying would mark
    // a crop in use that cuts nothing.
    if (!host_ || !host_->hasSelection()) {
        buttons.BitmapStateButton11 = false;
        return;
    }
    // A declined question ends the selection without cropping.
    if (askBeforeDropping(TresetAction::Crop)) {
        // The size before the crop is kept beside the crop corners.
        r.xSizeBeforeCrop = r.currentWidth;
        r.ySizeBeforeCrop = r.currentHeight;
        r.crop = true;
        const TcropArea area = host_->selection();
        r.cropx1 = area.x1;
        r.cropx2 = area.x2;
        r.cropy1 = area.y1;
        r.cropy2 = area.y2;
        host_->deselect();
        setBox(Tbox::NumberBox4, 0);
        setBox(Tbox::NumberBox5, 0);
        r.cropReseted = false;
        endCropSelection();
        buttons.redEyePanel = true;
        buttons.BitmapStateButton11 = false;
        startProcessing();
        return;
    }
    endCropSelection();
    buttons.redEyePanel = true;
    buttons.BitmapStateButton11 = false;
}

void TadjustmentPanelModel::cropResetClick() {
    buttons.redEyePanel = true;
    setSelectionToView("none");
    auto& r = adjustmentsValues;
    // With no crop applied, a reset acts as a cancel.
    if (!r.crop) {
        cropCancelClick();
        return;
    }
    // A red-eye fix is reset together with the crop, before the crop's own reset.
    if (r.redEyeFix) resetAdjustments("redeye");
    resetAdjustments("crop");
    r.cropReseted = true;
    // Set after resetAdjustments, which clears it.
    r.needFreshImage = true;
    if (host_) host_->deselect();
    startProcessing();
}

void TadjustmentPanelModel::redEyeSelectClick() {
    if (host_ && host_->hasSelection()) {
        host_->deselect();
        buttons.Button5Pressed = false;
        buttons.Button5Clickable = true;
        tools.toolsVisibleRedeye = false;
    }
    buttons.vgPanel2 = false;
    buttons.Button9 = true;
    buttons.Button8Clickable = false;
    buttons.Button8Pressed = true;
    tools.redeye_tools_visibile = tools.toolsVisibleRedeye = true;
    setSelectionToView("redeye");
}

void TadjustmentPanelModel::endRedEyeSelection() {
    buttons.Button8Pressed = false;
    buttons.Button8Clickable = true;
    buttons.Button9 = false;
}

void TadjustmentPanelModel::redEyeCancelClick() {
    buttons.vgPanel2 = true;
    endRedEyeSelection();
    tools.redeye_tools_visibile = tools.toolsVisibleRedeye = false;
    buttons.BitmapStateButton20 = false;
    setSelectionToView("none");
}

void TadjustmentPanelModel::redEyeFixClick() {
    buttons.vgPanel2 = true;
    if (!host_ || !host_->hasSelection()) return;
    // The list is created on the first fix, and each fix adds one saved selection.
    if (!redEyeSelections) redEyeSelections.emplace();
    redEyeSelections->push_back(host_->saveSelection());
    adjustmentsValues.redEyeFix = true;
    host_->deselect();
    buttons.BitmapStateButton20 = false;
    endRedEyeSelection();
    setSelectionToView("none");
    startProcessing();
}

void TadjustmentPanelModel::redEyeResetClick() {
    buttons.vgPanel2 = true;
    redEyeCancelClick();
    resetAdjustments("redeye");
    startProcessing();
}

void TadjustmentPanelModel::selectionChanging(const TcropArea& area) {
    // The boxes follow the selection only while the crop tools are shown; for example x from 10 to
    // 110 shows 100.
    if (!tools.toolsVisibleCrop) return;
    setBox(Tbox::NumberBox4, area.x2 - area.x1);
    setBox(Tbox::NumberBox5, area.y2 - area.y1);
}

void TadjustmentPanelModel::selectionChanged(bool selected) {
    if (tools.toolsVisibleCrop) {
        if (!selected) {
            setBox(Tbox::NumberBox4, 0);
            setBox(Tbox::NumberBox5, 0);
        }
        buttons.BitmapStateButton11 = selected;
    }
    // When both tool flags are on, both buttons follow the selection.
    if (tools.toolsVisibleRedeye) buttons.BitmapStateButton20 = selected;
}

// ---- Sharpen ----

void TadjustmentPanelModel::setSharpeningMode(bool usm) { buttons.usmMode = usm; }

void TadjustmentPanelModel::usmApplyClick() {
    adjustmentsValues.usm = true;
    startProcessing();
}

// ---- Watermark ----

void TadjustmentPanelModel::watermarkFileChosen(const std::string& path, bool exists) {
    watermarkimagefile = path;
    if (exists) {
        buttons.watermarkSwitchAvailable = true;
        buttons.Layout13 = true;
        if (!addWatermark) addWatermark = true;
    }
    if (addWatermark && exists) startProcessing();
}

std::string TadjustmentPanelModel::watermarkFileBoxText() const { return rtl::ExtractFileName(watermarkimagefile); }

void TadjustmentPanelModel::watermarkPositionClick(int position) {
    // An invalid position, or the position already chosen, starts no processing.
    if (position < 0 || position >= int(watermarkPositions.size()) || position == watermarkPosition_) return;
    watermarkPosition_ = position;
    startProcessing();
}

void TadjustmentPanelModel::setWatermarkPosition(const std::string& code) {
    const auto it = std::find(watermarkPositions.begin(), watermarkPositions.end(), code);
    // An unknown code gives -1, which readAdjustments then leaves out.
    watermarkPosition_ = it == watermarkPositions.end() ? -1 : int(it - watermarkPositions.begin());
}

void TadjustmentPanelModel::watermarkFitClick() {
    watermarkFit_ = !watermarkFit_;
    startProcessing();
}

// ---- Active tool group ----

void TadjustmentPanelModel::showTools(const std::string& toolsGroup) {
    // Seven groups, with no entry for the black-and-white or watermark groups; any other name
    // returns before anything changes.
    static const char* const groups[] = {"color", "rotate", "resize", "crop", "sharpen", "denoise", "redeye"};
    bool* flags[] = {&tools.toolsVisibleColor,   &tools.toolsVisibleRotate,  &tools.toolsVisibleResize,
                     &tools.toolsVisibleCrop,    &tools.toolsVisibleSharpen, &tools.toolsVisibleDenoise,
                     &tools.toolsVisibleRedeye};
    int index = -1;
    for (int i = 0; i < 7; ++i)
        if (toolsGroup == groups[i]) index = i;
    if (index < 0) return;
    setSelectionToView("none");
    // A click on the group already shown hides it.
    if (*flags[index]) {
        *flags[index] = false;
        hideTools();
        return;
    }
    // Only one group is shown at a time.
    for (bool* flag : flags) *flag = false;
    *flags[index] = true;
    tools.toolsVisibile = true;
    if (toolsGroup == "crop") {
        setSelectionToView("crop");
        if (!adjustmentsValues.crop) buttons.hideCropButtonLayout = false;
    } else if (toolsGroup == "redeye") {
        setSelectionToView("redeye");
    }
}

void TadjustmentPanelModel::hideTools() { setSelectionToView("none"); }

// Acts on the flag set by cropSelectClick, once. It returns true only when it switched the crop
// selection back on.
bool TadjustmentPanelModel::afterProcessingRun() {
    if (!tools.reEnableCropSelection) return false;
    tools.reEnableCropSelection = false;
    tools.toolsVisibleCrop = true;
    setSelectionToView("crop");
    buttons.redEyePanel = false;
    return true;
}

}  // namespace glimora
