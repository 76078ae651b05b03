/*
 * Turns an adjustments record into what the photo processor takes. Most fields go as named text
 * values, set one by one. Crop and red-eye go straight into the engine's settings. One setup call
 * follows. Resize and sharpening send zeros when they are off.
 */
#include "app/core/adjustmentsValuesU.h"

#include "app/core/photoProcessor.h"
#include "platform/rtl/SysUtils.h"

namespace glimora {

namespace {

// Booleans travel as "TRUE" or "FALSE", integers as text from rtl::IntToStr.
std::string text(bool value) { return value ? "TRUE" : "FALSE"; }
std::string text(int32_t value) { return rtl::IntToStr(value); }

}  // namespace

// The record a new photo starts from has automatic white balance and exposure on and intensity
// 100; every other field keeps the record's default.
Tadjustments creationAdjustments() {
    Tadjustments record;
    record.automaticWB = true;
    record.automaticExposure = true;
    record.intensity = 100;
    return record;
}

// One pair per field, in a fixed order; the watermark file and position are sent as stored,
// untranslated.
TnamedValues namedValues(const Tadjustments& r) {
    return {
        {"autoWB", text(r.automaticWB)},
        {"autoExposure", text(r.automaticExposure)},
        {"DoDynamicEnhancement", text(r.dynamicsEnhancements)},
        {"DynamicCorrectionDarkShadow", text(r.dynamicsEnhancementsDarkShadows)},
        {"DynamicCorrectionBlur", text(r.dynamicsEnhancementsBlur)},
        {"intensity", text(r.intensity)},
        {"exposure", text(r.exposure)},
        {"contrast", text(r.contrast)},
        {"eq1", text(r.eq1)},
        {"eq2", text(r.eq2)},
        {"eq3", text(r.eq3)},
        {"eq4", text(r.eq4)},
        {"eq5", text(r.eq5)},
        {"eq6", text(r.eq6)},
        {"eq7", text(r.eq7)},
        {"eq8", text(r.eq8)},
        {"eq9", text(r.eq9)},
        {"eq10", text(r.eq10)},
        {"bwconvert", text(r.convertToBW)},
        {"bwred", text(r.BWred)},
        {"bwgreen", text(r.BWgreen)},
        {"bwblue", text(r.BWblue)},
        {"bwcontrast", text(r.BWcontrast)},
        {"addWatermark", text(r.addwatermark)},
        {"watermarkImage", r.watermarkfile},
        {"watermarkPos", r.watermarkPOS},
        {"watermarkScale", text(r.watermarkFit)},
        {"watermarkOpacity", text(r.watermarkOpacity)},
        {"angle", text(r.rotate)},
        {"strAngle", text(r.straigthen)},
        {"horizontal", text(r.mirror)},
        {"vertical", text(r.flip)},
    };
}

TnamedValues processingValues(const Tadjustments& r) {
    TnamedValues values = namedValues(r);
    if (r.resize) {
        // The height follows from the width and the kept ratio.
        values.emplace_back("xsize", text(r.resizeX));
        values.emplace_back("dpi", text(r.dpi));
    } else {
        values.emplace_back("xsize", "0");
        values.emplace_back("ysize", "0");
        values.emplace_back("dpi", "0");
    }
    values.emplace_back("sharpness", text(r.automaticSharpen));
    if (r.usm) {
        values.emplace_back("usmAmount", text(r.usmAmount));
        values.emplace_back("usmRadius", text(r.usmRadius));
        values.emplace_back("usmThreshold", text(r.usmThreshold));
    } else {
        values.emplace_back("usmAmount", "0");
    }
    values.emplace_back("deNoiseAmount", text(r.denoise));
    values.emplace_back("softness", text(r.blur));
    return values;
}

// Returns true only when a crop is set, so the caller then asks the processor for a fresh image.
bool applyDirectWrites(const Tadjustments& r, const engine::TRedeyeSelectionList* panelRedEyes,
                       engine::TRedeyeSelectionList& redEyeCopy, engine::TEngineSettings& settings) {
    bool freshImage = false;
    if (r.resize) settings.saveRatio = true;
    if (r.crop) {
        // Width and height are one less than the second corner: cropx2 800 gives cropwidth 799.
        settings.cropwidth = r.cropx2 - 1;
        settings.cropheight = r.cropy2 - 1;
        settings.cropxpos = r.cropx1;
        settings.cropypos = r.cropy1;
        freshImage = true;
    } else {
        // Without a crop only the sizes are zeroed; cropxpos and cropypos keep their earlier
        // values.
        settings.cropwidth = 0;
        settings.cropheight = 0;
    }
    if (r.redEyeFix && panelRedEyes) {
        // The engine gets a pointer to redEyeCopy, not to the panel's list, so redEyeCopy must
        // outlive the settings' use of it.
        redEyeCopy = *panelRedEyes;
        settings.RedeyeSelections = &redEyeCopy;
    } else {
        redEyeCopy.clear();
        settings.RedeyeSelections = nullptr;
    }
    settings.doRedeyeremove = r.redEyeFix;
    return freshImage;
}

void sendAdjustments(Tadjustments& record, const engine::TRedeyeSelectionList* panelRedEyes,
                     engine::TRedeyeSelectionList& redEyeCopy, IphotoProcessor& processor) {
    // A fresh image the record asks for is requested before any value is set. The flag is cleared
    // only after the direct writes. setEngineSetup comes last, after every value.
    if (record.needFreshImage) processor.needFreshImage();
    for (const auto& [key, value] : processingValues(record)) processor.setValue(key, value);
    if (applyDirectWrites(record, panelRedEyes, redEyeCopy, processor.engineSettings())) processor.needFreshImage();
    record.needFreshImage = false;
    processor.setEngineSetup();
}

}  // namespace glimora
