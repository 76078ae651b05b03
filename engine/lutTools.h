#pragma once
// 256-entry lookup tables: making, composing and applying them, and the
// smooth tone curve through one control point that every tone and colour
// correction of the engine is built from.
#include <array>
#include <cstdint>

#include "platform/imagepack/Bitmap.h"

namespace engine {

// Entry i is the output value for input value i. Corrections are held as a
// triple of tables: red, green, blue.
using TLUT8 = std::array<uint8_t, 256>;

// The identity table.
TLUT8 identityLUT();

// Sets entry i of all three tables to i.
void ResetLUTs(TLUT8& red, TLUT8& green, TLUT8& blue);

// Applies each source after the table it changes: a[i] := sa[a[i]], and
// likewise b and c. A source may be the very table it changes.
void ComposeLUTs(TLUT8& a, TLUT8& b, TLUT8& c, const TLUT8& sa, const TLUT8& sb, const TLUT8& sc);

// Maps every pixel of the bitmap through the three tables (alpha is left
// alone). Rows run in parallel; the result does not depend on the number
// of threads.
void ApplyLUTs(imagepack::TBitmap& bitmap, const TLUT8& red, const TLUT8& green, const TLUT8& blue);

// Draws the tone curve through (0, 0), (x, y) and (255, 255) into the
// table, overwriting every entry; table[0] = 0, table[255] = 255 and
// table[x] = y hold afterwards (x and y clamped to 0..255 for that entry).
// Control points far outside the table are accepted: the curve beyond the
// table only bends the part inside it. Coordinates are saturated to
// +-2^40, far beyond any value a correction produces.
void MakeCurveLUT(int64_t x, int64_t y, TLUT8& table);

// Maps every entry of the table through the step table `times` times
// (table[i] := step[table[i]], repeated). Stops as soon as the table no
// longer changes, so absurd repetition counts cost nothing.
void applyRepeatedly(TLUT8& table, const TLUT8& step, uint64_t times);

// Moves every entry that differs from the identity towards it:
// t[i] := i + R((t[i] - i) * percent / 100), rounded half to even in exact
// integer arithmetic (a double evaluation rounds some exact halves the
// wrong way), clamped to 0..255 (a negative percent pushes away from the
// identity).
void blendTowardsIdentity(TLUT8& table, int64_t percent);

namespace curve_detail {
// One straight line of the curve, drawn at doubled resolution from
// (x0, y0) to (x1, y1), both ends included, each visited point stored at
// index R(px / 2) with value R(py / 2) (both clamped to 0..255), later
// points overwriting earlier ones. Points that land on entry 0 or 255 are
// skipped: the curve's end points overwrite those two entries anyway.
void drawLine(int64_t x0, int64_t y0, int64_t x1, int64_t y1, TLUT8& table);
}  // namespace curve_detail

}  // namespace engine
