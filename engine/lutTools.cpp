#include "engine/lutTools.h"

#include <algorithm>
#include <numeric>

#include "platform/rtl/SysUtils.h"

namespace engine {

TLUT8 identityLUT() {
    TLUT8 table;
    std::iota(table.begin(), table.end(), uint8_t(0));
    return table;
}

void ResetLUTs(TLUT8& red, TLUT8& green, TLUT8& blue) {
    red = green = blue = identityLUT();
}

namespace {

TLUT8 composed(const TLUT8& table, const TLUT8& source) {
    TLUT8 result;
    for (int i = 0; i < 256; ++i) result[i] = source[table[i]];
    return result;
}

}  // namespace

void ComposeLUTs(TLUT8& a, TLUT8& b, TLUT8& c, const TLUT8& sa, const TLUT8& sb, const TLUT8& sc) {
    // Built into temporaries first: a source may alias the table it changes.
    a = composed(a, sa);
    b = composed(b, sb);
    c = composed(c, sc);
}

void ApplyLUTs(imagepack::TBitmap& bitmap, const TLUT8& red, const TLUT8& green, const TLUT8& blue) {
    const int64_t height = bitmap.height();
    const int64_t width = bitmap.width();
    if (bitmap.empty()) return;
#pragma omp parallel for schedule(static)
    for (int64_t y = 0; y < height; ++y) {
        uint8_t* p = bitmap.scanline(y);
        for (int64_t x = 0; x < width; ++x, p += 3) {
            p[0] = red[p[0]];
            p[1] = green[p[1]];
            p[2] = blue[p[2]];
        }
    }
}

void blendTowardsIdentity(TLUT8& table, int64_t percent) {
    // Below -100000 % every moved entry clamps anyway; the bound keeps the
    // product in range.
    percent = std::max<int64_t>(percent, -100000);
    for (int64_t i = 0; i < 256; ++i) {
        const int64_t difference = int64_t(table[size_t(i)]) - i;
        if (difference == 0) continue;
        const int64_t moved = i + rtl::roundHalfEven(difference * percent, int64_t(100));
        table[size_t(i)] = uint8_t(std::clamp<int64_t>(moved, 0, 255));
    }
}

void applyRepeatedly(TLUT8& table, const TLUT8& step, uint64_t times) {
    // Step curves are monotone, so their iterates settle within 256
    // applications; the bound below only matters for a table with cycles,
    // whose remaining applications are then done by repeated squaring.
    constexpr uint64_t plainLimit = 512;
    uint64_t done = 0;
    for (; done < times && done < plainLimit; ++done) {
        TLUT8 next = composed(table, step);
        if (next == table) return;
        table = next;
    }
    uint64_t remaining = times - done;
    TLUT8 power = step;
    while (remaining != 0) {
        if (remaining & 1) table = composed(table, power);
        power = composed(power, power);
        remaining >>= 1;
    }
}

namespace curve_detail {

namespace {

using wide = __int128;

int sign(int64_t v) { return (v > 0) - (v < 0); }

uint8_t clampToByte(int64_t v) { return uint8_t(std::clamp<int64_t>(v, 0, 255)); }

// Only points whose index R(px / 2) lies in 1..254 survive the final
// control-point writes.
constexpr int64_t firstUsefulPx = 2;
constexpr int64_t lastUsefulPx = 509;

void store(int64_t px, int64_t py, TLUT8& table) {
    table[size_t(rtl::roundHalfEven(px, int64_t(2)))] = clampToByte(rtl::roundHalfEven(py, int64_t(2)));
}

// Minor-axis offset of the k-th point of a line with the given major and
// minor extents, as the incremental decision value produces it.
int64_t minorOffset(int64_t k, int64_t major, int64_t minor) {
    return int64_t((2 * wide(minor) * k + major) / (2 * wide(major)));
}

// The range of steps k (0..count-1 along px = start + dir * k) whose px
// lies in the useful band; empty when first > last.
void usefulSteps(int64_t start, int dir, int64_t count, int64_t& first, int64_t& last) {
    if (dir > 0) {
        first = firstUsefulPx - start;
        last = lastUsefulPx - start;
    } else {
        first = start - lastUsefulPx;
        last = start - firstUsefulPx;
    }
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, count - 1);
}

}  // namespace

void drawLine(int64_t x0, int64_t y0, int64_t x1, int64_t y1, TLUT8& table) {
    const int64_t dx = x1 - x0, dy = y1 - y0;
    const int sx = sign(dx), sy = sign(dy);
    const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;

    if (adx == 0 && ady == 0) {
        if (x0 >= firstUsefulPx && x0 <= lastUsefulPx) store(x0, y0, table);
        return;
    }
    if (ady <= adx) {
        // x is the major axis: every point has its own px, so only the
        // points inside the useful band are visited.
        int64_t first, last;
        usefulSteps(x0, sx, adx + 1, first, last);
        for (int64_t k = first; k <= last; ++k)
            store(x0 + sx * k, y0 + sy * minorOffset(k, adx, ady), table);
        return;
    }
    // y is the major axis: runs of points share one px, and the last point
    // of each run is the one that stays in the table.
    int64_t first, last;
    usefulSteps(x0, sx, adx + 1, first, last);
    for (int64_t t = first; t <= last; ++t) {
        int64_t k = ady;
        if (adx != 0) {
            wide lastOfRun = (2 * wide(ady) * t + ady - 1) / (2 * wide(adx));
            if (lastOfRun < k) k = int64_t(lastOfRun);
        }
        store(x0 + sx * t, y0 + sy * k, table);
    }
}

}  // namespace curve_detail

namespace {

struct TPoint {
    double x, y;
};

// Catmull-Rom coefficients of one coordinate for the segment from b to c.
struct TCubic {
    double a3, a2, a1, a0;
    TCubic(double a, double b, double c, double d)
        : a3(-a + 3 * b - 3 * c + d), a2(2 * a - 5 * b + 4 * c - d), a1(c - a), a0(2 * b) {}
    double at(double t, double t2, double t3) const { return (a3 * t3 + a2 * t2 + a1 * t + a0) / 2; }
};

constexpr int64_t coordinateLimit = int64_t(1) << 40;

void storeControlPoint(int64_t x, int64_t y, TLUT8& table) {
    table[std::clamp<int64_t>(x, 0, 255)] = uint8_t(std::clamp<int64_t>(y, 0, 255));
}

}  // namespace

void MakeCurveLUT(int64_t x, int64_t y, TLUT8& table) {
    x = std::clamp(x, -coordinateLimit, coordinateLimit);
    y = std::clamp(y, -coordinateLimit, coordinateLimit);
    // Doubled resolution; the last point maps to index 256, which the
    // clamping turns into 255.
    const TPoint p0{0, 0}, p1{2.0 * double(x), 2.0 * double(y)}, p2{512, 512};
    const TPoint q[5] = {p0, p0, p1, p2, p2};

    constexpr int steps = 1000;
    for (int s = 1; s <= 2; ++s) {
        const TCubic cx(q[s - 1].x, q[s].x, q[s + 1].x, q[s + 2].x);
        const TCubic cy(q[s - 1].y, q[s].y, q[s + 1].y, q[s + 2].y);
        int64_t startX = rtl::roundHalfEven(cx.at(0, 0, 0));
        int64_t startY = rtl::roundHalfEven(cy.at(0, 0, 0));
        for (int i = 1; i <= steps; ++i) {
            const double t = double(i) / steps;
            const double t2 = t * t;
            const double t3 = t2 * t;
            const int64_t endX = rtl::roundHalfEven(cx.at(t, t2, t3));
            const int64_t endY = rtl::roundHalfEven(cy.at(t, t2, t3));
            curve_detail::drawLine(startX, startY, endX, endY, table);
            startX = endX;
            startY = endY;
        }
    }
    // The control points go in last, in the order P0, P1, P2.
    storeControlPoint(0, 0, table);
    storeControlPoint(x, y, table);
    storeControlPoint(255, 255, table);
}

}  // namespace engine
