#include "app/core/templateReader.h"

#include <gtest/gtest.h>

#include "app/core/adjustmentPanelModel.h"
#include "platform/rtl/IniFiles.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "workflowGolden.h"

namespace glimora {
namespace {

using glimoratest::crlfLines;

const std::string programFolder = "/opt/vantorell/bin/";
const std::string watermark = "/data/marks/logo.png";

// Counts the processing runs the panel asks for.
class CountingHost : public IpanelHost {
public:
    void processPhoto() override { ++runs; }
    void setButtonsIndicators() override { ++indicatorRedraws; }
    void setSelectionToView(const std::string&) override {}
    bool askQuestion(const std::string&) override { return true; }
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
    OpenedPanel() {
        panel.setHost(&host);
        glimoratest::openFirstPhoto(panel);
    }
    // Every application ends in exactly one processing run.
    void apply(const TtemplatePlan& plan) {
        const int before = host.runs;
        applyTemplatePlan(plan, panel, output);
        EXPECT_EQ(host.runs, before + 1);
    }
    void applyText(const std::string& text, const TfileExists& exists = glimoratest::anyFileExists) {
        apply(templatePlanFromIni(rtl::TIniFile::fromText(text), exists));
    }
    CountingHost host;
    TadjustmentPanelModel panel;
    ToutputTemplateState output;
};

TtemplatePlan planOf(const std::string& bytes, const TfileExists& exists = glimoratest::anyFileExists) {
    return templatePlanFromIni(rtl::TIniFile::fromText(bytes), exists);
}

TEST(TemplatePlan, AFullStateReadsBackGroupByGroup) {
    const auto bytes =
        workflowFileBytes(glimoratest::fullState(programFolder, watermark), glimoratest::anyFileExists);
    const TtemplatePlan plan = planOf(bytes);
    ASSERT_TRUE(plan.colour && plan.colourManagement && plan.rotate && plan.resize && plan.sharpen &&
                plan.denoise && plan.blackWhite && plan.watermark);
    EXPECT_EQ(plan.colour->eqPreset, "BitmapStateButton33");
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

TEST(TemplateApply, AFullStateAppliedAndWrittenAgainGivesTheSameFileWithOneProcessingRun) {
    const TworkflowSnapshot original = glimoratest::fullState(programFolder, watermark);
    const std::string bytes = workflowFileBytes(original, glimoratest::anyFileExists);

    OpenedPanel target;
    target.output.controls = original.controls;
    // Colour management as another session left it: the template brings
    // back the file's.
    target.output.controls.targetIsSRGB = false;
    target.output.controls.blackPointBox = false;
    target.output.controls.blackPreservation = BlackPreservation::Disabled;
    target.output.outputs.renderingIntent = "SATURATION";
    target.apply(planOf(bytes));

    EXPECT_FALSE(target.panel.wait_to_start);
    EXPECT_TRUE(target.panel.adjustmentsValues.needFreshImage);
    EXPECT_TRUE(target.output.colourManagementOn);
    for (const char* group : {"color", "rotate", "resize", "sharpen", "denoise", "bw", "addwatermark"})
        EXPECT_TRUE(target.panel.isLocked(group)) << group;
    const auto again = workflowSnapshot(target.panel, target.panel.setButtonsIndicators(), target.output.controls,
                                        target.output.outputs, target.output.outputICCprofileFile, programFolder);
    EXPECT_EQ(workflowFileBytes(again, glimoratest::anyFileExists), bytes);
}

TEST(TemplateApply, CropSurvivesATemplateAndRedEyeFixesDoNot) {
    OpenedPanel target;
    auto& r = target.panel.adjustmentsValues;
    r.crop = true;
    r.cropx1 = 10;
    r.cropx2 = 200;
    r.redEyeFix = true;
    target.panel.redEyeSelections.emplace();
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
    EXPECT_EQ(t.panel.box(Tbox::SpinBox11), 75);
    EXPECT_TRUE(t.panel.automaticWBused);
    EXPECT_FALSE(t.panel.isLocked("color"));

    // Absent sections read as 0; a number that is none takes the reader's default.
    t.applyText("[Glimora]\nuseRotateTools=TRUE\nuseColorTools=TRUE\n[ColorCorrection]\nintensity=7x\n");
    EXPECT_EQ(r.rotate, 0);
    EXPECT_EQ(r.straigthen, 0);
    EXPECT_TRUE(t.panel.isLocked("rotate"));
    EXPECT_EQ(t.panel.box(Tbox::SpinBox11), 100);
    EXPECT_FALSE(t.panel.automaticWBused);
    EXPECT_FALSE(t.panel.automatic_color_correction_used);

    // A preset name outside the seven selects none; the bands still come.
    t.panel.eqBoxClick("BitmapStateButton29");
    t.applyText("[Glimora]\nuseColorTools=TRUE\neqBOX=BitmapStateButton35\n[ColorCorrection]\neq3=12\n");
    EXPECT_EQ(t.panel.current_eq_box, NeutralEqPreset);
    EXPECT_EQ(t.panel.box(bandBox(2)), 12);
    EXPECT_EQ(t.panel.box(bandBox(1)), 0);

    // Unsharp mask without an amount sharpens nothing and stays unlocked.
    t.applyText("[Glimora]\nuseSharpenTools=TRUE\nuseUSM=TRUE\n[UnSharpMask]\nusmAmount=0\n[Sharpen]\nsharpness=40\n");
    EXPECT_FALSE(r.usm);
    EXPECT_EQ(r.automaticSharpen, 0);
    EXPECT_FALSE(t.panel.isLocked("sharpen"));

    // A watermark whose image has gone is not applied.
    const std::string mark =
        "[Glimora]\nuseWatermarkTools=TRUE\n[Watermark]\naddWatermark=TRUE\nwatermarkImage=/gone.png\n";
    t.applyText(mark, glimoratest::noFileExists);
    EXPECT_FALSE(r.addwatermark);
    EXPECT_FALSE(t.panel.isLocked("addwatermark"));

    // Black and white needs its own switch in the file as well.
    t.applyText("[Glimora]\nuseBWTools=TRUE\n[BlackWhite]\nbwred=50\n");
    EXPECT_FALSE(r.convertToBW);
}

TEST(TemplateApply, ColourManagementFromTheFile) {
    OpenedPanel t;
    t.output.controls.extensionLabel = ".png";
    t.output.controls.blackPointBox = true;
    // Another profile whose file has gone: sRGB instead.
    t.applyText(
        "[Glimora]\nuseCOLORMANAGEMENT=TRUE\n[ColorManagement]\niccprofile=/gone/wide.icc\n"
        "renderingIntent=SATURATION BLACK INK\nuseBlackPoint=FALSE\n",
        glimoratest::noFileExists);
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
    EXPECT_FALSE(t.output.controls.targetIsSRGB);
    EXPECT_EQ(t.output.profileLabel, "wide.icc");
    EXPECT_EQ(t.output.outputs.renderingIntent, "SATURATION");

    // A file without the gate switches colour management off.
    t.applyText("[Glimora]\nuseCOLORMANAGEMENT=true\n");
    EXPECT_FALSE(t.output.colourManagementOn);
    EXPECT_FALSE(t.output.outputs.useCMS);
}

TEST(TemplateApply, BuiltInEntriesAreExactNamesAndOpenNoFile) {
    testsupport::TempDir folder;
    // Files of the built-in names that would switch everything off.
    const std::string off = "[Glimora]\nuseColorTools=TRUE\n[ColorCorrection]\nautoWB=FALSE\nintensity=20\n";
    folder.write(std::string(DisableEntry) + ".ini", off);
    folder.write("automatic color correction.ini", off);

    EXPECT_EQ(readTemplatePlan(DisableEntry, folder.path(), glimoratest::anyFileExists).kind, TtemplateKind::Disable);
    EXPECT_EQ(readTemplatePlan(AutomaticEntry, folder.path(), glimoratest::anyFileExists).kind,
              TtemplateKind::Automatic);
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
    t.output.colourManagementOn = t.output.outputs.useCMS = true;
    t.panel.eqBoxClick("BitmapStateButton34");
    t.apply(readTemplatePlan(DisableEntry, "/nowhere", glimoratest::anyFileExists));
    EXPECT_FALSE(t.panel.automatic_color_correction_used);
    EXPECT_FALSE(t.panel.automaticWBused || t.panel.automaticExposureUsed || t.panel.dynamicEnhancementUsed);
    EXPECT_FALSE(t.panel.buttons.Layout1);
    EXPECT_EQ(t.panel.box(Tbox::SpinBox11), 100);
    EXPECT_EQ(t.panel.current_eq_box, NeutralEqPreset);
    EXPECT_EQ(t.panel.box(bandBox(0)), 0);
    EXPECT_TRUE(t.panel.isLocked("color"));
    EXPECT_TRUE(t.output.colourManagementOn);

    t.apply(readTemplatePlan(AutomaticEntry, "/nowhere", glimoratest::anyFileExists));
    EXPECT_TRUE(t.panel.automatic_color_correction_used && t.panel.automaticWBused);
    EXPECT_EQ(t.panel.box(Tbox::SpinBox11), 75);
    EXPECT_FALSE(t.panel.isLocked("color"));
    EXPECT_TRUE(t.output.colourManagementOn);
}

TEST(TemplateApply, TheEnginesOwnTemplateAppliesOnlyResets) {
    testsupport::TempDir dir;
    const std::string file = dir.file("engine template.ini");
    testsupport::runTool("vantorellEngine", {"-MakeTemplate", file});
    OpenedPanel t;
    t.output.colourManagementOn = t.output.outputs.useCMS = true;
    t.apply(readTemplatePlan("engine template", dir.path(), glimoratest::anyFileExists));
    EXPECT_FALSE(t.output.colourManagementOn);
    EXPECT_FALSE(t.output.outputs.useCMS);
    EXPECT_EQ(t.panel.box(Tbox::SpinBox11), 75);
    EXPECT_FALSE(t.panel.isLocked("color"));
}

}  // namespace
}  // namespace glimora
