/*
 * Applies selective colour. Each coloured pixel's hue is weighed against every zone, and each zone
 * that covers it nudges its HSL saturation and lightness by that zone's percentages scaled by the
 * weight. Greys and pixels that no zone covers are never written back, so no HSL round trip alters
 * them.
 */
#include "platform/siblings/HueZones.h"

#include <algorithm>

#include "platform/imagepack/ColorSpace.h"

namespace standins {

namespace {

constexpr double FeatherDegrees = 10.0;

// Moves v towards 1 (percent > 0) or 0 (percent < 0) by that share.
double nudge(double v, double percent) {
    const double share = std::clamp(percent, -100.0, 100.0) / 100.0;
    // For example, v 0.4 becomes 0.7 at +50 and 0.2 at -50; a v in 0..1 stays in 0..1.
    return share >= 0 ? v + share * (1.0 - v) : v + share * v;
}

}  // namespace

THueZone skinZone() { return {0, 50, -10, 5}; }
THueZone greenZone() { return {70, 170, 12, 0}; }
THueZone blueZone() { return {180, 260, 12, -5}; }

double zoneWeight(const THueZone& zone, double hueDegrees) {
    if (hueDegrees < zone.fromDegrees || hueDegrees > zone.toDegrees) return 0.0;
    // For skin 0..50 the feather is 10: hue 5 weighs 0.5 and hue 25 weighs 1. A zone narrower than
    // twenty degrees feathers over half its width.
    const double feather = std::min(FeatherDegrees, (zone.toDegrees - zone.fromDegrees) / 2);
    const double inside = std::min(hueDegrees - zone.fromDegrees, zone.toDegrees - hueDegrees);
    return feather > 0 ? std::min(1.0, inside / feather) : 1.0;
}

void adjustHueZones(imagepack::TBitmap& picture, const std::vector<THueZone>& zones) {
    if (zones.empty()) return;
#pragma omp parallel for schedule(static)
    for (int64_t y = 0; y < picture.height(); ++y) {
        uint8_t* row = picture.scanline(y);
        for (int64_t x = 0; x < picture.width(); ++x) {
            uint8_t* p = row + 3 * x;
            const imagepack::TRGB colour{p[0], p[1], p[2]};
            imagepack::THSL hsl = imagepack::rgbToHsl(colour);
            if (hsl.s == 0) continue;
            const double hue = hsl.h * 360.0;
            bool touched = false;
            // Zones apply in list order, each to the values the previous one left, so overlapping
            // zones compound.
            for (const THueZone& zone : zones) {
                const double weight = zoneWeight(zone, hue);
                if (weight == 0) continue;
                hsl.s = nudge(hsl.s, weight * zone.saturation);
                hsl.l = nudge(hsl.l, weight * zone.lightness);
                touched = true;
            }
            if (!touched) continue;
            const imagepack::TRGB out = imagepack::hslToRgb(hsl);
            p[0] = out.r;
            p[1] = out.g;
            p[2] = out.b;
        }
    }
}

}  // namespace standins
