#pragma once
// A selection: a list of rectangles and ellipses over a bitmap, each given
// by its bounding box with both corners included; a pixel is selected when
// any area holds it (an ellipse holds a pixel whose centre lies inside the
// ellipse inscribed in its box).
//
// Stored form (little-endian), stable across versions of the program:
//   "VSEL", version byte 1, area count (uint32), then per area the shape
//   byte (0 rectangle, 1 ellipse) and left, top, right, bottom (int32).
#include <cstdint>
#include <iosfwd>
#include <span>
#include <vector>

namespace imagepack {

enum TSelectionShape : uint8_t { ssRectangle = 0, ssEllipse = 1 };

struct TSelectionArea {
    TSelectionShape shape = ssRectangle;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const TSelectionArea&, const TSelectionArea&) = default;
};

class TSelection {
public:
    // Corners may come in any order; coordinates are limited to +-2^30.
    void addRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void addEllipse(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void clear() { areas_.clear(); }
    bool empty() const { return areas_.empty(); }
    const std::vector<TSelectionArea>& areas() const { return areas_; }

    bool contains(int64_t x, int64_t y) const;
    // The box around every area (meaningless when empty).
    TSelectionArea bounds() const;

    // Shifts the whole selection by the least amount that brings its box
    // inside a bitmap of the size; a box larger than the bitmap is aligned
    // to its left or top edge.
    void moveToFit(int64_t width, int64_t height);

    std::vector<uint8_t> save() const;
    void saveToStream(std::ostream& stream) const;
    // Throws EImageError when the bytes do not hold a selection.
    static TSelection load(std::span<const uint8_t> bytes);
    // Reads from the stream's current position to its end.
    static TSelection loadFromStream(std::istream& stream);

    friend bool operator==(const TSelection&, const TSelection&) = default;

private:
    void add(TSelectionShape shape, int32_t left, int32_t top, int32_t right, int32_t bottom);
    std::vector<TSelectionArea> areas_;
};

}  // namespace imagepack
