#include "app/core/adjustmentPanelModel.h"

namespace glimora {

TadjustmentPanelModel::TadjustmentPanelModel() : adjustmentsValues(creationAdjustments()) {}

bool TadjustmentPanelModel::isLocked(const std::string& group) const {
    const auto it = locks_.find(group);
    return it != locks_.end() && it->second;
}

void TadjustmentPanelModel::setLocked(const std::string& group, bool locked) { locks_[group] = locked; }

void TadjustmentPanelModel::resetAdjustments(const std::string& name) {
    auto& r = adjustmentsValues;
    if (name == "color") {
        setLocked("color", false);
        r.automaticWB = r.automaticExposure = r.dynamicsEnhancements = true;
        r.dynamicsEnhancementsDarkShadows = false;
        automaticWBused = automaticExposureUsed = dynamicEnhancementUsed = true;
        automatic_color_correction_used = true;
        dynamicEnhancementDarkShadows = false;
        r.intensity = 75;
        r.contrast = 0;
        r.exposure = 0;
        r.dynamicsEnhancementsBlur = 14;
        resetAdjustments("coloreq");
    } else if (name == "coloreq") {
        r.eq1 = r.eq2 = r.eq3 = r.eq4 = r.eq5 = r.eq6 = r.eq7 = r.eq8 = r.eq9 = r.eq10 = 0;
        setLocked("coloreq", false);
    } else if (name == "rotate") {
        setLocked("rotate", false);
        r.flip = r.mirror = false;
        r.rotate = r.straigthen = 0;
    } else if (name == "resize") {
        r.currentDPI = r.dpi = r.originalDPI;
        setLocked("resize", false);
        r.resize = false;
    } else if (name == "crop") {
        r.cropReseted = false;
        r.crop = false;
    } else if (name == "sharpen") {
        r.usm = false;
        setLocked("sharpen", false);
        r.automaticSharpen = 0;
    } else if (name == "denoise") {
        setLocked("denoise", false);
        r.blur = 1;
        r.denoise = 0;
    } else if (name == "redeye") {
        redEyeSelections.reset();
        r.redEyeFix = false;
    } else if (name == "bw") {
        setLocked("bw", false);
        convertToBw = r.convertToBW = false;
    } else if (name == "addwatermark") {
        setLocked("addwatermark", false);
        addWatermark = r.addwatermark = false;
        watermarkimagefile.clear();
    } else {
        return;
    }
    r.needFreshImage = false;
}

void TadjustmentPanelModel::resetAdjustmentsControls() {
    wait_to_start = true;
    for (const char* group : {"color", "coloreq", "rotate", "resize", "crop", "sharpen", "denoise", "redeye", "bw",
                              "addwatermark"}) {
        const bool alwaysReset = std::string(group) == "crop" || std::string(group) == "redeye";
        if (alwaysReset || !isLocked(group)) resetAdjustments(group);
    }
    wait_to_start = false;
}

}  // namespace glimora
