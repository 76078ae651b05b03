// huezoner INPUT OUTPUT WORKFLOW.ini
//
// Stand-in for the selective-colour tool. For each enabled switch of the
// workflow file's [selectiveColorAdjustment] section it nudges the
// saturation and lightness of that hue zone by the section's own keys
// (percent, -100..100), for example:
//   selectiveColorAdjustmentSkinEnabled=TRUE
//   selectiveColorAdjustmentSkinSaturation=-10
//   selectiveColorAdjustmentSkinLightness=5
// Keys left out take mild defaults; the other zones stay exactly as they
// were.
#include <string>
#include <vector>

#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/siblings/HueZones.h"
#include "platform/siblings/StandInSupport.h"

namespace {

constexpr const char* Section = "selectiveColorAdjustment";

std::vector<standins::THueZone> enabledZones(const rtl::TIniFile& workflow) {
    const struct {
        const char* name;
        standins::THueZone zone;
    } zones[] = {{"Skin", standins::skinZone()}, {"Green", standins::greenZone()}, {"Blue", standins::blueZone()}};
    std::vector<standins::THueZone> enabled;
    for (const auto& entry : zones) {
        const std::string prefix = std::string("selectiveColorAdjustment") + entry.name;
        if (!rtl::SameText(rtl::Trim(workflow.ReadString(Section, prefix + "Enabled", "FALSE")), "TRUE")) continue;
        standins::THueZone zone = entry.zone;
        zone.saturation = rtl::StrToIntDef(workflow.ReadString(Section, prefix + "Saturation", ""), zone.saturation);
        zone.lightness = rtl::StrToIntDef(workflow.ReadString(Section, prefix + "Lightness", ""), zone.lightness);
        enabled.push_back(zone);
    }
    return enabled;
}

}  // namespace

int main(int argc, char** argv) {
    return standins::runStandIn(argc, argv, 3, "Usage: huezoner INPUT OUTPUT WORKFLOW.ini",
                                [](const std::vector<std::string>& args) {
                                    imagepack::TBitmap picture = standins::readPicture(args[0]);
                                    standins::adjustHueZones(picture, enabledZones(rtl::TIniFile(args[2])));
                                    standins::writePicture(args[1], picture);
                                });
}
