/*
 * Widget-free rules for the output options: extensions map to popup pages, the name box gets its
 * postfix selection, switching colour management on forces JPEG, intents give their text and reset
 * the black-plane choice, and the profile chooser gets its start folder.
 */
#include "app/core/outputOptionRules.h"

#include <cstdlib>
#include <vector>

#include "platform/rtl/FileNames.h"

namespace glimora {

std::optional<ToutputFormatPage> outputFormatPage(std::string_view extension) {
    for (const ToutputFormat& format : outputFormats)
        if (extension == format.extension) return format.page;
    return std::nullopt;
}

std::optional<TnameSelection> postfixKeepingSelection(const QString& name) {
    if (!name.contains(QStringLiteral("_vt"), Qt::CaseSensitive)) return std::nullopt;
    // Wherever "_vt" sits, the last three characters are left out: "photo_vt" of 8 gives start 0,
    // length 5.
    return TnameSelection{0, int(name.size()) - 3};
}

bool formatTakesColorManagement(std::string_view extension) { return extension == ".jpg" || extension == ".tif"; }

void setIccSwitch(bool on, ToutputAdjustments& outputs, ToutputControls& controls) {
    outputs.useCMS = on;
    // Turning the switch off leaves the extension as it is.
    if (on && !formatTakesColorManagement(controls.extensionLabel)) controls.extensionLabel = ".jpg";
}

const char* renderingIntentText(TrenderingIntent intent) {
    switch (intent) {
        case TrenderingIntent::RelativeColorimetric: return "RELATIVE COLORIMETRIC";
        case TrenderingIntent::Saturation: return "SATURATION";
        case TrenderingIntent::AbsoluteColorimetric: return "ABSOLUTE COLORIMETRIC";
        case TrenderingIntent::Perceptual: break;
    }
    return "PERCEPTUAL";
}

TintentChoice intentChoice(TrenderingIntent intent) {
    if (intent == TrenderingIntent::AbsoluteColorimetric) return {BlackPreservation::Disabled, false};
    return {BlackPreservation::BlackPlane, true};
}

void chooseRenderingIntent(TrenderingIntent intent, ToutputAdjustments& outputs, ToutputControls& controls) {
    outputs.renderingIntent = renderingIntentText(intent);
    // The enabled flag is not stored; only the preservation choice is written to the controls.
    controls.blackPreservation = intentChoice(intent).blackPreservation;
}

std::string systemColorFolder() {
    std::vector<std::string> candidates;
    // An empty or unset variable adds no candidate; the two system folders are always tried last.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) candidates.push_back(std::string(data) + "/icc");
    if (const char* home = std::getenv("HOME"); home && *home) candidates.push_back(std::string(home) + "/.local/share/icc");
    candidates.push_back("/usr/share/color/icc");
    candidates.push_back("/usr/local/share/color/icc");
    for (const std::string& folder : candidates)
        if (rtl::DirectoryExists(folder)) return folder;
    return {};
}

}  // namespace glimora
