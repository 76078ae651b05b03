/*
 * Tests how a workflow template becomes a plan and how that plan is applied to a panel with a
 * photo open and to the output state. Each test builds INI text, or reads a named template from a
 * folder, and turns it into a TtemplatePlan with templatePlanFromIni or readTemplatePlan. It then
 * applies the plan with applyTemplatePlan and checks the panel's boxes, locks and flags and the
 * output's colour management. A file-existence predicate is passed in, so each test decides
 * whether watermark and profile files count as present. OpenedPanel checks that every application
 * asks for exactly one processing run.
 */
#include "app/core/templateReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "app/core/adjustmentPanelModel.h"
#include "platform/rtl/IniFiles.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "workflowGolden.h"

namespace glimora {
namespace {

using glimoratest::crlfLines;

// Fixed paths that both the original state and the second snapshot use, so the two written files
// can be compared byte for byte.
const std::string programFolder = "/opt/vantorell/bin/";
const std::string watermark = "/data/marks/logo.png";

// Counts the processing runs the panel asks for.
class CountingHost : public IpanelHost {
public:
    // Each processing request adds one here; OpenedPanel::apply compares the count before and
    // after.
    void processPhoto() override { ++runs; }
    void setButtonsIndicators() override { ++indicatorRedraws; }
    void setSelectionToView(const std::string&) override {}
    // Answers yes to any question, so nothing the panel asks while applying stops the application.
    bool askQuestion(const std::string&) override { return true; }
    // With no selection, applying a template meets no crop selection to keep or drop.
    bool hasSelection() const override { return false; }
    TcropArea selection() const override { return {}; }
    void select(const TcropArea&) override {}
    void deselect() override {}
    engine::TSelectionStream saveSelection() const override { return {}; }
    int runs = 0;
    int indicatorRedraws = 0;
};

// A panel with a photo open, the way a template finds it.
struct OpenedPanel {
    // The host is attached before the photo opens, so the panel reports to this counter from the
    // start; apply only looks at the difference, so runs made while opening do not count.
    OpenedPanel() {
        panel.setHost(&host);
        glimoratest::openFirstPhoto(panel);
    }
    // Every application ends in exactly one processing run.
    void apply(const TtemplatePlan& plan) {
        // Taking the count first keeps earlier runs, from opening or from an earlier apply in the
        // same test, out of the check.
        const int before = host.runs;
        applyTemplatePlan(plan, panel, output);
        EXPECT_EQ(host.runs, before + 1);
    }
    // Parses the text as an INI file and applies it; by default every file the template names
    // counts as present.
    void applyText(const std::string& text, const TfileExists& exists = glimoratest::anyFileExists) {
        apply(templatePlanFromIni(rtl::TIniFile::fromText(text), exists));
    }
    CountingHost host;
    TadjustmentPanelModel panel;
    // Receives the colour management part of a template: switches, intent, profile path and label.
    ToutputTemplateState output;
};

// The same parse as applyText, without applying, for tests that inspect the plan itself.
TtemplatePlan planOf(const std::string& bytes, const TfileExists& exists = glimoratest::anyFileExists) {
    return templatePlanFromIni(rtl::TIniFile::fromText(bytes), exists);
}

// A complete state written by workflowFileBytes and parsed again yields every group, each with the
// values it was written with.
TEST(TemplatePlan, AFullStateReadsBackGroupByGroup) {
    const auto bytes =
        workflowFileBytes(glimoratest::fullState(programFolder, watermark), glimoratest::anyFileExists);
    const TtemplatePlan plan = planOf(bytes);
    // Stops the test before any absent group is dereferenced below.
    ASSERT_TRUE(plan.colour && plan.colourManagement && plan.rotate && plan.resize && plan.sharpen &&
                plan.denoise && plan.blackWhite && plan.watermark);
    EXPECT_EQ(plan.colour->eqPreset, "BitmapStateButton33");
    // Ten band values, in file order from the first band to the tenth.
    EXPECT_EQ(plan.colour->bands, (TeqBands{-19, -26, -18, -10, -10, -9, 11, 28, 12, 0}));
    EXPECT_TRUE(plan.colour->masterOn);
    EXPECT_EQ(plan.rotate->rotate, 90);
    EXPECT_EQ(plan.rotate->straighten, -3);
    EXPECT_TRUE(plan.rotate->mirror);
    EXPECT_FALSE(plan.rotate->flip);
    EXPECT_EQ(plan.resize->xsize, 1600);
    EXPECT_EQ(plan.resize->dpi, 300);
    EXPECT_TRUE(plan.sharpen->usm);
    EXPECT_EQ(plan.sharpen->usmAmount, 50);
    EXPECT_EQ(plan.denoise->denoise, 20);
    EXPECT_EQ(plan.blackWhite->contrast, 10);
    EXPECT_EQ(plan.watermark->position, "SE");
    EXPECT_EQ(plan.watermark->opacity, 60);
    EXPECT_EQ(plan.colourManagement->intent, "PERCEPTUAL");
    EXPECT_EQ(plan.colourManagement->blackPreservation, BlackPreservation::BlackPlane);
    EXPECT_TRUE(plan.colourManagement->blackPoint);
    EXPECT_TRUE(plan.colourManagement->useSrgb);
}

// The round trip covers both applying and writing: a full state written, applied to a fresh panel
// and snapshotted again must give the same bytes.
TEST(TemplateApply, AFullStateAppliedAndWrittenAgainGivesTheSameFileWithOneProcessingRun) {
    const TworkflowSnapshot original = glimoratest::fullState(programFolder, watermark);
    const std::string bytes = workflowFileBytes(original, glimoratest::anyFileExists);

    OpenedPanel target;
    // The controls start equal to the original's, so only what the template brings can differ.
    target.output.controls = original.controls;
    // Colour management as another session left it: the template brings
    // back the file's.
    target.output.controls.targetIsSRGB = false;
    target.output.controls.blackPointBox = false;
    target.output.controls.blackPreservation = BlackPreservation::Disabled;
    target.output.outputs.renderingIntent = "SATURATION";
    target.apply(planOf(bytes));

    // After applying, the panel no longer waits to start and asks for a fresh image.
    EXPECT_FALSE(target.panel.wait_to_start);
    EXPECT_TRUE(target.panel.adjustmentsValues.needFreshImage);
    EXPECT_TRUE(target.output.colourManagementOn);
    // Each group the template brings is locked; the group name is printed if one is not.
    for (const char* group : {"color", "rotate", "resize", "sharpen", "denoise", "bw", "addwatermark"})
        EXPECT_TRUE(target.panel.isLocked(group)) << group;
    // The snapshot is taken from the panel after applying, with the output state the template
    // changed, so byte equality shows nothing was lost or altered.
    const auto again = workflowSnapshot(target.panel, target.panel.setButtonsIndicators(), target.output.controls,
                                        target.output.outputs, target.output.outputICCprofileFile, programFolder);
    EXPECT_EQ(workflowFileBytes(again, glimoratest::anyFileExists), bytes);
}

// A crop set on the panel before the template stays, while red-eye fixes and their selections are
// dropped.
TEST(TemplateApply, CropSurvivesATemplateAndRedEyeFixesDoNot) {
    OpenedPanel target;
    auto& r = target.panel.adjustmentsValues;
    r.crop = true;
    r.cropx1 = 10;
    r.cropx2 = 200;
    r.redEyeFix = true;
    target.panel.redEyeSelections.emplace();
    // The default state's lines joined with CRLF line ends, the form the written files use.
    target.applyText(crlfLines(glimoratest::defaultStateLines()));
    EXPECT_TRUE(r.crop);
    EXPECT_EQ(r.cropx2, 200);
    EXPECT_FALSE(r.redEyeFix);
    EXPECT_FALSE(target.panel.redEyeSelections.has_value());
}

TEST(TemplateApply, GatesAndReaderDefaults) {
    OpenedPanel t;
    auto& r = t.panel.adjustmentsValues;

    // Without useColorTools the colour values stay at the reset's.
    t.applyText("[ColorCorrection]\nintensity=30\nautoWB=FALSE\n[Glimora]\nuseColorTools=true\n");
    // useColorTools=true in lower case does not open the gate, so the reset's strength of 75 and
    // automatic white balance remain and the colour group stays unlocked.
    EXPECT_EQ(t.panel.box(Tbox::SpinBox11), 75);
    EXPECT_TRUE(t.panel.automaticWBused);
    EXPECT_FALSE(t.panel.isLocked("color"));

    // Absent sections read as 0; a number that is none takes the reader's default.
    t.applyText("[Glimora]\nuseRotateTools=TRUE\nuseColorTools=TRUE\n[ColorCorrection]\nintensity=7x\n");
    // The file has no Rotate or Straighten section, yet the rotate group is still applied and
    // locked.
    EXPECT_EQ(r.rotate, 0);
    EXPECT_EQ(r.straigthen, 0);
    EXPECT_TRUE(t.panel.isLocked("rotate"));
    // "7x" is not a number, so intensity takes the default of 100; the open gate also reads the
    // absent autoWB as off.
    EXPECT_EQ(t.panel.box(Tbox::SpinBox11), 100);
    EXPECT_FALSE(t.panel.automaticWBused);
    EXPECT_FALSE(t.panel.automatic_color_correction_used);

    // A preset name outside the seven selects none; the bands still come.
    t.panel.eqBoxClick("BitmapStateButton29");
    t.applyText("[Glimora]\nuseColorTools=TRUE\neqBOX=BitmapStateButton35\n[ColorCorrection]\neq3=12\n");
    // BitmapStateButton35 is outside the seven presets, so the neutral preset is selected.
    EXPECT_EQ(t.panel.current_eq_box, NeutralEqPreset);
    // The file's eq3 lands in bandBox(2): the box index counts from zero.
    EXPECT_EQ(t.panel.box(bandBox(2)), 12);
    EXPECT_EQ(t.panel.box(bandBox(1)), 0);

    // Unsharp mask without an amount sharpens nothing and stays unlocked.
    t.applyText("[Glimora]\nuseSharpenTools=TRUE\nuseUSM=TRUE\n[UnSharpMask]\nusmAmount=0\n[Sharpen]\nsharpness=40\n");
    // Even with sharpness=40 in the file, a zero unsharp amount leaves both unsharp mask and
    // automatic sharpening off.
    EXPECT_FALSE(r.usm);
    EXPECT_EQ(r.automaticSharpen, 0);
    EXPECT_FALSE(t.panel.isLocked("sharpen"));

    // A watermark whose image has gone is not applied.
    const std::string mark =
        "[Glimora]\nuseWatermarkTools=TRUE\n[Watermark]\naddWatermark=TRUE\nwatermarkImage=/gone.png\n";
    // noFileExists makes the watermark image count as missing.
    t.applyText(mark, glimoratest::noFileExists);
    EXPECT_FALSE(r.addwatermark);
    EXPECT_FALSE(t.panel.isLocked("addwatermark"));

    // Black and white needs its own switch in the file as well.
    t.applyText("[Glimora]\nuseBWTools=TRUE\n[BlackWhite]\nbwred=50\n");
    // bwred alone, without bwconvert=TRUE, does not switch conversion on.
    EXPECT_FALSE(r.convertToBW);
}

// A hand-made template may hold values no control of the panel can show.
// A number outside a box's range comes in as the box itself takes it:
// clamped to the nearest end, in the box and in what reaches the engine.
struct OutOfRangeCase {
    // Used as the test's name suffix and by PrintTo.
    const char* name;
    std::string lines;  // the file, gate included
    // Selects which Tadjustments value the case checks after applying.
    int32_t Tadjustments::*field;
    int32_t expected;
};

// Lets gtest print a failing case by its name rather than by its bytes.
void PrintTo(const OutOfRangeCase& c, std::ostream* out) { *out << c.name; }

class TemplateOutOfRange : public ::testing::TestWithParam<OutOfRangeCase> {};

TEST_P(TemplateOutOfRange, AValueTheBoxCannotHoldIsClampedToItsRange) {
    const OutOfRangeCase& c = GetParam();
    OpenedPanel t;
    t.applyText(c.lines);
    EXPECT_EQ(t.panel.adjustmentsValues.*c.field, c.expected);
}

// Each prefix opens its group's gate and supplies what the group needs to be applied at all, so
// only the value added after it is under test.
const std::string colour = "[Glimora]\nuseColorTools=TRUE\n[ColorCorrection]\n";
// A valid width is included, since the resize group is left out when the width is below one pixel.
const std::string resize = "[Glimora]\nuseResizeTools=TRUE\n[Resize]\nxsize=800\n";
const std::string usm = "[Glimora]\nuseSharpenTools=TRUE\nuseUSM=TRUE\n[UnSharpMask]\n";
// bwconvert=TRUE is included because black and white needs its own switch.
const std::string bw = "[Glimora]\nuseBWTools=TRUE\n[BlackWhite]\nbwconvert=TRUE\n";
// The image path counts as present under the default predicate, so the watermark group applies.
const std::string mark = "[Glimora]\nuseWatermarkTools=TRUE\n[Watermark]\naddWatermark=TRUE\nwatermarkImage=/m.png\n";
// The panel keeps straightening with the opposite sign to the file's strAngle: 19 becomes -19, 45
// is first clamped to 19 and then becomes -19, and -90 becomes 19.
const std::string straighten = "[Glimora]\nuseRotateTools=TRUE\n[Straighten]\n";

// Each expected value is the nearer end of the box's range: intensity 150 gives 100 and -20 gives
// 0, and a zero DynamicsBlur or opacity gives 1. Values that do not fit a 32-bit integer, such as
// 2147483648 or a thirty-digit number with a plus sign, are still clamped rather than wrapped or
// replaced by a default.
INSTANTIATE_TEST_SUITE_P(
    Values, TemplateOutOfRange,
    ::testing::Values(
        OutOfRangeCase{"StrengthAbove", colour + "intensity=150\n", &Tadjustments::intensity, 100},
        OutOfRangeCase{"StrengthBelow", colour + "intensity=-20\n", &Tadjustments::intensity, 0},
        OutOfRangeCase{"ExposureBelow", colour + "exposure=-300\n", &Tadjustments::exposure, -99},
        OutOfRangeCase{"ContrastAbove", colour + "contrast=120\n", &Tadjustments::contrast, 99},
        OutOfRangeCase{"BandAbove", colour + "eq1=500\n", &Tadjustments::eq1, 99},
        OutOfRangeCase{"BandBelow", colour + "eq10=-100\n", &Tadjustments::eq10, -99},
        OutOfRangeCase{"DynamicsBlurZero", "[Glimora]\nuseColorTools=TRUE\n[DynamicsEnhancement]\nDynamicsBlur=0\n",
                       &Tadjustments::dynamicsEnhancementsBlur, 1},
        // The straightening ends are those the engine applies: 20 is no
        // angle to it.
        OutOfRangeCase{"StraightenAbove", straighten + "strAngle=45\n", &Tadjustments::straigthen, -19},
        OutOfRangeCase{"StraightenBelow", straighten + "strAngle=-90\n", &Tadjustments::straigthen, 19},
        OutOfRangeCase{"StraightenTwenty", straighten + "strAngle=20\n", &Tadjustments::straigthen, -19},
        OutOfRangeCase{"StraightenMinusTwenty", straighten + "strAngle=-20\n", &Tadjustments::straigthen, 19},
        OutOfRangeCase{"StraightenFiveHundred", straighten + "strAngle=500\n", &Tadjustments::straigthen, -19},
        OutOfRangeCase{"StraightenNineteen", straighten + "strAngle=19\n", &Tadjustments::straigthen, -19},
        // Numbers beyond an integer come to the nearer end as well.
        OutOfRangeCase{"BandHuge", colour + "eq5=99999999999\n", &Tadjustments::eq5, 99},
        OutOfRangeCase{"BandHugeNegative", colour + "eq5=-99999999999\n", &Tadjustments::eq5, -99},
        OutOfRangeCase{"BandJustBeyondAnInteger", colour + "eq5=2147483648\n", &Tadjustments::eq5, 99},
        OutOfRangeCase{"BandJustBelowAnInteger", colour + "eq5=-2147483649\n", &Tadjustments::eq5, -99},
        OutOfRangeCase{"BandLargestInteger", colour + "eq5=2147483647\n", &Tadjustments::eq5, 99},
        OutOfRangeCase{"BandHugeWithPlus", colour + "eq5=+123456789012345678901234567890\n", &Tadjustments::eq5, 99},
        OutOfRangeCase{"StrengthHuge", colour + "intensity=99999999999\n", &Tadjustments::intensity, 100},
        OutOfRangeCase{"StrengthHugeNegative", colour + "intensity=-99999999999\n", &Tadjustments::intensity, 0},
        OutOfRangeCase{"StraightenHuge", straighten + "strAngle=99999999999\n", &Tadjustments::straigthen, -19},
        OutOfRangeCase{"StraightenHugeNegative", straighten + "strAngle=-99999999999\n",
                       &Tadjustments::straigthen, 19},
        OutOfRangeCase{"WidthHuge", "[Glimora]\nuseResizeTools=TRUE\n[Resize]\nxsize=99999999999\n",
                       &Tadjustments::resizeX, 100000},
        OutOfRangeCase{"UsmAmountHuge", usm + "usmAmount=99999999999\nusmRadius=4\nusmThreshold=5\n",
                       &Tadjustments::usmAmount, 500},
        OutOfRangeCase{"NoiseRadiusHuge",
                       "[Glimora]\nuseDenoiseTools=TRUE\n[DeNoise]\ndeNoiseAmount=20\n[Soften]\nsoftness=99999999999\n",
                       &Tadjustments::blur, 10},
        OutOfRangeCase{"OpacityHugeNegative", mark + "watermarkOpacity=-99999999999\n",
                       &Tadjustments::watermarkOpacity, 1},
        OutOfRangeCase{"WidthAbove", "[Glimora]\nuseResizeTools=TRUE\n[Resize]\nxsize=250000\n",
                       &Tadjustments::resizeX, 100000},
        OutOfRangeCase{"ResolutionBelow", resize + "[Resolution]\ndpi=5\n", &Tadjustments::dpi, 10},
        OutOfRangeCase{"ResolutionAbove", resize + "[Resolution]\ndpi=9000\n", &Tadjustments::dpi, 5000},
        OutOfRangeCase{"UsmAmountAbove", usm + "usmAmount=900\nusmRadius=4\nusmThreshold=5\n",
                       &Tadjustments::usmAmount, 500},
        OutOfRangeCase{"UsmRadiusZero", usm + "usmAmount=50\nusmRadius=0\nusmThreshold=5\n",
                       &Tadjustments::usmRadius, 1},
        OutOfRangeCase{"UsmThresholdAbove", usm + "usmAmount=50\nusmRadius=4\nusmThreshold=5000\n",
                       &Tadjustments::usmThreshold, 1000},
        OutOfRangeCase{"SharpnessAbove", "[Glimora]\nuseSharpenTools=TRUE\n[Sharpen]\nsharpness=300\n",
                       &Tadjustments::automaticSharpen, 100},
        OutOfRangeCase{"NoiseBelow", "[Glimora]\nuseDenoiseTools=TRUE\n[DeNoise]\ndeNoiseAmount=-10\n",
                       &Tadjustments::denoise, 0},
        OutOfRangeCase{"NoiseAbove", "[Glimora]\nuseDenoiseTools=TRUE\n[DeNoise]\ndeNoiseAmount=180\n",
                       &Tadjustments::denoise, 100},
        OutOfRangeCase{"NoiseRadiusAbove",
                       "[Glimora]\nuseDenoiseTools=TRUE\n[DeNoise]\ndeNoiseAmount=20\n[Soften]\nsoftness=50\n",
                       &Tadjustments::blur, 10},
        OutOfRangeCase{"GreyShareAbove", bw + "bwred=150\n", &Tadjustments::BWred, 100},
        OutOfRangeCase{"GreyShareBelow", bw + "bwblue=-5\n", &Tadjustments::BWblue, 0},
        OutOfRangeCase{"GreyContrastBelow", bw + "bwcontrast=-300\n", &Tadjustments::BWcontrast, -100},
        OutOfRangeCase{"OpacityZero", mark + "watermarkOpacity=0\n", &Tadjustments::watermarkOpacity, 1},
        OutOfRangeCase{"OpacityAbove", mark + "watermarkOpacity=250\n", &Tadjustments::watermarkOpacity, 100}),
    [](const auto& info) { return std::string(info.param.name); });

// A value that is no whole number is ignored: the key's default comes, however
// large the number in it.
TEST(TemplateApply, AValueThatIsNoWholeNumberGivesTheDefault) {
    struct Case {
        const char* value;
    };
    // Covers decimals, an exponent, hexadecimal, trailing letters, a doubled sign, a lone sign and
    // an empty value.
    for (const Case c : {Case{"abc"}, Case{"12.5"}, Case{"99999999999.5"}, Case{"1e20"}, Case{"0x7FFFFFFFFF"},
                         Case{"99999999999x"}, Case{"--5"}, Case{"-"}, Case{""}}) {
        // Failure messages name the value being tried.
        SCOPED_TRACE(c.value);
        // A fresh panel for each value, so no earlier case's result carries over.
        OpenedPanel t;
        const std::string v = c.value;
        // The same value goes to four keys in two groups, checking each key's own default at once.
        t.applyText("[Glimora]\nuseColorTools=TRUE\nuseRotateTools=TRUE\n[ColorCorrection]\nintensity=" + v +
                    "\neq5=" + v + "\n[DynamicsEnhancement]\nDynamicsBlur=" + v + "\n[Straighten]\nstrAngle=" + v +
                    "\n");
        EXPECT_EQ(t.panel.box(Tbox::SpinBox11), 100);
        EXPECT_EQ(t.panel.box(bandBox(4)), 0);
        // The dynamics blur default is 9, not the range's lower end of 1 that a zero gives.
        EXPECT_EQ(t.panel.box(Tbox::dynamics_blur_spinbox), 9);
        EXPECT_EQ(t.panel.adjustmentsValues.straigthen, 0);
        EXPECT_EQ(t.panel.box(Tbox::NumberBox6), 0);
    }
}

// The panel turns by quarter turns, coming back to no turn past 270 either
// way: a whole number of quarter turns keeps what is left of it after full
// turns; any other angle is no turn the panel can make and is left out,
// while the rest of the rotate group still comes.
TEST(TemplateApply, AnAngleTheRotateButtonsCannotMakeIsLeftOut) {
    struct Case {
        const char* angle;
        // The panel's turn uses the opposite sign to the file's angle.
        int32_t rotate;  // the panel's, positive to the right
    };
    // 360 leaves no turn after the full turn is removed. -450 leaves -90, which the panel holds as
    // 90. 630 leaves 270, held as -270. 45, -100 and both integer limits are not whole quarter
    // turns, so they give 0.
    for (const Case c : {Case{"45", 0}, Case{"-100", 0}, Case{"360", 0}, Case{"-450", 90}, Case{"630", -270},
                         Case{"-90", 90}, Case{"2147483647", 0}, Case{"-2147483648", 0}}) {
        SCOPED_TRACE(c.angle);
        OpenedPanel t;
        // Straightening and a horizontal flip are included to show the rest of the rotate group
        // still comes when the angle is left out.
        t.applyText(std::string("[Glimora]\nuseRotateTools=TRUE\n[Rotate]\nangle=") + c.angle +
                    "\n[Straighten]\nstrAngle=3\n[Flip]\nhorizontal=TRUE\n");
        const auto& r = t.panel.adjustmentsValues;
        EXPECT_EQ(r.rotate, c.rotate);
        // strAngle=3 in the file becomes -3 on the panel.
        EXPECT_EQ(r.straigthen, -3);
        EXPECT_TRUE(r.mirror);
        EXPECT_TRUE(t.panel.isLocked("rotate"));
    }
}

// A width below one pixel is no size to resize to: the resize group stays
// as its reset left it (no resize, unlocked) and the other groups of the
// template still come.
TEST(TemplateApply, AWidthBelowOnePixelLeavesTheResizeGroupOut) {
    for (const char* width : {"-5", "0"}) {
        SCOPED_TRACE(width);
        OpenedPanel t;
        // A resolution and a denoise amount are present, so the test shows the resize group alone
        // is dropped.
        t.applyText(std::string("[Glimora]\nuseResizeTools=TRUE\nuseDenoiseTools=TRUE\n[Resize]\nxsize=") + width +
                    "\n[Resolution]\ndpi=300\n[DeNoise]\ndeNoiseAmount=30\n");
        const auto& r = t.panel.adjustmentsValues;
        EXPECT_FALSE(r.resize);
        EXPECT_FALSE(t.panel.isLocked("resize"));
        EXPECT_EQ(r.denoise, 30);
        EXPECT_TRUE(t.panel.isLocked("denoise"));
        // processingValues gives the named values sent to the engine; xsize must be among them.
        const TnamedValues sent = processingValues(r);
        const auto xsize = std::find_if(sent.begin(), sent.end(), [](const auto& v) { return v.first == "xsize"; });
        ASSERT_NE(xsize, sent.end());
        EXPECT_EQ(xsize->second, "0") << "the engine resizes nothing";
    }
}

TEST(TemplateApply, ColourManagementFromTheFile) {
    OpenedPanel t;
    // These values are set beforehand, so the test can see which ones the template changes.
    t.output.controls.extensionLabel = ".png";
    t.output.controls.blackPointBox = true;
    // Another profile whose file has gone: sRGB instead.
    t.applyText(
        "[Glimora]\nuseCOLORMANAGEMENT=TRUE\n[ColorManagement]\niccprofile=/gone/wide.icc\n"
        "renderingIntent=SATURATION BLACK INK\nuseBlackPoint=FALSE\n",
        glimoratest::noFileExists);
    // SATURATION BLACK INK is split into the SATURATION intent and black-ink preservation. With
    // the profile file missing, the target falls back to sRGB and the label stays empty, while the
    // path is kept. The extension becomes .jpg.
    EXPECT_TRUE(t.output.colourManagementOn);
    EXPECT_TRUE(t.output.outputs.useCMS);
    EXPECT_EQ(t.output.controls.extensionLabel, ".jpg");
    EXPECT_TRUE(t.output.controls.targetIsSRGB);
    EXPECT_EQ(t.output.outputICCprofileFile, "/gone/wide.icc");
    EXPECT_EQ(t.output.profileLabel, "");
    EXPECT_EQ(t.output.outputs.renderingIntent, "SATURATION");
    EXPECT_EQ(t.output.controls.blackPreservation, BlackPreservation::BlackInk);
    EXPECT_TRUE(t.output.controls.blackPointBox);  // never cleared by a template

    // An existing profile is chosen; an intent that is none of the four
    // leaves the intent as it was.
    t.applyText(
        "[Glimora]\nuseCOLORMANAGEMENT=TRUE\n[ColorManagement]\niccprofile=/p/wide.icc\nrenderingIntent=perceptual\n");
    // The profile exists under the default predicate, so it is the target and its file name
    // becomes the label.
    EXPECT_FALSE(t.output.controls.targetIsSRGB);
    EXPECT_EQ(t.output.profileLabel, "wide.icc");
    // The intent is matched by letter case: PERCEPTUAL in capitals is read elsewhere, but
    // perceptual keeps the previous SATURATION.
    EXPECT_EQ(t.output.outputs.renderingIntent, "SATURATION");

    // A file without the gate switches colour management off.
    t.applyText("[Glimora]\nuseCOLORMANAGEMENT=true\n");
    // useCOLORMANAGEMENT=true in lower case counts as no gate, so both switches go off.
    EXPECT_FALSE(t.output.colourManagementOn);
    EXPECT_FALSE(t.output.outputs.useCMS);
}

TEST(TemplateApply, BuiltInEntriesAreExactNamesAndOpenNoFile) {
    testsupport::TempDir folder;
    // Files of the built-in names that would switch everything off.
    const std::string off = "[Glimora]\nuseColorTools=TRUE\n[ColorCorrection]\nautoWB=FALSE\nintensity=20\n";
    // Files carrying the built-in entries' names are written, with content that would visibly
    // change the colour group if they were ever read.
    folder.write(std::string(DisableEntry) + ".ini", off);
    folder.write("automatic color correction.ini", off);

    // The exact built-in names give their own kinds, and the files of the same names are not read.
    EXPECT_EQ(readTemplatePlan(DisableEntry, folder.path(), glimoratest::anyFileExists).kind, TtemplateKind::Disable);
    EXPECT_EQ(readTemplatePlan(AutomaticEntry, folder.path(), glimoratest::anyFileExists).kind,
              TtemplateKind::Automatic);
    // This spelling is not the built-in's exact name, so the file of that name is read as an
    // ordinary template and its intensity of 20 comes through.
    const TtemplatePlan lower =
        readTemplatePlan("automatic color correction", folder.path(), glimoratest::anyFileExists);
    EXPECT_EQ(lower.kind, TtemplateKind::File);
    ASSERT_TRUE(lower.colour);
    EXPECT_EQ(lower.colour->intensity, 20);
    // A missing file reads as empty: every group reset.
    const TtemplatePlan missing = readTemplatePlan("nothing here", folder.path(), glimoratest::anyFileExists);
    EXPECT_FALSE(missing.colour || missing.rotate || missing.colourManagement);
}

TEST(TemplateApply, TheDisablingEntrySwitchesTheAutomaticsOffAndKeepsColourManagement) {
    OpenedPanel t;
    // Colour management is switched on first, to show that the Disable entry keeps it.
    t.output.colourManagementOn = t.output.outputs.useCMS = true;
    // A preset is selected first, so the reset to the neutral preset can be seen.
    t.panel.eqBoxClick("BitmapStateButton34");
    // A built-in entry reads no file, so the folder does not matter.
    t.apply(readTemplatePlan(DisableEntry, "/nowhere", glimoratest::anyFileExists));
    EXPECT_FALSE(t.panel.automatic_color_correction_used);
    EXPECT_FALSE(t.panel.automaticWBused || t.panel.automaticExposureUsed || t.panel.dynamicEnhancementUsed);
    EXPECT_FALSE(t.panel.buttons.Layout1);
    // The Disable entry gives full strength with neutral bands and locks the colour group.
    EXPECT_EQ(t.panel.box(Tbox::SpinBox11), 100);
    EXPECT_EQ(t.panel.current_eq_box, NeutralEqPreset);
    EXPECT_EQ(t.panel.box(bandBox(0)), 0);
    EXPECT_TRUE(t.panel.isLocked("color"));
    EXPECT_TRUE(t.output.colourManagementOn);

    // The Automatic entry turns the automatics back on at the reset's strength of 75, leaves
    // colour unlocked and still keeps colour management.
    t.apply(readTemplatePlan(AutomaticEntry, "/nowhere", glimoratest::anyFileExists));
    EXPECT_TRUE(t.panel.automatic_color_correction_used && t.panel.automaticWBused);
    EXPECT_EQ(t.panel.box(Tbox::SpinBox11), 75);
    EXPECT_FALSE(t.panel.isLocked("color"));
    EXPECT_TRUE(t.output.colourManagementOn);
}

TEST(TemplateApply, TheEnginesOwnTemplateAppliesOnlyResets) {
    testsupport::TempDir dir;
    const std::string file = dir.file("engine template.ini");
    // The external engine writes its own template file into the temporary folder.
    testsupport::runTool("vantorellEngine", {"-MakeTemplate", file});
    OpenedPanel t;
    t.output.colourManagementOn = t.output.outputs.useCMS = true;
    t.apply(readTemplatePlan("engine template", dir.path(), glimoratest::anyFileExists));
    // Applying that file turns colour management off and leaves the colour group at its reset:
    // strength 75, unlocked.
    EXPECT_FALSE(t.output.colourManagementOn);
    EXPECT_FALSE(t.output.outputs.useCMS);
    EXPECT_EQ(t.panel.box(Tbox::SpinBox11), 75);
    EXPECT_FALSE(t.panel.isLocked("color"));
}

}  // namespace
}  // namespace glimora
