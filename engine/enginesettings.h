#pragma once
// The engine's parameter record: every choice the correction of one photo
// depends on. The engine object owns one and resets it at the start of
// every photo; the engine program fills it from the workflow settings file,
// the main program's processor facade writes it directly. The pipeline and
// the saving step only read it.
//
// Field names are the vocabulary shared by every part of the engine and the
// main program, misspellings included (`boost_colors_intensitety`): keep
// them as they are.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// One red-eye selection as the image pack serialises it.
using TSelectionStream = std::vector<uint8_t>;
// The main program's list of red-eye selections, one stream per marked eye.
using TRedeyeSelectionList = std::vector<TSelectionStream>;

class TEngineSettings {
public:
    // Every field starts false, 0, 0.0, empty or without a list, then takes
    // its default through resetSettings.
    TEngineSettings();

    // Writes every default, except:
    //  - the four automatic-reconstruction fields, which keep what a caller
    //    last wrote (the main program sets them once and relies on them
    //    surviving the reset that opening each photo performs);
    //  - RedeyeSelections, which merely forgets the list: the caller owns it.
    void resetSettings();

    bool automaticWhiteBalance = false;
    bool automaticExposure = false;
    int32_t colorCorrectionLevel = 0;
    int32_t eq1 = 0;
    int32_t eq2 = 0;
    int32_t eq3 = 0;
    int32_t eq4 = 0;
    int32_t eq5 = 0;
    int32_t eq6 = 0;
    int32_t eq7 = 0;
    int32_t eq8 = 0;
    int32_t eq9 = 0;
    int32_t eq10 = 0;
    int32_t exposure = 0;
    int32_t contrast = 0;
    bool cms = false;
    std::string iccprofile;
    std::string intent;
    bool blackpoint = false;
    // Command line of the colour-management tool, built when saving.
    std::string cmscommand;
    bool resize = false;
    int32_t xsize = 0;
    int32_t ysize = 0;
    int32_t dpi = 0;  // 0 keeps the photo's resolution
    bool doNotChangeDPI = false;
    bool saveRatio = false;
    int32_t rotate = 0;
    bool flip = false;    // vertically
    bool mirror = false;  // horizontally
    // Crop rectangle: left, top, and the inclusive right and bottom edges.
    // A crop happens only when cropwidth and cropheight are both non-zero.
    int32_t cropxpos = 0;
    int32_t cropypos = 0;
    int32_t cropwidth = 0;
    int32_t cropheight = 0;
    int32_t sharpening = 0;
    int32_t softening = 0;
    bool doUsm = false;
    int32_t usmAmount = 0;
    int32_t usmRadius = 0;
    int32_t usmThreshold = 0;
    bool domotionBlur = false;
    double motionBlurAngle = 0.0;
    int32_t motionBlurRadius = 0;
    int32_t motionBlurSigma = 0;
    int32_t straighten = 0;
    int32_t denoise = 0;
    bool doRedeyeremove = false;
    // Borrowed: never freed or changed through the record.
    const TRedeyeSelectionList* RedeyeSelections = nullptr;
    bool doBWconvert = false;
    int32_t BWred = 0;
    int32_t BWblue = 0;
    int32_t BWgreen = 0;
    int32_t BWcontrast = 0;
    bool addWatermark = false;
    std::string watermarkImage;
    std::string watermarkPos;
    bool watermarkScale = false;
    int32_t watermarkOpacity = 0;
    bool watermarkTile = false;
    bool doDynamicCorrection = false;
    bool DynamicCorrection_darkshadow = false;
    int32_t DynamicCorrection_level = 0;
    int32_t DynamicCorrection_blur = 0;
    bool automatic_luminosity = false;
    bool automatic_color_cast_remove = false;
    int32_t automatic_color_cast_remove_level = 0;
    bool exposure_boost = false;
    bool color_grading = false;
    int32_t color_grading_level = 0;
    std::string color_grading_mode;
    bool color_grading_black = false;
    int32_t color_grading_black_level = 0;
    std::string color_grading_black_mode;
    bool color_grading_white = false;
    int32_t color_grading_white_level = 0;
    std::string color_grading_white_mode;
    bool color_grading_color1 = false;
    int32_t color_grading_color1_level = 0;
    std::string color_grading_color1_mode;
    std::string color_grading_color1_color;
    bool color_grading_color2 = false;
    int32_t color_grading_color2_level = 0;
    std::string color_grading_color2_mode;
    std::string color_grading_color2_color;
    bool color_grading_color3 = false;
    int32_t color_grading_color3_level = 0;
    std::string color_grading_color3_mode;
    std::string color_grading_color3_color;
    bool reconstruct_dark = false;
    bool reconstruct_light = false;
    int32_t reconstruct_light_manual_level = 0;
    int32_t reconstruct_dark_manual_level = 0;
    // Not touched by resetSettings.
    bool reconstruct_automatically_dark = false;
    bool reconstruct_automatically_light = false;
    double reconstruct_automatically_light_percentile = 0.0;
    double reconstruct_automatically_dark_percentile = 0.0;
    bool selectiveColorAdjustmentSkinEnabled = false;
    bool selectiveColorAdjustmentGreenEnabled = false;
    bool selectiveColorAdjustmentBlueEnabled = false;
    std::string selectiveColorAdjustmentConfigFile;
    bool useTonebender = false;
    std::string useTonebenderFile;
    std::string tonebenderBlending;
    int32_t tonebenderLevel = 0;
    bool avoid_highlights_clipping = false;
    int32_t avoid_highlights_clipping_area_start = 0;
    int32_t avoid_highlights_clipping_area_stop = 0;
    int32_t avoid_highlights_clipping_tolerance = 0;
    int32_t avoid_highlights_clipping_correction = 0;
    bool boost_colors = false;
    int32_t boost_colors_intensitety = 0;
    // The label and canvas details are reset but read by nothing in the
    // engine: those tools take their parameters from the settings file.
    bool add_label = false;
    std::string add_label_text;
    std::string add_label_position;
    bool add_label_add_names = false;
    std::string add_label_text_custom;
    bool add_label_filename = false;
    bool add_label_filepath = false;
    bool add_label_date = false;
    bool add_label_time = false;
    bool canvas_size = false;
    int32_t canvas_width = 0;
    int32_t canvas_height = 0;
    int32_t canvas_margins = 0;
    int32_t reconstruct_dark_light_intensitety = 0;
};

}  // namespace engine
