#pragma once
// The colour equaliser's presets and the named colour presets as data. The
// preset buttons' names are written into workflow files, so they are a
// stored format: keep them as they are.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace glimora {

using TeqBands = std::array<int, 10>;

struct TeqPreset {
    const char* name;  // the preset button's component name
    uint32_t swatch;   // $AARRGGBB
    TeqBands bands;
};

// Left to right, cool to warm; the grey one in the middle is the neutral
// automatic preset.
extern const std::array<TeqPreset, 7> eqPresets;
// The preset every colour reset selects.
inline constexpr const char* NeutralEqPreset = "BitmapStateButton31";
const TeqPreset* findEqPreset(const std::string& name);

// Swatch colours above the ten bands ($AARRGGBB).
extern const std::array<uint32_t, 10> eqBandSwatches;

struct TcolorPreset {
    const char* name;
    int strength;
    int exposure;
    int contrast;
    TeqBands bands;
};
// Compared by exact name (two blanks before "Style").
extern const std::array<TcolorPreset, 7> colorPresets;
const TcolorPreset* findColorPreset(const std::string& name);
// The order of the named presets' pop-up list.
extern const std::array<const char*, 7> colorPresetListOrder;

}  // namespace glimora
