/*
 * Checks that TEngineSettings starts at its defaults and that resetSettings brings them back.
 * scribbleOver moves each field it touches away from its default, and expectDefaults then checks
 * those fields plus RedeyeSelections. Running one after the other, with resetSettings in between,
 * shows that the reset rewrites each of those fields rather than leaving stale values behind. The
 * reconstruct_automatically_* fields lie outside this pairing: the constructor starts them at
 * false and 0.0, and the reset leaves them as they are. RedeyeSelections points at a list the
 * record does not modify; the reset only drops the pointer.
 */
#include "engine/enginesettings.h"

#include <gtest/gtest.h>

namespace {

using engine::TEngineSettings;

// Gives every field a value different from its default (and from zero),
// so that a reset has to write each of them back.
void scribbleOver(TEngineSettings& s) {
    // Each value differs from what expectDefaults wants. Flags that default to true are set false
    // and the others true, and numbers get small non-zero values. RedeyeSelections is left alone
    // here; its reset is covered by the last test.
    s.automaticWhiteBalance = false;
    s.automaticExposure = false;
    s.colorCorrectionLevel = 7;
    // The chained assignment gives all ten bands -3, against a default of 0.
    s.eq1 = s.eq2 = s.eq3 = s.eq4 = s.eq5 = s.eq6 = s.eq7 = s.eq8 = s.eq9 = s.eq10 = -3;
    s.exposure = 12;
    s.contrast = -12;
    s.cms = true;
    s.iccprofile = "/p.icc";
    s.intent = "SATURATION";
    s.blackpoint = true;
    s.cmscommand = "tool -x";
    s.resize = true;
    s.xsize = 640;
    s.ysize = 480;
    s.dpi = 300;
    s.doNotChangeDPI = true;
    s.saveRatio = true;
    s.rotate = 90;
    s.flip = true;
    s.mirror = true;
    s.cropxpos = 1;
    s.cropypos = 2;
    s.cropwidth = 3;
    s.cropheight = 4;
    s.sharpening = 5;
    s.softening = 6;
    s.doUsm = true;
    s.usmAmount = 50;
    s.usmRadius = 4;
    s.usmThreshold = 5;
    s.domotionBlur = true;
    // The angle is fractional so that a reset which kept or truncated it would still differ from
    // 0.0.
    s.motionBlurAngle = 45.5;
    s.motionBlurRadius = 8;
    s.motionBlurSigma = 7;
    s.straighten = -3;
    s.denoise = 9;
    s.doRedeyeremove = true;
    s.doBWconvert = true;
    // All three channels get 33, which differs from each of the defaults 21, 8 and 71.
    s.BWred = s.BWgreen = s.BWblue = 33;
    s.BWcontrast = 10;
    s.addWatermark = true;
    s.watermarkImage = "/w.png";
    s.watermarkPos = "NE";
    s.watermarkScale = true;
    s.watermarkOpacity = 50;
    s.watermarkTile = true;
    // These three default to true, so false is the value that makes a reset visible.
    s.doDynamicCorrection = false;
    s.DynamicCorrection_darkshadow = false;
    s.DynamicCorrection_level = 1;
    s.DynamicCorrection_blur = 1;
    s.automatic_luminosity = false;
    s.automatic_color_cast_remove = false;
    s.automatic_color_cast_remove_level = 1;
    s.exposure_boost = true;
    s.color_grading = true;
    s.color_grading_level = 1;
    s.color_grading_mode = "X";
    s.color_grading_black = false;
    s.color_grading_black_level = 1;
    s.color_grading_black_mode = "X";
    s.color_grading_white = false;
    s.color_grading_white_level = 1;
    s.color_grading_white_mode = "X";
    s.color_grading_color1 = false;
    s.color_grading_color1_level = 1;
    s.color_grading_color1_mode = "X";
    // Each colour string differs from its own default, so a reset that skipped any one slot would
    // fail.
    s.color_grading_color1_color = "#00000000";
    s.color_grading_color2 = true;
    s.color_grading_color2_level = 1;
    s.color_grading_color2_mode = "X";
    s.color_grading_color2_color = "#00000000";
    s.color_grading_color3 = true;
    s.color_grading_color3_level = 1;
    s.color_grading_color3_mode = "X";
    s.color_grading_color3_color = "#00000000";
    s.reconstruct_dark = true;
    s.reconstruct_light = true;
    s.reconstruct_light_manual_level = 1;
    s.reconstruct_dark_manual_level = 1;
    s.selectiveColorAdjustmentSkinEnabled = true;
    s.selectiveColorAdjustmentGreenEnabled = true;
    s.selectiveColorAdjustmentBlueEnabled = true;
    s.selectiveColorAdjustmentConfigFile = "/c.ini";
    s.useTonebender = true;
    s.useTonebenderFile = "/t.acv";
    s.tonebenderBlending = "X";
    s.tonebenderLevel = 1;
    s.avoid_highlights_clipping = true;
    // Start and stop are both 1, against defaults of 240 and 255.
    s.avoid_highlights_clipping_area_start = 1;
    s.avoid_highlights_clipping_area_stop = 1;
    s.avoid_highlights_clipping_tolerance = 1;
    s.avoid_highlights_clipping_correction = 1;
    s.boost_colors = true;
    s.boost_colors_intensitety = 1;
    s.add_label = true;
    s.add_label_text = "x";
    s.add_label_position = "x";
    s.add_label_add_names = true;
    s.add_label_text_custom = "x";
    s.add_label_filename = true;
    s.add_label_filepath = true;
    s.add_label_date = true;
    s.add_label_time = true;
    s.canvas_size = true;
    s.canvas_width = 1;
    s.canvas_height = 1;
    s.canvas_margins = 1;
    // Its default is 100, so 1 marks it as changed.
    s.reconstruct_dark_light_intensitety = 1;
}

// Every field reset by resetSettings holds its default.
void expectDefaults(const TEngineSettings& s) {
    // A failure names the field through the EXPECT line, because each field has its own check.
    EXPECT_TRUE(s.automaticWhiteBalance);
    EXPECT_TRUE(s.automaticExposure);
    EXPECT_EQ(s.colorCorrectionLevel, 100);
    // The loop copies the ten bands into an initializer list, so a failure message does not say
    // which band was wrong.
    for (int eq : {s.eq1, s.eq2, s.eq3, s.eq4, s.eq5, s.eq6, s.eq7, s.eq8, s.eq9, s.eq10})
        EXPECT_EQ(eq, 0);
    EXPECT_EQ(s.exposure, 0);
    EXPECT_EQ(s.contrast, 0);
    EXPECT_FALSE(s.cms);
    EXPECT_EQ(s.iccprofile, "");
    EXPECT_EQ(s.intent, "PERCEPTUAL");
    EXPECT_FALSE(s.blackpoint);
    EXPECT_EQ(s.cmscommand, "");
    EXPECT_FALSE(s.resize);
    EXPECT_EQ(s.xsize, 0);
    EXPECT_EQ(s.ysize, 0);
    EXPECT_EQ(s.dpi, 0);
    EXPECT_FALSE(s.doNotChangeDPI);
    EXPECT_FALSE(s.saveRatio);
    EXPECT_EQ(s.rotate, 0);
    EXPECT_FALSE(s.flip);
    EXPECT_FALSE(s.mirror);
    EXPECT_EQ(s.cropxpos, 0);
    EXPECT_EQ(s.cropypos, 0);
    EXPECT_EQ(s.cropwidth, 0);
    EXPECT_EQ(s.cropheight, 0);
    EXPECT_EQ(s.sharpening, 0);
    EXPECT_EQ(s.softening, 0);
    EXPECT_FALSE(s.doUsm);
    EXPECT_EQ(s.usmAmount, 0);
    EXPECT_EQ(s.usmRadius, 0);
    EXPECT_EQ(s.usmThreshold, 0);
    EXPECT_FALSE(s.domotionBlur);
    // Exact comparison is sound here because the default is compared with a literal zero, not with
    // a computed value.
    EXPECT_EQ(s.motionBlurAngle, 0.0);
    EXPECT_EQ(s.motionBlurRadius, 0);
    EXPECT_EQ(s.motionBlurSigma, 0);
    EXPECT_EQ(s.straighten, 0);
    EXPECT_EQ(s.denoise, 0);
    EXPECT_FALSE(s.doRedeyeremove);
    // Not set by scribbleOver; the constructor and the reset must both leave it null.
    EXPECT_EQ(s.RedeyeSelections, nullptr);
    EXPECT_FALSE(s.doBWconvert);
    // The three default weights add up to 21 + 8 + 71 = 100.
    EXPECT_EQ(s.BWred, 21);
    EXPECT_EQ(s.BWgreen, 8);
    EXPECT_EQ(s.BWblue, 71);
    EXPECT_EQ(s.BWcontrast, 0);
    EXPECT_FALSE(s.addWatermark);
    EXPECT_EQ(s.watermarkImage, "");
    EXPECT_EQ(s.watermarkPos, "C");
    EXPECT_FALSE(s.watermarkScale);
    EXPECT_EQ(s.watermarkOpacity, 100);
    EXPECT_FALSE(s.watermarkTile);
    EXPECT_TRUE(s.doDynamicCorrection);
    EXPECT_TRUE(s.DynamicCorrection_darkshadow);
    EXPECT_EQ(s.DynamicCorrection_level, 100);
    EXPECT_EQ(s.DynamicCorrection_blur, 9);
    EXPECT_TRUE(s.automatic_luminosity);
    EXPECT_TRUE(s.automatic_color_cast_remove);
    EXPECT_EQ(s.automatic_color_cast_remove_level, 100);
    EXPECT_FALSE(s.exposure_boost);
    EXPECT_FALSE(s.color_grading);
    EXPECT_EQ(s.color_grading_level, 20);
    EXPECT_EQ(s.color_grading_mode, "NORMAL");
    EXPECT_TRUE(s.color_grading_black);
    EXPECT_EQ(s.color_grading_black_level, 40);
    EXPECT_EQ(s.color_grading_black_mode, "OVERLAY");
    EXPECT_TRUE(s.color_grading_white);
    EXPECT_EQ(s.color_grading_white_level, 40);
    EXPECT_EQ(s.color_grading_white_mode, "SOFTLIGHT");
    EXPECT_TRUE(s.color_grading_color1);
    EXPECT_EQ(s.color_grading_color1_level, 80);
    EXPECT_EQ(s.color_grading_color1_mode, "SOFTLIGHT");
    EXPECT_EQ(s.color_grading_color1_color, "#FFC79902");
    EXPECT_FALSE(s.color_grading_color2);
    EXPECT_EQ(s.color_grading_color2_level, 80);
    EXPECT_EQ(s.color_grading_color2_mode, "SOFTLIGHT");
    EXPECT_EQ(s.color_grading_color2_color, "#FFC74E00");
    EXPECT_FALSE(s.color_grading_color3);
    EXPECT_EQ(s.color_grading_color3_level, 80);
    EXPECT_EQ(s.color_grading_color3_mode, "SOFTLIGHT");
    EXPECT_EQ(s.color_grading_color3_color, "#FF1E6D00");
    EXPECT_FALSE(s.reconstruct_dark);
    EXPECT_FALSE(s.reconstruct_light);
    EXPECT_EQ(s.reconstruct_light_manual_level, 15);
    EXPECT_EQ(s.reconstruct_dark_manual_level, 15);
    EXPECT_FALSE(s.selectiveColorAdjustmentSkinEnabled);
    EXPECT_FALSE(s.selectiveColorAdjustmentGreenEnabled);
    EXPECT_FALSE(s.selectiveColorAdjustmentBlueEnabled);
    EXPECT_EQ(s.selectiveColorAdjustmentConfigFile, "");
    EXPECT_FALSE(s.useTonebender);
    EXPECT_EQ(s.useTonebenderFile, "");
    EXPECT_EQ(s.tonebenderBlending, "NORMAL");
    EXPECT_EQ(s.tonebenderLevel, 100);
    EXPECT_FALSE(s.avoid_highlights_clipping);
    // The default area runs from 240 up to 255, so start is below stop.
    EXPECT_EQ(s.avoid_highlights_clipping_area_start, 240);
    EXPECT_EQ(s.avoid_highlights_clipping_area_stop, 255);
    EXPECT_EQ(s.avoid_highlights_clipping_tolerance, 20);
    EXPECT_EQ(s.avoid_highlights_clipping_correction, 20);
    EXPECT_FALSE(s.boost_colors);
    EXPECT_EQ(s.boost_colors_intensitety, 30);
    EXPECT_FALSE(s.add_label);
    EXPECT_EQ(s.add_label_text, "");
    EXPECT_EQ(s.add_label_position, "");
    EXPECT_FALSE(s.add_label_add_names);
    EXPECT_EQ(s.add_label_text_custom, "");
    EXPECT_FALSE(s.add_label_filename);
    EXPECT_FALSE(s.add_label_filepath);
    EXPECT_FALSE(s.add_label_date);
    EXPECT_FALSE(s.add_label_time);
    EXPECT_FALSE(s.canvas_size);
    EXPECT_EQ(s.canvas_width, 800);
    EXPECT_EQ(s.canvas_height, 600);
    EXPECT_EQ(s.canvas_margins, 10);
    EXPECT_EQ(s.reconstruct_dark_light_intensitety, 100);
}

// Uses the same checks as the reset test, so the constructor and resetSettings must agree value
// for value.
TEST(EngineSettingsDefaults, FreshRecordHoldsEveryDefault) {
    TEngineSettings settings;
    expectDefaults(settings);
}

// These four fields are not in expectDefaults; a fresh record starts them at false and 0.0.
TEST(EngineSettingsDefaults, FreshRecordStartsWithoutAutomaticReconstruction) {
    TEngineSettings settings;
    EXPECT_FALSE(settings.reconstruct_automatically_dark);
    EXPECT_FALSE(settings.reconstruct_automatically_light);
    EXPECT_EQ(settings.reconstruct_automatically_light_percentile, 0.0);
    EXPECT_EQ(settings.reconstruct_automatically_dark_percentile, 0.0);
}

// Any field that scribbleOver changes and resetSettings misses shows up here as a failed default.
TEST(EngineSettingsReset, RestoresEveryDefaultAfterChanges) {
    TEngineSettings settings;
    scribbleOver(settings);
    settings.resetSettings();
    expectDefaults(settings);
}

// 0.5 and 2.25 are exact in binary, so EXPECT_EQ on the doubles compares without rounding.
TEST(EngineSettingsReset, KeepsTheAutomaticReconstructionFields) {
    TEngineSettings settings;
    settings.reconstruct_automatically_dark = true;
    settings.reconstruct_automatically_light = true;
    settings.reconstruct_automatically_light_percentile = 0.5;
    settings.reconstruct_automatically_dark_percentile = 2.25;

    // A second reset shows that keeping these fields holds on repeated calls too, not just once.
    settings.resetSettings();
    settings.resetSettings();

    EXPECT_TRUE(settings.reconstruct_automatically_dark);
    EXPECT_TRUE(settings.reconstruct_automatically_light);
    EXPECT_EQ(settings.reconstruct_automatically_light_percentile, 0.5);
    EXPECT_EQ(settings.reconstruct_automatically_dark_percentile, 2.25);
}

// The list is const and outlives the record, so the reset can only clear the pointer.
TEST(EngineSettingsReset, ForgetsTheRedEyeListWithoutTouchingIt) {
    // Two streams of different lengths, {1, 2, 3} and {4, 5}, make any change to the list show up
    // in the size or the contents.
    const engine::TRedeyeSelectionList selections = {{1, 2, 3}, {4, 5}};
    TEngineSettings settings;
    settings.RedeyeSelections = &selections;
    settings.doRedeyeremove = true;

    settings.resetSettings();

    EXPECT_EQ(settings.RedeyeSelections, nullptr);
    // ASSERT stops the test before the indexing below could run past a shorter list.
    ASSERT_EQ(selections.size(), 2u);
    // The extra parentheses keep the braced list's commas from splitting the macro arguments.
    EXPECT_EQ(selections[0], (engine::TSelectionStream{1, 2, 3}));
    EXPECT_EQ(selections[1], (engine::TSelectionStream{4, 5}));
}

}  // namespace
