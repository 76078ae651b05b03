/*
 * Reads the first curve of a curves file as a list of points and turns points into a 256-entry
 * lookup table. TWordReader walks the file as big-endian 16-bit words and signals the end with
 * nullopt. readCompositeCurve returns nothing for any short or out-of-range data. curveTable
 * expects the points as readCompositeCurve returns them: inputs strictly rising and values in
 * 0..255.
 */
#include "platform/siblings/ToneCurve.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/rtl/SysUtils.h"

namespace standins {

namespace {

// Each word is unsigned, so values are 0..65535 and never negative. The checks against 255
// therefore cover the whole range.
class TWordReader {
public:
    explicit TWordReader(std::string bytes) : bytes_(std::move(bytes)) {}
    std::optional<int32_t> next() {
        // Fewer than two bytes left means the data has ended. A lone trailing byte is ignored.
        if (at_ + 2 > bytes_.size()) return std::nullopt;
        const int32_t value = (uint8_t(bytes_[at_]) << 8) | uint8_t(bytes_[at_ + 1]);
        at_ += 2;
        return value;
    }

private:
    std::string bytes_;
    std::size_t at_ = 0;
};

// Curves files hold at most a few dozen points a curve.
constexpr int32_t MaxPoints = 64;

}  // namespace

std::optional<std::vector<TCurvePoint>> readCompositeCurve(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    TWordReader words(std::string(std::istreambuf_iterator<char>(file), {}));
    const auto version = words.next();
    const auto curves = words.next();
    const auto count = words.next();
    // The version word only has to be present. Only the first curve is read, and the counts of any
    // further curves are not looked at.
    if (!version || !curves || *curves < 1 || !count || *count < 2 || *count > MaxPoints) return std::nullopt;
    std::vector<TCurvePoint> points;
    for (int32_t i = 0; i < *count; ++i) {
        const auto output = words.next();
        const auto input = words.next();
        if (!output || !input || *output > 255 || *input > 255) return std::nullopt;
        // Inputs must rise strictly. For example, inputs 0, 128, 128 return nothing, which also
        // keeps every segment width h above zero in curveTable.
        if (!points.empty() && *input <= points.back().input) return std::nullopt;
        points.push_back({*input, *output});
    }
    return points;
}

std::array<uint8_t, 256> curveTable(const std::vector<TCurvePoint>& points) {
    std::array<uint8_t, 256> table{};
    const std::size_t n = points.size();
    // With no points the table is the identity.
    if (n == 0) {
        for (int i = 0; i < 256; ++i) table[i] = uint8_t(i);
        return table;
    }
    // Secant slopes, then tangents limited so that each piece stays
    // monotone between its end points (Fritsch and Carlson).
    std::vector<double> secant(n > 1 ? n - 1 : 0), tangent(n, 0.0);
    for (std::size_t k = 0; k + 1 < n; ++k)
        secant[k] = double(points[k + 1].output - points[k].output) / double(points[k + 1].input - points[k].input);
    if (n > 1) {
        // End tangents equal their neighbouring secant. An inner point where the slope changes
        // sign, or is flat, gets tangent 0, so it becomes a flat turning point.
        tangent[0] = secant[0];
        tangent[n - 1] = secant[n - 2];
        for (std::size_t k = 1; k + 1 < n; ++k)
            tangent[k] = secant[k - 1] * secant[k] <= 0 ? 0.0 : (secant[k - 1] + secant[k]) / 2;
        for (std::size_t k = 0; k + 1 < n; ++k) {
            // A flat segment forces both end tangents to 0, so the piece stays flat.
            if (secant[k] == 0) {
                tangent[k] = tangent[k + 1] = 0;
                continue;
            }
            // If (a, b) lies outside the circle of radius 3, both tangents are scaled back onto
            // it; this is what keeps the piece monotone.
            const double a = tangent[k] / secant[k], b = tangent[k + 1] / secant[k];
            const double length = std::hypot(a, b);
            if (length > 3) {
                tangent[k] = 3 * a / length * secant[k];
                tangent[k + 1] = 3 * b / length * secant[k];
            }
        }
    }
    for (int x = 0; x < 256; ++x) {
        double y;
        // Before the first and after the last input the value is held. With a single point this
        // covers every x.
        if (x <= points.front().input) {
            y = points.front().output;
        } else if (x >= points.back().input) {
            y = points.back().output;
        } else {
            // Linear search for the segment with input[k] < x <= input[k+1].
            std::size_t k = 0;
            while (points[k + 1].input < x) ++k;
            const double h = points[k + 1].input - points[k].input;
            const double t = (x - points[k].input) / h;
            const double t2 = t * t, t3 = t2 * t;
            // Cubic Hermite form on the segment. For the points (0,0) and (255,255), both tangents
            // are 1 and x=100 gives y=100.
            y = (2 * t3 - 3 * t2 + 1) * points[k].output + (t3 - 2 * t2 + t) * h * tangent[k] +
                (-2 * t3 + 3 * t2) * points[k + 1].output + (t3 - t2) * h * tangent[k + 1];
        }
        // rtl::roundHalfEven rounds the value, and the clamp keeps the result a valid byte.
        table[x] = uint8_t(std::clamp<int64_t>(rtl::roundHalfEven(y), 0, 255));
    }
    return table;
}

}  // namespace standins
