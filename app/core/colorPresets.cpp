/*
 * Holds the equaliser presets and the named colour presets as constant tables, and finds entries
 * by exact name. Each lookup walks its table in order and returns a pointer into it, or nullptr
 * for an unknown name. These pointers stay valid for the program's life, since the tables are
 * namespace-scope constants.
 */
#include "app/core/colorPresets.h"

namespace glimora {

// Rows follow the buttons' left-to-right order, and each row's ten band values match
// eqBandSwatches position by position.
const std::array<TeqPreset, 7> eqPresets = {{
    {"BitmapStateButton28", 0xFF851E82, {28, 3, 1, 2, 13, 4, -4, -5, 0, 0}},
    {"BitmapStateButton29", 0xFF031B93, {1, 24, 13, 8, 7, 0, -1, -1, -1, -1}},
    {"BitmapStateButton30", 0xFF006A00, {0, 0, 0, 12, 15, 8, 0, 0, -15, -15}},
    {"BitmapStateButton31", 0xFF808080, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"BitmapStateButton32", 0xFFEDEB00, {0, 0, 0, 0, 0, 0, 25, 9, 0, 0}},
    {"BitmapStateButton33", 0xFFEA8600, {-19, -26, -18, -10, -10, -9, 11, 28, 12, 0}},
    {"BitmapStateButton34", 0xFF9D1400, {-3, -10, -8, -7, -10, -2, 9, 6, 25, 14}},
}};

const TeqPreset* findEqPreset(const std::string& name) {
    for (const auto& preset : eqPresets)
        if (name == preset.name) return &preset;
    return nullptr;
}

const std::array<uint32_t, 10> eqBandSwatches = {0xFF871F84, 0xFF021C95, 0xFF0731E9, 0xFF006A00, 0xFF02BC00,
                                                 0xFF80E200, 0xFFF1EE00, 0xFFE98500, 0xFFF82600, 0xFF9D1400};

// An empty band list value-initialises all ten bands to zero, so only Scenery moves individual
// bands besides strength, exposure and contrast.
const std::array<TcolorPreset, 7> colorPresets = {{
    {"Automatic", 75, 0, 0, {}},
    {"Newspaper  Style", 30, 35, 20, {}},
    {"Portrait  Style", 20, 40, 25, {}},
    {"Underexposed", 40, 45, -7, {}},
    {"Overexposed", 20, -15, 20, {}},
    {"Backlight", 50, 10, -10, {}},
    {"Scenery", 40, 15, 10, {0, 5, 5, 0, 6, 0, 0, -5, -7, -10}},
}};

const TcolorPreset* findColorPreset(const std::string& name) {
    for (const auto& preset : colorPresets)
        if (name == preset.name) return &preset;
    return nullptr;
}

// These labels are shorter than the colorPresets names and follow the pop-up's own order, so
// neither table's order can be derived from the other.
const std::array<const char*, 7> colorPresetListOrder = {"Automatic",    "Newspaper",   "Portrait", "Scenery",
                                                         "Underexposed", "Overexposed", "Backlight"};

}  // namespace glimora
