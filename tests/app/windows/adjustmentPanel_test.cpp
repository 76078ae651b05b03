// The adjustment panel inside the main window, driven through its real
// widgets with mouse and keys: how many processing runs each gesture gives,
// locks across photos, and with the real engine what reaches the saved
// photo from the rotate, crop, black-and-white and watermark tools.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <string>

#include "WindowFixture.h"
#include "app/core/vantorellProcessorU.h"
#include "app/widgets/GestureSlider.h"
#include "app/widgets/GestureSpinBox.h"
#include "app/widgets/StateButton.h"
#include "app/windows/controlsViewU.h"
#include "app/windows/eqWindow.h"
#include "app/windows/toolList.h"
#include "support/ProgramRun.h"

namespace {

using glimora::GestureSlider;
using glimora::GestureSpinBox;
using glimora::StateButton;
using glimora::Tbox;
using glimora::TpathRoad;
using glimoratest::MainWindowTest;
namespace fs = std::filesystem;

// Fixture over the main window test base: helpers that open a photo with every panel group open,
// find widgets by object name, count processing runs and find where a slider draws its thumb.
class AdjustmentPanelTest : public MainWindowTest {
protected:
    // One photo opened by the stand-in engine; the panel's groups open.
    void openOnePhoto() {
        a = photo("a.jpg");
        startWithStandIn();
        openSections();
        controller().addPaths({a}, TpathRoad::StartScreenDrop);
        // An ASSERT in a helper leaves only the helper: the calling test runs on after a failed
        // open, with the failure recorded.
        ASSERT_TRUE(settleOpened());
    }
    void openSections() {
        // The call toggles a section (the heights test below takes sharpen from 224 back to 29
        // with a second call), so sections already open are skipped.
        for (const char* section : {"color", "rotate", "resize", "crop", "sharpen", "noise", "redeye", "bw", "watermark"})
            if (!window->toolList()->isOpen(section)) window->toolList()->set_tool_view_size(section);
    }
    glimora::TadjustmentPanelModel& panel() { return controller().panel; }
    template <typename T>
    T* find(const char* name) {
        // EXPECT rather than ASSERT, so the missing name is reported; the returned pointer is then
        // null.
        T* widget = window->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // The runs a gesture started, once every worker has finished.
    int runsAfter(int before) {
        // Settled twice with a pause between, so a run that starts only after the first settle,
        // such as one queued behind a running task, is counted too; e.g. processRuns 3 before and
        // 4 after gives 1.
        EXPECT_TRUE(settle([] { return true; }));
        QTest::qWait(100);
        EXPECT_TRUE(settle([] { return true; }));
        return controller().processRuns - before;
    }
    // Makes the widget visible in the tool column before a mouse reaches it.
    void reveal(QWidget* widget) {
        // Scrolls the tool column to the widget; processEvents lets the scroll take effect so
        // mouse positions given in the widget's coordinates land on a shown widget.
        static_cast<QScrollArea*>(window->toolList())->ensureWidgetVisible(widget);
        QApplication::processEvents();
    }
    // Builds the same style options the slider paints with and asks its style for the handle
    // rectangle, so a press lands on the thumb and starts a drag instead of striking the groove.
    QPoint thumbCentre(GestureSlider* slider) {
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = slider->orientation();
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = slider->sliderPosition();
        option.sliderValue = slider->value();
        option.upsideDown = slider->orientation() == Qt::Vertical;
        return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
    }
};

TEST_F(AdjustmentPanelTest, ADraggedThumbProcessesOnceAtRelease) {
    openOnePhoto();
    GestureSlider* strength = find<GestureSlider>("TrackBar11");
    reveal(strength);
    const int before = controller().processRuns;
    // Ten moves of 8 px to the left with the left button held, then a release at 80 px left, where
    // the last move ended.
    const QPoint start = thumbCentre(strength);
    QTest::mousePress(strength, Qt::LeftButton, {}, start);
    for (int step = 1; step <= 10; ++step) {
        QMouseEvent move(QEvent::MouseMove, QPointF(start - QPoint(step * 8, 0)), strength->mapToGlobal(QPointF(start - QPoint(step * 8, 0))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(strength, &move);
    }
    EXPECT_EQ(controller().processRuns, before) << "nothing processes while the thumb moves";
    // Moving left lowers the value; below 75 shows the box has followed the thumb while no run
    // started.
    EXPECT_LT(panel().box(Tbox::SpinBox11), 75) << "the box follows the thumb";
    QTest::mouseRelease(strength, Qt::LeftButton, {}, start - QPoint(80, 0));
    EXPECT_EQ(runsAfter(before), 1);
    // The one run used the value the box ended at.
    EXPECT_EQ(panel().adjustmentsValues.intensity, panel().box(Tbox::SpinBox11));
}

TEST_F(AdjustmentPanelTest, BoxesProcessOnEnterAndStepsNeverOnTyping) {
    openOnePhoto();
    GestureSpinBox* exposure = find<GestureSpinBox>("SpinBox12");
    reveal(exposure);
    exposure->setFocus();
    // Select all, so the typed "25" replaces the old value instead of adding to it.
    exposure->selectAll();
    int before = controller().processRuns;
    QTest::keyClicks(exposure, "25");
    EXPECT_EQ(runsAfter(before), 0) << "typing alone processes nothing";
    EXPECT_EQ(panel().box(Tbox::SpinBox12), 25);
    EXPECT_EQ(find<GestureSlider>("TrackBar12")->value(), 25) << "the track follows the box";
    QTest::keyClick(exposure, Qt::Key_Return);
    EXPECT_EQ(runsAfter(before), 1);
    EXPECT_EQ(panel().adjustmentsValues.exposure, 25);

    before = controller().processRuns;
    // One step up from 25 gives 26, with its own run.
    QTest::keyClick(exposure, Qt::Key_Up);
    EXPECT_EQ(runsAfter(before), 1) << "a key step is one gesture";
    EXPECT_EQ(panel().adjustmentsValues.exposure, 26);
}

TEST_F(AdjustmentPanelTest, APresetClickProcessesOnceAndTheCurrentOneIsInert) {
    openOnePhoto();
    auto* darkBlue = find<StateButton>("BitmapStateButton29");
    reveal(darkBlue);
    int before = controller().processRuns;
    QTest::mouseClick(darkBlue, Qt::LeftButton);
    EXPECT_EQ(runsAfter(before), 1);
    const auto& r = panel().adjustmentsValues;
    // One preset sets all ten equaliser bands at once, in a single run.
    EXPECT_EQ((std::array{r.eq1, r.eq2, r.eq3, r.eq4, r.eq5, r.eq6, r.eq7, r.eq8, r.eq9, r.eq10}),
              (std::array{1, 24, 13, 8, 7, 0, -1, -1, -1, -1}));
    // The band value 24 shows on its track as -24.
    EXPECT_EQ(find<GestureSlider>("TrackBar2")->value(), -24) << "band tracks hold minus the value";
    EXPECT_TRUE(darkBlue->isPressed());
    EXPECT_FALSE(darkBlue->isClickable());
    EXPECT_TRUE(darkBlue->isEnabled()) << "the current preset must not look disabled";
    EXPECT_FALSE(find<StateButton>("BitmapStateButton31")->isPressed());

    before = controller().processRuns;
    // A click on the preset already in use starts no run.
    QTest::mouseClick(darkBlue, Qt::LeftButton);
    EXPECT_EQ(runsAfter(before), 0) << "the current preset does not react";
}

TEST_F(AdjustmentPanelTest, AGroupResetIsOneRun) {
    openOnePhoto();
    // A watermark with a real file, opacity 50.
    const std::string mark = photo("mark.png", "20x20");
    // A real 20x20 PNG, so the watermark can be switched on; the settle lets these runs end before
    // the reset's runs are counted.
    controller().panel.watermarkFileChosen(mark, true);
    controller().panel.boxGesture(Tbox::SpinBox23, 50);
    ASSERT_TRUE(settle([] { return true; }));
    auto* reset = find<QPushButton>("reset_watermark");
    reveal(reset);
    const int before = controller().processRuns;
    QTest::mouseClick(reset, Qt::LeftButton);
    EXPECT_EQ(runsAfter(before), 1);
    // The reset puts opacity back to 100, switches the watermark off and disables button 40, all
    // in one run.
    EXPECT_EQ(panel().box(Tbox::SpinBox23), 100);
    EXPECT_FALSE(panel().adjustmentsValues.addwatermark);
    EXPECT_FALSE(find<StateButton>("BitmapStateButton40")->isEnabled());
}

TEST_F(AdjustmentPanelTest, AGestureDuringARunningTaskRunsOnceAfterIt) {
    openOnePhoto();
    script->processDelayMs = 400;
    controller().processPhoto();
    ASSERT_TRUE(controller().anyTaskRunning());
    const int before = controller().processRuns;
    // The equaliser window lies outside the locked tool column: its preset
    // and a band's thumb reach the panel while the run goes on.
    panel().eqBoxClick("BitmapStateButton33");
    // The track holds minus the band value: -40 here gives eq3 40.
    panel().changeTrackValue(3, -40);
    EXPECT_EQ(runsAfter(before), 2) << "the running one and one more for both gestures";
    EXPECT_EQ(panel().adjustmentsValues.eq3, 40);
}

TEST_F(AdjustmentPanelTest, LockedGroupsKeepTheirValuesAcrossPhotos) {
    a = photo("a.jpg");
    b = photo("b.jpg");
    startWithStandIn();
    controller().addPaths({a, b}, TpathRoad::StartScreenDrop);
    ASSERT_TRUE(settleOpened());
    openSections();
    // Noise and sharpen both in use before the noise group is locked.
    panel().changeTrackValue(16, 40);  // noise
    panel().boxGesture(Tbox::SpinBox15, 30);  // sharpen
    ASSERT_TRUE(settle([] { return true; }));
    QTest::mouseClick(find<StateButton>("lock_denoise"), Qt::LeftButton);
    ASSERT_TRUE(settle([] { return true; }));
    // Locked noise shows BitmapObject1, sharpen in use but unlocked BitmapObject3.
    EXPECT_EQ(window->toolList()->indicator("noise"), "BitmapObject1");
    EXPECT_EQ(window->toolList()->indicator("sharpen"), "BitmapObject3");

    const int runs = controller().processRuns;
    controller().loadNextThumb(true);
    ASSERT_TRUE(settleOpened(runs + 1));
    // On the next photo the locked noise keeps 40 in the model and the box, while the unlocked
    // sharpen goes back to 0 and its indicator to BitmapObject2.
    EXPECT_EQ(panel().adjustmentsValues.denoise, 40);
    EXPECT_EQ(find<GestureSpinBox>("spinbox16")->value(), 40);
    EXPECT_EQ(panel().adjustmentsValues.automaticSharpen, 0);
    EXPECT_EQ(find<GestureSpinBox>("SpinBox15")->value(), 0);
    EXPECT_EQ(window->toolList()->indicator("sharpen"), "BitmapObject2");
}

TEST_F(AdjustmentPanelTest, SectionsOpenToTheirHeightsAndTheEqualiserWindowFollowsItsButton) {
    startWithStandIn();
    auto* list = window->toolList();
    // Closed heights 34 and 29; sharpen opens to 224.
    EXPECT_EQ(list->sectionHeight("color"), 34);
    EXPECT_EQ(list->sectionHeight("sharpen"), 29);
    list->set_tool_view_size("sharpen");
    EXPECT_EQ(list->sectionHeight("sharpen"), 224);
    list->set_tool_view_size("colorgrading");
    list->set_tool_view_size("sharpen");
    EXPECT_EQ(list->sectionHeight("sharpen"), 29);

    auto* show = find<StateButton>("showEQbutton");
    // Color is opened so the equaliser button inside it can be scrolled to and clicked.
    list->set_tool_view_size("color");
    reveal(show);
    QTest::mouseClick(show, Qt::LeftButton);
    ASSERT_TRUE(window->eqWindow()->isVisible());
    EXPECT_EQ(window->eqWindow()->size(), QSize(559, 340));
    EXPECT_EQ(window->eqWindow()->windowTitle(), "ColorEQ");
    EXPECT_TRUE(show->isPressed());
    // Closing the window releases its button, and another click shows it again.
    window->eqWindow()->close();
    EXPECT_FALSE(window->eqWindow()->isVisible());
    EXPECT_FALSE(show->isPressed());
    QTest::mouseClick(show, Qt::LeftButton);
    EXPECT_TRUE(window->eqWindow()->isVisible());
}

// With the real engine: what the tools do reaches the saved photo.

class AdjustmentPanelEngineTest : public AdjustmentPanelTest {
protected:
    // A photo of the given size, 300x200 by default, opened through the real engine; the editor
    // saves it as a_vt.jpg beside it.
    void openWithEngine(const std::string& size = "300x200") {
        a = photo("a.jpg", size);
        startWithRealEngine();
        openSections();
        controller().addPaths({a}, TpathRoad::StartScreenDrop);
        ASSERT_TRUE(settleOpened());
    }
    std::string output() const { return dir.file("a_vt.jpg"); }
    // Saving must leave the file in place; identify reads a format string of that file.
    void save() {
        controller().saveOutputImage();
        EXPECT_TRUE(settle([] { return true; }));
        EXPECT_TRUE(fs::exists(output()));
    }
    std::string identify(const char* format) const { return testsupport::identifyFormat(output(), format); }
    std::string saveAndIdentify(const char* format) {
        save();
        return identify(format);
    }
};

TEST_F(AdjustmentPanelEngineTest, RotateRightGivesAPortraitOutput) {
    openWithEngine();
    // A quarter turn to the right: 300x200 becomes 200x300.
    auto* right = find<StateButton>("Button2");
    reveal(right);
    const int before = controller().processRuns;
    QTest::mouseClick(right, Qt::LeftButton);
    EXPECT_EQ(runsAfter(before), 1);
    EXPECT_EQ(saveAndIdentify("%wx%h"), "200x300");
}

TEST_F(AdjustmentPanelEngineTest, AnAppliedCropSelectionSizesTheOutput) {
    openWithEngine();
    // Crop selection mode; refresh brings the view to rectangle selection.
    panel().cropSelectClick();
    window->controlsView()->refresh();
    EXPECT_EQ(window->improvedView()->selectionMode(), glimora::PhotoView::RectangleSelection);
    // 99 and 49 in the boxes; Button7 then draws the selection from them.
    panel().setBox(Tbox::NumberBox4, 99);
    panel().setBox(Tbox::NumberBox5, 49);
    QTest::mouseClick(find<StateButton>("Button7"), Qt::LeftButton);
    ASSERT_TRUE(window->improvedView()->hasSelection());
    // The boxes are the size of the output, as a dragged selection's are.
    const int width = window->improvedView()->selX2() - window->improvedView()->selX1();
    const int height = window->improvedView()->selY2() - window->improvedView()->selY1();
    EXPECT_EQ(width, 99);
    EXPECT_EQ(height, 49);
    const int before = controller().processRuns;
    auto* apply = find<StateButton>("BitmapStateButton11");
    reveal(apply);
    ASSERT_TRUE(apply->isEnabled());
    // Applying the crop is one run, ends the selection and marks crop in use; the saved photo is
    // 99x49.
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_EQ(runsAfter(before), 1);
    EXPECT_EQ(window->improvedView()->selectionMode(), glimora::PhotoView::NoSelection);
    EXPECT_EQ(window->toolList()->indicator("crop"), "BitmapObject3");
    EXPECT_EQ(saveAndIdentify("%wx%h"), "99x49");
}

TEST_F(AdjustmentPanelEngineTest, BlackAndWhiteGivesAGreyOutput) {
    openWithEngine();
    auto* toggle = find<StateButton>("BitmapStateButton35");
    reveal(toggle);
    const int before = controller().processRuns;
    // Press and release as two steps, both at the button's centre.
    QTest::mousePress(toggle, Qt::LeftButton);
    QTest::mouseRelease(toggle, Qt::LeftButton);
    EXPECT_EQ(runsAfter(before), 1);
    EXPECT_EQ(window->toolList()->indicator("bw"), "BitmapObject3");
    // Every pixel grey: no saturation beyond what a JPEG's rounding gives.
    save();
    // In HSL the G channel holds saturation; the largest value below 0.03 prints 1, the margin
    // left for JPEG rounding.
    const std::string saturation = testsupport::runTool(
        "convert", {output(), "-colorspace", "HSL", "-channel", "G", "-separate", "-format", "%[fx:maxima<0.03?1:0]", "info:"});
    EXPECT_EQ(saturation, "1");
}

TEST_F(AdjustmentPanelEngineTest, AWatermarkInTheCentreMarksTheMiddle) {
    openWithEngine("300x200");
    const std::string mark = dir.file("mark.png");
    // A 40x40 pure green mark, so its pixels stand apart from the photo's colours.
    testsupport::runTool("convert", {"-size", "40x40", "xc:#00FF00", mark});
    // Replaces the file dialog: the button receives the mark's path at once.
    window->controlsView()->chooseWatermarkFile = [&] { return QString::fromStdString(mark); };
    auto* choose = find<QPushButton>("Button10");
    reveal(choose);
    int before = controller().processRuns;
    QTest::mouseClick(choose, Qt::LeftButton);
    EXPECT_EQ(runsAfter(before), 1) << "choosing an existing file switches the watermark on";
    // Centre, unscaled, full opacity.
    auto* centre = find<QRadioButton>("RadioButton9");
    reveal(centre);
    before = controller().processRuns;
    QTest::mouseClick(centre, Qt::LeftButton);
    EXPECT_EQ(runsAfter(before), 1);
    find<QCheckBox>("CheckBox1")->click();
    // Counted from the same before: the radio's run and the check box's run make 2.
    EXPECT_EQ(runsAfter(before), 2);
    EXPECT_EQ(panel().adjustmentsValues.watermarkPOS, "C");
    // Green in the middle, the photo's own colours at a corner.
    save();
    // (150, 100) is the centre of 300x200: strongly green, little red or blue there.
    EXPECT_EQ(identify("%[fx:p{150,100}.g>0.8&&p{150,100}.r<0.2&&p{150,100}.b<0.2?1:0]"), "1");
    // Near the corner the mark is absent, so the same green test gives 0.
    EXPECT_EQ(identify("%[fx:p{5,5}.g>0.8&&p{5,5}.r<0.2?1:0]"), "0");
}

// What the editor saves is what a batch of its workflow file gives: each
// photo saved as PNG by the editor and by the batch driver with the file
// the editor writes, with the automatic corrections on (the editor then
// adds the manual reconstruction of dark and light colours, which the file
// carries). The white balance measures the photo through hueleveller on
// both roads. Crop and red-eye selections belong to one photo and go into
// no workflow file, and a resize of a quarter-turned photo is sized
// differently by the file's rules, so the tools turn the photo by a half.
struct BatchCase {
    const char* name;
    bool everyTool;
};
// Lets gtest name the case by its name in messages.
void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

// Three photo-like pictures: a warm landscape, a dark bluish portrait and
// a hazy low-contrast scene.
void makeRealLookingPhotos(const std::string& folder, std::vector<std::string>& photos) {
    fs::create_directories(folder);
    // Fixed seeds, so the fractal pictures are the same on every run.
    const std::vector<std::vector<std::string>> looks = {
        {"-seed", "11", "-size", "320x240", "plasma:fractal", "-blur", "0x3", "-channel", "B", "-evaluate",
         "multiply", "0.8"},
        {"-seed", "5", "-size", "200x300", "plasma:fractal", "-blur", "0x2", "-evaluate", "multiply", "0.55",
         "-channel", "B", "-evaluate", "add", "12%"},
        {"-seed", "23", "-size", "300x200", "plasma:fractal", "-blur", "0x4", "+level", "25%,90%"},
    };
    for (size_t i = 0; i < looks.size(); ++i) {
        const std::string path = folder + "/photo" + std::to_string(i + 1) + ".jpg";
        std::vector<std::string> args = looks[i];
        // +channel ends the channel selection left by -channel B before quality 90 and saving.
        for (const char* tail : {"+channel", "-quality", "90"}) args.push_back(tail);
        args.push_back(path);
        testsupport::runTool("convert", args);
        photos.push_back(path);
    }
}

class EditorAndBatchTest : public AdjustmentPanelEngineTest, public ::testing::WithParamInterface<BatchCase> {
protected:
    // Every tool of the panel that a workflow file carries, in use.
    void useEveryTool(const std::string& mark) {
        auto& p = panel();
        p.boxGesture(Tbox::SpinBox12, 10);  // exposure
        p.boxGesture(Tbox::SpinBox13, 20);  // contrast
        p.eqBoxClick("BitmapStateButton33");
        p.rotateRightClick();
        p.rotateRightClick();
        p.changeTrackValueStraigthen(-3);
        p.mirrorClick();
        p.boxEdited(Tbox::NumberBox1, 160);
        p.resizeApplyClick();
        p.setSharpeningMode(true);
        p.setBox(Tbox::usmAmount, 50);
        p.setBox(Tbox::usmRadius, 2);
        p.setBox(Tbox::usmThreshold, 5);
        p.usmApplyClick();
        p.changeTrackValue(16, 20);  // noise
        p.convertToBWswitch();
        p.boxGesture(Tbox::SpinBox21, 10);  // black-and-white contrast
        p.watermarkFileChosen(mark, true);
        p.watermarkPositionClick(6);
        p.boxGesture(Tbox::SpinBox23, 60);  // opacity
    }
};

TEST_P(EditorAndBatchTest, ABatchOfTheEditorsWorkflowGivesTheSamePixels) {
    const std::string mark = dir.file("mark.png");
    testsupport::runTool("convert", {"-size", "40x24", "gradient:yellow-green", mark});
    std::vector<std::string> photos;
    makeRealLookingPhotos(dir.file("photos"), photos);
    for (const std::string& photo : photos) {
        SCOPED_TRACE(photo);
        const std::string name = fs::path(photo).stem().string();
        // A new editor for each photo, so nothing set on one photo carries to the next.
        window.reset();
        startWithRealEngine();
        controller().addPaths({photo}, TpathRoad::StartScreenDrop);
        ASSERT_TRUE(settleOpened());
        if (GetParam().everyTool) useEveryTool(mark);
        ASSERT_TRUE(settle([] { return true; }));
        if (GetParam().everyTool) {
            EXPECT_EQ(window->toolList()->indicator("watermark"), "BitmapObject3") << "every tool shows in use";
            EXPECT_EQ(window->toolList()->indicator("bw"), "BitmapObject3");
        }
        // PNG output, so both roads compare lossless pixels; outputControlsChanged passes the new
        // extension on.
        controller().outputControls.extensionLabel = ".png";
        window->outputControlsChanged();
        controller().saveOutputImage();
        ASSERT_TRUE(settle([] { return true; }));
        const std::string edited = dir.file("photos/" + name + "_vt.png");
        ASSERT_TRUE(fs::exists(edited));

        // The batch works in a folder of its own on a copy, so its output never meets the editor's
        // in photos/.
        const std::string batch = dir.file("batch-" + name);
        fs::create_directories(batch);
        fs::copy_file(photo, batch + "/" + name + ".jpg");
        const std::string workflow = window->currentWorkflowBytes();
        // The reconstruction the editor adds must be in the workflow file, as a CRLF-delimited
        // line.
        EXPECT_NE(workflow.find("\r\nreconstruct_dark=TRUE\r\n"), std::string::npos);
        testsupport::writeFile(batch + "/workflow.ini", workflow);
        testsupport::writeFile(batch + "/list.txt", batch + "/" + name + ".jpg\r\n");
        // Workflow, list of one CRLF-ended path, then "#SAMEASORIGINAL", "_vt" and ".png": its
        // output is named like the editor's, beside the copy.
        testsupport::runTool("glimorabatchprocessor",
                             {batch + "/workflow.ini", batch + "/list.txt", "#SAMEASORIGINAL", "_vt", ".png"});
        const std::string batched = batch + "/" + name + "_vt.png";
        ASSERT_TRUE(fs::exists(batched));
        // Sizes first, so a size mismatch reads plainly before the pixel comparison; "0" means no
        // channel of any pixel differs.
        EXPECT_EQ(testsupport::identifyFormat(edited, "%wx%h"), testsupport::identifyFormat(batched, "%wx%h"));
        // The largest difference of any channel of any pixel.
        EXPECT_EQ(testsupport::runTool("convert", {edited, batched, "-compose", "difference", "-composite",
                                                   "-format", "%[fx:maxima]", "info:"}),
                  "0");
    }
}

// One instance with no tool touched, one with every tool.
INSTANTIATE_TEST_SUITE_P(AutomaticCorrectionsOn, EditorAndBatchTest,
                         ::testing::Values(BatchCase{"DefaultState", false}, BatchCase{"EveryTool", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Home and End on the straightening track take it to its ends, and there
// the photo is straightened: by the editor, and by a batch of the editor's
// workflow file to the same pixels.
struct StraightenEndCase {
    const char* name;
    Qt::Key key;
    // Also what the track and the model hold.
    int angle;  // what the box then shows
};
void PrintTo(const StraightenEndCase& c, std::ostream* os) { *os << c.name; }

class StraightenEndTest : public AdjustmentPanelEngineTest, public ::testing::WithParamInterface<StraightenEndCase> {};

TEST_P(StraightenEndTest, TheEndOfTheTrackStraightensInTheEditorAndInABatchAlike) {
    const StraightenEndCase& c = GetParam();
    openWithEngine("300x200");
    controller().outputControls.extensionLabel = ".png";
    window->outputControlsChanged();
    const std::string edited = dir.file("a_vt.png");
    // A first save without straightening gives the size to compare with; it is removed so the
    // later existence check proves a new save.
    controller().saveOutputImage();
    ASSERT_TRUE(settle([] { return true; }));
    const std::string unstraightened = testsupport::identifyFormat(edited, "%wx%h");
    ASSERT_EQ(unstraightened, "300x200");
    fs::remove(edited);

    GestureSlider* track = find<GestureSlider>("TrackBar14");
    reveal(track);
    track->setFocus();
    const int before = controller().processRuns;
    // Home or End takes the track to an end in one key press, one run, with box and model
    // following.
    QTest::keyClick(track, c.key);
    EXPECT_EQ(runsAfter(before), 1);
    EXPECT_EQ(track->value(), c.angle);
    EXPECT_EQ(window->controlsView()->spinBox(Tbox::NumberBox6)->value(), c.angle);
    EXPECT_EQ(panel().adjustmentsValues.straigthen, c.angle);
    controller().saveOutputImage();
    ASSERT_TRUE(settle([] { return true; }));
    ASSERT_TRUE(fs::exists(edited));
    // Straightening changes the output size from 300x200.
    EXPECT_NE(testsupport::identifyFormat(edited, "%wx%h"), unstraightened) << "the photo was not straightened";

    // The batch gets a copy of the photo and the editor's workflow file, and must give the same
    // size and the same pixels.
    const std::string batch = dir.file("batch");
    fs::create_directories(batch);
    fs::copy_file(a, batch + "/a.jpg");
    testsupport::writeFile(batch + "/workflow.ini", window->currentWorkflowBytes());
    testsupport::writeFile(batch + "/list.txt", batch + "/a.jpg\r\n");
    testsupport::runTool("glimorabatchprocessor",
                         {batch + "/workflow.ini", batch + "/list.txt", "#SAMEASORIGINAL", "_vt", ".png"});
    const std::string batched = batch + "/a_vt.png";
    ASSERT_TRUE(fs::exists(batched));
    EXPECT_EQ(testsupport::identifyFormat(batched, "%wx%h"), testsupport::identifyFormat(edited, "%wx%h"));
    EXPECT_EQ(testsupport::runTool("convert", {edited, batched, "-compose", "difference", "-composite", "-format",
                                               "%[fx:maxima]", "info:"}),
              "0");
}

// -19 and 19 are the track's ends.
INSTANTIATE_TEST_SUITE_P(Keys, StraightenEndTest,
                         ::testing::Values(StraightenEndCase{"Home", Qt::Key_Home, -19},
                                           StraightenEndCase{"End", Qt::Key_End, 19}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
