#pragma once
// The arithmetic of the rotate, resize and crop tools, apart from the panel:
// quarter turns, the size boxes, the width the engine resizes to, the crop
// area set from the boxes, and the question asked before an action drops
// an applied crop or red-eye fix.
#include <array>
#include <optional>
#include <string>

namespace glimora {

// Quarter turns in degrees, positive to the right: past 270 either way the
// angle comes back to 0, so four turns one way are no turn at all.
int rotatedRight(int angle);
int rotatedLeft(int angle);

struct TsizeBoxes {
    int width = 0;
    int height = 0;
    friend bool operator==(const TsizeBoxes&, const TsizeBoxes&) = default;
};

// The width and height boxes after typing into the width box (byWidth),
// the height box (byHeight) or the resolution box (byDpi), keeping the
// current photo's aspect ratio; applied in that order. Without a photo
// (a current height or original resolution of 0) the boxes stay as they are.
TsizeBoxes setSize(bool byWidth, bool byHeight, bool byDpi, TsizeBoxes boxes, int dpiBox, int currentWidth,
                   int currentHeight, int originalDPI);

// The size list: entry 0 is the user's own size, the others set the width
// box only (the height follows the photo's aspect ratio).
constexpr int SizeListEntries = 7;
extern const std::array<const char*, SizeListEntries> sizeListTexts;
std::optional<int> sizeListWidth(int entry);

// The width the engine resizes to, measured in the opened photo's own
// orientation: the width box as it is when the opened and the current photo
// lie the same way (both wider than high or both higher than wide),
// otherwise derived from the opened photo's aspect ratio.
int resizeWidthForEngine(int widthBox, int originalWidth, int originalHeight, int currentWidth, int currentHeight);

struct TcropArea {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    friend bool operator==(const TcropArea&, const TcropArea&) = default;
};

// The crop area the two size boxes give: from the current selection's
// corner, or a tenth into the opened photo when nothing is selected. The
// boxes are the output's size, as a dragged selection's boxes are.
TcropArea cropAreaFromBoxes(int widthBox, int heightBox, std::optional<std::pair<int, int>> selectionCorner,
                            int originalWidth, int originalHeight);

// What an action would drop: "crop", "redeye" or "both"; none when neither
// a crop nor a red-eye fix is applied (nothing is asked then).
std::optional<std::string> resetKind(bool cropApplied, bool redEyeFixed);

enum class TresetAction { Crop, Resize, Rotate };
// The question and its explanation joined by one blank, as the box shows it.
std::string resetQuestion(TresetAction action, const std::string& kind);

}  // namespace glimora
