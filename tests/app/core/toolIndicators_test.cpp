/*
 * Table tests for computeIndicators, which turns an adjustments record and a map of pressed lock
 * groups into a state per tool section, and for indicatorResource, which names the bitmap for each
 * state. Each case switches on one setting of one section and checks four combinations: unused or
 * used, with its lock released or pressed. Lock group names can differ from section names (noise
 * uses "denoise", watermark uses "addwatermark"), and crop and red eye have no lock. Extra tests
 * cover the colour intensity, negative levels and locks that belong to no section.
 */
#include "app/core/toolIndicators.h"

#include <gtest/gtest.h>

#include <functional>

namespace glimora {
namespace {

// A record in which no section is in use.
Tadjustments unused() {
    // A non-zero intensity is needed because at intensity 0 the colour section counts as unused
    // whatever else is set.
    Tadjustments r;
    r.intensity = 75;
    return r;
}

struct IndicatorCase {
    const char* what;
    const char* section;
    const char* lockGroup;  // nullptr: the section has no lock
    // Sets the one field that should put the section in use.
    std::function<void(Tadjustments&)> use;
};
// Test names show the case by what it uses, never as raw bytes (which hold
// addresses and so change from run to run).
void PrintTo(const IndicatorCase& c, std::ostream* os) { *os << c.what; }

class Indicators : public testing::TestWithParam<IndicatorCase> {};

// Each section in its four states: not in use and in use, with its lock
// released and pressed. Sections without a lock show the plain states.
TEST_P(Indicators, ShowUseAndLock) {
    const IndicatorCase& c = GetParam();
    Tadjustments r = unused();
    std::map<std::string, bool> locks;
    // With no locks pressed, every unused section maps to BitmapObject2.
    EXPECT_STREQ(indicatorResource(computeIndicators(r, locks).at(c.section)), "BitmapObject2") << c.what;
    if (c.lockGroup) locks[c.lockGroup] = true;
    // The noise section, and any section without a lock, keeps BitmapObject2 while unused even
    // with its lock pressed. Every other locked section shows BitmapObject4.
    const char* unusedLocked = c.lockGroup && std::string(c.section) != "noise" ? "BitmapObject4" : "BitmapObject2";
    EXPECT_STREQ(indicatorResource(computeIndicators(r, locks).at(c.section)), unusedLocked) << c.what;
    c.use(r);
    // In use: BitmapObject1 when the section's lock is pressed, BitmapObject3 for sections that
    // have no lock.
    EXPECT_STREQ(indicatorResource(computeIndicators(r, locks).at(c.section)),
                 c.lockGroup ? "BitmapObject1" : "BitmapObject3")
        << c.what;
    // With every lock released again, each used section shows BitmapObject3, whether or not it has
    // a lock group.
    locks.clear();
    EXPECT_STREQ(indicatorResource(computeIndicators(r, locks).at(c.section)), "BitmapObject3") << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Indicators,
    testing::Values(
        IndicatorCase{"colour: automatic white balance", "color", "color", [](auto& r) { r.automaticWB = true; }},
        IndicatorCase{"colour: automatic exposure", "color", "color", [](auto& r) { r.automaticExposure = true; }},
        IndicatorCase{"colour: dynamics", "color", "color", [](auto& r) { r.dynamicsEnhancements = true; }},
        IndicatorCase{"colour: exposure", "color", "color", [](auto& r) { r.exposure = -3; }},
        IndicatorCase{"colour: contrast", "color", "color", [](auto& r) { r.contrast = 4; }},
        IndicatorCase{"colour: first band", "color", "color", [](auto& r) { r.eq1 = 1; }},
        IndicatorCase{"colour: last band", "color", "color", [](auto& r) { r.eq10 = -1; }},
        IndicatorCase{"rotate: quarter turn", "rotate", "rotate", [](auto& r) { r.rotate = -90; }},
        IndicatorCase{"rotate: straightening", "rotate", "rotate", [](auto& r) { r.straigthen = 2; }},
        IndicatorCase{"rotate: flip", "rotate", "rotate", [](auto& r) { r.flip = true; }},
        IndicatorCase{"rotate: mirror", "rotate", "rotate", [](auto& r) { r.mirror = true; }},
        IndicatorCase{"resize", "resize", "resize", [](auto& r) { r.resize = true; }},
        IndicatorCase{"crop", "crop", nullptr, [](auto& r) { r.crop = true; }},
        IndicatorCase{"sharpen: unsharp mask", "sharpen", "sharpen", [](auto& r) { r.usm = true; }},
        IndicatorCase{"sharpen: automatic", "sharpen", "sharpen", [](auto& r) { r.automaticSharpen = 1; }},
        IndicatorCase{"noise", "noise", "denoise", [](auto& r) { r.denoise = 1; }},
        IndicatorCase{"red eye", "redeye", nullptr, [](auto& r) { r.redEyeFix = true; }},
        IndicatorCase{"black and white", "bw", "bw", [](auto& r) { r.convertToBW = true; }},
        IndicatorCase{"watermark", "watermark", "addwatermark", [](auto& r) { r.addwatermark = true; }}));

// Automatic steps, exposure and a band all set, yet intensity 0 leaves colour unused; intensity 1
// is already enough to show it in use.
TEST(Indicators, ColourAtStrengthZeroIsNotInUse) {
    Tadjustments r = unused();
    r.automaticWB = r.automaticExposure = r.dynamicsEnhancements = true;
    r.exposure = 10;
    r.eq4 = 5;
    r.intensity = 0;
    EXPECT_EQ(computeIndicators(r, {}).at("color"), Tindicator::NotInUse);
    r.intensity = 1;
    EXPECT_EQ(computeIndicators(r, {}).at("color"), Tindicator::InUse);
}

TEST(Indicators, NegativeLevelsAreNotInUse) {
    Tadjustments r = unused();
    // A level of -1 counts as off. With their locks pressed, sharpen reads NotInUseLocked but
    // noise reads plain NotInUse, matching the bitmap rule for noise above.
    r.automaticSharpen = -1;
    r.denoise = -1;
    const auto states = computeIndicators(r, {{"sharpen", true}, {"denoise", true}});
    EXPECT_EQ(states.at("sharpen"), Tindicator::NotInUseLocked);
    EXPECT_EQ(states.at("noise"), Tindicator::NotInUse);
}

TEST(Indicators, ALockOfAnotherGroupChangesNothing) {
    // None of these names is the lock group of any section, so every section in IndicatorSections
    // stays NotInUse.
    const auto states = computeIndicators(unused(), {{"coloreq", true}, {"crop", true}, {"redeye", true}});
    for (const char* section : IndicatorSections) EXPECT_EQ(states.at(section), Tindicator::NotInUse) << section;
}

}  // namespace
}  // namespace glimora
