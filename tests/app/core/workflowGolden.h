/*
 * Builds panel states through the editor's own model calls and holds, for each, the ordered key
 * lines its workflow file must carry; callers join the lines with CRLF and compare the result
 * whole. openFirstPhoto comes first in both builders, setting the photo dimensions and resetting
 * the controls before any gesture. The golden lines splice in the program folder and watermark
 * path exactly as passed, so a caller must supply the same strings to both the builder and the
 * line list. The two file-existence predicates decide what the writer sees on disk.
 */
#pragma once
// Two panel states and the workflow files they must give, byte for byte:
// the state after the first photo was opened, and a state that uses every
// tool and colour management. Shared by the writer's and the engine's
// tests.
#include <string>
#include <vector>

#include "app/core/adjustmentPanelModel.h"
#include "app/core/workflowWriter.h"

namespace glimoratest {

// Every line, the last included, ends in CRLF; an empty list gives an empty string.
inline std::string crlfLines(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const auto& line : lines) bytes += line + "\r\n";
    return bytes;
}

// The panel as opening a photo leaves it (the photo 4000 x 3000 at 72 dpi).
inline void openFirstPhoto(glimora::TadjustmentPanelModel& panel) {
    // Original and current size and DPI get the same values, as for an untouched photo; the reset
    // runs before the read.
    auto& r = panel.adjustmentsValues;
    r.originalWidth = r.currentWidth = 4000;
    r.originalHeight = r.currentHeight = 3000;
    r.originalDPI = r.currentDPI = 72;
    panel.resetAdjustmentsControls();
    panel.readAdjustments();
}

// Default output controls and adjustments with an empty string argument; the folder must end in
// '/', because profile names are appended to it directly.
inline glimora::TworkflowSnapshot defaultState(const std::string& programFolderWithSlash) {
    glimora::TadjustmentPanelModel panel;
    openFirstPhoto(panel);
    return glimora::workflowSnapshot(panel, panel.setButtonsIndicators(), glimora::ToutputControls{},
                                     glimora::ToutputAdjustments{}, "", programFolderWithSlash);
}

inline const std::vector<std::string>& defaultStateLines() {
    // Built once on first call. These are the first-photo defaults, for example intensity 75, all
    // ten eq bands 0, reconstruct levels 15, JPEG quality 95 and LZW for TIFF; [Flip] stays as a
    // bare header with nothing set.
    static const std::vector<std::string> lines = {
        "[ColorCorrection]", "autoWB=TRUE", "colorCastRemove=TRUE", "autoExposure=TRUE", "automaticLuminosity=TRUE",
        "intensity=75", "colorCastRemoveLevel=75", "eq1=0", "eq2=0", "eq3=0", "eq4=0", "eq5=0", "eq6=0", "eq7=0",
        "eq8=0", "eq9=0", "eq10=0", "exposure=0", "contrast=0", "[DynamicsEnhancement]", "DoDynamicsEnhancement=TRUE",
        "DynamicsContrast=FLAT", "DynamicsBlur=14", "DynamicsLevel=75", "[reconstructdarklightcolors]",
        "reconstruct_dark=TRUE", "reconstruct_light=TRUE", "reconstruct_light_manual_level=15",
        "reconstruct_dark_manual_level=15", "[autoreconstructdarklightcolors]",
        "auto_reconstruct_dark=TRUE", "auto_reconstruct_light=TRUE", "reconstruct_dark_percentile=0.2",
        "reconstruct_light_percentile=0.1", "[Flip]", "[Sharpen]", "sharpness=0", "[Soften]", "softness=1",
        "[DeNoise]", "deNoiseAmount=0", "[JpegSettings]", "jpegquality=95", "jpegoptimized=FALSE",
        "jpegprogressive=FALSE", "[TiffSettings]", "tiffcompression=LZW", "[Glimora]", "batchFormat=.jpg",
        "useColorTools=TRUE", "useSrgb=TRUE", "eqBOX=BitmapStateButton31", "automaticSwitch=TRUE"};
    return lines;
}

// Every tool in use: the panel driven through its own gestures where it
// has them, the output options as the main window holds them.
inline glimora::TworkflowSnapshot fullState(const std::string& programFolderWithSlash,
                                            const std::string& watermarkFile) {
    using glimora::Tbox;
    glimora::TadjustmentPanelModel panel;
    openFirstPhoto(panel);
    // This eq box gives the bands -19, -26, -18, -10, -10, -9, 11, 28, 12, 0 in the golden lines.
    panel.eqBoxClick("BitmapStateButton33");
    // A right turn is written as angle=-90.
    panel.rotateRightClick();
    // -3 on the straightening track is written as strAngle=3, with its sign flipped.
    panel.changeTrackValueStraigthen(-3);
    panel.mirrorClick();
    // 300 dpi, then 1600 typed as the width, then the resize applied: the file gets xsize=1600 and
    // dpi=300.
    panel.setBox(Tbox::SpinBox14, 300);
    panel.boxEdited(Tbox::NumberBox1, 1600);
    panel.resizeApplyClick();
    // Black and white gives bwred 21, bwgreen 71 and bwblue 8; the SpinBox21 gesture gives
    // bwcontrast=10.
    panel.convertToBWswitch();
    panel.boxGesture(Tbox::SpinBox21, 10);
    // The watermark file lands verbatim in watermarkImage; the file also gets watermarkScale=TRUE
    // and watermarkOpacity=60.
    panel.watermarkFileChosen(watermarkFile, true);
    panel.watermarkPositionClick(6);  // SE
    panel.boxGesture(Tbox::SpinBox23, 60);
    // The sharpening mode and these three boxes give usmAmount 50, usmRadius 4 and usmThreshold 5
    // once applied.
    panel.setSharpeningMode(true);
    panel.setBox(Tbox::usmAmount, 50);
    panel.setBox(Tbox::usmRadius, 4);
    panel.setBox(Tbox::usmThreshold, 5);
    panel.usmApplyClick();
    // Track 16 at 20 is written as deNoiseAmount=20.
    panel.changeTrackValue(16, 20);
    panel.readAdjustments();

    // A .tif extension, quality text "90", optimized and RLE give batchFormat, jpegquality,
    // jpegoptimized and tiffcompression; with inputFolderChoice false the folder box text becomes
    // batchOutput.
    glimora::ToutputControls controls;
    controls.extensionLabel = ".tif";
    controls.qualityBoxText = "90";
    controls.optimized = true;
    controls.tiffCompression = glimora::TiffCompressionChoice::RLE;
    controls.blackPointBox = true;
    controls.blackPreservation = glimora::BlackPreservation::BlackPlane;
    controls.inputFolderChoice = false;
    controls.folderBoxText = "/tmp/out/";
    glimora::ToutputAdjustments outputs;
    // Colour management on adds [ColorManagement] with the black-scaled sRGB profile from the
    // program folder and the black-plane intent.
    outputs.useCMS = true;
    return glimora::workflowSnapshot(panel, panel.setButtonsIndicators(), controls, outputs, "",
                                     programFolderWithSlash);
}

inline std::vector<std::string> fullStateLines(const std::string& programFolderWithSlash,
                                               const std::string& watermarkFile) {
    // Same order as the writer's output; sections the default state lacks, such as [BlackWhite],
    // [Watermark] and [Resize], sit between the reconstruction and [Flip].
    return {"[ColorCorrection]", "autoWB=TRUE", "colorCastRemove=TRUE", "autoExposure=TRUE",
            "automaticLuminosity=TRUE", "intensity=75", "colorCastRemoveLevel=75", "eq1=-19", "eq2=-26", "eq3=-18",
            "eq4=-10", "eq5=-10", "eq6=-9", "eq7=11", "eq8=28", "eq9=12", "eq10=0", "exposure=0", "contrast=0",
            "[DynamicsEnhancement]", "DoDynamicsEnhancement=TRUE", "DynamicsContrast=FLAT", "DynamicsBlur=14",
            "DynamicsLevel=75", "[reconstructdarklightcolors]", "reconstruct_dark=TRUE", "reconstruct_light=TRUE",
            "reconstruct_light_manual_level=15", "reconstruct_dark_manual_level=15",
            "[autoreconstructdarklightcolors]", "auto_reconstruct_dark=TRUE",
            "auto_reconstruct_light=TRUE", "reconstruct_dark_percentile=0.2", "reconstruct_light_percentile=0.1",
            "[BlackWhite]", "bwconvert=TRUE", "bwred=21", "bwgreen=71", "bwblue=8", "bwcontrast=10", "[Watermark]",
            "addWatermark=TRUE", "watermarkImage=" + watermarkFile, "watermarkPos=SE", "watermarkOpacity=60",
            "watermarkScale=TRUE", "[Resize]", "xsize=1600", "[Resolution]", "dpi=300", "[Rotate]", "angle=-90",
            "[Straighten]", "strAngle=3", "[Flip]", "horizontal=TRUE", "[Sharpen]", "sharpness=0", "[Soften]",
            "softness=1", "[DeNoise]", "deNoiseAmount=20", "[UnSharpMask]", "usmAmount=50", "usmRadius=4",
            "usmThreshold=5", "[ColorManagement]",
            "iccprofile=" + programFolderWithSlash + "sRGB_IEC61966-2-1_black_scaled.icc",
            "renderingIntent=PERCEPTUAL BLACK PLANE", "useBlackPoint=TRUE", "[JpegSettings]", "jpegquality=90",
            "jpegoptimized=TRUE", "jpegprogressive=FALSE", "[TiffSettings]", "tiffcompression=RLE", "[Glimora]",
            "batchFormat=.tif", "batchOutput=/tmp/out/", "useColorTools=TRUE", "useRotateTools=TRUE",
            "useResizeTools=TRUE", "useSharpenTools=TRUE", "useDenoiseTools=TRUE", "useBWTools=TRUE",
            "useWatermarkTools=TRUE", "useSrgb=TRUE", "useUSM=TRUE", "useCOLORMANAGEMENT=TRUE",
            "eqBOX=BitmapStateButton33", "automaticSwitch=TRUE"};
}

// Existence predicates for the writer: anyFileExists counts every profile or watermark path as
// present, noFileExists counts none.
inline bool anyFileExists(const std::string&) { return true; }
inline bool noFileExists(const std::string&) { return false; }

}  // namespace glimoratest
