// tonebender INPUT OUTPUT CURVES.acv LEVEL BLENDING
//
// Stand-in for the curves tool: applies the composite curve of a
// Photoshop curves file to all three channels and blends the result over
// the input at LEVEL percent with the normal rule (the blend word is
// accepted and not used). A curves file that cannot be read leaves the
// picture as it is: the input is copied to the output.
#include <string>
#include <vector>

#include "platform/imagepack/Blend.h"
#include "platform/rtl/SysUtils.h"
#include "platform/siblings/StandInSupport.h"
#include "platform/siblings/ToneCurve.h"

namespace {

void applyTable(imagepack::TBitmap& picture, const std::array<uint8_t, 256>& table) {
    uint8_t* data = picture.data();
    const int64_t count = picture.pixelCount() * 3;
#pragma omp parallel for schedule(static)
    for (int64_t i = 0; i < count; ++i) data[i] = table[data[i]];
}

}  // namespace

int main(int argc, char** argv) {
    return standins::runStandIn(
        argc, argv, 5, "Usage: tonebender INPUT OUTPUT CURVES.acv LEVEL BLENDING",
        [](const std::vector<std::string>& args) {
            const int32_t level = rtl::StrToInt(args[3]);
            const auto curve = standins::readCompositeCurve(args[2]);
            if (!curve) {
                standins::copyFile(args[0], args[1]);
                return;
            }
            imagepack::TBitmap picture = standins::readPicture(args[0]);
            imagepack::TBitmap curved = picture;
            applyTable(curved, standins::curveTable(*curve));
            imagepack::TBlendParams blend;
            blend.opacity = level / 100.0;
            imagepack::blendBitmap(picture, curved, blend);
            standins::writePicture(args[1], picture);
        });
}
