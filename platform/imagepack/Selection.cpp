/*
 * Keeps a selection as a list of bounding boxes, each tagged rectangle or ellipse, and decides
 * membership by testing a point against each area in turn. Every area enters through add, which
 * orders the corners and clamps them to plus or minus 2^30. load goes through add too, so stored
 * areas with reversed or huge corners are normalised on reading. save and load write and parse the
 * little-endian form, and the stream variants wrap them.
 */
#include "Selection.h"

#include <algorithm>
#include <istream>
#include <iterator>
#include <ostream>

#include "ImageError.h"

namespace imagepack {

namespace {

constexpr int32_t CoordinateLimit = int32_t(1) << 30;
constexpr uint8_t FormatVersion = 1;
// The header is 4 magic bytes, 1 version byte and a 4-byte count (9). Each area is a shape byte
// and four 4-byte coordinates (17).
constexpr std::size_t HeaderBytes = 9, AreaBytes = 17;

// Writes the low byte first, so the stored form is little-endian on any host.
void putU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
uint32_t getU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool ellipseHolds(const TSelectionArea& a, int64_t x, int64_t y) {
    // Doubled coordinates keep the pixel centres whole:
    // (X / A)^2 + (Y / B)^2 <= 1 with X = 2x - left - right, A = right - left + 1.
    const __int128 X = 2 * x - a.left - a.right, Y = 2 * y - a.top - a.bottom;
    // The width is counted with both edges included. For a box from 0 to 3, A is 4. At x = 0, X =
    // -3, giving (3/4)^2 for that axis.
    const __int128 A = int64_t(a.right) - a.left + 1, B = int64_t(a.bottom) - a.top + 1;
    // contains only calls this for points inside the box, so |X| stays within the box width, at
    // most 2^31. Every product then stays below about 2^125, which fits the signed 128-bit type.
    return X * X * B * B + Y * Y * A * A <= A * A * B * B;
}

}  // namespace

void TSelection::add(TSelectionShape shape, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // Clamping keeps widths, doubled coordinates and moveToFit shifts well inside int64 range.
    auto limit = [](int32_t v) { return std::clamp(v, -CoordinateLimit, CoordinateLimit); };
    TSelectionArea a{shape, limit(std::min(left, right)), limit(std::min(top, bottom)), limit(std::max(left, right)),
                     limit(std::max(top, bottom))};
    areas_.push_back(a);
}

void TSelection::addRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    add(ssRectangle, left, top, right, bottom);
}

void TSelection::addEllipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    add(ssEllipse, left, top, right, bottom);
}

bool TSelection::contains(int64_t x, int64_t y) const {
    for (const TSelectionArea& a : areas_) {
        // Points outside the box are skipped first, so the ellipse test only sees bounded offsets.
        if (x < a.left || x > a.right || y < a.top || y > a.bottom) continue;
        // The first area holding the point decides. With no areas the answer is false.
        if (a.shape == ssRectangle || ellipseHolds(a, x, y)) return true;
    }
    return false;
}

TSelectionArea TSelection::bounds() const {
    TSelectionArea box;
    // An empty selection yields the default all-zero rectangle.
    if (areas_.empty()) return box;
    // The box is seeded from the first area rather than zeros. Otherwise a selection lying wholly
    // at negative coordinates would be stretched to include 0.
    box = areas_.front();
    for (const TSelectionArea& a : areas_) {
        box.left = std::min(box.left, a.left);
        box.top = std::min(box.top, a.top);
        box.right = std::max(box.right, a.right);
        box.bottom = std::max(box.bottom, a.bottom);
    }
    box.shape = ssRectangle;
    return box;
}

void TSelection::moveToFit(int64_t width, int64_t height) {
    if (areas_.empty()) return;
    const TSelectionArea box = bounds();
    auto shift = [](int64_t low, int64_t high, int64_t size) -> int64_t {
        // If the box is 10 to 19 in a width of 15, it is not too wide and not below 0. It
        // therefore takes the next branch: 15 - 1 - 19 = -5, giving 5 to 14. A box from -3 to 4
        // shifts by +3.
        if (high - low + 1 >= size || low < 0) return -low;  // align to the start
        if (high >= size) return size - 1 - high;
        return 0;
    };
    const int64_t dx = shift(box.left, box.right, width), dy = shift(box.top, box.bottom, height);
    for (TSelectionArea& a : areas_) {
        a.left = int32_t(a.left + dx), a.right = int32_t(a.right + dx);
        a.top = int32_t(a.top + dy), a.bottom = int32_t(a.bottom + dy);
    }
}

std::vector<uint8_t> TSelection::save() const {
    std::vector<uint8_t> out = {'V', 'S', 'E', 'L', FormatVersion};
    // The count is written as 32 bits, matching the check in load.
    putU32(out, uint32_t(areas_.size()));
    for (const TSelectionArea& a : areas_) {
        out.push_back(uint8_t(a.shape));
        for (int32_t v : {a.left, a.top, a.right, a.bottom}) putU32(out, uint32_t(v));
    }
    return out;
}

void TSelection::saveToStream(std::ostream& stream) const {
    const std::vector<uint8_t> bytes = save();
    stream.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!stream) throw EImageError("The selection could not be written to the stream");
}

TSelection TSelection::load(std::span<const uint8_t> bytes) {
    const EImageError noSelection("The stream holds no selection");
    if (bytes.size() < HeaderBytes || !std::equal(bytes.begin(), bytes.begin() + 4, "VSEL")) throw noSelection;
    if (bytes[4] != FormatVersion) throw EImageError("The selection stream has an unknown version");
    const uint32_t count = getU32(bytes.data() + 5);
    // Requires room for count whole areas after the header. With 43 bytes, (43 - 9) / 17 = 2, so a
    // count above 2 is rejected. Bytes after the last area are ignored.
    if ((bytes.size() - HeaderBytes) / AreaBytes < count) throw noSelection;
    TSelection selection;
    const uint8_t* p = bytes.data() + HeaderBytes;
    for (uint32_t i = 0; i < count; ++i, p += AreaBytes) {
        // Shape bytes other than 0 or 1 are rejected rather than cast.
        if (p[0] > ssEllipse) throw noSelection;
        // Going through add reorders and clamps the stored corners.
        selection.add(TSelectionShape(p[0]), int32_t(getU32(p + 1)), int32_t(getU32(p + 5)), int32_t(getU32(p + 9)),
                      int32_t(getU32(p + 13)));
    }
    return selection;
}

TSelection TSelection::loadFromStream(std::istream& stream) {
    // Takes every byte up to the end of the stream, so trailing data after a selection is read
    // too.
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    return load(bytes);
}

}  // namespace imagepack
