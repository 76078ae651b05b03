/*
 * Tests TadjustmentPanelModel, the model behind the photo adjustment panel, through a fake host
 * standing in for the main window. The fake counts processing runs, answers questions from a
 * script and holds the view's selection. Most tests start from TopenedPanel, a panel as it is
 * after a 4000 x 3000, 300 dpi photo was opened and processed. They then drive the panel's click,
 * box, track and selection handlers and check the record in adjustmentsValues, the boxes and
 * tracks, the button and tool flags, the locks and the run count. Tables cover the colour
 * switches, the group resets, the named colour presets, the strength thumb's snapping and which
 * boxes process on a gesture.
 */
#include "app/core/adjustmentPanelModel.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace glimora {
namespace {

// The main window as the panel sees it: counts processing runs, answers
// questions from a script and holds the edited view's selection.
class TfakeHost : public IpanelHost {
public:
    // Registers with the panel on construction, so from then on the panel calls back into this
    // fake; TopenedPanel declares the panel first, so it exists by then.
    explicit TfakeHost(TadjustmentPanelModel& panel) : panel_(panel) { panel.setHost(this); }

    // One call is one processing run; most tests zero this count and then check how many runs a
    // gesture caused.
    void processPhoto() override { ++runs; }
    // The main window redraws the indicators, which presses the
    // equaliser's lock together with the colour lock.
    void setButtonsIndicators() override { panel_.setButtonsIndicators(); }
    // Records every view mode the panel asks for, in order; mode none also drops the selection, as
    // the view does when its mode changes.
    void setSelectionToView(const std::string& viewType) override {
        viewModes.push_back(viewType);
        if (viewType == "none") selected.reset();
    }
    // Takes the next scripted answer; a question with no answer left fails the test and counts as
    // no.
    bool askQuestion(const std::string& message) override {
        questions.push_back(message);
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << message;
            return false;
        }
        const bool yes = answers.front();
        answers.pop_front();
        return yes;
    }
    bool hasSelection() const override { return selected.has_value(); }
    // With nothing selected an empty default area comes back.
    TcropArea selection() const override { return selected.value_or(TcropArea{}); }
    void select(const TcropArea& area) override { selected = area; }
    void deselect() override { selected.reset(); }
    // The stream holds the selection's corners in the order x1, y1, x2, y2.
    engine::TSelectionStream saveSelection() const override {
        const TcropArea a = selection();
        return {uint8_t(a.x1), uint8_t(a.y1), uint8_t(a.x2), uint8_t(a.y2)};
    }

    int runs = 0;
    std::vector<std::string> questions;
    // Consumed from the front, one per question, so a test scripts its answers in the order the
    // questions come.
    std::deque<bool> answers;
    // Every view mode requested, oldest first; tests mostly read back() for the latest.
    std::vector<std::string> viewModes;
    // Empty means the view has no selection.
    std::optional<TcropArea> selected;

private:
    TadjustmentPanelModel& panel_;
};

// A panel whose first photo, 4000 x 3000 at 300 dpi, has been opened and
// processed: every group reset, the sizes known.
struct TopenedPanel {
    // Sets the original and current sizes as opening would, resets every group's controls,
    // processes once and fills the size boxes, then zeroes the run count so each test counts only
    // its own runs.
    TopenedPanel() {
        auto& r = panel.adjustmentsValues;
        r.originalWidth = r.currentWidth = 4000;
        r.originalHeight = r.currentHeight = 3000;
        r.originalDPI = r.currentDPI = 300;
        panel.resetAdjustmentsControls();
        panel.startProcessing();
        panel.updateSizeBoxes();
        host.runs = 0;
    }
    TadjustmentPanelModel panel;
    TfakeHost host{panel};
};

class Panel : public testing::Test, protected TopenedPanel {
protected:
    // A reference into the panel's record; bound after TopenedPanel, since base classes are built
    // before members.
    Tadjustments& r = panel.adjustmentsValues;

    // The crop tool's order of steps: tool on, an area selected in the view, the panel told a
    // selection exists, then apply.
    void selectAndApplyCrop(const TcropArea& area) {
        panel.cropSelectClick();
        host.select(area);
        panel.selectionChanged(true);
        panel.cropApplyClick();
    }
    // The red-eye tool's order of steps: tool on, the eye selected, the panel told, then fix.
    void fixRedEye(const TcropArea& eye) {
        panel.redEyeSelectClick();
        host.select(eye);
        panel.selectionChanged(true);
        panel.redEyeFixClick();
    }
};

// ---- Switches of the colour group ----

struct SwitchCase {
    const char* gestures;  // M master, W colour, E exposure, D dynamics
    bool fromReset;        // else from the panel as created
    bool master, wb, exposure, dynamics, layout1;
};
// Test names show the case by its gestures, never as raw bytes (which hold
// addresses and so change from run to run).
void PrintTo(const SwitchCase& c, std::ostream* os) {
    *os << c.gestures << (c.fromReset ? " after a reset" : " as created");
}

class SwitchAlgebra : public testing::TestWithParam<SwitchCase> {};

// Plays the gestures in order on a fresh panel, after a colour reset or as created, then checks
// the four switch flags, Layout1, the run count and the matching record fields.
TEST_P(SwitchAlgebra, MasterAndSubs) {
    const SwitchCase& c = GetParam();
    TadjustmentPanelModel panel;
    TfakeHost host(panel);
    if (c.fromReset) panel.resetAdjustments("color");
    // One character per gesture; any letter other than the four does nothing and causes no run.
    for (const char* g = c.gestures; *g; ++g) {
        switch (*g) {
        case 'M': panel.auto_color_correction_switch(); break;
        case 'W': panel.colorCorrectionSwithc(); break;
        case 'E': panel.exposureCorrectionSwithc(); break;
        case 'D': panel.dynamicsEnhancementSwitch(); break;
        }
    }
    SCOPED_TRACE(c.gestures);
    EXPECT_EQ(panel.automatic_color_correction_used, c.master);
    EXPECT_EQ(panel.automaticWBused, c.wb);
    EXPECT_EQ(panel.automaticExposureUsed, c.exposure);
    EXPECT_EQ(panel.dynamicEnhancementUsed, c.dynamics);
    EXPECT_EQ(panel.buttons.Layout1, c.layout1);
    EXPECT_EQ(host.runs, int(std::string(c.gestures).size())) << "one run per switch";
    const auto& r = panel.adjustmentsValues;
    // The record's automatic flags follow the three sub-switches; the master has no record field
    // checked here.
    EXPECT_EQ(r.automaticWB, c.wb);
    EXPECT_EQ(r.automaticExposure, c.exposure);
    EXPECT_EQ(r.dynamicsEnhancements, c.dynamics);
}

// Fields in order: gestures, from reset, then master, white balance, exposure, dynamics and
// Layout1; in every row Layout1 equals the dynamics flag.
INSTANTIATE_TEST_SUITE_P(
    Table, SwitchAlgebra,
    testing::Values(
        // Master after a reset: everything off, and back on.
        SwitchCase{"M", true, false, false, false, false, false},
        SwitchCase{"MM", true, true, true, true, true, true},
        // A sub-switch inverts itself only.
        SwitchCase{"W", true, true, false, true, true, true},
        SwitchCase{"E", true, true, true, false, true, true},
        SwitchCase{"D", true, true, true, true, false, false},
        // The last sub going off takes the master with it.
        SwitchCase{"WE", true, true, false, false, true, true},
        SwitchCase{"WED", true, false, false, false, false, false},
        // A sub-switch with the master off turns the master on.
        SwitchCase{"ME", true, true, false, true, false, false},
        SwitchCase{"MD", true, true, false, false, true, true},
        SwitchCase{"MDD", true, false, false, false, false, false},
        // As created: master off with every sub on.
        SwitchCase{"M", false, true, true, true, true, true},
        SwitchCase{"W", false, true, false, true, true, true}));

// With wait_to_start set, the three sub-switches go off while the master stays on; the master
// follows only when processing starts, here through the flip, which is the one run counted.
TEST(SwitchAlgebraWhileWaiting, TheMasterGoesOffOnlyWhenProcessingStarts) {
    TadjustmentPanelModel panel;
    TfakeHost host(panel);
    panel.resetAdjustments("color");
    panel.wait_to_start = true;
    panel.colorCorrectionSwithc();
    panel.exposureCorrectionSwithc();
    panel.dynamicsEnhancementSwitch();
    EXPECT_TRUE(panel.automatic_color_correction_used);
    panel.wait_to_start = false;
    panel.flipClick();
    EXPECT_FALSE(panel.automatic_color_correction_used);
    EXPECT_EQ(host.runs, 1);
}

TEST_F(Panel, ShadowStyleProcessesOnlyWhenItChanges) {
    // Dark shadows on records true and runs; the second call with the same style changes nothing,
    // so it runs nothing.
    panel.setShadowStyle(true);
    EXPECT_TRUE(r.dynamicsEnhancementsDarkShadows);
    panel.setShadowStyle(true);
    EXPECT_EQ(host.runs, 1);
    panel.setShadowStyle(false);
    EXPECT_FALSE(r.dynamicsEnhancementsDarkShadows);
    EXPECT_EQ(host.runs, 2);
}

TEST_F(Panel, BlackAndWhiteSwitchEnablesItsShares) {
    // Layout5, the black-and-white shares, follows the switch both ways, one run per switch.
    panel.convertToBWswitch();
    EXPECT_TRUE(r.convertToBW);
    EXPECT_TRUE(panel.buttons.Layout5);
    panel.convertToBWswitch();
    EXPECT_FALSE(r.convertToBW);
    EXPECT_FALSE(panel.buttons.Layout5);
    EXPECT_EQ(host.runs, 2);
}

// ---- Group resets ----

struct ResetRow {
    const char* name;
    // Also the group name passed to setLocked and isLocked.
    const char* lock;  // nullptr: crop and red eye have none
    // Moves the group away from its reset values.
    std::function<void(TopenedPanel&)> change;
    // Checks each value the reset must bring back.
    std::function<void(const TopenedPanel&)> expectReset;
};

// Each row first moves its group away from the reset values.
std::vector<ResetRow> resetRows() {
    // The crop and red-eye rows have no lock, so they are reset without one pressed.
    return {
        {"color", "color",
         [](TopenedPanel& p) {
             p.panel.setBox(Tbox::SpinBox11, 40);
             p.panel.setBox(Tbox::SpinBox12, 20);
             p.panel.setBox(Tbox::SpinBox13, -5);
             // Master off then on again leaves every sub on; the colour and dynamics switches then
             // turn their subs off, so the reset has flags to restore.
             p.panel.auto_color_correction_switch();
             p.panel.auto_color_correction_switch();
             p.panel.colorCorrectionSwithc();
             p.panel.dynamicsEnhancementSwitch();
             p.panel.boxGesture(Tbox::dynamics_blur_spinbox, 30);
             p.panel.setShadowStyle(true);
             // A non-grey preset, so the reset has to bring back the grey one,
             // BitmapStateButton31.
             p.panel.eqBoxClick("BitmapStateButton33");
         },
         [](const TopenedPanel& p) {
             const auto& m = p.panel;
             const auto& r = m.adjustmentsValues;
             EXPECT_EQ(m.box(Tbox::SpinBox11), 75);
             // Strength resets to 75, and its track shows the value as is, unlike the band tracks,
             // which hold the negated band.
             EXPECT_EQ(m.trackValue(11), 75);
             EXPECT_EQ(m.box(Tbox::SpinBox12), 0);
             EXPECT_EQ(m.box(Tbox::SpinBox13), 0);
             // Dynamics blur resets to 14.
             EXPECT_EQ(m.box(Tbox::dynamics_blur_spinbox), 14);
             EXPECT_TRUE(m.automatic_color_correction_used && m.automaticWBused && m.automaticExposureUsed &&
                         m.dynamicEnhancementUsed);
             EXPECT_FALSE(m.dynamicEnhancementDarkShadows);
             EXPECT_TRUE(r.automaticWB && r.automaticExposure && r.dynamicsEnhancements);
             EXPECT_FALSE(r.dynamicsEnhancementsDarkShadows);
             EXPECT_EQ(r.intensity, 75);
             EXPECT_EQ(r.exposure, 0);
             EXPECT_EQ(r.contrast, 0);
             EXPECT_EQ(r.dynamicsEnhancementsBlur, 14);
             EXPECT_TRUE(m.buttons.Layout1);
             EXPECT_EQ(m.current_eq_box, "BitmapStateButton31");
             EXPECT_EQ(r.eq1, 0);
             EXPECT_EQ(m.box(Tbox::SpinBox1), 0);
             EXPECT_FALSE(m.isLocked("coloreq")) << "the colour reset ends with the equaliser's";
         }},
        {"coloreq", "coloreq",
         [](TopenedPanel& p) {
             p.panel.eqBoxClick("BitmapStateButton28");
             // Strength moved as well, to show the equaliser reset leaves it at 40.
             p.panel.setBox(Tbox::SpinBox11, 40);
         },
         [](const TopenedPanel& p) {
             const auto& m = p.panel;
             for (int band = 0; band < 10; ++band) {
                 // bandBox maps a band index, 0 to 9, to its box; the band's track is numbered
                 // band + 1.
                 EXPECT_EQ(m.box(bandBox(band)), 0);
                 EXPECT_EQ(m.trackValue(band + 1), 0);
             }
             EXPECT_EQ(m.adjustmentsValues.eq1, 0);
             EXPECT_EQ(m.adjustmentsValues.eq5, 0);
             EXPECT_EQ(m.current_eq_box, "BitmapStateButton28") << "the preset stays selected";
             EXPECT_EQ(m.box(Tbox::SpinBox11), 40);
         }},
        {"rotate", "rotate",
         [](TopenedPanel& p) {
             p.panel.flipClick();
             p.panel.mirrorClick();
             p.panel.rotateLeftClick();
             // Track 14 is straightening, whose box is NumberBox6.
             p.panel.changeTrackValue(14, -6);
         },
         [](const TopenedPanel& p) {
             const auto& r = p.panel.adjustmentsValues;
             EXPECT_FALSE(r.flip);
             EXPECT_FALSE(r.mirror);
             EXPECT_EQ(r.rotate, 0);
             EXPECT_EQ(r.straigthen, 0);
             EXPECT_EQ(p.panel.box(Tbox::NumberBox6), 0);
             EXPECT_EQ(p.panel.trackValue(14), 0);
         }},
        {"resize", "resize",
         [](TopenedPanel& p) {
             // Resolution 150 first, then size-list entry 4 and apply, with the current dpi
             // changed by hand.
             p.panel.boxEdited(Tbox::SpinBox14, 150);
             p.panel.chooseSizeListEntry(4);
             p.panel.resizeApplyClick();
             p.panel.adjustmentsValues.currentDPI = 150;
         },
         [](const TopenedPanel& p) {
             const auto& m = p.panel;
             const auto& r = m.adjustmentsValues;
             // Back to the opened photo's 300 dpi and 4000 x 3000, with the size list on its first
             // entry.
             EXPECT_EQ(m.box(Tbox::SpinBox14), 300);
             EXPECT_EQ(m.box(Tbox::NumberBox1), 4000);
             EXPECT_EQ(m.box(Tbox::NumberBox2), 3000);
             EXPECT_EQ(r.dpi, 300);
             EXPECT_EQ(r.currentDPI, 300);
             EXPECT_FALSE(r.resize);
             EXPECT_EQ(m.sizeListLabel, sizeListTexts[0]);
         }},
        {"crop", nullptr,
         [](TopenedPanel& p) {
             p.panel.cropSelectClick();
             p.host.select({10, 20, 110, 220});
             p.panel.selectionChanging({10, 20, 110, 220});
             p.panel.selectionChanged(true);
             // The crop and its reset flag are set straight in the record, without a run, so the
             // reset has something to clear.
             p.panel.adjustmentsValues.crop = true;
             p.panel.adjustmentsValues.cropReseted = true;
             p.panel.buttons.hideCropButtonLayout = true;
         },
         [](const TopenedPanel& p) {
             const auto& m = p.panel;
             EXPECT_FALSE(m.adjustmentsValues.crop);
             EXPECT_FALSE(m.adjustmentsValues.cropReseted);
             EXPECT_FALSE(m.buttons.hideCropButtonLayout);
             EXPECT_FALSE(m.buttons.BitmapStateButton11);
             EXPECT_EQ(m.box(Tbox::NumberBox4), 0);
             EXPECT_EQ(m.box(Tbox::NumberBox5), 0);
             // The reset also drops the view's selection.
             EXPECT_FALSE(p.host.hasSelection());
             EXPECT_FALSE(m.buttons.Layout10);
             EXPECT_FALSE(m.buttons.Button6);
             EXPECT_FALSE(m.buttons.Button5Pressed);
             EXPECT_TRUE(m.buttons.Button5Clickable);
             EXPECT_FALSE(m.tools.toolsVisibleCrop);
         }},
        {"sharpen", "sharpen",
         [](TopenedPanel& p) {
             // Sharpening mode on, the unsharp mask raised and applied, and automatic sharpening,
             // track 15, set to 30.
             p.panel.setSharpeningMode(true);
             p.panel.setBox(Tbox::usmAmount, 200);
             p.panel.setBox(Tbox::usmRadius, 9);
             p.panel.setBox(Tbox::usmThreshold, 9);
             p.panel.usmApplyClick();
             p.panel.changeTrackValue(15, 30);
         },
         [](const TopenedPanel& p) {
             const auto& m = p.panel;
             // Amount, radius and threshold go back to 50, 4 and 5; the sharpening mode itself is
             // not reset.
             EXPECT_EQ(m.box(Tbox::usmAmount), 50);
             EXPECT_EQ(m.box(Tbox::usmRadius), 4);
             EXPECT_EQ(m.box(Tbox::usmThreshold), 5);
             EXPECT_FALSE(m.adjustmentsValues.usm);
             EXPECT_EQ(m.box(Tbox::SpinBox15), 0);
             EXPECT_EQ(m.adjustmentsValues.automaticSharpen, 0);
             EXPECT_TRUE(m.buttons.usmMode) << "the sharpening mode stays";
         }},
        {"denoise", "denoise",
         [](TopenedPanel& p) {
             // Track 16 is the noise level and track 17 the noise radius.
             p.panel.changeTrackValue(16, 40);
             p.panel.changeTrackValue(17, 6);
         },
         [](const TopenedPanel& p) {
             const auto& m = p.panel;
             EXPECT_EQ(m.box(Tbox::spinbox16), 0);
             // The radius resets to 1 and the level to 0.
             EXPECT_EQ(m.box(Tbox::SpinBox17), 1);
             EXPECT_EQ(m.adjustmentsValues.denoise, 0);
             EXPECT_EQ(m.adjustmentsValues.blur, 1);
         }},
        {"redeye", nullptr,
         [](TopenedPanel& p) {
             // One eye fixed, then the tool shown again with a new selection pending.
             p.panel.redEyeSelectClick();
             p.host.select({1, 2, 3, 4});
             p.panel.redEyeFixClick();
             p.panel.redEyeSelectClick();
             p.panel.selectionChanged(true);
         },
         [](const TopenedPanel& p) {
             const auto& m = p.panel;
             // The list of fixed eyes is gone as a whole, not just emptied.
             EXPECT_FALSE(m.redEyeSelections.has_value());
             EXPECT_FALSE(m.adjustmentsValues.redEyeFix);
             EXPECT_FALSE(m.tools.redeye_tools_visibile);
             EXPECT_FALSE(m.tools.toolsVisibleRedeye);
             EXPECT_FALSE(m.buttons.BitmapStateButton20);
             EXPECT_FALSE(m.buttons.Button9);
             EXPECT_FALSE(m.buttons.Button8Pressed);
             EXPECT_TRUE(m.buttons.Button8Clickable);
         }},
        {"bw", "bw",
         [](TopenedPanel& p) {
             // Black and white on, with its four shares moved.
             p.panel.convertToBWswitch();
             p.panel.boxGesture(Tbox::SpinBox18, 50);
             p.panel.boxGesture(Tbox::SpinBox19, 40);
             p.panel.boxGesture(Tbox::SpinBox20, 10);
             p.panel.boxGesture(Tbox::SpinBox21, -30);
         },
         [](const TopenedPanel& p) {
             const auto& m = p.panel;
             EXPECT_FALSE(m.convertToBw);
             EXPECT_FALSE(m.adjustmentsValues.convertToBW);
             EXPECT_FALSE(m.buttons.Layout5);
             // The shares go back to 21, 71, 8 and 0, and black and white is switched off.
             EXPECT_EQ(m.box(Tbox::SpinBox18), 21);
             EXPECT_EQ(m.box(Tbox::SpinBox19), 71);
             EXPECT_EQ(m.box(Tbox::SpinBox20), 8);
             EXPECT_EQ(m.box(Tbox::SpinBox21), 0);
         }},
        {"addwatermark", "addwatermark",
         [](TopenedPanel& p) {
             // true says the chosen file exists, which switches the watermark on; then position 4,
             // fit, and opacity 50.
             p.panel.watermarkFileChosen("/home/u/marks/logo.png", true);
             p.panel.watermarkPositionClick(4);
             p.panel.watermarkFitClick();
             p.panel.boxGesture(Tbox::SpinBox23, 50);
         },
         [](const TopenedPanel& p) {
             const auto& m = p.panel;
             EXPECT_FALSE(m.buttons.watermarkSwitchAvailable);
             EXPECT_FALSE(m.addWatermark);
             EXPECT_FALSE(m.adjustmentsValues.addwatermark);
             // The checked position goes back to 8, the one a panel starts with.
             EXPECT_EQ(m.checkedWatermarkPosition(), 8);
             EXPECT_TRUE(m.watermarkFitChecked());
             EXPECT_EQ(m.box(Tbox::SpinBox23), 100);
             EXPECT_EQ(m.watermarkimagefile, "");
             EXPECT_EQ(m.watermarkFileBoxText(), "");
             EXPECT_FALSE(m.buttons.Layout13);
         }},
    };
}

TEST(GroupReset, EveryRowSetsItsResetValuesReleasesItsLockAndProcessesNothing) {
    // Each row gets a fresh opened panel, is changed, locked where it has a lock and marked as
    // needing a fresh image before the reset.
    for (const ResetRow& row : resetRows()) {
        SCOPED_TRACE(row.name);
        TopenedPanel p;
        row.change(p);
        if (row.lock) p.panel.setLocked(row.lock, true);
        p.panel.adjustmentsValues.needFreshImage = true;
        p.host.runs = 0;
        // resetAdjustments itself runs nothing; the reset buttons add the run, as
        // ResetButtonsProcessOnce checks.
        p.panel.resetAdjustments(row.name);
        row.expectReset(p);
        if (row.lock) {
            EXPECT_FALSE(p.panel.isLocked(row.lock));
        }
        EXPECT_FALSE(p.panel.adjustmentsValues.needFreshImage);
        EXPECT_EQ(p.host.runs, 0);
    }
}

TEST(GroupReset, ValuesDifferFromThoseThePanelIsCreatedWith) {
    TadjustmentPanelModel panel;
    // Set so the resize reset has a resolution to return to; here it gives 300.
    panel.adjustmentsValues.originalDPI = 300;
    const int createdStrength = panel.box(Tbox::SpinBox11);
    const int createdBlur = panel.box(Tbox::dynamics_blur_spinbox);
    const int createdRadius = panel.box(Tbox::usmRadius);
    const int createdResolution = panel.box(Tbox::SpinBox14);
    for (const char* group : {"color", "sharpen", "resize"}) panel.resetAdjustments(group);
    // As created, the panel holds strength 100, blur 9, radius 5 and resolution 72, where the
    // resets give 75, 14, 4 and 300.
    EXPECT_EQ(std::pair(createdStrength, panel.box(Tbox::SpinBox11)), std::pair(100, 75));
    EXPECT_EQ(std::pair(createdBlur, panel.box(Tbox::dynamics_blur_spinbox)), std::pair(9, 14));
    EXPECT_EQ(std::pair(createdRadius, panel.box(Tbox::usmRadius)), std::pair(5, 4));
    EXPECT_EQ(std::pair(createdResolution, panel.box(Tbox::SpinBox14)), std::pair(72, 300));
}

TEST(GroupReset, AnUnknownNameResetsNoGroupButClearsTheFreshStart) {
    TopenedPanel p;
    p.panel.flipClick();
    p.panel.adjustmentsValues.needFreshImage = true;
    // No group has this name: the flip stays, yet the fresh-image mark is still cleared.
    p.panel.resetAdjustments("colorgrading");
    EXPECT_TRUE(p.panel.adjustmentsValues.flip);
    EXPECT_FALSE(p.panel.adjustmentsValues.needFreshImage);
}

TEST_F(Panel, ResetButtonsProcessOnce) {
    for (const char* group : {"color", "sharpen", "denoise", "bw", "addwatermark"}) {
        host.runs = 0;
        // Unlike resetAdjustments, a reset button processes once.
        panel.resetButtonClick(group);
        EXPECT_EQ(host.runs, 1) << group;
    }
    host.runs = 0;
    // The equaliser's group name through this button runs nothing.
    panel.resetButtonClick("coloreq");
    EXPECT_EQ(host.runs, 0) << "the equaliser has its own reset";
}

TEST_F(Panel, WatermarkResetPutsFullOpacityBackWithOneRun) {
    panel.watermarkFileChosen("/tmp/mark.png", true);
    // Opacity is halved, with the watermark switched on by the chosen file.
    panel.boxGesture(Tbox::SpinBox23, 50);
    EXPECT_EQ(r.watermarkOpacity, 50);
    host.runs = 0;
    panel.resetButtonClick("addwatermark");
    EXPECT_EQ(panel.box(Tbox::SpinBox23), 100);
    EXPECT_EQ(r.watermarkOpacity, 100);
    EXPECT_EQ(host.runs, 1);
}

// ---- Opening a photo: locks ----

TEST_F(Panel, OpeningAPhotoKeepsLockedGroupsAndAlwaysResetsCropAndRedEye) {
    // Each group is moved away from its reset values first: preset 30, strength 55, a right turn,
    // a 2000-wide resize, sharpening 20, noise 30, black and white, watermark, crop and red eye.
    panel.eqBoxClick("BitmapStateButton30");
    panel.setBox(Tbox::SpinBox11, 55);
    panel.rotateRightClick();
    panel.boxEdited(Tbox::NumberBox1, 2000);
    panel.resizeApplyClick();
    panel.changeTrackValue(15, 20);
    panel.changeTrackValue(16, 30);
    panel.convertToBWswitch();
    panel.watermarkFileChosen("/tmp/mark.png", true);
    selectAndApplyCrop({0, 0, 100, 100});
    fixRedEye({5, 5, 9, 9});
    // Every group with a lock gets it pressed; crop and red eye have none.
    for (const char* group : {"color", "rotate", "resize", "sharpen", "denoise", "bw", "addwatermark"})
        panel.lockClick(group);
    EXPECT_TRUE(panel.isLocked("coloreq")) << "the colour lock presses the equaliser's";
    host.runs = 0;

    // Stands for opening the next photo: locked groups keep their values, crop and red eye reset
    // anyway, nothing runs and wait_to_start ends false.
    panel.resetAdjustmentsControls();

    // Band 4 of preset 30 is 12, so the kept value shows the preset was kept.
    EXPECT_EQ(r.eq4, 12);
    EXPECT_EQ(panel.box(Tbox::SpinBox4), 12);
    EXPECT_EQ(panel.current_eq_box, "BitmapStateButton30");
    EXPECT_EQ(panel.box(Tbox::SpinBox11), 55);
    EXPECT_EQ(r.rotate, 90);
    EXPECT_TRUE(r.resize);
    EXPECT_EQ(r.resizeX, 2000);
    EXPECT_EQ(r.automaticSharpen, 20);
    EXPECT_EQ(r.denoise, 30);
    EXPECT_TRUE(r.convertToBW);
    EXPECT_TRUE(r.addwatermark);
    EXPECT_FALSE(r.crop);
    EXPECT_FALSE(r.redEyeFix);
    EXPECT_FALSE(panel.redEyeSelections.has_value());
    for (const char* group : {"color", "coloreq", "rotate", "resize", "sharpen", "denoise", "bw", "addwatermark"})
        EXPECT_TRUE(panel.isLocked(group)) << group;
    EXPECT_EQ(host.runs, 0);
    EXPECT_FALSE(panel.wait_to_start);
}

TEST_F(Panel, OpeningAPhotoResetsUnlockedGroups) {
    // The colour lock pressed twice is released, and so is the equaliser lock it had pressed.
    panel.eqBoxClick("BitmapStateButton30");
    panel.lockClick("color");
    panel.lockClick("color");
    EXPECT_FALSE(panel.isLocked("coloreq")) << "released with the colour lock";
    panel.rotateRightClick();
    panel.convertToBWswitch();
    panel.resetAdjustmentsControls();
    // With nothing locked, the equaliser goes back to grey with zero bands, the turn to 0 and
    // black and white off.
    EXPECT_EQ(r.eq4, 0);
    EXPECT_EQ(panel.current_eq_box, "BitmapStateButton31");
    EXPECT_EQ(r.rotate, 0);
    EXPECT_FALSE(r.convertToBW);
}

TEST_F(Panel, IndicatorsFollowTheRecordAndTheLocks) {
    // Noise level 0, then the noise and black-and-white locks pressed.
    panel.changeTrackValue(16, 0);
    panel.lockClick("denoise");
    panel.lockClick("bw");
    // setButtonsIndicators returns the states keyed by indicator name; the noise group's key is
    // noise, not denoise.
    const TindicatorStates states = panel.setButtonsIndicators();
    EXPECT_EQ(states.at("color"), Tindicator::InUse);
    EXPECT_EQ(states.at("noise"), Tindicator::NotInUse) << "noise without reduction ignores its lock";
    // Black and white is unused but locked; colour, on in an opened panel, is in use.
    EXPECT_EQ(states.at("bw"), Tindicator::NotInUseLocked);
}

// ---- Equaliser presets ----

std::vector<int> recordedBands(const Tadjustments& r) {
    // The record's ten band fields in band order, for comparing with the preset table.
    return {r.eq1, r.eq2, r.eq3, r.eq4, r.eq5, r.eq6, r.eq7, r.eq8, r.eq9, r.eq10};
}

TEST_F(Panel, PresetsWriteTheirBandsSelectThemselvesAndProcessOnce) {
    // Ten band values per preset, band 1 first; BitmapStateButton31 is the grey preset with all
    // bands zero.
    const std::map<std::string, std::vector<int>> presetBands = {
        {"BitmapStateButton28", {28, 3, 1, 2, 13, 4, -4, -5, 0, 0}},
        {"BitmapStateButton29", {1, 24, 13, 8, 7, 0, -1, -1, -1, -1}},
        {"BitmapStateButton30", {0, 0, 0, 12, 15, 8, 0, 0, -15, -15}},
        {"BitmapStateButton31", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"BitmapStateButton32", {0, 0, 0, 0, 0, 0, 25, 9, 0, 0}},
        {"BitmapStateButton33", {-19, -26, -18, -10, -10, -9, 11, 28, 12, 0}},
        {"BitmapStateButton34", {-3, -10, -8, -7, -10, -2, 9, 6, 25, 14}},
    };
    // Each preset in turn, then the current one again, and the grey one
    // twice: every click selects, writes and processes once.
    std::vector<std::string> clicks;
    // Every preset in map order, then repeats: the current preset clicked again and grey twice
    // still write and run.
    for (const auto& [name, bands] : presetBands) clicks.push_back(name);
    for (const char* name : {"BitmapStateButton34", "BitmapStateButton29", "BitmapStateButton31",
                             "BitmapStateButton31"})
        clicks.push_back(name);
    for (const std::string& name : clicks) {
        SCOPED_TRACE(name);
        host.runs = 0;
        panel.eqBoxClick(name);
        EXPECT_EQ(host.runs, 1);
        const std::vector<int>& bands = presetBands.at(name);
        std::vector<int> boxes, tracks, negated;
        // The boxes show the band value, the tracks its negation, and the record holds the band
        // value.
        for (int band = 0; band < 10; ++band) {
            boxes.push_back(panel.box(bandBox(band)));
            tracks.push_back(panel.trackValue(band + 1));
            negated.push_back(-bands[size_t(band)]);
        }
        EXPECT_EQ(boxes, bands);
        EXPECT_EQ(tracks, negated);
        EXPECT_EQ(recordedBands(r), bands);
        EXPECT_EQ(panel.current_eq_box, name);
        // Exactly one preset reads as pressed, the one just clicked.
        for (const auto& [other, otherBands] : presetBands)
            EXPECT_EQ(panel.presetPressed(other), other == name) << other;
    }
}

TEST_F(Panel, DarkBluePresetShowsItsBandsAndNegatedTracks) {
    // For preset 29, band 2's 24 shows as track -24, and band 7's -1 as track 1.
    panel.eqBoxClick("BitmapStateButton29");
    std::vector<int> boxes, tracks;
    for (int band = 0; band < 10; ++band) {
        boxes.push_back(panel.box(bandBox(band)));
        tracks.push_back(panel.trackValue(band + 1));
    }
    EXPECT_EQ(boxes, (std::vector<int>{1, 24, 13, 8, 7, 0, -1, -1, -1, -1}));
    EXPECT_EQ(tracks, (std::vector<int>{-1, -24, -13, -8, -7, 0, 1, 1, 1, 1}));
}

TEST_F(Panel, AnUnknownPresetChangesNothing) {
    panel.eqBoxClick("BitmapStateButton33");
    host.runs = 0;
    // An unknown name leaves the current preset, its bands (band 8 of preset 33 is 28) and the run
    // count as they were.
    panel.eqBoxClick("BitmapStateButton35");
    EXPECT_EQ(panel.current_eq_box, "BitmapStateButton33");
    EXPECT_EQ(r.eq8, 28);
    EXPECT_EQ(host.runs, 0);
}

TEST_F(Panel, EqualiserResetSelectsGreyZeroesReleasesItsLockAndProcessesOnce) {
    panel.eqBoxClick("BitmapStateButton32");
    panel.setLocked("coloreq", true);
    host.runs = 0;
    // The equaliser reset selects grey, zeroes the bands, releases its lock and runs once.
    panel.eqResetClick();
    EXPECT_EQ(panel.current_eq_box, "BitmapStateButton31");
    EXPECT_EQ(r.eq7, 0);
    EXPECT_EQ(panel.box(Tbox::SpinBox7), 0);
    EXPECT_FALSE(panel.isLocked("coloreq"));
    EXPECT_EQ(host.runs, 1);
}

TEST_F(Panel, GreyPresetReleasesTheEqualiserLockOnly) {
    // Grey releases the equaliser lock that the colour lock pressed, but leaves the colour lock
    // itself pressed.
    panel.lockClick("color");
    panel.eqBoxClick("BitmapStateButton31");
    EXPECT_FALSE(panel.isLocked("coloreq"));
    EXPECT_TRUE(panel.isLocked("color"));
}

// The named colour presets: no control reaches them, but they apply as a
// whole after resetting the colour group.
struct NamedPresetCase {
    const char* name;
    // The expected strength, exposure and contrast, which tracks 11 to 13 show unchanged.
    int strength, exposure, contrast;
    // The expected ten bands; their tracks show the negated values.
    std::vector<int> bands;
};
void PrintTo(const NamedPresetCase& c, std::ostream* os) { *os << c.name; }

class NamedColourPreset : public testing::TestWithParam<NamedPresetCase> {};

TEST_P(NamedColourPreset, ResetsTheColourGroupThenApplies) {
    const NamedPresetCase& c = GetParam();
    TopenedPanel p;
    auto& panel = p.panel;
    // The colour group is moved first, with preset 28, the master off and dark shadows, so the
    // template has to reset it before applying.
    panel.eqBoxClick("BitmapStateButton28");
    panel.auto_color_correction_switch();
    panel.setShadowStyle(true);
    p.host.runs = 0;
    // One run in all, for the reset and the template together.
    panel.loadColorCorrectionTemplate(c.name);
    const auto& r = panel.adjustmentsValues;
    EXPECT_EQ(std::tuple(r.intensity, r.exposure, r.contrast), std::tuple(c.strength, c.exposure, c.contrast));
    EXPECT_EQ(std::tuple(panel.trackValue(11), panel.trackValue(12), panel.trackValue(13)),
              std::tuple(c.strength, c.exposure, c.contrast));
    EXPECT_EQ(recordedBands(r), c.bands);
    for (int band = 0; band < 10; ++band) EXPECT_EQ(panel.trackValue(band + 1), -c.bands[size_t(band)]);
    EXPECT_TRUE(r.automaticWB && r.automaticExposure && r.dynamicsEnhancements);
    EXPECT_FALSE(r.dynamicsEnhancementsDarkShadows);
    // Presets apply their bands directly, so the equaliser shows grey as after the reset.
    EXPECT_EQ(panel.current_eq_box, "BitmapStateButton31");
    EXPECT_EQ(p.host.runs, 1);
}

// Ten zero bands.
const std::vector<int> noBands(10, 0);

// An unknown name still resets the colour group, leaving strength 75, exposure 0 and contrast 0,
// and still runs once.
INSTANTIATE_TEST_SUITE_P(
    Table, NamedColourPreset,
    testing::Values(NamedPresetCase{"Automatic", 75, 0, 0, noBands},
                    NamedPresetCase{"Newspaper  Style", 30, 35, 20, noBands},
                    NamedPresetCase{"Portrait  Style", 20, 40, 25, noBands},
                    NamedPresetCase{"Underexposed", 40, 45, -7, noBands},
                    NamedPresetCase{"Overexposed", 20, -15, 20, noBands},
                    NamedPresetCase{"Backlight", 50, 10, -10, noBands},
                    NamedPresetCase{"Scenery", 40, 15, 10, {0, 5, 5, 0, 6, 0, 0, -5, -7, -10}},
                    // Names compare exactly: one blank is another name.
                    NamedPresetCase{"Portrait Style", 75, 0, 0, noBands},
                    NamedPresetCase{"scenery", 75, 0, 0, noBands}));

// ---- Tracks and boxes ----

struct StrengthCase {
    const char* what;
    std::vector<int> dragTo;  // empty: a click without dragging
    // The value changeTrackValue is given when the thumb is let go or the groove is clicked.
    int release;
    // The value shown in the strength box after the last drag step.
    int shownWhileDragging;
    // The value in the box, the track and the record's intensity after the release.
    int afterRelease;
};
void PrintTo(const StrengthCase& c, std::ostream* os) { *os << c.what; }

class StrengthThumb : public testing::TestWithParam<StrengthCase> {};

// trackBarMouseMove returns the value shown and fills the box without running; changeTrackValue
// then commits and runs once.
TEST_P(StrengthThumb, SnapsToItsEnds) {
    const StrengthCase& c = GetParam();
    TopenedPanel p;
    int shown = -1;
    // Each drag step in turn; only the last shown value is checked.
    for (int value : c.dragTo) shown = p.panel.trackBarMouseMove(11, value);
    if (!c.dragTo.empty()) {
        EXPECT_EQ(shown, c.shownWhileDragging) << c.what;
        EXPECT_EQ(p.panel.box(Tbox::SpinBox11), c.shownWhileDragging) << c.what;
        EXPECT_EQ(p.host.runs, 0) << "dragging processes nothing";
    }
    p.panel.changeTrackValue(11, c.release);
    EXPECT_EQ(p.panel.box(Tbox::SpinBox11), c.afterRelease) << c.what;
    EXPECT_EQ(p.panel.trackValue(11), c.afterRelease) << c.what;
    EXPECT_EQ(p.panel.adjustmentsValues.intensity, c.afterRelease) << c.what;
    EXPECT_EQ(p.host.runs, 1) << c.what;
    // Whatever the gesture, doNotMoveSlider ends cleared.
    EXPECT_FALSE(p.panel.doNotMoveSlider);
}

// A click snaps 7 and 8 to 0 and 91 to 100 but keeps 9 and 90; a drag already shows 0 for 3 and
// 100 for 96 while keeping 5, 7 and 92.
INSTANTIATE_TEST_SUITE_P(Table, StrengthThumb,
                         testing::Values(StrengthCase{"clicked at 7", {}, 7, 0, 0},
                                         StrengthCase{"clicked at 8", {}, 8, 0, 0},
                                         StrengthCase{"clicked at 9", {}, 9, 0, 9},
                                         StrengthCase{"clicked at 91", {}, 91, 0, 100},
                                         StrengthCase{"clicked at 90", {}, 90, 0, 90},
                                         StrengthCase{"dragged to 7", {20, 7}, 7, 7, 7},
                                         StrengthCase{"dragged to 3", {20, 3}, 3, 0, 0},
                                         StrengthCase{"dragged to 5", {5}, 5, 5, 5},
                                         StrengthCase{"dragged to 92", {92}, 92, 92, 92},
                                         StrengthCase{"dragged to 96", {60, 96}, 96, 100, 100}));

TEST_F(Panel, BandThumbsHoldMinusTheBandValue) {
    // The drag to -20 on band 3's track shows 20 in its box and runs nothing.
    EXPECT_EQ(panel.trackBarMouseMove(3, -20), -20);
    EXPECT_EQ(panel.box(Tbox::SpinBox3), 20);
    EXPECT_EQ(host.runs, 0);
    panel.changeTrackValue(3, -20);
    EXPECT_EQ(r.eq3, 20);
    // The groove click at 33 on band 5 records -33; each of the two releases runs once.
    panel.changeTrackValue(5, 33);  // a click on the groove
    EXPECT_EQ(r.eq5, -33);
    EXPECT_EQ(host.runs, 2);
}

TEST_F(Panel, BoundBoxesFollowTheirThumbsWhileDragged) {
    // Tracks 16 and 14 fill spinbox16 and NumberBox6 as they move.
    panel.trackBarMouseMove(16, 45);
    panel.trackBarMouseMove(14, -4);
    EXPECT_EQ(panel.box(Tbox::spinbox16), 45);
    EXPECT_EQ(panel.box(Tbox::NumberBox6), -4);
    EXPECT_EQ(host.runs, 0);
    EXPECT_FALSE(panel.doNotMoveSlider);
    panel.changeTrackValue(16, 45);
    EXPECT_EQ(r.denoise, 45);
    EXPECT_EQ(host.runs, 1);
    // Tracks 18 and 0 do not exist, so these change no box and run nothing.
    panel.changeTrackValue(18, 5);
    panel.changeTrackValue(0, 5);
    EXPECT_EQ(panel.box(Tbox::SpinBox17), 1) << "no such track";
    EXPECT_EQ(host.runs, 1);
}

TEST_F(Panel, TypingMovesTheTrackAndProcessesNothingUntilCommitted) {
    // Typing moves the track, negated for a band and as is for exposure, but leaves the record and
    // runs nothing.
    panel.boxEdited(Tbox::SpinBox3, 50);
    EXPECT_EQ(panel.trackValue(3), -50);
    panel.boxEdited(Tbox::SpinBox12, -7);
    EXPECT_EQ(panel.trackValue(12), -7);
    EXPECT_EQ(host.runs, 0);
    EXPECT_EQ(r.eq3, 0);
    // boxGesture commits the typed value to the record and runs once.
    panel.boxGesture(Tbox::SpinBox3, 50);
    EXPECT_EQ(r.eq3, 50);
    EXPECT_EQ(host.runs, 1);
}

struct GestureCase {
    const char* what;
    Tbox box;
    int value;
    bool groupOn;  // black and white or watermark switched on first
    // Whether the gesture should cause exactly one run.
    bool processes;
};
void PrintTo(const GestureCase& c, std::ostream* os) { *os << c.what; }

class BoxGesture : public testing::TestWithParam<GestureCase> {};

// Black-and-white and watermark boxes run only with their group on; the size, resolution, unsharp
// mask and crop boxes run nothing even with the groups on.
TEST_P(BoxGesture, ProcessesOnlyWhereTheBoxTakesPartInProcessing) {
    const GestureCase& c = GetParam();
    TopenedPanel p;
    if (c.groupOn) {
        // Both groups are switched on, whichever of them the box belongs to.
        p.panel.convertToBWswitch();
        p.panel.watermarkFileChosen("/tmp/mark.png", true);
    }
    p.host.runs = 0;
    p.panel.boxGesture(c.box, c.value);
    EXPECT_EQ(p.host.runs, c.processes ? 1 : 0) << int(c.box);
}

INSTANTIATE_TEST_SUITE_P(Table, BoxGesture,
                         testing::Values(GestureCase{"band 10", Tbox::SpinBox10, 4, false, true},
                                         GestureCase{"strength", Tbox::SpinBox11, 40, false, true},
                                         GestureCase{"dynamics blur", Tbox::dynamics_blur_spinbox, 20, false, true},
                                         GestureCase{"automatic sharpening", Tbox::SpinBox15, 20, false, true},
                                         GestureCase{"noise level", Tbox::spinbox16, 20, false, true},
                                         GestureCase{"noise radius", Tbox::SpinBox17, 3, false, true},
                                         GestureCase{"black and white red, switched off", Tbox::SpinBox18, 40,
                                                     false, false},
                                         GestureCase{"black and white contrast", Tbox::SpinBox21, -40, true, true},
                                         GestureCase{"watermark opacity, switched off", Tbox::SpinBox23, 40, false,
                                                     false},
                                         GestureCase{"watermark opacity", Tbox::SpinBox23, 40, true, true},
                                         GestureCase{"width", Tbox::NumberBox1, 2000, true, false},
                                         GestureCase{"resolution", Tbox::SpinBox14, 150, true, false},
                                         GestureCase{"unsharp mask amount", Tbox::usmAmount, 80, true, false},
                                         GestureCase{"crop width", Tbox::NumberBox4, 80, true, false}));

TEST_F(Panel, UnsharpMaskValuesAreReadOnlyOnceApplied) {
    // The unsharp mask amount reaches the record only through usmApplyClick; a processing run
    // alone leaves the old value.
    panel.setBox(Tbox::usmAmount, 120);
    panel.startProcessing();
    EXPECT_NE(r.usmAmount, 120);
    panel.usmApplyClick();
    EXPECT_TRUE(r.usm);
    EXPECT_EQ(r.usmAmount, 120);
    // The radius is the reset value 4 that the opened panel already had.
    EXPECT_EQ(r.usmRadius, 4);
}

// ---- Nothing processes while the panel waits ----

TEST_F(Panel, WaitToStartSuppressesEveryRun) {
    // With wait_to_start set, no gesture of any group runs, however many change the record; the
    // host fails the test on any question, so none of these asks either.
    panel.wait_to_start = true;
    panel.changeTrackValue(11, 50);
    panel.boxGesture(Tbox::SpinBox3, 9);
    panel.auto_color_correction_switch();
    panel.colorCorrectionSwithc();
    panel.setShadowStyle(true);
    panel.convertToBWswitch();
    panel.boxGesture(Tbox::SpinBox18, 30);
    panel.eqBoxClick("BitmapStateButton33");
    panel.eqResetClick();
    panel.loadColorCorrectionTemplate("Backlight");
    panel.resetButtonClick("color");
    panel.flipClick();
    panel.rotateRightClick();
    panel.changeTrackValue(14, 3);
    panel.resizeApplyClick();
    panel.resizeResetClick();
    panel.usmApplyClick();
    panel.watermarkFileChosen("/tmp/mark.png", true);
    panel.watermarkPositionClick(0);
    panel.watermarkFitClick();
    panel.addWatermarkSwitch();
    selectAndApplyCrop({1, 1, 50, 50});
    fixRedEye({2, 2, 4, 4});
    panel.redEyeResetClick();
    panel.cropResetClick();
    EXPECT_EQ(host.runs, 0);
    panel.wait_to_start = false;
    // After the wait ends, one startProcessing runs once.
    panel.startProcessing();
    EXPECT_EQ(host.runs, 1);
}

// ---- Watermark ----

TEST_F(Panel, WatermarkSwitchNeedsAnExistingFile) {
    // With no file chosen, the switch stays off.
    panel.addWatermarkSwitch();
    EXPECT_FALSE(panel.addWatermark);
    // A file reported missing fills the box with its name but still leaves the switch off.
    panel.watermarkFileChosen("/tmp/gone.png", false);
    EXPECT_EQ(panel.watermarkFileBoxText(), "gone.png");
    panel.addWatermarkSwitch();
    EXPECT_FALSE(panel.addWatermark);
    EXPECT_EQ(host.runs, 0);

    // An existing file switches the watermark on, records the full path, shows only the file name
    // and runs once.
    panel.watermarkFileChosen("/home/u/marks/logo.png", true);
    EXPECT_TRUE(panel.addWatermark);
    EXPECT_TRUE(panel.buttons.watermarkSwitchAvailable);
    EXPECT_TRUE(panel.buttons.Layout13);
    EXPECT_TRUE(r.addwatermark);
    EXPECT_EQ(r.watermarkfile, "/home/u/marks/logo.png");
    EXPECT_EQ(panel.watermarkFileBoxText(), "logo.png");
    EXPECT_EQ(host.runs, 1);

    panel.addWatermarkSwitch();
    EXPECT_FALSE(r.addwatermark);
    EXPECT_FALSE(panel.buttons.Layout13);
    panel.watermarkFileChosen("/home/u/marks/other.png", true);
    EXPECT_TRUE(r.addwatermark) << "a chosen file switches the watermark on again";
    // Three runs: the first file, switching off and the second file.
    EXPECT_EQ(host.runs, 3);
}

TEST_F(Panel, WatermarkPositionsGiveTheirCodes) {
    // The code each radio index from 0 to 8 writes into the record.
    const char* const expected[] = {"NE", "N", "NW", "E", "C", "W", "SE", "S", "SW"};
    EXPECT_EQ(panel.checkedWatermarkPosition(), 8);
    for (int position = 0; position < 9; ++position) {
        host.runs = 0;
        panel.watermarkPositionClick(position);
        EXPECT_EQ(r.watermarkPOS, expected[position]);
        EXPECT_EQ(host.runs, 1) << expected[position];
    }
    host.runs = 0;
    // After the loop 8 is checked, so clicking it again changes nothing and runs nothing.
    panel.watermarkPositionClick(8);
    EXPECT_EQ(host.runs, 0) << "the checked radio does not change";
}

TEST_F(Panel, WithNoPositionCheckedTheRecordKeepsItsPosition) {
    panel.watermarkPositionClick(4);
    // An unknown code unchecks every radio.
    panel.setWatermarkPosition("XX");
    EXPECT_EQ(panel.checkedWatermarkPosition(), -1);
    panel.startProcessing();
    // With no radio checked, processing keeps the record's last position, C from the click.
    EXPECT_EQ(r.watermarkPOS, "C");
    panel.setWatermarkPosition("NW");
    EXPECT_EQ(panel.checkedWatermarkPosition(), 2);
    panel.setWatermarkFit(false);
    // The two runs are the click and the first startProcessing; setting the position or fit in
    // code runs nothing.
    EXPECT_EQ(host.runs, 2) << "setting by code is silent";
    panel.startProcessing();
    EXPECT_EQ(r.watermarkPOS, "NW");
    EXPECT_FALSE(r.watermarkFit);
}

// ---- Rotate ----

TEST_F(Panel, QuarterTurnsWithoutCropAskNothing) {
    // Right turns go 90, 180, 270 and wrap to 0; left turns go -90 to -270 and wrap to 0 too, one
    // run each.
    std::vector<int> angles;
    for (int i = 0; i < 4; ++i) {
        panel.rotateRightClick();
        angles.push_back(r.rotate);
    }
    for (int i = 0; i < 4; ++i) {
        panel.rotateLeftClick();
        angles.push_back(r.rotate);
    }
    EXPECT_EQ(angles, (std::vector<int>{90, 180, 270, 0, -90, -180, -270, 0}));
    EXPECT_EQ(host.runs, 8);
    EXPECT_TRUE(host.questions.empty());
}

TEST_F(Panel, RotatingAnsweredNoKeepsCropAndRedEyesAnsweredYesDropsThem) {
    selectAndApplyCrop({400, 300, 901, 701});
    fixRedEye({10, 10, 20, 20});
    host.runs = 0;
    // With a crop and a red eye applied, a turn asks once, naming both.
    host.answers = {false};
    panel.rotateRightClick();
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0], resetQuestion(TresetAction::Rotate, "both"));
    EXPECT_TRUE(r.crop);
    EXPECT_TRUE(r.redEyeFix);
    EXPECT_EQ(panel.redEyeSelections->size(), 1u);
    // Answered no: the crop, the red eye and the angle stay as they were, and nothing runs.
    EXPECT_EQ(r.rotate, 0);
    EXPECT_EQ(host.runs, 0);

    host.answers = {true};
    panel.rotateRightClick();
    EXPECT_FALSE(r.crop);
    EXPECT_FALSE(r.redEyeFix);
    EXPECT_FALSE(panel.redEyeSelections.has_value());
    EXPECT_EQ(r.rotate, 90);
    EXPECT_EQ(host.runs, 1);
    // Answered yes: both are dropped and the turn runs once, but the crop's coordinates stay in
    // the record.
    EXPECT_EQ(r.cropx2, 901) << "the crop's controls stay as they are";
}

TEST_F(Panel, FlipAndMirrorNeverAsk) {
    selectAndApplyCrop({0, 0, 10, 10});
    host.runs = 0;
    panel.flipClick();
    panel.mirrorClick();
    // Flip and mirror keep an applied crop and ask nothing.
    EXPECT_TRUE(r.flip && r.mirror && r.crop);
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(host.runs, 2);
}

TEST_F(Panel, StraighteningAnsweredNoPutsTheTrackBack) {
    panel.changeTrackValue(14, 3);
    EXPECT_EQ(r.straigthen, 3);
    selectAndApplyCrop({0, 0, 10, 10});
    host.runs = 0;
    host.answers = {false};
    // Straightening to 8 over a crop asks; no returns the previous 3 for the track to go back to
    // and runs nothing.
    EXPECT_EQ(panel.changeTrackValueStraigthen(8), 3);
    EXPECT_EQ(panel.box(Tbox::NumberBox6), 3);
    EXPECT_EQ(panel.trackValue(14), 3);
    EXPECT_EQ(host.questions.back(), resetQuestion(TresetAction::Rotate, "crop"));
    EXPECT_EQ(host.runs, 0);
    EXPECT_TRUE(r.crop);

    host.answers = {true};
    // Answered yes: the new angle is returned and recorded and the crop is dropped.
    EXPECT_EQ(panel.changeTrackValueStraigthen(8), 8);
    EXPECT_EQ(r.straigthen, 8);
    EXPECT_FALSE(r.crop);
    EXPECT_EQ(host.runs, 1);
}

TEST_F(Panel, RotateResetAsksThenStartsFresh) {
    panel.rotateRightClick();
    panel.flipClick();
    fixRedEye({1, 1, 5, 5});
    host.runs = 0;
    host.answers = {false};
    // The rotate reset asks about the fixed red eye; no changes nothing.
    panel.rotateResetClick();
    EXPECT_EQ(host.questions.back(), resetQuestion(TresetAction::Rotate, "redeye"));
    EXPECT_EQ(r.rotate, 90);
    EXPECT_TRUE(r.redEyeFix);
    EXPECT_EQ(host.runs, 0);

    host.answers = {true};
    // Yes resets the angle and flip, drops the red eyes, marks a fresh image needed and runs once.
    panel.rotateResetClick();
    EXPECT_EQ(r.rotate, 0);
    EXPECT_FALSE(r.flip);
    EXPECT_FALSE(r.redEyeFix);
    EXPECT_TRUE(r.needFreshImage);
    EXPECT_EQ(host.runs, 1);
}

// ---- Resize ----

TEST_F(Panel, HalfTheResolutionHalvesTheSizeAndProcessesNothing) {
    // 4000 x 3000 at 300 dpi becomes 2000 x 1500 at 150, the sizes scaled by 150 over 300.
    panel.boxEdited(Tbox::SpinBox14, 150);
    EXPECT_EQ(panel.box(Tbox::NumberBox1), 2000);
    EXPECT_EQ(panel.box(Tbox::NumberBox2), 1500);
    EXPECT_EQ(host.runs, 0);
}

TEST_F(Panel, SizeListTakesTheWidthAndKeepsThePhotosRatio) {
    // Entry 6 is labelled 1920x1080, but only its width is taken; the height, 1440, keeps the
    // photo's 4:3.
    panel.chooseSizeListEntry(6);
    EXPECT_EQ(panel.box(Tbox::NumberBox1), 1920);
    EXPECT_EQ(panel.box(Tbox::NumberBox2), 1440);
    EXPECT_EQ(panel.sizeListLabel, "1920x1080");
    EXPECT_EQ(panel.selectedResizeItem, 6);
    // Entry 0 is custom and leaves the boxes as they are.
    panel.chooseSizeListEntry(0);
    EXPECT_EQ(panel.box(Tbox::NumberBox1), 1920) << "custom keeps the boxes";
    EXPECT_EQ(panel.selectedResizeItem, 0);
    EXPECT_EQ(host.runs, 0);
}

TEST_F(Panel, TypingASizeRecomputesTheOtherBox) {
    // The other box keeps 4:3: 600 high gives 800 wide, and 1000 wide gives 750 high.
    panel.boxEdited(Tbox::NumberBox2, 600);
    EXPECT_EQ(panel.box(Tbox::NumberBox1), 800);
    panel.boxEdited(Tbox::NumberBox1, 1000);
    EXPECT_EQ(panel.box(Tbox::NumberBox2), 750);
    EXPECT_EQ(host.runs, 0);
}

TEST(ResizeBeforeAPhoto, LeavesTheBoxesAsTheyAre) {
    TadjustmentPanelModel panel;
    TfakeHost host(panel);
    panel.setBox(Tbox::NumberBox1, 640);
    panel.setBox(Tbox::NumberBox2, 480);
    // With no photo opened, editing the resolution or the width recomputes no other box.
    panel.boxEdited(Tbox::SpinBox14, 150);
    panel.boxEdited(Tbox::NumberBox1, 800);
    EXPECT_EQ(panel.box(Tbox::NumberBox1), 800);
    EXPECT_EQ(panel.box(Tbox::NumberBox2), 480);
}

TEST_F(Panel, QuarterTurnedPhotoResizesByItsOpenedWidth) {
    panel.rotateRightClick();
    // After a quarter turn the current size is 3000 x 4000, so width 1500 gives height 2000.
    r.currentWidth = 3000;
    r.currentHeight = 4000;
    panel.updateSizeBoxes();
    panel.boxEdited(Tbox::NumberBox1, 1500);
    EXPECT_EQ(panel.box(Tbox::NumberBox2), 2000);
    host.runs = 0;
    // Applying records the typed 1500 x 2000 in xSize and ySize, 2000 in both resizeX and resizeY
    // and 300 dpi, and needs no fresh image.
    panel.resizeApplyClick();
    EXPECT_TRUE(r.resize);
    EXPECT_EQ(r.xSize, 1500);
    EXPECT_EQ(r.ySize, 2000);
    EXPECT_EQ(r.resizeX, 2000);
    EXPECT_EQ(r.resizeY, 2000);
    EXPECT_EQ(r.dpi, 300);
    EXPECT_FALSE(r.needFreshImage);
    EXPECT_EQ(host.runs, 1);
}

TEST_F(Panel, ResizeAsksAboutAnAppliedCrop) {
    selectAndApplyCrop({0, 0, 10, 10});
    host.runs = 0;
    // The first answer, no, applies nothing; the second, yes, applies the resize and drops the
    // crop. Both questions are the same.
    host.answers = {false, true};
    panel.resizeApplyClick();
    EXPECT_FALSE(r.resize);
    EXPECT_EQ(host.runs, 0);
    panel.resizeApplyClick();
    EXPECT_EQ(host.questions, std::vector<std::string>(2, resetQuestion(TresetAction::Resize, "crop")));
    EXPECT_TRUE(r.resize);
    EXPECT_FALSE(r.crop);
    EXPECT_EQ(host.runs, 1);
}

TEST_F(Panel, ResizeResetStartsFreshFromTheOpenedSize) {
    panel.boxEdited(Tbox::SpinBox14, 150);
    panel.resizeApplyClick();
    host.runs = 0;
    // The reset drops the resize, marks a fresh image needed and refills the boxes from the opened
    // 4000 wide at 300 dpi, with one run.
    panel.resizeResetClick();
    EXPECT_FALSE(r.resize);
    EXPECT_TRUE(r.needFreshImage);
    EXPECT_EQ(panel.box(Tbox::NumberBox1), 4000);
    EXPECT_EQ(r.dpi, 300);
    EXPECT_EQ(host.runs, 1);
}

// ---- Crop ----

TEST_F(Panel, CropAreaFromTheBoxesWithoutASelection) {
    panel.cropSelectClick();
    // A crop of 500 x 400 typed in the boxes with nothing selected; set-area selects {400, 300,
    // 900, 700}, that size, and enables apply without a run.
    panel.setBox(Tbox::NumberBox4, 500);
    panel.setBox(Tbox::NumberBox5, 400);
    panel.cropSetAreaClick();
    EXPECT_EQ(host.selected, (TcropArea{400, 300, 900, 700}));
    EXPECT_TRUE(panel.buttons.BitmapStateButton11);
    EXPECT_EQ(host.runs, 0);
}

TEST_F(Panel, CropToolSelectsCancelsAndApplies) {
    // The crop tool sets view mode crop, hides the red-eye panel and makes its own button
    // unclickable while it is open.
    panel.cropSelectClick();
    EXPECT_EQ(host.viewModes.back(), "crop");
    EXPECT_TRUE(panel.tools.toolsVisibleCrop);
    EXPECT_FALSE(panel.buttons.redEyePanel);
    EXPECT_TRUE(panel.buttons.Layout10);
    EXPECT_TRUE(panel.buttons.Button6);
    EXPECT_FALSE(panel.buttons.Button5Clickable);

    // While the selection changes, the boxes show its size: 350 - 100 = 250 wide and 250 - 50 =
    // 200 high.
    panel.selectionChanging({100, 50, 350, 250});
    EXPECT_EQ(panel.box(Tbox::NumberBox4), 250);
    EXPECT_EQ(panel.box(Tbox::NumberBox5), 200);
    // A lost selection clears the boxes and disables apply.
    panel.selectionChanged(false);
    EXPECT_EQ(panel.box(Tbox::NumberBox4), 0);
    EXPECT_FALSE(panel.buttons.BitmapStateButton11);
    // Cancelling closes the tool, sets view mode none and brings the red-eye panel back, with no
    // run.
    panel.cropCancelClick();
    EXPECT_EQ(host.viewModes.back(), "none");
    EXPECT_TRUE(panel.buttons.redEyePanel);
    EXPECT_FALSE(panel.buttons.Layout10);
    EXPECT_FALSE(panel.tools.toolsVisibleCrop);
    EXPECT_TRUE(panel.buttons.Button5Clickable);
    EXPECT_EQ(host.runs, 0);

    // xSizeBeforeCrop takes the current width at apply time, here changed by hand to 3900.
    r.currentWidth = 3900;
    selectAndApplyCrop({100, 50, 350, 250});
    EXPECT_TRUE(r.crop);
    // The record holds the area as x1, x2, y1, y2.
    EXPECT_EQ(std::tuple(r.cropx1, r.cropx2, r.cropy1, r.cropy2), std::tuple(100, 350, 50, 250));
    EXPECT_EQ(r.xSizeBeforeCrop, 3900);
    EXPECT_EQ(r.ySizeBeforeCrop, 3000);
    EXPECT_FALSE(host.hasSelection());
    EXPECT_EQ(panel.box(Tbox::NumberBox4), 0);
    EXPECT_FALSE(panel.buttons.BitmapStateButton11);
    EXPECT_FALSE(panel.buttons.Layout10);
    EXPECT_TRUE(panel.buttons.redEyePanel);
    EXPECT_EQ(host.viewModes.back(), "none");
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(host.runs, 1);
}

// The view loses its selection when its mode changes: a second click on
// the crop section's indicator, or Esc ending the tool groups.
TEST_F(Panel, ASelectionRemovedByTheProgramLeavesNothingToCrop) {
    // The two ways the program itself removes the view's selection.
    const std::pair<const char*, std::function<void(TadjustmentPanelModel&)>> removals[] = {
        {"indicator clicked again", [](TadjustmentPanelModel& p) { p.showTools("crop"); }},
        {"tool groups ended", [](TadjustmentPanelModel& p) {
             p.tools.toolsVisibleCrop = false;
             p.hideTools();
         }}};
    for (const auto& [name, removeSelection] : removals) {
        SCOPED_TRACE(name);
        TopenedPanel fresh;
        auto& p = fresh.panel;
        p.cropSelectClick();
        fresh.host.select({100, 50, 350, 250});
        p.selectionChanging({100, 50, 350, 250});
        p.selectionChanged(true);
        ASSERT_TRUE(p.buttons.BitmapStateButton11);
        ASSERT_EQ(p.box(Tbox::NumberBox4), 250);

        // The panel has to drop its crop size and apply button with the selection.
        removeSelection(p);
        ASSERT_FALSE(fresh.host.hasSelection());
        EXPECT_FALSE(p.buttons.BitmapStateButton11);
        EXPECT_EQ(p.box(Tbox::NumberBox4), 0);
        EXPECT_EQ(p.box(Tbox::NumberBox5), 0);
        // Even a click that reached the crop button applies nothing.
        p.cropApplyClick();
        // Apply finds no selection, so the crop stays off and nothing runs.
        EXPECT_FALSE(p.adjustmentsValues.crop);
        EXPECT_EQ(fresh.host.runs, 0);
    }
}

TEST_F(Panel, SelectionFeedbackOnlyWhileTheCropToolIsActive) {
    // The crop tool is not active, so selection changes fill no box and enable neither the crop
    // nor the red-eye button.
    panel.selectionChanging({0, 0, 30, 40});
    panel.selectionChanged(true);
    EXPECT_EQ(panel.box(Tbox::NumberBox4), 0);
    EXPECT_FALSE(panel.buttons.BitmapStateButton11);
    EXPECT_FALSE(panel.buttons.BitmapStateButton20);
}

TEST_F(Panel, CropApplyAsksOnlyAboutRedEyes) {
    fixRedEye({1, 1, 5, 5});
    host.runs = 0;
    host.answers = {false};
    // With a red eye fixed, crop apply asks about it; no leaves the crop off, closes the tool and
    // runs nothing.
    selectAndApplyCrop({0, 0, 10, 10});
    EXPECT_EQ(host.questions.back(), resetQuestion(TresetAction::Crop, "redeye"));
    EXPECT_FALSE(r.crop);
    EXPECT_TRUE(r.redEyeFix);
    EXPECT_FALSE(panel.buttons.Layout10);
    EXPECT_TRUE(panel.buttons.redEyePanel);
    EXPECT_FALSE(panel.buttons.BitmapStateButton11);
    EXPECT_EQ(host.runs, 0);

    host.answers = {true};
    // Yes applies the crop, drops the red eyes and runs once.
    selectAndApplyCrop({0, 0, 10, 10});
    EXPECT_TRUE(r.crop);
    EXPECT_FALSE(r.redEyeFix);
    EXPECT_FALSE(panel.redEyeSelections.has_value());
    EXPECT_EQ(host.runs, 1);
}

TEST_F(Panel, CropResetDropsRedEyesWithoutAskingAndStartsFresh) {
    selectAndApplyCrop({0, 0, 10, 10});
    fixRedEye({1, 1, 5, 5});
    host.runs = 0;
    // The reset drops the red eyes without asking, marks cropReseted and a fresh image, and runs
    // once.
    panel.cropResetClick();
    EXPECT_FALSE(r.crop);
    EXPECT_TRUE(r.cropReseted);
    EXPECT_TRUE(r.needFreshImage);
    EXPECT_FALSE(r.redEyeFix);
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(host.runs, 1);

    panel.cropResetClick();
    EXPECT_EQ(host.runs, 1) << "without a crop the reset only cancels";
}

TEST_F(Panel, SelectingACropOverAnAppliedOneWaitsForTheUncroppedPhoto) {
    selectAndApplyCrop({0, 0, 10, 10});
    host.runs = 0;
    // Choosing the crop tool over an applied crop removes the crop and runs once to show the
    // uncropped photo; the tool itself stays closed until then.
    panel.cropSelectClick();
    EXPECT_FALSE(r.crop);
    EXPECT_EQ(host.runs, 1);
    EXPECT_TRUE(panel.tools.reEnableCropSelection);
    EXPECT_FALSE(panel.tools.toolsVisibleCrop);
    EXPECT_TRUE(panel.buttons.Button6);
    EXPECT_FALSE(panel.buttons.Button5Clickable);
    EXPECT_TRUE(panel.buttons.Layout10);

    // afterProcessingRun opens the pending crop tool and reports true, then false once nothing is
    // pending.
    EXPECT_TRUE(panel.afterProcessingRun());
    EXPECT_TRUE(panel.tools.toolsVisibleCrop);
    EXPECT_EQ(host.viewModes.back(), "crop");
    EXPECT_FALSE(panel.buttons.redEyePanel);
    EXPECT_FALSE(panel.afterProcessingRun()) << "only once";
}

// ---- Red eye ----

TEST_F(Panel, EachRedEyeFixAddsOneSelectionAndTheResetDropsThemAll) {
    panel.redEyeSelectClick();
    EXPECT_EQ(host.viewModes.back(), "redeye");
    EXPECT_FALSE(panel.buttons.vgPanel2);
    EXPECT_TRUE(panel.tools.toolsVisibleRedeye);
    // A fix with nothing selected adds no selection and runs nothing, though it closes the tool
    // and brings vgPanel2 back.
    panel.redEyeFixClick();
    EXPECT_FALSE(panel.redEyeSelections.has_value()) << "nothing selected, nothing fixed";
    EXPECT_TRUE(panel.buttons.vgPanel2);
    EXPECT_EQ(host.runs, 0);

    fixRedEye({10, 10, 20, 20});
    fixRedEye({30, 10, 40, 20});
    ASSERT_TRUE(panel.redEyeSelections.has_value());
    // The selections are kept in the order they were fixed.
    EXPECT_EQ(*panel.redEyeSelections,
              (engine::TRedeyeSelectionList{{10, 10, 20, 20}, {30, 10, 40, 20}}));
    EXPECT_TRUE(r.redEyeFix);
    EXPECT_EQ(host.runs, 2);
    EXPECT_FALSE(host.hasSelection());
    EXPECT_TRUE(panel.buttons.Button8Clickable);

    // The reset drops all fixed eyes at once and runs once.
    panel.redEyeResetClick();
    EXPECT_FALSE(panel.redEyeSelections.has_value());
    EXPECT_FALSE(r.redEyeFix);
    EXPECT_EQ(host.runs, 3);
}

TEST_F(Panel, RedEyeSelectionEnablesTheFixButton) {
    panel.redEyeSelectClick();
    panel.selectionChanged(true);
    EXPECT_TRUE(panel.buttons.BitmapStateButton20);
    // Losing the selection disables the fix button again.
    panel.selectionChanged(false);
    EXPECT_FALSE(panel.buttons.BitmapStateButton20);
    panel.redEyeCancelClick();
    EXPECT_TRUE(panel.buttons.vgPanel2);
    EXPECT_FALSE(panel.tools.toolsVisibleRedeye);
    EXPECT_EQ(host.viewModes.back(), "none");
}

// ---- The active tool group ----

TEST_F(Panel, ShowToolsSwitchesTheActiveGroupAndTheViewsSelection) {
    panel.buttons.hideCropButtonLayout = true;
    // showTools first sets view mode none, then the group's own mode; with no crop applied it
    // clears the reset-crop-first notice.
    panel.showTools("crop");
    EXPECT_EQ(host.viewModes, (std::vector<std::string>{"none", "crop"}));
    EXPECT_TRUE(panel.tools.toolsVisibleCrop);
    EXPECT_TRUE(panel.tools.toolsVisibile);
    EXPECT_FALSE(panel.buttons.hideCropButtonLayout) << "no crop applied: nothing to reset first";

    panel.showTools("redeye");
    EXPECT_FALSE(panel.tools.toolsVisibleCrop);
    EXPECT_TRUE(panel.tools.toolsVisibleRedeye);
    EXPECT_EQ(host.viewModes.back(), "redeye");

    // Showing the shown group again hides it and sets view mode none.
    panel.showTools("redeye");
    EXPECT_FALSE(panel.tools.toolsVisibleRedeye);
    EXPECT_EQ(host.viewModes.back(), "none");
    EXPECT_TRUE(panel.tools.toolsVisibile) << "stays set once a group was shown";

    host.viewModes.clear();
    // An unknown group changes nothing, not even the view mode.
    panel.showTools("colorgrading");
    EXPECT_TRUE(host.viewModes.empty());

    // Groups without a selection of their own set only view mode none.
    panel.showTools("denoise");
    EXPECT_TRUE(panel.tools.toolsVisibleDenoise);
    EXPECT_EQ(host.viewModes, (std::vector<std::string>{"none"}));
}

// The notice that an applied crop must be reset first goes away once no
// crop is applied: on showing the crop tool and on processing.
TEST_F(Panel, TheResetCropFirstNoticeStaysOnlyWithACropApplied) {
    // With a crop applied the notice survives showing the tool and a run; it goes with the crop
    // reset, and a run with no crop clears it again.
    selectAndApplyCrop({0, 0, 10, 10});
    panel.buttons.hideCropButtonLayout = true;
    panel.showTools("crop");
    panel.flipClick();
    EXPECT_TRUE(panel.buttons.hideCropButtonLayout);
    panel.cropResetClick();
    EXPECT_FALSE(panel.buttons.hideCropButtonLayout);
    panel.buttons.hideCropButtonLayout = true;
    panel.flipClick();
    EXPECT_FALSE(panel.buttons.hideCropButtonLayout);
}

}  // namespace
}  // namespace glimora
