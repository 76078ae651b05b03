#pragma once
// Photoshop curves files (.acv) and their composite curve as a lookup
// table.
//
// The file is big-endian 16-bit words: version, number of curves, then
// per curve its number of points followed by (output, input) pairs. The
// first curve is the composite one that acts on all three channels.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace standins {

struct TCurvePoint {
    int32_t input = 0;
    int32_t output = 0;
};

// The composite curve's points; nothing when the file cannot be read or
// is not a curves file (fewer than two points, values outside 0..255,
// inputs not strictly rising).
std::optional<std::vector<TCurvePoint>> readCompositeCurve(const std::string& path);

// The curve through the points by monotone cubic interpolation (no
// overshoot between points, so a rising curve never dips); flat beyond
// the first and last point; values rounded half to even.
std::array<uint8_t, 256> curveTable(const std::vector<TCurvePoint>& points);

}  // namespace standins
