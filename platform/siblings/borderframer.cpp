// borderframer INPUT OUTPUT WORKFLOW.ini
//
// Stand-in for the canvas tool: places the photo, scaled to fit, centred
// on a canvas that the workflow file's [canvasSize] section describes:
//   canvasWidth=800  canvasHeight=600  canvasMargin=10  canvasColor=white
// (the defaults; the colour as "#RRGGBB", "white" or "black"). The
// output has the canvas's size.
#include <string>
#include <vector>

#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/siblings/CanvasLayout.h"
#include "platform/siblings/StandInSupport.h"

namespace {

constexpr const char* Section = "canvasSize";

standins::TCanvasSettings readCanvas(const rtl::TIniFile& workflow) {
    standins::TCanvasSettings canvas;
    auto number = [&](const char* key, int32_t fallback) {
        const std::string text = workflow.ReadString(Section, key, "");
        return text.empty() ? fallback : rtl::StrToInt(rtl::Trim(text));
    };
    canvas.width = number("canvasWidth", canvas.width);
    canvas.height = number("canvasHeight", canvas.height);
    canvas.margin = number("canvasMargin", canvas.margin);
    const std::string colour = workflow.ReadString(Section, "canvasColor", "");
    if (!colour.empty()) canvas.colour = standins::canvasColour(colour);
    return canvas;
}

}  // namespace

int main(int argc, char** argv) {
    return standins::runStandIn(argc, argv, 3, "Usage: borderframer INPUT OUTPUT WORKFLOW.ini",
                                [](const std::vector<std::string>& args) {
                                    const standins::TCanvasSettings canvas = readCanvas(rtl::TIniFile(args[2]));
                                    const imagepack::TBitmap photo = standins::readPicture(args[0]);
                                    standins::writePicture(args[1], standins::placeOnCanvas(photo, canvas));
                                });
}
