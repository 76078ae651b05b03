/*
 * Tests the pure rules behind the editing tools: quarter-turn angles, the linked width, height and
 * resolution boxes, the preset size list, the width handed to the resize engine after a turn, the
 * starting crop area and the reset questions. Each rule is a free function of plain values, so the
 * cases are tables of inputs and expected outputs. The parameterised suites print each case by its
 * description.
 */
#include "app/core/geometryRules.h"

#include <gtest/gtest.h>

#include <vector>

namespace glimora {
namespace {

// rotatedRight adds 90 and rotatedLeft subtracts 90; each wraps to 0 once the size of the angle
// would pass 270.
TEST(QuarterTurns, FourTurnsEitherWayComeBackToNoTurn) {
    std::vector<int> right, left;
    for (int angle = 0, i = 0; i < 4; ++i) right.push_back(angle = rotatedRight(angle));
    for (int angle = 0, i = 0; i < 4; ++i) left.push_back(angle = rotatedLeft(angle));
    EXPECT_EQ(right, (std::vector<int>{90, 180, 270, 0}));
    EXPECT_EQ(left, (std::vector<int>{-90, -180, -270, 0}));
    EXPECT_EQ(rotatedLeft(rotatedRight(0)), 0) << "a turn back undoes a turn";
    EXPECT_EQ(rotatedRight(-270), -180) << "wrapping happens past 270, not modulo 360";
}

// Holds which boxes were edited, the box values after the edit, the resolution box, the current
// photo size and the original resolution. expected holds the width and height boxes that setSize
// returns.
struct SizeCase {
    const char* what;
    bool byWidth, byHeight, byDpi;
    TsizeBoxes boxes;
    int dpiBox, currentWidth, currentHeight, originalDPI;
    TsizeBoxes expected;
};
// Test names show the case by what it tries, never as raw bytes (which hold
// addresses and so change from run to run).
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.what; }

class SizeBoxes : public testing::TestWithParam<SizeCase> {};

TEST_P(SizeBoxes, FollowTheCurrentAspectRatio) {
    const SizeCase& c = GetParam();
    EXPECT_EQ(setSize(c.byWidth, c.byHeight, c.byDpi, c.boxes, c.dpiBox, c.currentWidth, c.currentHeight,
                      c.originalDPI),
              c.expected)
        << c.what;
}

// Width typed: 1000 * 3000 / 4000 = 750. Height typed: 600 * 4000 / 3000 = 800. Resolution 150 of
// 300 halves the current 4000 x 3000. With all three set, width 100 gives height 50, then height
// 100 gives width 200, then resolution 600 of 300 doubles the current 400 x 200. A zero current
// height or a zero original resolution leaves the boxes as typed.
INSTANTIATE_TEST_SUITE_P(
    Table, SizeBoxes,
    testing::Values(
        SizeCase{"width typed", true, false, false, {1000, 1}, 300, 4000, 3000, 300, {1000, 750}},
        SizeCase{"height typed", false, true, false, {1, 600}, 300, 4000, 3000, 300, {800, 600}},
        SizeCase{"half the resolution", false, false, true, {4000, 3000}, 150, 4000, 3000, 300, {2000, 1500}},
        // 1001 / (4/3) = 750.75.
        SizeCase{"width rounds", true, false, false, {1001, 1}, 72, 4000, 3000, 72, {1001, 751}},
        // 3 wide, 2 high: 3 * 1.5 = 4.5 -> 4 and 5 * 1.5 = 7.5 -> 8.
        SizeCase{"halves go to the even neighbour", false, true, false, {1, 3}, 72, 3, 2, 72, {4, 3}},
        SizeCase{"halves go to the even neighbour, odd below", false, true, false, {1, 5}, 72, 3, 2, 72, {8, 5}},
        // Width first, then height, then resolution: the last one wins.
        SizeCase{"all three in order", true, true, true, {100, 100}, 600, 400, 200, 300, {800, 400}},
        SizeCase{"no photo yet: current height 0", true, true, false, {640, 480}, 72, 0, 0, 0, {640, 480}},
        SizeCase{"no photo yet: original resolution 0", false, false, true, {640, 480}, 150, 4000, 3000, 0,
                 {640, 480}}));

// Index 0 is the custom entry and gives no width, and an index past the last preset gives none
// either.
TEST(SizeList, EntriesSetTheWidthOnlyAndCustomSetsNothing) {
    EXPECT_EQ(sizeListWidth(0), std::nullopt);
    EXPECT_EQ(sizeListWidth(6), 1920);
    EXPECT_EQ(sizeListWidth(1), 320);
    EXPECT_EQ(sizeListWidth(7), std::nullopt);
    EXPECT_STREQ(sizeListTexts[6], "1920x1080");
}

// A width typed for the photo as currently shown, plus the original and current sizes. expected is
// the width the engine gets, measured in the original orientation.
struct ResizeCase {
    const char* what;
    int widthBox, originalWidth, originalHeight, currentWidth, currentHeight;
    int expected;
};
void PrintTo(const ResizeCase& c, std::ostream* os) { *os << c.what; }

class ResizeWidth : public testing::TestWithParam<ResizeCase> {};

TEST_P(ResizeWidth, IsMeasuredInTheOpenedPhotosOrientation) {
    const ResizeCase& c = GetParam();
    EXPECT_EQ(resizeWidthForEngine(c.widthBox, c.originalWidth, c.originalHeight, c.currentWidth, c.currentHeight),
              c.expected)
        << c.what;
}

// With the same orientation on both sides the width passes straight through. Otherwise it is
// scaled by the original's width over its height: 1500 * 4000 / 3000 = 2000 for a turned
// landscape, 1500 * 3000 / 4000 = 1125 for a turned portrait, and 900 * 4000 / 3000 = 1200 when
// the current view is square.
INSTANTIATE_TEST_SUITE_P(
    Table, ResizeWidth,
    testing::Values(ResizeCase{"both landscape", 1500, 4000, 3000, 4000, 3000, 1500},
                    ResizeCase{"both portrait", 1500, 3000, 4000, 3000, 4000, 1500},
                    ResizeCase{"quarter-turned landscape", 1500, 4000, 3000, 3000, 4000, 2000},
                    ResizeCase{"quarter-turned portrait", 1500, 3000, 4000, 4000, 3000, 1125},
                    // A square on either side takes the swap road.
                    ResizeCase{"current square", 900, 4000, 3000, 3000, 3000, 1200},
                    ResizeCase{"original square", 900, 3000, 3000, 4000, 3000, 900}));

// Without a selection, the top-left corner lies a tenth of the photo's width and height in, here
// 400 and 300. The box sizes are added to that corner to give the far corner.
TEST(CropFromBoxes, StartsATenthIntoTheOpenedPhotoWithoutASelection) {
    EXPECT_EQ(cropAreaFromBoxes(500, 400, std::nullopt, 4000, 3000), (TcropArea{400, 300, 900, 700}));
    // 1005 / 10 = 100.5 and 1015 / 10 = 101.5: halves to the even neighbour.
    EXPECT_EQ(cropAreaFromBoxes(10, 10, std::nullopt, 1005, 1015), (TcropArea{100, 102, 110, 112}));
}

// The selection's corner replaces the start a tenth in, and the box sizes still give the far
// corner.
TEST(CropFromBoxes, StartsAtTheCurrentSelectionsCorner) {
    EXPECT_EQ(cropAreaFromBoxes(500, 400, std::pair{7, 9}, 4000, 3000), (TcropArea{7, 9, 507, 409}));
}

// The kind names what an applied crop, an applied red-eye fix or both would lose. With nothing
// applied there is no question.
TEST(ResetQuestions, KindFollowsWhatIsApplied) {
    EXPECT_EQ(resetKind(false, false), std::nullopt);
    EXPECT_EQ(resetKind(true, false), "crop");
    EXPECT_EQ(resetKind(false, true), "redeye");
    EXPECT_EQ(resetKind(true, true), "both");
}

struct QuestionCase {
    TresetAction action;
    const char* kind;
    const char* text;
};
// Indexes the names by the action's integer value in the order Crop, Resize, Rotate, so a case
// prints as, for example, "resize over both".
void PrintTo(const QuestionCase& c, std::ostream* os) {
    const char* const actions[] = {"crop", "resize", "rotate"};
    *os << actions[int(c.action)] << " over " << c.kind;
}

class ResetQuestionTexts : public testing::TestWithParam<QuestionCase> {};

TEST_P(ResetQuestionTexts, AreExact) {
    const QuestionCase& c = GetParam();
    EXPECT_EQ(resetQuestion(c.action, c.kind), c.text);
}

// Double blanks are part of the texts.
INSTANTIATE_TEST_SUITE_P(
    Table, ResetQuestionTexts,
    testing::Values(
        QuestionCase{TresetAction::Crop, "redeye",
                     "Do you want to reset current fix red-eye adjustments? Cropping image will reset current fix "
                     "red-eye adjustments."},
        QuestionCase{TresetAction::Resize, "redeye",
                     "Do you want to reset current fix red-eye adjustments? Resizing will reset current fix red-eye "
                     "adjustments."},
        QuestionCase{TresetAction::Resize, "crop",
                     "Do you want to reset current crop adjustments? Resizing will reset current crop adjustments."},
        QuestionCase{TresetAction::Resize, "both",
                     "Do you want to reset current crop and fix red-eye adjustments? Resizing  will reset current "
                     "crop and fix red-eye  adjustments."},
        QuestionCase{TresetAction::Rotate, "redeye",
                     "Do you want to reset current fix red-eye adjustments? Rotating will reset current fix red-eye "
                     "adjustments."},
        QuestionCase{TresetAction::Rotate, "crop",
                     "Do you want to reset current crop adjustments? Rotating image will reset current crop "
                     "adjustments."},
        QuestionCase{TresetAction::Rotate, "both",
                     "Do you want to reset current crop and fix red-eye adjustments? Rotating will reset current "
                     "crop and fix red-eye  adjustments."}));

}  // namespace
}  // namespace glimora
