#pragma once
// The adjustment panel without its widgets: the values its boxes show, the
// record of current choices, the switch states, the locks of the tool
// groups, the crop and red-eye tools and the red-eye selections, with every
// rule that turns a gesture into a change and, at most once per gesture, a
// processing run. The panel's widgets show this state and forward gestures;
// what the panel needs of the main window comes through IpanelHost.
#include <array>
#include <map>
#include <optional>
#include <string>

#include "app/core/adjustmentsValuesU.h"
#include "app/core/colorPresets.h"
#include "app/core/geometryRules.h"
#include "app/core/toolIndicators.h"

namespace glimora {

// The main window's side of the panel.
class IpanelHost {
public:
    virtual ~IpanelHost() = default;
    // The last step of every processing start.
    virtual void processPhoto() = 0;
    // A lock changed: the tool indicators are redrawn.
    virtual void setButtonsIndicators() = 0;
    // "crop", "redeye" or "none": what the edited view's mouse selects.
    virtual void setSelectionToView(const std::string& viewType) = 0;
    // A Yes/No warning; true on Yes.
    virtual bool askQuestion(const std::string& message) = 0;
    // The edited view's selection, in bitmap coordinates.
    virtual bool hasSelection() const = 0;
    virtual TcropArea selection() const = 0;
    virtual void select(const TcropArea& area) = 0;
    virtual void deselect() = 0;
    virtual engine::TSelectionStream saveSelection() const = 0;
};

// The panel's boxes; tracks and bars show the box beside them.
enum class Tbox {
    SpinBox1, SpinBox2, SpinBox3, SpinBox4, SpinBox5, SpinBox6, SpinBox7, SpinBox8, SpinBox9, SpinBox10,
    SpinBox11,  // strength
    SpinBox12,  // exposure
    SpinBox13,  // contrast
    dynamics_blur_spinbox,
    NumberBox6,  // straightening angle (bound to its track)
    NumberBox1, NumberBox2, SpinBox14,  // width, height, resolution
    NumberBox4, NumberBox5,             // crop width and height
    SpinBox15,                          // automatic sharpening
    usmAmount, usmRadius, usmThreshold,
    spinbox16,  // noise removal level
    SpinBox17,  // noise filter radius
    SpinBox18, SpinBox19, SpinBox20, SpinBox21,  // black and white
    SpinBox23,                                   // watermark opacity
    Count
};
constexpr int BoxCount = int(Tbox::Count);
// The straightening angle the panel offers either way, in whole degrees. The
// processor and the workflow file apply an angle only strictly between -20
// and 20 (stored files rely on that rule), so an end of 20 would show on the
// panel and never reach the photo.
inline constexpr int MaxStraightenAngle = 19;
struct TboxRange {
    int minimum;
    int maximum;
};
TboxRange boxRange(Tbox box);
inline Tbox bandBox(int band) { return Tbox(int(Tbox::SpinBox1) + band); }  // band 0..9

// Track bars by number: 1..10 the bands (holding minus the band value),
// 11 strength, 12 exposure, 13 contrast, 14 straightening, 15 sharpening,
// 16 noise level, 17 noise radius.
TboxRange trackRange(int track);

// The nine watermark positions, top row first, left to right.
extern const std::array<const char*, 9> watermarkPositions;

// Which tool group acts on the edited view, and the main window's flags the
// crop and red-eye tools share with it.
struct TactiveTools {
    bool toolsVisibleColor = false, toolsVisibleRotate = false, toolsVisibleResize = false, toolsVisibleCrop = false,
         toolsVisibleSharpen = false, toolsVisibleDenoise = false, toolsVisibleRedeye = false;
    bool toolsVisibile = false;
    bool redeye_tools_visibile = false;
    bool reEnableCropSelection = false;
};

// Button states the panel's widgets show. Switch and radio looks follow the
// panel's fields; these are the ones that have no field of their own.
struct TpanelButtons {
    // Layouts and groups that are enabled.
    bool Layout1 = true;    // dynamics shadow style and blur
    bool Layout5 = false;   // black-and-white shares
    bool Layout10 = false;  // crop size boxes and "set area"
    bool Layout12 = true;   // the watermark group
    bool Layout13 = false;  // watermark position, fit, opacity
    bool redEyePanel = true;
    bool vgPanel2 = true;  // the crop group
    // Crop tool.
    bool Button5Clickable = true, Button5Pressed = false;
    bool Button6 = false;                 // cancel
    bool BitmapStateButton11 = false;     // apply
    bool hideCropButtonLayout = false;    // "reset the crop first" notice
    // Red-eye tool.
    bool Button8Clickable = true, Button8Pressed = false;
    bool Button9 = false;               // cancel
    bool BitmapStateButton20 = false;   // fix
    // Watermark switch: usable once a file exists.
    bool watermarkSwitchAvailable = false;
    // Sharpening mode: the unsharp-mask controls shown instead of the
    // automatic ones.
    bool usmMode = false;
};

class TadjustmentPanelModel {
public:
    TadjustmentPanelModel();

    void setHost(IpanelHost* host) { host_ = host; }

    // Boxes. setBox clamps to the box's range and starts nothing.
    int box(Tbox b) const { return boxes_[size_t(b)]; }
    void setBox(Tbox b, int value);
    // The value a track bar shows for its box.
    int trackValue(int track) const;

    // ---- Gestures (each starts processing at most once) ----
    // A track's thumb moved while dragged: returns the value the track
    // shows (the strength track snaps to its ends). Tracks 1..13 copy it
    // into their box for the release; 14..17 only move their bound box.
    int trackBarMouseMove(int track, int trackValue);
    // A track's thumb released, a groove click or a key step (tracks 1..13,
    // 15..17); 14 goes to changeTrackValueStraigthen.
    void changeTrackValue(int track, int trackValue);
    // The user typed into a box: tracks follow, size boxes recompute;
    // never processes.
    void boxEdited(Tbox b, int value);
    // Enter, a plus or minus release or a key step in a box.
    void boxGesture(Tbox b, int value);

    // Colour group switches (act on mouse down).
    void auto_color_correction_switch();
    void colorCorrectionSwithc();
    void exposureCorrectionSwithc();
    void dynamicsEnhancementSwitch();
    void setShadowStyle(bool hard);  // RadioButton3 hard, RadioButton4 soft
    void convertToBWswitch();
    void addWatermarkSwitch();

    // Equaliser presets and bands.
    void eqBoxClick(const std::string& presetName);
    void changeEQvalues(const TeqBands& bands);
    void resetEQbox();
    void eqResetClick();  // the equaliser's reset button
    bool presetPressed(const std::string& presetName) const { return current_eq_box == presetName; }
    // Named colour presets: reachable from no control of the panel.
    void loadColorCorrectionTemplate(const std::string& name);

    // Group reset buttons ("color", "sharpen", "denoise", "bw",
    // "addwatermark"): reset, then one processing run.
    void resetButtonClick(const std::string& group);
    // A lock button: pressed or released, then the indicators.
    void lockClick(const std::string& group);
    // A lock pressed by the program (a template applied the group), then
    // the indicators.
    void pressLock(const std::string& group);

    // Rotate group.
    void flipClick();
    void mirrorClick();
    void rotateRightClick();
    void rotateLeftClick();
    // Returns the value the straightening track shows afterwards (the last
    // processed angle when the user keeps an applied crop or red-eye fix).
    int changeTrackValueStraigthen(int trackValue);
    void rotateResetClick();

    // Resize group.
    void setSize(bool byWidth, bool byHeight, bool byDpi);
    void chooseSizeListEntry(int entry);
    void resizeApplyClick();
    void resizeResetClick();
    // After every processing run: the current size and resolution back
    // into the boxes.
    void updateSizeBoxes();

    // Crop and red-eye tools.
    void cropSelectClick();     // Button5
    void cropCancelClick();     // Button6
    void cropSetAreaClick();    // Button7
    void cropApplyClick();      // BitmapStateButton11
    void cropResetClick();      // BitmapStateButton12 and the notice's button
    void redEyeSelectClick();   // Button8
    void redEyeCancelClick();   // Button9
    void redEyeFixClick();      // BitmapStateButton20
    void redEyeResetClick();    // BitmapStateButton19
    // The edited view's selection while the user drags it, and when the
    // gesture ends.
    void selectionChanging(const TcropArea& area);
    void selectionChanged(bool selected);

    // Sharpen group.
    void setSharpeningMode(bool usm);
    void usmApplyClick();

    // Watermark group.
    void watermarkFileChosen(const std::string& path, bool exists);
    void watermarkPositionClick(int position);  // 0..8
    void watermarkFitClick();
    // The position radio checked by code (a template restoring its
    // position), silently: the radio whose code equals `code`, none when no
    // radio has it; with none checked the record keeps its position.
    void setWatermarkPosition(const std::string& code);
    void setWatermarkFit(bool fit) { watermarkFit_ = fit; }
    // 0..8, or -1 when no radio is checked.
    int checkedWatermarkPosition() const { return watermarkPosition_; }
    bool watermarkFitChecked() const { return watermarkFit_; }
    std::string watermarkFileBoxText() const;

    // ---- The active tool group of the edited view ----
    void showTools(const std::string& toolsGroup);
    void hideTools();
    // After every processing run: a crop selection that waited for the
    // uncropped photo is switched back on. True when it was.
    bool afterProcessingRun();

    // ---- Operations other parts call ----
    void startProcessing();
    void readAdjustments();
    // Resets one group ("color", "coloreq", "rotate", "resize", "crop",
    // "sharpen", "denoise", "redeye", "bw", "addwatermark"); any other
    // name resets nothing. Every call clears needFreshImage and none
    // starts processing.
    void resetAdjustments(const std::string& name);
    // The reset on opening a photo: every group whose lock is released,
    // crop and red eye always; wait_to_start is held meanwhile.
    void resetAdjustmentsControls();
    // The indicator states; the equaliser's lock follows the colour lock.
    TindicatorStates setButtonsIndicators();

    // Locks by group name ("color", "coloreq", "rotate", "resize",
    // "sharpen", "denoise", "bw", "addwatermark").
    bool isLocked(const std::string& group) const;
    void setLocked(const std::string& group, bool locked);
    const std::map<std::string, bool>& locks() const { return locks_; }

    Tadjustments adjustmentsValues;
    bool automaticWBused = true;
    bool automaticExposureUsed = true;
    bool dynamicEnhancementUsed = true;
    bool automatic_color_correction_used = false;
    bool dynamicEnhancementDarkShadows = true;
    bool convertToBw = false;
    bool addWatermark = false;
    bool doNotMoveSlider = false;
    std::string watermarkimagefile;
    std::string current_eq_box = NeutralEqPreset;
    int selectedResizeItem = 0;
    int selectedColorCorrectionItem = 0;
    std::string sizeListLabel = sizeListTexts[0];  // Label555
    // None until the first red-eye fix; a reset drops it.
    std::optional<engine::TRedeyeSelectionList> redEyeSelections;
    // While set, nothing the panel does starts processing.
    bool wait_to_start = false;
    TpanelButtons buttons;
    TactiveTools tools;

private:
    // Asks before an action that drops an applied crop or red-eye fix; on
    // Yes (or when nothing is applied) drops them and returns true.
    bool askBeforeDropping(TresetAction action);
    void setSelectionToView(const std::string& viewType);
    // The view holds no selection any more: the size boxes and the crop and
    // red-eye buttons follow.
    void selectionRemoved();
    void endCropSelection();
    void endRedEyeSelection();

    IpanelHost* host_ = nullptr;
    std::array<int, BoxCount> boxes_{};
    std::map<std::string, bool> locks_;
    int watermarkPosition_ = 8;  // "SW"
    bool watermarkFit_ = true;
};

}  // namespace glimora
