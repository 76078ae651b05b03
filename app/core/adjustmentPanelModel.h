#pragma once
// The adjustment panel's state without its controls: the record of current
// choices, the switch states, the locks of the tool groups and the red-eye
// selections, with the group resets that a new photo and the reset buttons
// perform on them.
#include <map>
#include <optional>
#include <string>

#include "app/core/adjustmentsValuesU.h"

namespace glimora {

class TadjustmentPanelModel {
public:
    TadjustmentPanelModel();

    // Resets one group ("color", "coloreq", "rotate", "resize", "crop",
    // "sharpen", "denoise", "redeye", "bw", "addwatermark"); any other
    // name resets nothing. Never starts processing.
    void resetAdjustments(const std::string& name);
    // The reset on opening a photo: every group whose lock is released,
    // crop and red eye always; wait_to_start is held meanwhile.
    void resetAdjustmentsControls();

    // Locks by group name ("color", "coloreq", "rotate", "resize",
    // "sharpen", "denoise", "bw", "addwatermark").
    bool isLocked(const std::string& group) const;
    void setLocked(const std::string& group, bool locked);

    Tadjustments adjustmentsValues;
    bool automaticWBused = true;
    bool automaticExposureUsed = true;
    bool dynamicEnhancementUsed = true;
    bool automatic_color_correction_used = false;
    bool dynamicEnhancementDarkShadows = true;
    bool convertToBw = false;
    bool addWatermark = false;
    std::string watermarkimagefile;
    // None until the first red-eye fix; a reset drops it.
    std::optional<engine::TRedeyeSelectionList> redEyeSelections;
    // While set, nothing the panel does starts processing.
    bool wait_to_start = false;

private:
    std::map<std::string, bool> locks_;
};

}  // namespace glimora
