// Lookup tables: the tone curve, composition, repetition and application.
#include <gtest/gtest.h>
#include <omp.h>

#include <random>

#include "engine/lutTools.h"
#include "platform/rtl/SysUtils.h"

using engine::TLUT8;

namespace {

// Golden curves, worked out from the drawing rule with exact fractions
// (every point of the 2 x 1000 parameter steps, its rounding, every
// Bresenham point and every store, in order):
//  - (128, 130): control points (0,0) (256,260) (512,512); the first
//    segment is x(t) = -128t^3 + 256t^2 + 128t, y(t) = -134t^3 + 264t^2 +
//    130t. The curve runs one doubled step above the diagonal in the
//    middle; where it crosses into the steeper part the halved y values
//    pair up: the staircase 27->28, 28->30, 29->30, 30->32 is how the
//    rounding of the halved points falls, not an error.
//  - (133, 128): the darkening step, mirrored: ...10->10, 11->10, 12->12...
//  - (30, 32): a small lift in the shadows, 1->2, 2->4, 3->4, and pairs
//    again from 91 up; 255 stays 255.
//  - (0, 5): P1 lies on the left edge: entry 0 gets 5 (control points are
//    written last), the rest rises from 6.
// At t = 1/8, 1/4, 1/2 ... the points are exact halves; those are rounded
// to the even neighbour (the values are exact in binary).
constexpr TLUT8 curve_128_130 = {
      0,   1,   2,   4,   5,   6,   7,   8,   9,  10,  11,  12,  13,  14,  15,  16,
     17,  18,  19,  20,  21,  22,  23,  24,  25,  26,  27,  28,  30,  30,  32,  32,
     34,  34,  36,  36,  38,  38,  40,  40,  42,  42,  44,  44,  46,  46,  48,  48,
     50,  50,  52,  52,  54,  54,  56,  56,  58,  58,  60,  60,  62,  62,  64,  64,
     66,  66,  68,  68,  70,  70,  72,  72,  74,  74,  76,  76,  78,  78,  80,  80,
     82,  83,  84,  85,  86,  86,  88,  89,  90,  91,  92,  93,  94,  95,  96,  97,
     98,  99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113,
    114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129,
    130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 143, 144, 145,
    146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156, 157, 158, 159, 160, 161,
    162, 163, 164, 165, 166, 167, 168, 169, 170, 171, 172, 173, 174, 174, 176, 177,
    178, 178, 180, 180, 182, 182, 184, 184, 186, 186, 188, 188, 190, 190, 192, 192,
    194, 194, 196, 196, 198, 198, 200, 200, 202, 202, 204, 204, 206, 206, 208, 208,
    210, 210, 212, 212, 214, 214, 216, 216, 218, 218, 220, 220, 222, 222, 224, 224,
    226, 226, 227, 228, 230, 230, 231, 232, 233, 234, 235, 236, 237, 238, 239, 240,
    241, 242, 243, 244, 245, 246, 247, 248, 249, 250, 251, 252, 253, 254, 255, 255,
};
// This is the golden table for the control point (133, 128), indexed by input level.
constexpr TLUT8 curve_133_128 = {
      0,   1,   2,   3,   4,   5,   6,   7,   8,   9,  10,  10,  12,  12,  14,  14,
     16,  16,  18,  18,  20,  20,  22,  22,  24,  24,  26,  26,  28,  28,  29,  30,
     31,  32,  33,  34,  35,  36,  37,  38,  39,  39,  40,  41,  42,  43,  44,  45,
     46,  47,  48,  48,  50,  50,  52,  52,  54,  54,  56,  56,  58,  58,  60,  60,
     62,  62,  64,  64,  66,  66,  68,  68,  70,  70,  71,  72,  73,  74,  75,  76,
     77,  78,  79,  80,  81,  81,  82,  83,  84,  85,  86,  87,  88,  89,  90,  91,
     92,  93,  94,  95,  96,  96,  98,  98, 100, 100, 102, 102, 104, 104, 106, 106,
    108, 108, 110, 110, 112, 112, 114, 114, 116, 116, 118, 118, 120, 120, 122, 122,
    124, 124, 126, 126, 128, 128, 130, 130, 132, 132, 134, 134, 136, 136, 138, 138,
    140, 140, 142, 142, 144, 144, 146, 146, 148, 148, 150, 150, 152, 152, 154, 154,
    156, 156, 158, 158, 160, 161, 162, 163, 164, 165, 166, 167, 168, 169, 170, 171,
    172, 174, 175, 176, 177, 178, 179, 180, 181, 182, 183, 184, 185, 186, 188, 188,
    190, 190, 192, 192, 194, 194, 196, 196, 198, 198, 200, 200, 202, 202, 204, 204,
    206, 206, 208, 209, 210, 211, 212, 213, 214, 215, 216, 217, 219, 220, 221, 222,
    223, 224, 225, 226, 228, 228, 230, 230, 232, 232, 234, 234, 236, 236, 238, 238,
    240, 240, 242, 242, 244, 244, 246, 247, 248, 249, 250, 251, 252, 253, 254, 255,
};
// This is the golden table for the control point (30, 32).
constexpr TLUT8 curve_30_32 = {
      0,   2,   4,   4,   6,   7,   8,   9,  10,  11,  12,  13,  14,  15,  16,  17,
     18,  19,  20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  32,  33,
     34,  35,  36,  37,  38,  39,  40,  41,  42,  43,  44,  45,  46,  47,  48,  49,
     50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  63,  64,  65,
     66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,  80,  81,
     82,  83,  84,  85,  86,  87,  88,  89,  90,  91,  92,  92,  94,  94,  96,  97,
     98,  98, 100, 100, 102, 102, 104, 104, 106, 106, 108, 108, 110, 110, 112, 112,
    114, 114, 116, 116, 118, 118, 120, 120, 122, 122, 124, 124, 126, 126, 128, 128,
    130, 130, 132, 132, 134, 134, 136, 136, 138, 138, 140, 140, 142, 142, 144, 144,
    146, 146, 148, 148, 150, 150, 152, 152, 154, 154, 156, 156, 158, 158, 160, 160,
    162, 162, 164, 164, 166, 166, 168, 168, 170, 170, 172, 172, 174, 174, 176, 176,
    178, 178, 180, 180, 182, 182, 184, 184, 185, 186, 188, 188, 190, 190, 191, 192,
    193, 194, 195, 196, 197, 198, 199, 200, 201, 202, 203, 204, 205, 206, 207, 208,
    209, 210, 211, 212, 213, 214, 215, 216, 217, 218, 219, 220, 221, 222, 223, 224,
    225, 226, 227, 228, 229, 230, 231, 232, 233, 234, 235, 236, 237, 238, 239, 240,
    241, 242, 243, 244, 245, 246, 247, 248, 249, 249, 250, 252, 252, 254, 254, 255,
};
// This is the golden table for the control point (0, 5). Its entry 0 is not 0, because P1 is
// stored after P0.
constexpr TLUT8 curve_0_5 = {
      5,   6,   8,   8,  10,  10,  12,  12,  14,  14,  16,  16,  18,  18,  20,  20,
     22,  22,  24,  24,  26,  26,  28,  28,  30,  30,  32,  32,  34,  34,  36,  36,
     37,  38,  40,  40,  42,  42,  43,  44,  45,  46,  47,  48,  49,  50,  51,  52,
     53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  63,  64,  65,  66,  66,  68,
     68,  70,  70,  72,  72,  74,  74,  75,  76,  77,  78,  79,  80,  81,  82,  83,
     84,  85,  86,  86,  88,  89,  90,  90,  92,  92,  94,  94,  96,  96,  98,  98,
    100, 100, 102, 102, 104, 104, 106, 106, 108, 108, 110, 110, 112, 112, 114, 114,
    116, 116, 118, 118, 120, 120, 122, 122, 124, 124, 126, 126, 128, 128, 130, 130,
    132, 132, 134, 134, 135, 136, 138, 138, 140, 140, 141, 142, 143, 144, 145, 146,
    147, 148, 149, 150, 151, 152, 153, 154, 155, 156, 157, 158, 159, 160, 160, 162,
    163, 163, 164, 165, 166, 167, 168, 169, 170, 171, 172, 173, 174, 175, 176, 177,
    178, 179, 180, 180, 182, 183, 184, 185, 186, 186, 188, 188, 190, 190, 192, 192,
    194, 194, 196, 196, 198, 198, 200, 200, 202, 202, 204, 204, 206, 206, 208, 208,
    210, 210, 212, 212, 214, 214, 216, 216, 218, 218, 220, 220, 222, 222, 224, 224,
    226, 226, 228, 228, 229, 230, 231, 232, 233, 234, 235, 236, 237, 238, 239, 240,
    241, 242, 243, 244, 245, 246, 247, 248, 249, 250, 250, 252, 253, 253, 254, 255,
};

// Returns a table with every entry set to v. It lets a test tell the entries the code wrote apart
// from the ones it left.
TLUT8 filledWith(uint8_t v) {
    TLUT8 t;
    t.fill(v);
    return t;
}

// Draws the curve over a table prefilled with startingFill. Any entry the drawing fails to write
// then shows the fill instead of a plausible level.
TLUT8 curve(int64_t x, int64_t y, uint8_t startingFill = 77) {
    TLUT8 t = filledWith(startingFill);
    engine::MakeCurveLUT(x, y, t);
    return t;
}

// expected points at one of the constexpr golden tables above, so the cases share them without
// copying 256 bytes each.
struct TGoldenCase {
    int64_t x, y;
    const TLUT8* expected;
};

}  // namespace

// Each golden curve is drawn over three different fills. Identical results prove that every one of
// the 256 entries is written by the curve or a control point. ASSERT stops at the first wrong
// entry of each case.
TEST(MakeCurveLUT, DrawsTheGoldenCurvesWhateverTheTableHeldBefore) {
    const TGoldenCase cases[] = {
        {128, 130, &curve_128_130}, {133, 128, &curve_133_128}, {30, 32, &curve_30_32}, {0, 5, &curve_0_5}};
    for (const auto& c : cases) {
        for (uint8_t fill : {uint8_t(0), uint8_t(255), uint8_t(77)}) {
            SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ") over " << int(fill));
            const TLUT8 t = curve(c.x, c.y, fill);
            for (int i = 0; i < 256; ++i) ASSERT_EQ(int(t[i]), int((*c.expected)[i])) << "entry " << i;
        }
    }
}

// Pins three entries of the staircase, so a change in how the halved points are rounded would be
// caught here.
TEST(MakeCurveLUT, StaircaseOfTheBrighteningStepIsKept) {
    const TLUT8 t = curve(128, 130);
    EXPECT_EQ(t[28], 30);
    EXPECT_EQ(t[29], 30);
    EXPECT_EQ(t[30], 32);
}

// The control point is doubled before drawing, so curve(300, 0) puts P1 at (600, 0). Halved, that
// is index 300, which lies past the table.
TEST(MakeCurveLUT, PointBeyondTheTablePullsEverythingToBlack) {
    // P1 = (600, 0): the first segment's y(t) = 256t^3 - 256t^2 never rises
    // above 0 and the second segment runs at x > 511 (entry 255, which the
    // end point overwrites with 255).
    const TLUT8 t = curve(300, 0);
    // Entries 0 to 254 must all be 0. ASSERT stops at the first wrong one.
    for (int i = 0; i < 255; ++i) ASSERT_EQ(t[i], 0) << "entry " << i;
    EXPECT_EQ(t[255], 255);
}

// All five points of the curve lie on x = y (0,0 twice, 256,256 and 512,512 twice). Every drawn
// point therefore has equal coordinates, and each entry maps to itself.
TEST(MakeCurveLUT, DiagonalPointGivesTheIdentity) {
    EXPECT_EQ(curve(128, 128), engine::identityLUT());
}

// (64, 128) doubles to (128, 256). Because control points are stored last, entry 64 is exactly
// 128.
TEST(MakeCurveLUT, ShapeAroundTheControlPoint) {
    const TLUT8 t = curve(64, 128);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[64], 128);
    EXPECT_EQ(t[255], 255);
    // Steep below the point (about 2 per step), flat above it.
    EXPECT_GE(t[32] - t[0], 55);
    EXPECT_LE(t[255] - t[223], 20);
    // The loop checks that the table never falls from one entry to the next.
    for (int i = 1; i < 256; ++i) EXPECT_GE(t[i], t[i - 1]) << "entry " << i;
}

// P1 lands at entry 1 with value 254. Past it the curve rises above 255 and every entry clamps to
// white.
TEST(MakeCurveLUT, OvershootClampsToWhite) {
    const TLUT8 t = curve(1, 254);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[1], 254);
    for (int i = 2; i < 256; ++i) ASSERT_EQ(t[i], 255) << "entry " << i;
}

// curve(-20, 40) doubles to (-40, 80). Halved, that clamps to index 0 with value 40. curve(0, 300)
// gives value 300, which clamps to 255 at entry 0.
TEST(MakeCurveLUT, ControlPointsAreWrittenLastInOrder) {
    // P0 writes entry 0, then P1 (clamped to entry 0) overwrites it.
    EXPECT_EQ(curve(-20, 40)[0], 40);
    EXPECT_EQ(curve(0, 300)[0], 255);
    // P2 always wins entry 255, even over a P1 clamped onto it.
    EXPECT_EQ(curve(400, 3)[255], 255);
    EXPECT_EQ(curve(255, 0)[255], 255);
}

// Control points near the int64 limits must still finish and saturate. A point at 2^40 and one at
// INT64_MAX must give the same table.
TEST(MakeCurveLUT, AbsurdControlPointsFinishAndSaturate) {
    const int64_t huge = int64_t(1) << 40;
    const TLUT8 a = curve(huge, 0), b = curve(INT64_MAX, 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[255], 255);
    // With y at its maximum, entry 0 clamps to 255. With both coordinates at the minimum, P1
    // clamps onto entry 0 with value 0, and P2 still gives 255 at the top.
    const TLUT8 c = curve(0, INT64_MAX), d = curve(INT64_MIN, INT64_MIN);
    EXPECT_EQ(c[0], 255);
    EXPECT_EQ(d[0], 0);
    EXPECT_EQ(d[255], 255);
}

// The line drawer skips points that cannot survive and jumps along long
// lines; it must leave the same table as visiting every point in turn.
TEST(MakeCurveLUT, LineDrawerMatchesAPlainPointByPointWalk) {
    // This is the reference walk: plain Bresenham over every point. It stores only halved indices
    // 1 to 254, so entries 0 and 255 keep their fill, and drawLine must leave them alone too.
    auto plainWalk = [](int64_t x0, int64_t y0, int64_t x1, int64_t y1, TLUT8& t) {
        const int64_t dx = x1 - x0, dy = y1 - y0;
        // sx and sy are the step signs: -1, 0 or 1.
        const int64_t sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
        const int64_t adx = std::abs(dx), ady = std::abs(dy);
        // When |dx| equals |dy| the line counts as x-major.
        const bool xMajor = ady <= adx;
        const int64_t major = xMajor ? adx : ady, minor = xMajor ? ady : adx;
        // d starts at 2*minor - major. While d < 0 a step moves only along the major axis;
        // otherwise it moves along both.
        int64_t d = 2 * minor - major, px = x0, py = y0;
        // k runs up to major inclusive, so both end points are visited: major + 1 points in all.
        for (int64_t k = 0; k <= major; ++k) {
            // Half-to-even halving of a whole number.
            auto half = [](int64_t v) {
                // q truncates toward zero. For odd v, lo is the floor of v/2, and the lambda
                // returns whichever of lo and lo + 1 is even. For example, 5 gives 2, 7 gives 4
                // and -3 gives -2.
                const int64_t q = v >= 0 ? v / 2 : -((-v) / 2);
                if (v % 2 == 0) return q;
                const int64_t lo = v > 0 ? q : q - 1;  // v = 2 lo + 1
                return lo % 2 == 0 ? lo : lo + 1;
            };
            const int64_t index = half(px);
            // The value is clamped to 0..255 before it is stored. Points whose halved index falls
            // outside 1..254 are skipped entirely.
            if (index >= 1 && index <= 254) t[size_t(index)] = uint8_t(std::clamp<int64_t>(half(py), 0, 255));
            if (d < 0) {
                d += 2 * minor;
                (xMajor ? px : py) += xMajor ? sx : sy;
            } else {
                d += 2 * (minor - major);
                px += sx;
                py += sy;
            }
        }
    };
    // A fixed seed makes all 4000 rounds the same on every run.
    std::mt19937_64 random(20240611);
    // near spans a band a little beyond the doubled table (0 to 512). far reaches thousands, which
    // gives the long lines that drawLine jumps along.
    std::uniform_int_distribution<int64_t> near(-40, 560), far(-5000, 5000);
    for (int round = 0; round < 4000; ++round) {
        // Every third round uses the far range.
        auto& dist = round % 3 == 0 ? far : near;
        const int64_t x0 = dist(random), y0 = dist(random), x1 = dist(random), y1 = dist(random);
        // The fill changes with each round, so an entry that should have been skipped but was
        // written shows up as a mismatch.
        TLUT8 expected = filledWith(uint8_t(round)), actual = expected;
        plainWalk(x0, y0, x1, y1, expected);
        engine::curve_detail::drawLine(x0, y0, x1, y1, actual);
        ASSERT_EQ(actual, expected) << "(" << x0 << ", " << y0 << ") to (" << x1 << ", " << y1 << ")";
    }
}

// The whole curve against the drawing rule done the plain way: every
// Catmull-Rom point, every Bresenham point stored (clamped), the control
// points last. Covers control points inside, on and beyond the table.
TEST(MakeCurveLUT, MatchesThePlainDrawingRuleOverAGridOfControlPoints) {
    // Halves a doubled coordinate, rounding ties to even.
    auto half = [](int64_t v) { return rtl::roundHalfEven(v, int64_t(2)); };
    // Unlike plainWalk, this clamps both the index and the value into 0..255, so every point lands
    // in some entry.
    auto store = [&](int64_t px, int64_t py, TLUT8& t) {
        t[size_t(std::clamp<int64_t>(half(px), 0, 255))] = uint8_t(std::clamp<int64_t>(half(py), 0, 255));
    };
    // This is the same Bresenham stepping as plainWalk, except that it stores every point through
    // store.
    auto line = [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1, TLUT8& t) {
        const int64_t dx = x1 - x0, dy = y1 - y0;
        const int64_t sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
        const int64_t adx = std::abs(dx), ady = std::abs(dy);
        const bool xMajor = ady <= adx;
        const int64_t major = xMajor ? adx : ady, minor = xMajor ? ady : adx;
        int64_t d = 2 * minor - major, px = x0, py = y0;
        for (int64_t k = 0; k <= major; ++k) {
            store(px, py, t);
            if (d < 0) {
                d += 2 * minor;
                (xMajor ? px : py) += xMajor ? sx : sy;
            } else {
                d += 2 * (minor - major);
                px += sx;
                py += sy;
            }
        }
    };
    auto plainCurve = [&](int64_t x, int64_t y) {
        TLUT8 t = filledWith(77);
        // The end points (0,0) and (512,512) are repeated so the spline has a neighbour at each
        // end. The middle point is the doubled control point, and every coordinate is halved on
        // store.
        const double q[5][2] = {{0, 0}, {0, 0}, {2.0 * double(x), 2.0 * double(y)}, {512, 512}, {512, 512}};
        // There are two segments: s = 1 runs from q[1] to q[2], and s = 2 runs from q[2] to q[3].
        for (int s = 1; s <= 2; ++s) {
            auto point = [&](double u, int axis) {
                const double a = q[s - 1][axis], b = q[s][axis], c = q[s + 1][axis], e = q[s + 2][axis];
                const double u2 = u * u, u3 = u2 * u;
                // This is the Catmull-Rom form. At u = 0 it yields b and at u = 1 it yields c, so
                // the segments meet exactly at the points.
                return ((-a + 3 * b - 3 * c + e) * u3 + (2 * a - 5 * b + 4 * c - e) * u2 + (c - a) * u + 2 * b) / 2;
            };
            double startX = point(0, 0), startY = point(0, 1);
            // Each segment is cut into 1000 steps. Each chord runs from the previous point to the
            // current one, with both ends rounded half to even.
            for (int i = 1; i <= 1000; ++i) {
                const double u = double(i) / 1000;
                const double currentX = point(u, 0), currentY = point(u, 1);
                line(rtl::roundHalfEven(startX), rtl::roundHalfEven(startY), rtl::roundHalfEven(currentX),
                     rtl::roundHalfEven(currentY), t);
                startX = currentX;
                startY = currentY;
            }
        }
        // The control points are stored after all the lines, in the order P0, P1, P2, so a later
        // one overwrites an earlier one on the same entry.
        store(0, 0, t);
        store(2 * x, 2 * y, t);
        store(512, 512, t);
        return t;
    };
    // Steps of 11 and 13 from -30 to 300 put control points inside, on the edge of and beyond the
    // table. ASSERT stops at the first mismatch.
    for (int64_t x = -30; x <= 300; x += 11)
        for (int64_t y = -30; y <= 300; y += 13)
            ASSERT_EQ(curve(x, y), plainCurve(x, y)) << "(" << x << ", " << y << ")";
}

// Each table t becomes s[t[i]], which means the table is applied first and its source after.
TEST(ComposeLUTs, AppliesTheSourceAfterTheTable) {
    // c stays the identity, so after composing with sc it must be all 7.
    TLUT8 a = engine::identityLUT(), b = a, c = a;
    for (int i = 0; i < 256; ++i) a[i] = uint8_t(255 - i);
    b.fill(10);
    TLUT8 sa = engine::identityLUT(), sb = sa, sc = sa;
    for (int i = 0; i < 256; ++i) sa[i] = uint8_t(i / 2);
    sb[10] = 99;
    sc.fill(7);
    engine::ComposeLUTs(a, b, c, sa, sb, sc);
    EXPECT_EQ(a[0], 127);  // sa[a[0]] = sa[255]
    EXPECT_EQ(a[255], 0);
    EXPECT_EQ(b[200], 99);  // sb[b[200]] = sb[10]
    EXPECT_EQ(c, filledWith(7));
}

// The identity as source leaves a table unchanged, and the identity as table yields the source.
TEST(ComposeLUTs, IdentityOnEitherSide) {
    const TLUT8 bent = curve(64, 128);
    TLUT8 a = bent, b = bent, c = bent;
    const TLUT8 id = engine::identityLUT();
    engine::ComposeLUTs(a, b, c, id, id, id);
    EXPECT_EQ(a, bent);
    TLUT8 x = id, y = id, z = id;
    engine::ComposeLUTs(x, y, z, bent, bent, bent);
    EXPECT_EQ(x, bent);
    EXPECT_EQ(z, bent);
}

// The source is the same object as table a. The result must equal a[a[i]] taken from the values
// held before the call.
TEST(ComposeLUTs, SourceMayBeTheTableItself) {
    TLUT8 a = curve(64, 128), b = engine::identityLUT(), c = b;
    TLUT8 twice;
    for (int i = 0; i < 256; ++i) twice[i] = a[a[i]];
    engine::ComposeLUTs(a, b, c, a, b, c);
    EXPECT_EQ(a, twice);
}

// After the call each of the three tables maps every index to itself.
TEST(ResetLUTs, SetsAllThreeToTheIdentity) {
    TLUT8 r = filledWith(1), g = filledWith(2), b = filledWith(3);
    engine::ResetLUTs(r, g, b);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(r[i], i);
        ASSERT_EQ(g[i], i);
        ASSERT_EQ(b[i], i);
    }
}

// The expected table is built by applying step times times in a naive loop. A count of 0 leaves
// the identity.
TEST(ApplyRepeatedly, AppliesTheStepTheGivenNumberOfTimes) {
    const TLUT8 step = curve_128_130;
    for (uint64_t times : {0u, 1u, 2u, 7u, 300u}) {
        TLUT8 expected = engine::identityLUT();
        for (uint64_t k = 0; k < times; ++k)
            for (auto& v : expected) v = step[v];
        TLUT8 actual = engine::identityLUT();
        engine::applyRepeatedly(actual, step, times);
        EXPECT_EQ(actual, expected) << times << " times";
    }
}

// UINT64_MAX steps cannot be walked one by one. The test takes 1000 steps as settled for this
// curve, so the huge count must land on the same table.
TEST(ApplyRepeatedly, AbsurdCountsEndAtTheSettledTable) {
    TLUT8 settled = engine::identityLUT();
    engine::applyRepeatedly(settled, curve_128_130, 1000);
    TLUT8 t = engine::identityLUT();
    engine::applyRepeatedly(t, curve_128_130, UINT64_MAX);
    EXPECT_EQ(t, settled);
}

// Swapping entries 0 and 1 has period 2: an odd count swaps them and an even count restores the
// identity. The counts near 2^63 check that parity is kept and not treated as settled.
TEST(ApplyRepeatedly, TableWithACycleStillGivesTheExactPower) {
    TLUT8 swap = engine::identityLUT();
    std::swap(swap[0], swap[1]);
    TLUT8 odd = engine::identityLUT(), even = odd;
    engine::applyRepeatedly(odd, swap, (uint64_t(1) << 63) + 1);
    engine::applyRepeatedly(even, swap, uint64_t(1) << 62);
    EXPECT_EQ(odd[0], 1);
    EXPECT_EQ(odd[1], 0);
    EXPECT_EQ(even, engine::identityLUT());
}

// At 50 each entry moves halfway back towards its index, and halves ending in .5 go to the even
// neighbour. For example, a difference of 3 gives 1.5, which becomes 2, and 5 gives 2.5, which
// becomes 2.
TEST(BlendTowardsIdentity, HalvesDifferencesWithTiesToEven) {
    // Differences and the halved result: +-1 -> 0, +-3 -> +-2, +-5 -> +-2,
    // +-7 -> +-4.
    const struct {
        int difference, halved;
    } cases[] = {{1, 0}, {-1, 0}, {3, 2}, {-3, -2}, {5, 2}, {-5, -2}, {7, 4}, {-7, -4}, {2, 1}, {0, 0}};
    for (const auto& c : cases) {
        TLUT8 t = engine::identityLUT();
        t[100] = uint8_t(100 + c.difference);
        engine::blendTowardsIdentity(t, 50);
        EXPECT_EQ(int(t[100]) - 100, c.halved) << "difference " << c.difference;
    }
}

TEST(BlendTowardsIdentity, ExactHalvesThatADoubleEvaluationMisrounds) {
    // 249 -> 0 at 50 %: 249 - 124.5 = 124.5 -> 124 more, i.e. 125 (the
    // double (-249 / 100) * 50 is -124.50000000000001 and would give 124).
    // 230 -> 0 at 25 %: -57.5 -> -58, giving 172 (double: 173).
    TLUT8 t = engine::identityLUT();
    t[249] = 0;
    t[230] = 0;
    // quarter is copied before the 50 % blend, so both blends start from the same table.
    TLUT8 quarter = t;
    engine::blendTowardsIdentity(t, 50);
    EXPECT_EQ(t[249], 125);
    engine::blendTowardsIdentity(quarter, 25);
    EXPECT_EQ(quarter[230], 172);
}

// At 0 the table becomes the identity.
TEST(BlendTowardsIdentity, ZeroGivesTheIdentityAndNegativeStaysInRange) {
    TLUT8 t = curve(64, 128);
    engine::blendTowardsIdentity(t, 0);
    EXPECT_EQ(t, engine::identityLUT());
    TLUT8 u = curve(64, 128);
    // A huge negative percentage pushes every changed entry away from its index. Entry 64 holds
    // 128 here, so it is driven below 0 and clamped. Entries that already equal their index do not
    // move.
    engine::blendTowardsIdentity(u, -100000000);
    EXPECT_EQ(u[64], 0);    // pushed below 0: clamped
    EXPECT_EQ(u[0], 0);     // unchanged entries stay
    EXPECT_EQ(u[255], 255);
}

namespace {

// The channels vary with x and y and wrap through uint8_t, so the tables see many levels and the
// three channels differ from one another.
imagepack::TBitmap patternBitmap(int64_t w, int64_t h) {
    imagepack::TBitmap bmp(w, h);
    for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x)
            bmp.setPixel(x, y, {uint8_t(x * 7 + y), uint8_t(x * 3 + y * 5), uint8_t(255 - x - y)});
    return bmp;
}

}  // namespace

TEST(ApplyLUTs, MapsEachChannelThroughItsOwnTableAndKeepsAlpha) {
    imagepack::TBitmap bmp = patternBitmap(37, 23);
    // Alpha is all 0 except for one pixel set to 99, so any write to the alpha channel would show.
    bmp.addAlpha(0);
    bmp.alphaScanline(5)[3] = 99;
    const imagepack::TBitmap before = bmp;
    TLUT8 red = engine::identityLUT(), green = red, blue = red;
    for (int i = 0; i < 256; ++i) {
        red[i] = uint8_t(255 - i);
        green[i] = uint8_t(i / 2);
        blue[i] = uint8_t(std::min(255, i + 10));
    }
    // Every pixel is then checked against the three tables, and its alpha against the copy taken
    // before.
    engine::ApplyLUTs(bmp, red, green, blue);
    for (int64_t y = 0; y < bmp.height(); ++y)
        for (int64_t x = 0; x < bmp.width(); ++x) {
            const imagepack::TRGB a = before.pixel(x, y), b = bmp.pixel(x, y);
            ASSERT_EQ(b.r, red[a.r]);
            ASSERT_EQ(b.g, green[a.g]);
            ASSERT_EQ(b.b, blue[a.b]);
            ASSERT_EQ(bmp.alphaScanline(y)[x], before.alphaScanline(y)[x]);
        }
}

// The same bitmap is mapped with one thread and with eight, and the results must match. The
// earlier thread count is restored so later tests are unaffected.
TEST(ApplyLUTs, SameResultWithOneOrManyThreads) {
    const TLUT8 bent = curve(64, 128);
    imagepack::TBitmap one = patternBitmap(301, 157), many = one;
    const int saved = omp_get_max_threads();
    omp_set_num_threads(1);
    engine::ApplyLUTs(one, bent, curve_30_32, curve_133_128);
    omp_set_num_threads(8);
    engine::ApplyLUTs(many, bent, curve_30_32, curve_133_128);
    omp_set_num_threads(saved);
    EXPECT_EQ(one, many);
}

// An empty bitmap passes through without error and stays empty.
TEST(ApplyLUTs, EmptyBitmapIsLeftAlone) {
    imagepack::TBitmap empty;
    const TLUT8 t = curve(64, 128);
    engine::ApplyLUTs(empty, t, t, t);
    EXPECT_TRUE(empty.empty());
}
