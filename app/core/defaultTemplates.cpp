#include "app/core/defaultTemplates.h"

#include <stdexcept>

#include "app/core/adjustmentPanelModel.h"

namespace glimora {

namespace {

struct TdefaultColour {
    const char* fileName;
    int intensity;
    int exposure;
    int contrast;
    bool darkShadows;  // the hard shadow style
    int dynamicsBlur;
};

// Automatic white balance, exposure and dynamics stay on in all of them;
// they differ in how strongly the correction is applied and in the tone
// curve around it.
constexpr TdefaultColour defaults[] = {
    {"Natural color correction.ini", 60, 0, 0, false, 14},
    {"Moderate color correction.ini", 75, 0, 5, false, 14},
    {"Mild color correction.ini", 40, 0, 0, false, 14},
    {"Powerful color correction.ini", 90, 5, 15, true, 14},
    {"Extreme color correction.ini", 100, 10, 30, true, 20},
    {"Remove shadows.ini", 100, 25, -10, false, 40},
    {"Remove shadows natural.ini", 75, 12, 0, false, 25},
    {"Strong contrast.ini", 80, 0, 45, true, 14},
    {"Low contrast.ini", 75, 5, -35, false, 14},
};

}  // namespace

TworkflowSnapshot defaultTemplateSnapshot(const std::string& fileName) {
    for (const auto& d : defaults) {
        if (fileName != d.fileName) continue;
        TadjustmentPanelModel panel;
        panel.resetAdjustmentsControls();
        panel.setBox(Tbox::SpinBox11, d.intensity);
        panel.setBox(Tbox::SpinBox12, d.exposure);
        panel.setBox(Tbox::SpinBox13, d.contrast);
        panel.setBox(Tbox::dynamics_blur_spinbox, d.dynamicsBlur);
        panel.dynamicEnhancementDarkShadows = d.darkShadows;
        panel.readAdjustments();
        return workflowSnapshot(panel, panel.setButtonsIndicators(), ToutputControls{}, ToutputAdjustments{}, "", "");
    }
    throw std::out_of_range("no default template " + fileName);
}

}  // namespace glimora
