/*
 * Turns the output controls into one save request: the output path, the ordered key-value pairs
 * for the processor facade, and the overwrite check. buildSaveRequest fills the format values
 * itself and hands colour management to a helper that also writes back into the outputs record.
 * The small text helpers supply the facade's intent, profile and compression strings.
 */
#include "outputAdjustmentsValuesU.h"

#include "platform/rtl/FileNames.h"
#include "platform/rtl/SysUtils.h"

namespace glimora {

namespace {

// The colour-management values of one save. A user profile that has
// disappeared sends an empty profile (no conversion) without switching
// colour management off: the next save looks for the profile again.
void addColourManagementValues(const ToutputControls& controls, ToutputAdjustments& outputs,
                               const std::string& outputICCprofileFile, const std::string& programFolderWithSlash,
                               TsaveRequest& request) {
    // With colour management off, only an empty profile is sent; the intent and black-point values
    // are left out.
    if (!outputs.useCMS) {
        request.values.emplace_back("iccprofile", "");
        return;
    }
    // Black-point compensation follows the box on every colour-managed save and also picks which
    // shipped sRGB profile is used.
    outputs.blackPointCompensation = controls.blackPointBox;
    if (controls.targetIsSRGB) {
        outputs.iccprofile =
            programFolderWithSlash + shippedSRGBProfile(controls.blackPointBox);
    } else if (rtl::FileExists(outputICCprofileFile)) {
        outputs.iccprofile = outputICCprofileFile;
    } else {
        outputs.iccprofile.clear();
        request.profileMissing = true;
    }
    request.values.emplace_back("iccprofile", outputs.iccprofile);
    // Example: PERCEPTUAL with BlackInk becomes "PERCEPTUAL BLACK INK".
    request.values.emplace_back("renderingIntent",
                                intentWithBlackPreservation(outputs.renderingIntent, controls.blackPreservation));
    request.values.emplace_back("useBlackPoint", rtl::BoolToStr(outputs.blackPointCompensation));
}

}  // namespace

std::string intentWithBlackPreservation(const std::string& intent, BlackPreservation preservation) {
    switch (preservation) {
        case BlackPreservation::BlackPlane: return intent + " BLACK PLANE";
        case BlackPreservation::BlackInk: return intent + " BLACK INK";
        case BlackPreservation::Disabled: break;
    }
    return intent;
}

const char* shippedSRGBProfile(bool blackPointCompensation) {
    return blackPointCompensation ? "sRGB_IEC61966-2-1_black_scaled.icc" : "sRGB_IEC61966-2-1_no_black_scaling.icc";
}

std::string tiffCompressionKeyText(TiffCompressionChoice choice) {
    switch (choice) {
        case TiffCompressionChoice::None: return "FALSE";
        case TiffCompressionChoice::RLE: return "RLE";
        // LZW, and any value outside the enum, falls through to "LZW".
        case TiffCompressionChoice::LZW: break;
    }
    return "LZW";
}

bool outputReplacesPhoto(const std::string& currentPhoto, const std::string& outputfile) {
    // Text is compared case-insensitively first, then by file identity for links and relative
    // forms.
    return rtl::SameText(currentPhoto, outputfile) || rtl::SameFile(currentPhoto, outputfile);
}

bool outputReplacesAnyPhoto(const std::vector<std::string>& photos, const std::string& outputfile) {
    for (const std::string& photo : photos)
        if (outputReplacesPhoto(photo, outputfile)) return true;
    return false;
}

TsaveRequest buildSaveRequest(const ToutputControls& controls, ToutputAdjustments& outputs,
                              const std::string& currentPhoto, const std::string& safetyNameforEmpty,
                              const std::string& outputICCprofileFile, const std::string& programFolderWithSlash) {
    TsaveRequest request;
    // An empty name box takes safetyNameforEmpty, and the request carries that name back so the
    // box can be refilled.
    request.nameBoxText = controls.nameBoxText.empty() ? safetyNameforEmpty : controls.nameBoxText;
    // The folder box ends with its delimiter, so plain concatenation.
    outputs.outputfile = controls.folderBoxText + request.nameBoxText + controls.extensionLabel;
    request.outputfile = outputs.outputfile;

    // The format values go first in this fixed order, whatever the chosen extension; the
    // colour-management values follow.
    request.values.emplace_back("jpegquality", controls.qualityBoxText);
    request.values.emplace_back("jpegoptimized", rtl::BoolToStr(controls.optimized));
    request.values.emplace_back("jpegprogressive", rtl::BoolToStr(controls.progressive));
    request.values.emplace_back("tiffcompression", tiffCompressionKeyText(controls.tiffCompression));
    addColourManagementValues(controls, outputs, outputICCprofileFile, programFolderWithSlash, request);

    // Only the current photo is compared here.
    request.askOverwrite = outputReplacesPhoto(currentPhoto, outputs.outputfile);
    return request;
}

}  // namespace glimora
