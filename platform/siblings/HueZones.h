#pragma once
// Selective colour by hue zone: the saturation and lightness of the pixels
// whose hue lies in a zone (skin, green, blue) are nudged by percentages.
// Pixels outside every enabled zone, and greys (which have no hue), keep
// their exact values.
#include <cstdint>
#include <vector>

#include "platform/imagepack/Bitmap.h"

namespace standins {

struct THueZone {
    double fromDegrees = 0;  // the zone's hues, fromDegrees < toDegrees
    double toDegrees = 0;
    // -100..100: the share of the way towards 0 (negative) or towards 1
    // (positive) that a fully covered pixel moves.
    int32_t saturation = 0;
    int32_t lightness = 0;
};

// The built-in hue spans: skin 0..50, green 70..170, blue 180..260 degrees.
THueZone skinZone();
THueZone greenZone();
THueZone blueZone();

// How strongly a hue belongs to the zone: 1 in its core, falling to 0 over
// the outer ten degrees at either side, 0 outside.
double zoneWeight(const THueZone& zone, double hueDegrees);

void adjustHueZones(imagepack::TBitmap& picture, const std::vector<THueZone>& zones);

}  // namespace standins
