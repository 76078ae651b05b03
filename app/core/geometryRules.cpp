/*
 * Stateless arithmetic for the rotate, resize and crop tools, plus the text of the reset question.
 * The panel passes in the values it holds and takes the result back. Sizes are rounded half to
 * even with rtl::roundHalfEven, and a zero height or zero resolution leaves the input as it is
 * rather than dividing by zero.
 */
#include "app/core/geometryRules.h"

#include "platform/rtl/SysUtils.h"

namespace glimora {

int rotatedRight(int angle) {
    // Worked: 180 becomes 270, and 270 would become 360, which is past 270, so it wraps to 0.
    const int turned = angle + 90;
    return turned > 270 ? 0 : turned;
}

int rotatedLeft(int angle) {
    const int turned = angle - 90;
    // This mirrors rotatedRight: -270 would become -360 and wraps to 0, so an angle that starts
    // within -270..270 stays there.
    return turned < -270 ? 0 : turned;
}

TsizeBoxes setSize(bool byWidth, bool byHeight, bool byDpi, TsizeBoxes boxes, int dpiBox, int currentWidth,
                   int currentHeight, int originalDPI) {
    // The ratio below divides by this height, so the guard must come first.
    if (currentHeight == 0) return boxes;
    const double ratio = double(currentWidth) / double(currentHeight);
    // Worked: a 4000x3000 photo has a ratio of 1.333…, so a width of 800 gives a height of 600.
    if (byWidth) boxes.height = int(rtl::roundHalfEven(double(boxes.width) / ratio));
    if (byHeight) boxes.width = int(rtl::roundHalfEven(ratio * double(boxes.height)));
    if (byDpi && originalDPI != 0) {
        const double factor = double(dpiBox) / double(originalDPI);
        // The dpi case scales the current size, not the boxes, so it overrides any width or height
        // set just above. Worked: 300 dpi over an original 150 dpi turns 4000x3000 into 8000x6000.
        boxes.width = int(rtl::roundHalfEven(double(currentWidth) * factor));
        boxes.height = int(rtl::roundHalfEven(double(currentHeight) * factor));
    }
    return boxes;
}

const std::array<const char*, SizeListEntries> sizeListTexts = {
    "Custom", "320x240", "640x480", "800x600", "1024x768", "1280x1024", "1920x1080"};

std::optional<int> sizeListWidth(int entry) {
    static constexpr std::array<int, SizeListEntries> widths = {0, 320, 640, 800, 1024, 1280, 1920};
    // Entry 0 and any index outside the list give no width, so the width box keeps what was typed.
    if (entry < 1 || entry >= SizeListEntries) return std::nullopt;
    return widths[size_t(entry)];
}

int resizeWidthForEngine(int widthBox, int originalWidth, int originalHeight, int currentWidth, int currentHeight) {
    const bool bothLandscape = originalWidth > originalHeight && currentWidth > currentHeight;
    const bool bothPortrait = originalWidth < originalHeight && currentWidth < currentHeight;
    // Worked for a photo turned a quarter: opened at 4000x3000, now 3000x4000. A width box of 600
    // gives 600*4000/3000 = 800.
    if (bothLandscape || bothPortrait || originalHeight == 0) return widthBox;
    return int(rtl::roundHalfEven(double(widthBox) * double(originalWidth) / double(originalHeight)));
}

TcropArea cropAreaFromBoxes(int widthBox, int heightBox, std::optional<std::pair<int, int>> selectionCorner,
                            int originalWidth, int originalHeight) {
    // Worked: with no selection, a 4000x3000 photo puts the corner at (400, 300), so 1000x800
    // boxes give 400,300 to 1400,1100.
    const auto [x, y] = selectionCorner.value_or(std::pair<int, int>{
        int(rtl::roundHalfEven(double(originalWidth) / 10.0)), int(rtl::roundHalfEven(double(originalHeight) / 10.0))});
    return {x, y, x + widthBox, y + heightBox};
}

std::optional<std::string> resetKind(bool cropApplied, bool redEyeFixed) {
    if (cropApplied && redEyeFixed) return "both";
    if (cropApplied) return "crop";
    if (redEyeFixed) return "redeye";
    return std::nullopt;
}

std::string resetQuestion(TresetAction action, const std::string& kind) {
    static const std::string redEyeQuestion = "Do you want to reset current fix red-eye adjustments?";
    static const std::string cropQuestion = "Do you want to reset current crop adjustments?";
    static const std::string bothQuestion = "Do you want to reset current crop and fix red-eye adjustments?";
    const auto join = [](const std::string& question, const char* explanation) {
        return question + " " + explanation;
    };
    switch (action) {
    // Cropping ignores kind and always asks about the red-eye fix.
    case TresetAction::Crop:
        return join(redEyeQuestion, "Cropping image will reset current fix red-eye adjustments.");
    case TresetAction::Resize:
        if (kind == "crop") return join(cropQuestion, "Resizing will reset current crop adjustments.");
        if (kind == "both")
            return join(bothQuestion, "Resizing  will reset current crop and fix red-eye  adjustments.");
        // Any kind other than "crop" or "both" falls back to the red-eye question, including an
        // empty kind.
        return join(redEyeQuestion, "Resizing will reset current fix red-eye adjustments.");
    case TresetAction::Rotate:
        if (kind == "crop") return join(cropQuestion, "Rotating image will reset current crop adjustments.");
        if (kind == "both") return join(bothQuestion, "Rotating will reset current crop and fix red-eye  adjustments.");
        return join(redEyeQuestion, "Rotating will reset current fix red-eye adjustments.");
    }
    return {};
}

}  // namespace glimora
