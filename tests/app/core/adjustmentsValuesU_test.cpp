/*
 * Tests how the adjustment record reaches the processor and the engine, and how the panel model
 * resets its values. `namedValues` and `processingValues` turn a `Tadjustments` into ordered
 * name/value text pairs, and `applyDirectWrites` fills `engine::TEngineSettings` fields directly.
 * `TadjustmentPanelModel` holds the record, the red-eye list and per-group locks, which decide
 * what its resets leave untouched. The two helpers read the pair lists so that key order and
 * missing keys can both be checked.
 */
#include "app/core/adjustmentsValuesU.h"

#include <gtest/gtest.h>

#include "app/core/adjustmentPanelModel.h"

namespace glimora {
namespace {

// Keeps the pairs' order, so comparing against a vector checks the order as well as the names.
std::vector<std::string> keysOf(const TnamedValues& values) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : values) keys.push_back(key);
    return keys;
}

// Returns the first match. The "<absent>" marker tells a key that was never sent apart from one
// sent with an empty value, as `watermarkPos` is for a fresh record.
std::string valueOf(const TnamedValues& values, const std::string& key) {
    for (const auto& [k, v] : values)
        if (k == key) return v;
    return "<absent>";
}

// Booleans go out as "TRUE"/"FALSE". `mirror` lands in "horizontal" and `straigthen` in
// "strAngle", and "vertical" stays "FALSE" when nothing sets it.
TEST(NamedValues, TheThirtyTwoKeysInTheirOrder) {
    Tadjustments record;
    record.rotate = 90;
    record.straigthen = -7;
    record.mirror = true;
    record.watermarkPOS = "SW";
    const auto values = namedValues(record);
    EXPECT_EQ(keysOf(values),
              (std::vector<std::string>{"autoWB", "autoExposure", "DoDynamicEnhancement", "DynamicCorrectionDarkShadow",
                                        "DynamicCorrectionBlur", "intensity", "exposure", "contrast", "eq1", "eq2", "eq3",
                                        "eq4", "eq5", "eq6", "eq7", "eq8", "eq9", "eq10", "bwconvert", "bwred",
                                        "bwgreen", "bwblue", "bwcontrast", "addWatermark", "watermarkImage",
                                        "watermarkPos", "watermarkScale", "watermarkOpacity", "angle", "strAngle",
                                        "horizontal", "vertical"}));
    // Angles travel in the panel's own convention; the processor negates.
    EXPECT_EQ(valueOf(values, "angle"), "90");
    // The straighten angle keeps its sign: -7 goes out as "-7".
    EXPECT_EQ(valueOf(values, "strAngle"), "-7");
    EXPECT_EQ(valueOf(values, "horizontal"), "TRUE");
    EXPECT_EQ(valueOf(values, "vertical"), "FALSE");
    EXPECT_EQ(valueOf(values, "watermarkPos"), "SW");
}

// The panel starts with intensity 100 (see the panel test below), but a value-initialised record
// sends plain zeros and an empty position.
TEST(NamedValues, AFreshRecordSendsZerosNotFormDefaults) {
    const auto values = namedValues(Tadjustments{});
    EXPECT_EQ(valueOf(values, "bwred"), "0");
    EXPECT_EQ(valueOf(values, "watermarkOpacity"), "0");
    EXPECT_EQ(valueOf(values, "watermarkPos"), "");
}

// With resize on, only the width and resolution are sent. With it off, all three keys are present
// and each is "0".
TEST(ProcessingValues, ResizeSendsWidthAndResolutionOrClearsAllThree) {
    Tadjustments record;
    record.resize = true;
    record.resizeX = 1024;
    record.dpi = 300;
    auto values = processingValues(record);
    EXPECT_EQ(valueOf(values, "xsize"), "1024");
    EXPECT_EQ(valueOf(values, "dpi"), "300");
    EXPECT_EQ(valueOf(values, "ysize"), "<absent>") << "the height follows from the kept ratio";
    record.resize = false;
    values = processingValues(record);
    EXPECT_EQ(valueOf(values, "xsize"), "0");
    EXPECT_EQ(valueOf(values, "ysize"), "0");
    EXPECT_EQ(valueOf(values, "dpi"), "0");
}

// With unsharp mask off, the amount is forced to "0" even though the record holds 120, and the
// radius is left out. With it on, both go out, and "softness" ends the list.
TEST(ProcessingValues, UnsharpMaskOffSendsOnlyTheAmount) {
    Tadjustments record;
    record.usmAmount = 120;
    record.usmRadius = 6;
    auto values = processingValues(record);
    EXPECT_EQ(valueOf(values, "usmAmount"), "0");
    EXPECT_EQ(valueOf(values, "usmRadius"), "<absent>");
    record.usm = true;
    values = processingValues(record);
    EXPECT_EQ(valueOf(values, "usmAmount"), "120");
    EXPECT_EQ(valueOf(values, "usmRadius"), "6");
    EXPECT_EQ(keysOf(values).back(), "softness");
}

// The expected size is one less than the second edge, independent of the first: cropx2 110 gives
// width 109 and cropy2 220 gives height 219. The return value follows the crop flag.
TEST(DirectWrites, CropRectangleTakesInclusiveEdges) {
    Tadjustments record;
    record.crop = true;
    record.cropx1 = 10;
    record.cropy1 = 20;
    record.cropx2 = 110;
    record.cropy2 = 220;
    engine::TEngineSettings settings;
    engine::TRedeyeSelectionList copy;
    // A null red-eye list is accepted when red-eye removal is off.
    EXPECT_TRUE(applyDirectWrites(record, nullptr, copy, settings));
    EXPECT_EQ(settings.cropxpos, 10);
    EXPECT_EQ(settings.cropypos, 20);
    EXPECT_EQ(settings.cropwidth, 109);
    EXPECT_EQ(settings.cropheight, 219);
    record.crop = false;
    EXPECT_FALSE(applyDirectWrites(record, nullptr, copy, settings));
    // Turning crop off zeroes only the size, so the engine sees no crop while the last position
    // stays.
    EXPECT_EQ(settings.cropwidth, 0);
    EXPECT_EQ(settings.cropheight, 0);
    EXPECT_EQ(settings.cropxpos, 10) << "positions stay";
}

// The engine must keep its selections when the panel drops its list.
TEST(DirectWrites, RedEyeSelectionsAreCopied) {
    Tadjustments record;
    record.redEyeFix = true;
    engine::TEngineSettings settings;
    engine::TRedeyeSelectionList copy;
    auto panelList = std::make_unique<engine::TRedeyeSelectionList>(engine::TRedeyeSelectionList{{1, 2, 3}, {4}});
    applyDirectWrites(record, panelList.get(), copy, settings);
    // The panel's list is destroyed before the checks, so the settings must point at the
    // caller-owned `copy`, not at the panel's list.
    panelList.reset();
    ASSERT_NE(settings.RedeyeSelections, nullptr);
    EXPECT_EQ(settings.RedeyeSelections->size(), 2u);
    EXPECT_TRUE(settings.doRedeyeremove);
    record.redEyeFix = false;
    // With red-eye off, the pointer is cleared and the flag dropped, so the engine is not left
    // pointing at an older selection.
    applyDirectWrites(record, nullptr, copy, settings);
    EXPECT_EQ(settings.RedeyeSelections, nullptr);
    EXPECT_FALSE(settings.doRedeyeremove);
}

// Only `resize` is set, yet `saveRatio` comes out true. This matches the absent "ysize" in the
// processing values.
TEST(DirectWrites, ResizeKeepsTheRatio) {
    Tadjustments record;
    record.resize = true;
    engine::TEngineSettings settings;
    engine::TRedeyeSelectionList copy;
    applyDirectWrites(record, nullptr, copy, settings);
    EXPECT_TRUE(settings.saveRatio);
}

// Construction and `resetAdjustmentsControls` give different defaults: intensity 100 at creation,
// 75 after the reset. The reset takes `dpi` from `originalDPI`, clears crop, the red-eye list and
// `needFreshImage`, and leaves locked groups alone.
TEST(PanelModel, CreationAndTheResetsOfANewPhoto) {
    TadjustmentPanelModel panel;
    EXPECT_EQ(panel.adjustmentsValues.intensity, 100);
    EXPECT_TRUE(panel.adjustmentsValues.automaticWB);
    EXPECT_FALSE(panel.automatic_color_correction_used);
    panel.adjustmentsValues.needFreshImage = true;
    panel.adjustmentsValues.crop = true;
    panel.adjustmentsValues.denoise = 40;
    panel.adjustmentsValues.originalDPI = 300;
    panel.redEyeSelections = engine::TRedeyeSelectionList{{1}};
    // Locking "denoise" before the reset is what keeps denoise at 40 afterwards.
    panel.setLocked("denoise", true);
    panel.resetAdjustmentsControls();
    const auto& r = panel.adjustmentsValues;
    EXPECT_EQ(r.intensity, 75);
    EXPECT_EQ(r.dynamicsEnhancementsBlur, 14);
    EXPECT_FALSE(r.dynamicsEnhancementsDarkShadows);
    EXPECT_TRUE(panel.automatic_color_correction_used);
    EXPECT_EQ(r.dpi, 300);
    EXPECT_FALSE(r.crop) << "crop never survives a new photo";
    EXPECT_FALSE(panel.redEyeSelections.has_value());
    EXPECT_EQ(r.denoise, 40) << "a locked group keeps its values";
    EXPECT_TRUE(panel.isLocked("denoise"));
    EXPECT_FALSE(r.needFreshImage);
    EXPECT_FALSE(panel.wait_to_start);
}

// An unknown group name changes nothing. Resetting "color" also covers "coloreq": it clears both
// locks and zeroes the equaliser value eq3.
TEST(PanelModel, AResetReleasesItsLockAndUnknownNamesDoNothing) {
    TadjustmentPanelModel panel;
    panel.setLocked("color", true);
    panel.setLocked("coloreq", true);
    panel.adjustmentsValues.eq3 = 12;
    panel.resetAdjustments("colorgrading");
    EXPECT_EQ(panel.adjustmentsValues.eq3, 12);
    panel.resetAdjustments("color");
    EXPECT_FALSE(panel.isLocked("color"));
    EXPECT_FALSE(panel.isLocked("coloreq")) << "the colour reset includes the equaliser";
    EXPECT_EQ(panel.adjustmentsValues.eq3, 0);
}

}  // namespace
}  // namespace glimora
