/*
 * Builds the adjustment panel's Qt widgets, one parentless container per tool group plus the
 * colour equaliser box, and connects them to TadjustmentPanelModel. The constructor runs every
 * build step and then refresh(). The newGroup, newTrack, newBox and newButton helpers create
 * widgets and record them in maps keyed by name or number. A gesture reaches the model through
 * act(), which runs the model call and then refresh(). refresh() reads the whole model back into
 * every recorded widget, so other tools' controls are updated too. Slider drags call the model and
 * refresh() directly, and refresh() leaves a slider alone while it is being dragged.
 */
#include "app/windows/controlsViewU.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/core/ExclusiveTask.h"
#include "app/widgets/ControlLooks.h"
#include "app/widgets/GestureSlider.h"
#include "app/widgets/GestureSpinBox.h"
#include "app/widgets/StateButton.h"

namespace glimora {

namespace {

// QColor::fromRgba reads the value as 0xAARRGGBB, so the alpha byte in the tables must be set or
// the colour is transparent.
QColor argb(uint32_t value) { return QColor::fromRgba(value); }

// The object name lets style rules address captions apart from other labels.
QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName("controlCaption");
    return label;
}

// Returns the row widget and hands its layout back through the out-parameter, so callers can fill
// the row after adding it to a parent layout.
QWidget* row(QWidget* parent, QHBoxLayout** layout) {
    auto* widget = new QWidget(parent);
    *layout = new QHBoxLayout(widget);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(6);
    return widget;
}

// The selectors match object names set below: toolGroup, notice, equaliserBox and positionGrid.
// Renaming a widget detaches it from its rule.
const char* kPanelStyle = R"(
QWidget#toolGroup { background: #262626; color: #C8C8C8; }
QWidget#toolGroup QLabel { color: #B8B8B8; }
QWidget#toolGroup QLabel:disabled, QWidget#toolGroup QRadioButton:disabled, QWidget#toolGroup QCheckBox:disabled { color: #5A5A5A; }
QWidget#toolGroup QRadioButton, QWidget#toolGroup QCheckBox { color: #C8C8C8; }
QSlider::groove:horizontal { height: 4px; background: #454545; border-radius: 2px; }
QSlider::sub-page:horizontal { background: #5E8FBF; border-radius: 2px; }
QSlider::handle:horizontal { width: 12px; margin: -5px 0; background: #D0D0D0; border-radius: 6px; }
QSlider::groove:vertical { width: 4px; background: #6A6A6A; border-radius: 2px; }
QSlider::handle:vertical { height: 12px; margin: 0 -5px; background: #F0F0F0; border: 1px solid #606060; border-radius: 6px; }
QLabel#notice { color: #E0B050; }
QWidget#equaliserBox { background: #B8B8B8; }
QWidget#equaliserBox QLabel { color: #202020; }
QWidget#positionGrid { background: #1E1E1E; border: 1px solid #4A4A4A; }
)";

}  // namespace

// The order of the build steps only sets the order of entries in the maps. Each build registers
// its own names, and refresh() needs all of them.
TcontrolsView::TcontrolsView(TadjustmentPanelModel& model, QObject* parent) : QObject(parent), model_(model) {
    buildColorGroup();
    buildEqualiserBox();
    buildRotateGroup();
    buildResizeGroup();
    buildCropGroup();
    buildRedEyeGroup();
    buildSharpenGroup();
    buildNoiseGroup();
    buildBlackAndWhiteGroup();
    buildWatermarkGroup();
    // The groups have no parent yet, so each one gets the panel style and dark palette directly
    // rather than inheriting them.
    for (auto& [name, group] : groups_) {
        group->setStyleSheet(kPanelStyle);
        group->setPalette(darkBoxPalette(group->palette()));
    }
    // The equaliser box is not in groups_ and is styled separately.
    equaliserBox_->setStyleSheet(kPanelStyle);
    equaliserBox_->setPalette(darkBoxPalette(equaliserBox_->palette()));
    // refresh() looks up named widgets with at(), which throws for a missing name, so it may only
    // run after every build step.
    refresh();
}

TcontrolsView::~TcontrolsView() {
    // The groups live in the tool column and the equaliser window, which
    // the main window tears down; a group never docked is ours to delete.
    for (auto& [name, group] : groups_)
        if (group->parent() == nullptr) delete group;
    if (equaliserBox_->parent() == nullptr) delete equaliserBox_;
}

// Returns null for a name that no group registered.
QWidget* TcontrolsView::group(const std::string& name) const {
    const auto it = groups_.find(name);
    return it == groups_.end() ? nullptr : it->second;
}

// Track numbers run from 1 to 17: 1 to 10 are the equaliser bands, 11 to 13 colour, 14 straighten,
// 15 sharpness, 16 noise removal and 17 the hidden filter radius. Any other number gives null.
GestureSlider* TcontrolsView::track(int number) const {
    const auto it = tracks_.find(number);
    return it == tracks_.end() ? nullptr : it->second;
}

// Returns null for a box that no build step created.
GestureSpinBox* TcontrolsView::spinBox(Tbox box) const {
    const auto it = boxes_.find(box);
    return it == boxes_.end() ? nullptr : it->second;
}

// Refreshes even when the operation changed nothing visible, so every gesture ends with all
// widgets matching the model.
void TcontrolsView::act(const char* what, const std::function<void()>& operation) {
    runGuarded(what, operation);
    refresh();
}

// ---- Building blocks ----

QWidget* TcontrolsView::newGroup(const char* name, const char* lockGroup, const std::function<void()>& reset,
                                 bool hints) {
    // Created without a parent; the main window docks it later, and the destructor deletes it if
    // that never happens.
    auto* group = new QWidget;
    group->setObjectName("toolGroup");
    // Tags the container with its group name as a dynamic property, alongside the groups_ key.
    group->setProperty("group", name);
    // A plain QWidget paints its style-sheet background only with this attribute set.
    group->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(6);
    QHBoxLayout* top = nullptr;
    // The top row holds a stretch and then the reset and lock buttons, which pushes them to the
    // right edge.
    layout->addWidget(row(group, &top));
    top->addStretch();
    // An empty function means no reset button; the crop and red-eye groups pass nullptr and
    // provide their own reset buttons.
    if (reset) {
        // The button is named "reset_" plus the group name, for example "reset_color".
        const QByteArray resetName = QByteArray("reset_") + name;
        QPushButton* resetButton = newResetButton(resetName.constData(), tr("Reset"), group, reset);
        // The black-and-white and watermark groups pass hints false, which clears the reset
        // tooltip that newResetButton sets.
        if (!hints) resetButton->setToolTip(QString());
        top->addWidget(resetButton);
    }
    // The lock key can differ from the group name: the noise group locks "denoise" and the
    // watermark group "addwatermark". refresh() presses each lock according to model_.isLocked
    // with this key.
    if (lockGroup) {
        auto* lock = new StateButton(group);
        lock->setObjectName(QString("lock_") + lockGroup);
        lock->setText(tr("Lock"));
        if (hints) lock->setToolTip("Lock current values");
        // Copied into a std::string because the lambda outlives this call and must compare and
        // pass the name by value.
        const std::string lockName = lockGroup;
        // The inner lambda captures by reference, which works because act runs it before
        // returning.
        connect(lock, &StateButton::activated, this, [this, lockName] { act("lock", [&] { model_.lockClick(lockName); }); });
        locks_[lockGroup] = lock;
        top->addWidget(lock);
    }
    // A second group with the same name would replace the first in groups_; each build step uses a
    // distinct name.
    groups_[name] = group;
    return group;
}

GestureSlider* TcontrolsView::newTrack(int number, QWidget* parent, Qt::Orientation orientation) {
    auto* slider = new GestureSlider(orientation, parent);
    // Gives names TrackBar1 to TrackBar17, matching the track numbers.
    slider->setObjectName(QString("TrackBar%1").arg(number));
    // The range comes from the model's table for this track number, so bounds are kept in one
    // place.
    const TboxRange range = trackRange(number);
    slider->setRange(range.minimum, range.maximum);
    // Vertical band tracks page by 10 and horizontal tracks by 5.
    slider->setPageStep(orientation == Qt::Vertical ? 10 : 5);
    // Band tracks hold minus the band's value: with the smallest value at
    // the top, a raised band shows its thumb above the middle.
    if (orientation == Qt::Vertical) {
        slider->setInvertedAppearance(true);
        slider->setInvertedControls(true);
    }
    // Runs on each move while the thumb is dragged. It calls runGuarded and refresh rather than
    // act, so the boxes follow the thumb live.
    connect(slider, &GestureSlider::dragged, this, [this, slider, number](int value) {
        runGuarded("track", [&] {
            // The condition holds for every track numbered 14 or above. Those tracks only write
            // their bound box; tracks 1 to 13 go through the model's mouse-move handling.
            if (number == 14 || number >= 15) {
                // Bound boxes follow the thumb; nothing else happens until release.
                const Tbox box = number == 14 ? Tbox::NumberBox6
                                 : number == 15 ? Tbox::SpinBox15
                                 : number == 16 ? Tbox::spinbox16
                                                : Tbox::SpinBox17;
                model_.setBox(box, value);
            } else {
                // The model returns the value to show. When it differs, for example a drag to 47
                // that comes back as 45, the thumb is moved to 45.
                const int shown = model_.trackBarMouseMove(number, value);
                if (shown != value) slider->setValue(shown);
            }
        });
        // refresh() skips sliders that report isDragging, so this update leaves the dragged thumb
        // where it is while the boxes change.
        refresh();
    });
    // Emitted when the drag or step ends, with the final value. Only here is the model's value
    // change applied.
    connect(slider, &GestureSlider::gestureFinished, this, [this, slider, number](int value) {
        act("track", [&] {
            // Straightening uses its own model call, which returns the value the thumb should end
            // at.
            if (number == 14)
                slider->setValue(model_.changeTrackValueStraigthen(value));
            else
                model_.changeTrackValue(number, value);
        });
    });
    tracks_[number] = slider;
    return slider;
}

GestureSpinBox* TcontrolsView::newBox(Tbox box, const char* name, QWidget* parent, bool buttons) {
    auto* spin = new GestureSpinBox(parent);
    spin->setObjectName(name);
    const TboxRange range = boxRange(box);
    // Like tracks, boxes take their bounds from the model's range table.
    spin->setRange(range.minimum, range.maximum);
    spin->setButtonsShown(buttons);
    spin->setPalette(darkBoxPalette(spin->palette()));
    // Typed edits and gestures on the box go to separate model calls, boxEdited and boxGesture,
    // each followed by a refresh.
    connect(spin, &GestureSpinBox::edited, this, [this, box](int value) {
        act("box", [&] { model_.boxEdited(box, value); });
    });
    connect(spin, &GestureSpinBox::gestureFinished, this, [this, box](int value) {
        act("box", [&] { model_.boxGesture(box, value); });
    });
    // Keyed by Tbox, so creating the same box twice would leave only the later widget refreshed.
    boxes_[box] = spin;
    return spin;
}

StateButton* TcontrolsView::newButton(const char* name, const QString& text, QWidget* parent,
                                      const std::function<void()>& click) {
    auto* button = new StateButton(parent);
    button->setObjectName(name);
    button->setText(text);
    // The name pointer is stored in the lambda, so callers must pass strings that outlive the
    // button. Every call in this file passes a literal or a pointer into a static array.
    connect(button, &StateButton::activated, this, [this, name, click] { act(name, click); });
    // refresh() finds buttons by this name with at(), so any name it uses must have been
    // registered here or stored in named_ by hand.
    named_[name] = button;
    return button;
}

QPushButton* TcontrolsView::newResetButton(const char* name, const QString& text, QWidget* parent,
                                           const std::function<void()>& reset) {
    // Reset buttons are plain QPushButtons and are not recorded in named_, so refresh() never
    // changes their state.
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setToolTip("Reset adjustments");
    // The reset function is held by value in the lambda, which keeps the caller's temporary
    // function alive.
    connect(button, &QPushButton::clicked, this, [this, reset] { act("reset", reset); });
    return button;
}

QWidget* TcontrolsView::trackRow(const QString& text, int number, Tbox box, const char* boxName, QWidget* parent) {
    auto* widget = new QWidget(parent);
    auto* layout = new QGridLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(6);
    layout->setVerticalSpacing(2);
    // The caption spans both columns of the first grid row; the second row holds the track and its
    // box.
    layout->addWidget(caption(text, widget), 0, 0, 1, 2);
    layout->addWidget(newTrack(number, widget), 1, 0);
    layout->addWidget(newBox(box, boxName, widget), 1, 1);
    // Only the track column stretches, so the box keeps its size hint.
    layout->setColumnStretch(0, 1);
    return widget;
}

QWidget* TcontrolsView::boxRow(const QString& text, Tbox box, const char* boxName, QWidget* parent, bool buttons) {
    QHBoxLayout* layout = nullptr;
    QWidget* widget = row(parent, &layout);
    layout->addWidget(caption(text, widget), 1);
    layout->addWidget(newBox(box, boxName, widget, buttons));
    return widget;
}

// ---- Groups ----

void TcontrolsView::buildColorGroup() {
    // The colour group's lock and reset both use the key "color".
    QWidget* group = newGroup("color", "color", [this] { model_.resetButtonClick("color"); });
    // newGroup always installs a QVBoxLayout, which makes this cast valid.
    auto* layout = static_cast<QVBoxLayout*>(group->layout());

    auto* master = newButton("BitmapStateButton39", tr("Automatic correction"), group,
                             [this] { model_.auto_color_correction_switch(); });
    master->setActsOnPress(true);
    layout->addWidget(master);
    QHBoxLayout* subsLayout = nullptr;
    QWidget* subs = row(group, &subsLayout);
    subs->setObjectName("Layout11");
    const std::pair<const char*, QString> subSwitches[] = {
        {"BitmapStateButton27", tr("Colour")}, {"BitmapStateButton25expo", tr("Exposure")},
        {"BitmapStateButton25", tr("Dynamics")}};
    // The three sub-switches share one lambda body. It copies the name and compares it, so exactly
    // one of the three model calls runs per button.
    for (const auto& [name, text] : subSwitches) {
        // Held as a std::string so that == compares text rather than pointer addresses.
        const std::string which = name;
        auto* button = newButton(name, text, subs, [this, which] {
            if (which == "BitmapStateButton27") model_.colorCorrectionSwithc();
            if (which == "BitmapStateButton25expo") model_.exposureCorrectionSwithc();
            if (which == "BitmapStateButton25") model_.dynamicsEnhancementSwitch();
        });
        button->setActsOnPress(true);
        subsLayout->addWidget(button, 1);
    }
    layout->addWidget(subs);

    auto* dynamics = new QWidget(group);
    dynamics->setObjectName("Layout1");
    // Recorded so refresh() can enable or disable the whole dynamics block from m.buttons.Layout1.
    named_["Layout1"] = dynamics;
    auto* dynamicsLayout = new QGridLayout(dynamics);
    dynamicsLayout->setContentsMargins(0, 0, 0, 0);
    dynamicsLayout->addWidget(caption(tr("Shadows"), dynamics), 0, 0);
    hardShadows_ = new QRadioButton(tr("Hard"), dynamics);
    hardShadows_->setObjectName("RadioButton3");
    softShadows_ = new QRadioButton(tr("Soft"), dynamics);
    softShadows_->setObjectName("RadioButton4");
    dynamicsLayout->addWidget(hardShadows_, 0, 1);
    dynamicsLayout->addWidget(softShadows_, 0, 2);
    // Only clicks reach the model. refresh() sets the checked state with signals blocked, so
    // showing the model does not re-enter it.
    connect(hardShadows_, &QRadioButton::clicked, this, [this] { act("shadows", [&] { model_.setShadowStyle(true); }); });
    connect(softShadows_, &QRadioButton::clicked, this, [this] { act("shadows", [&] { model_.setShadowStyle(false); }); });
    dynamicsLayout->addWidget(caption(tr("Dynamics blur"), dynamics), 1, 0, 1, 2);
    dynamicsLayout->addWidget(newBox(Tbox::dynamics_blur_spinbox, "dynamics_blur_spinbox", dynamics), 1, 2);
    layout->addWidget(dynamics);

    layout->addWidget(trackRow(tr("Strength"), 11, Tbox::SpinBox11, "SpinBox11", group));
    layout->addWidget(trackRow(tr("Exposure"), 12, Tbox::SpinBox12, "SpinBox12", group));
    layout->addWidget(trackRow(tr("Contrast"), 13, Tbox::SpinBox13, "SpinBox13", group));

    layout->addWidget(caption(tr("Colour presets"), group));
    QHBoxLayout* presetsLayout = nullptr;
    QWidget* presets = row(group, &presetsLayout);
    presets->setObjectName("Layout4");
    presetsLayout->setSpacing(4);
    // One swatch button per preset, named after the preset. refresh() presses the model's current
    // preset and makes it unclickable, so pressing it again does nothing.
    for (const TeqPreset& preset : eqPresets) {
        auto* button = new StateButton(presets);
        button->setObjectName(preset.name);
        button->setSwatch(argb(preset.swatch));
        const std::string name = preset.name;
        connect(button, &StateButton::activated, this, [this, name] { act("preset", [&] { model_.eqBoxClick(name); }); });
        presets_[preset.name] = button;
        presetsLayout->addWidget(button);
    }
    presetsLayout->addStretch();
    layout->addWidget(presets);
    QHBoxLayout* presetLabelsLayout = nullptr;
    QWidget* presetLabels = row(group, &presetLabelsLayout);
    presetLabelsLayout->addWidget(caption(tr("Cool"), presetLabels));
    presetLabelsLayout->addStretch();
    presetLabelsLayout->addWidget(caption(tr("Automatic"), presetLabels));
    presetLabelsLayout->addStretch();
    presetLabelsLayout->addWidget(caption(tr("Warm"), presetLabels));
    presetLabels->setFixedWidth(7 * 36);
    layout->addWidget(presetLabels);

    auto* showEq = new StateButton(group);
    showEq->setObjectName("showEQbutton");
    showEq->setText(tr("Colour equaliser..."));
    // This button only emits a signal and does not call the model. Its pressed look comes from
    // equaliserShown_, which the owner sets through setEqualiserShown.
    connect(showEq, &StateButton::activated, this, [this] { emit showEQbuttonClicked(); });
    named_["showEQbutton"] = showEq;
    layout->addWidget(showEq);
    layout->addStretch();
}

void TcontrolsView::buildEqualiserBox() {
    // Parentless like the groups. It goes into a separate window, and the destructor deletes it if
    // it was never reparented.
    equaliserBox_ = new QWidget;
    equaliserBox_->setObjectName("equaliserBox");
    equaliserBox_->setAttribute(Qt::WA_StyledBackground);
    equaliserBox_->setFixedSize(559, 310);
    auto* layout = new QVBoxLayout(equaliserBox_);
    layout->setContentsMargins(10, 6, 10, 8);
    QHBoxLayout* top = nullptr;
    layout->addWidget(row(equaliserBox_, &top));
    auto* title = new QLabel(tr("Colour equaliser"), equaliserBox_);
    title->setStyleSheet("font-weight: bold;");
    top->addWidget(title);
    top->addStretch();
    // The equaliser reset goes to eqResetClick, not to the shared resetButtonClick.
    top->addWidget(newResetButton("BitmapStateButton21", tr("Reset"), equaliserBox_, [this] { model_.eqResetClick(); }));
    // The equaliser's lock follows the colour lock; it is never shown.
    auto* lock = new StateButton(equaliserBox_);
    lock->setObjectName("BitmapStateButton22");
    lock->setToolTip("Lock current values");
    lock->setVisible(false);
    // Registered under "coloreq" so refresh() still keeps its pressed state in step with
    // model_.isLocked("coloreq") even though it is hidden.
    locks_["coloreq"] = lock;

    auto* bands = new QWidget(equaliserBox_);
    auto* grid = new QGridLayout(bands);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    // Band index b maps to track b+1, box bandBox(b) and the name "SpinBox" plus b+1. For example,
    // band 3 gives TrackBar4 and SpinBox4.
    for (int band = 0; band < 10; ++band) {
        auto* swatch = new QLabel(bands);
        swatch->setFixedSize(40, 14);
        // Each band's colour strip is painted from eqBandSwatches through the same ARGB conversion
        // as the preset swatches.
        swatch->setStyleSheet(QString("background: %1; border: 1px solid #505050;").arg(argb(eqBandSwatches[size_t(band)]).name()));
        grid->addWidget(swatch, 0, band, Qt::AlignHCenter);
        GestureSlider* slider = newTrack(band + 1, bands, Qt::Vertical);
        grid->addWidget(slider, 1, band, Qt::AlignHCenter);
        const QByteArray name = "SpinBox" + QByteArray::number(band + 1);
        grid->addWidget(newBox(bandBox(band), name.constData(), bands), 2, band, Qt::AlignHCenter);
    }
    // Lets the slider row take the spare height, so the vertical tracks grow with the box.
    grid->setRowStretch(1, 1);
    layout->addWidget(bands, 1);
}

void TcontrolsView::buildRotateGroup() {
    // The rotate reset asks first when a crop or red-eye fix would go.
    QWidget* group = newGroup("rotate", "rotate", [this] { model_.rotateResetClick(); });
    auto* layout = static_cast<QVBoxLayout*>(group->layout());

    auto* buttons = new QWidget(group);
    auto* grid = new QGridLayout(buttons);
    grid->setContentsMargins(0, 0, 0, 0);
    // Each rotate, flip and mirror button calls the model directly through newButton's act
    // wrapper.
    grid->addWidget(newButton("Button2", tr("Rotate right"), buttons, [this] { model_.rotateRightClick(); }), 0, 0);
    grid->addWidget(newButton("Button1", tr("Rotate left"), buttons, [this] { model_.rotateLeftClick(); }), 0, 1);
    grid->addWidget(newButton("Button4", tr("Flip"), buttons, [this] { model_.flipClick(); }), 1, 0);
    grid->addWidget(newButton("Button3", tr("Mirror"), buttons, [this] { model_.mirrorClick(); }), 1, 1);
    layout->addWidget(buttons);
    layout->addWidget(caption(tr("Straighten (degrees)"), group));
    QHBoxLayout* straightenLayout = nullptr;
    QWidget* straighten = row(group, &straightenLayout);
    // Track 14: during a drag it writes NumberBox6 through setBox, and on release the model
    // returns the angle at which to settle the thumb.
    straightenLayout->addWidget(newTrack(14, straighten), 1);
    GestureSpinBox* angle = newBox(Tbox::NumberBox6, "NumberBox6", straighten, false);
    // The angle box only displays the track's value, so typing into it is blocked.
    angle->setReadOnly(true);
    straightenLayout->addWidget(angle);
    layout->addWidget(straighten);
    layout->addStretch();
}

void TcontrolsView::buildResizeGroup() {
    QWidget* group = newGroup("resize", "resize", [this] { model_.resizeResetClick(); });
    auto* layout = static_cast<QVBoxLayout*>(group->layout());
    layout->addWidget(boxRow(tr("Width (pixels)"), Tbox::NumberBox1, "NumberBox1", group, false));
    layout->addWidget(boxRow(tr("Height (pixels)"), Tbox::NumberBox2, "NumberBox2", group, false));
    // Resolution keeps the spin buttons; the width and height boxes above hide theirs.
    layout->addWidget(boxRow(tr("Resolution (dpi)"), Tbox::SpinBox14, "SpinBox14", group));
    QHBoxLayout* sizeLayout = nullptr;
    QWidget* sizeRow = row(group, &sizeLayout);
    sizeLayout->addWidget(caption(tr("Size"), sizeRow), 1);
    // The size list is a button whose text is the model's sizeListLabel, rewritten on each
    // refresh, with the choices in a drop-down menu.
    sizeList_ = new QPushButton(sizeRow);
    sizeList_->setObjectName("Label555");
    auto* menu = new QMenu(sizeList_);
    menu->setObjectName("ListBox1");
    // Each menu entry passes its index, 0 to SizeListEntries-1, to the model in the same order as
    // sizeListTexts.
    for (int entry = 0; entry < SizeListEntries; ++entry) {
        QAction* action = menu->addAction(QString(sizeListTexts[size_t(entry)]));
        connect(action, &QAction::triggered, this,
                [this, entry] { act("size list", [&] { model_.chooseSizeListEntry(entry); }); });
    }
    sizeList_->setMenu(menu);
    sizeLayout->addWidget(sizeList_);
    layout->addWidget(sizeRow);
    layout->addWidget(newButton("BitmapStateButton9", tr("Apply new size"), group, [this] { model_.resizeApplyClick(); }));
    layout->addStretch();
}

void TcontrolsView::buildCropGroup() {
    // No lock and no header reset for crop; the group is enabled or disabled as a whole from
    // m.buttons.vgPanel2.
    QWidget* group = newGroup("crop", nullptr, nullptr);
    group->setProperty("component", "vgPanel2");
    auto* layout = static_cast<QVBoxLayout*>(group->layout());
    QHBoxLayout* selectLayout = nullptr;
    QWidget* selectRow = row(group, &selectLayout);
    selectLayout->addWidget(newButton("Button5", tr("Select crop area"), selectRow, [this] { model_.cropSelectClick(); }), 1);
    selectLayout->addWidget(newButton("Button6", tr("Cancel"), selectRow, [this] { model_.cropCancelClick(); }));
    layout->addWidget(selectRow);

    auto* sizes = new QWidget(group);
    sizes->setObjectName("Layout10");
    // Recorded so refresh() can enable the width and height boxes and Set area together from
    // m.buttons.Layout10.
    named_["Layout10"] = sizes;
    auto* sizesLayout = new QGridLayout(sizes);
    sizesLayout->setContentsMargins(0, 0, 0, 0);
    sizesLayout->addWidget(caption(tr("Width"), sizes), 0, 0);
    sizesLayout->addWidget(newBox(Tbox::NumberBox4, "NumberBox4", sizes, false), 0, 1);
    sizesLayout->addWidget(caption(tr("Height"), sizes), 1, 0);
    sizesLayout->addWidget(newBox(Tbox::NumberBox5, "NumberBox5", sizes, false), 1, 1);
    sizesLayout->addWidget(newButton("Button7", tr("Set area"), sizes, [this] { model_.cropSetAreaClick(); }), 0, 2, 2, 1);
    layout->addWidget(sizes);
    layout->addWidget(newButton("BitmapStateButton11", tr("Crop"), group, [this] { model_.cropApplyClick(); }));
    layout->addWidget(newResetButton("BitmapStateButton12", tr("Reset crop"), group, [this] { model_.cropResetClick(); }));

    // A notice with a second Reset crop button. refresh() shows it only when
    // m.buttons.hideCropButtonLayout is true.
    auto* notice = new QWidget(group);
    notice->setObjectName("hideCropButtonLayout");
    named_["hideCropButtonLayout"] = notice;
    auto* noticeLayout = new QHBoxLayout(notice);
    noticeLayout->setContentsMargins(0, 0, 0, 0);
    auto* noticeText = new QLabel(tr("Reset the applied crop before choosing a new area."), notice);
    noticeText->setObjectName("notice");
    noticeText->setWordWrap(true);
    noticeLayout->addWidget(noticeText, 1);
    // Built with newButton, unlike the reset above, and so listed in named_; both buttons call
    // cropResetClick.
    noticeLayout->addWidget(newButton("BitmapStateButton26", tr("Reset crop"), notice, [this] { model_.cropResetClick(); }));
    layout->addWidget(notice);
    layout->addStretch();
}

void TcontrolsView::buildRedEyeGroup() {
    // Like crop, red-eye has no lock and no header reset and is enabled from
    // m.buttons.redEyePanel.
    QWidget* group = newGroup("redeye", nullptr, nullptr);
    group->setProperty("component", "redEyePanel");
    auto* layout = static_cast<QVBoxLayout*>(group->layout());
    QHBoxLayout* selectLayout = nullptr;
    QWidget* selectRow = row(group, &selectLayout);
    // refresh() sets this button's pressed and clickable state separately from the model's Button8
    // flags.
    selectLayout->addWidget(newButton("Button8", tr("Select eyes"), selectRow, [this] { model_.redEyeSelectClick(); }), 1);
    selectLayout->addWidget(newButton("Button9", tr("Cancel"), selectRow, [this] { model_.redEyeCancelClick(); }));
    layout->addWidget(selectRow);
    auto* hint = new QLabel(tr("Draw a circle around each red eye, then fix it."), group);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    layout->addWidget(newButton("BitmapStateButton20", tr("Fix red eyes"), group, [this] { model_.redEyeFixClick(); }));
    layout->addWidget(
        newResetButton("BitmapStateButton19", tr("Reset red-eye fixes"), group, [this] { model_.redEyeResetClick(); }));
    layout->addStretch();
}

void TcontrolsView::buildSharpenGroup() {
    QWidget* group = newGroup("sharpen", "sharpen", [this] { model_.resetButtonClick("sharpen"); });
    auto* layout = static_cast<QVBoxLayout*>(group->layout());
    QHBoxLayout* modeLayout = nullptr;
    QWidget* modes = row(group, &modeLayout);
    automaticSharpening_ = new QRadioButton(tr("Automatic"), modes);
    automaticSharpening_->setObjectName("RadioButton1");
    usmSharpening_ = new QRadioButton(tr("Unsharp mask"), modes);
    usmSharpening_->setObjectName("RadioButton2");
    modeLayout->addWidget(automaticSharpening_);
    modeLayout->addWidget(usmSharpening_);
    modeLayout->addStretch();
    // False selects automatic sharpening and true selects unsharp mask; refresh() shows whichever
    // container matches m.buttons.usmMode.
    connect(automaticSharpening_, &QRadioButton::clicked, this,
            [this] { act("sharpening mode", [&] { model_.setSharpeningMode(false); }); });
    connect(usmSharpening_, &QRadioButton::clicked, this,
            [this] { act("sharpening mode", [&] { model_.setSharpeningMode(true); }); });
    layout->addWidget(modes);

    // Wrapped and recorded under its own name so refresh() can hide the whole sharpness row in
    // unsharp-mask mode.
    QWidget* automatic = trackRow(tr("Sharpness"), 15, Tbox::SpinBox15, "SpinBox15", group);
    automatic->setObjectName("automaticSharpening");
    named_["automaticSharpening"] = automatic;
    layout->addWidget(automatic);
    auto* usm = new QWidget(group);
    usm->setObjectName("usmLayout");
    named_["usmLayout"] = usm;
    auto* usmLayout = new QVBoxLayout(usm);
    usmLayout->setContentsMargins(0, 0, 0, 0);
    usmLayout->addWidget(boxRow(tr("Amount"), Tbox::usmAmount, "usmAmount", usm, false));
    usmLayout->addWidget(boxRow(tr("Radius"), Tbox::usmRadius, "usmRadius", usm, false));
    usmLayout->addWidget(boxRow(tr("Threshold"), Tbox::usmThreshold, "usmThreshold", usm, false));
    usmLayout->addWidget(newButton("BitmapStateButton16", tr("Apply unsharp mask"), usm, [this] { model_.usmApplyClick(); }));
    layout->addWidget(usm);
    layout->addStretch();
}

void TcontrolsView::buildNoiseGroup() {
    // The group is named "noise" but its lock and reset use the model key "denoise".
    QWidget* group = newGroup("noise", "denoise", [this] { model_.resetButtonClick("denoise"); });
    auto* layout = static_cast<QVBoxLayout*>(group->layout());
    layout->addWidget(trackRow(tr("Noise removal"), 16, Tbox::spinbox16, "spinbox16", group));
    // The radius has a track of its own in the model; here only its box.
    GestureSlider* radiusTrack = newTrack(17, group);
    // Created so that tracks_ has track 17, whose drags would write SpinBox17 and which refresh()
    // keeps in step with the model.
    radiusTrack->setVisible(false);
    layout->addWidget(boxRow(tr("Filter radius (pixels)"), Tbox::SpinBox17, "SpinBox17", group));
    layout->addStretch();
}

void TcontrolsView::buildBlackAndWhiteGroup() {
    // hints false drops the reset tooltip for this group.
    QWidget* group = newGroup("bw", "bw", [this] { model_.resetButtonClick("bw"); }, false);
    auto* layout = static_cast<QVBoxLayout*>(group->layout());
    auto* toggle = newButton("BitmapStateButton35", tr("Black and white"), group, [this] { model_.convertToBWswitch(); });
    toggle->setActsOnPress(true);
    layout->addWidget(toggle);
    auto* shares = new QWidget(group);
    shares->setObjectName("Layout5");
    // Recorded so refresh() can enable the four channel boxes together from m.buttons.Layout5.
    named_["Layout5"] = shares;
    auto* sharesLayout = new QVBoxLayout(shares);
    sharesLayout->setContentsMargins(0, 0, 0, 0);
    sharesLayout->addWidget(boxRow(tr("Red (%)"), Tbox::SpinBox18, "SpinBox18", shares));
    sharesLayout->addWidget(boxRow(tr("Green (%)"), Tbox::SpinBox19, "SpinBox19", shares));
    sharesLayout->addWidget(boxRow(tr("Blue (%)"), Tbox::SpinBox20, "SpinBox20", shares));
    sharesLayout->addWidget(boxRow(tr("Contrast"), Tbox::SpinBox21, "SpinBox21", shares));
    layout->addWidget(shares);
    layout->addStretch();
}

void TcontrolsView::buildWatermarkGroup() {
    // Lock and reset use the key "addwatermark"; the whole group is enabled from
    // m.buttons.Layout12.
    QWidget* group = newGroup("watermark", "addwatermark", [this] { model_.resetButtonClick("addwatermark"); }, false);
    auto* layout = static_cast<QVBoxLayout*>(group->layout());
    auto* toggle = newButton("BitmapStateButton40", tr("Watermark"), group, [this] { model_.addWatermarkSwitch(); });
    toggle->setActsOnPress(true);
    layout->addWidget(toggle);
    QHBoxLayout* fileLayout = nullptr;
    QWidget* fileRow = row(group, &fileLayout);
    watermarkFileBox_ = new QLineEdit(fileRow);
    watermarkFileBox_->setObjectName("watermarkfile");
    // The file box is read-only; its text always comes from model_.watermarkFileBoxText().
    watermarkFileBox_->setReadOnly(true);
    fileLayout->addWidget(watermarkFileBox_, 1);
    auto* choose = new QPushButton(tr("Choose..."), fileRow);
    choose->setObjectName("Button10");
    connect(choose, &QPushButton::clicked, this, [this] {
        // An unset chooser gives an empty path, handled the same way as a cancelled dialog.
        const QString path = chooseWatermarkFile ? chooseWatermarkFile() : QString();
        if (path.isEmpty()) return;  // cancelled
        // The model receives the path and whether it names an existing regular file, so a chosen
        // path that has gone missing can be rejected there.
        act("watermark file", [&] { model_.watermarkFileChosen(path.toStdString(), QFileInfo(path).isFile()); });
    });
    fileLayout->addWidget(choose);
    layout->addWidget(fileRow);
    auto* notice = new QLabel(tr("Choose a watermark image first."), group);
    notice->setObjectName("Label44");
    // Shown by refresh() only while the watermark switch is unavailable.
    named_["Label44"] = notice;
    layout->addWidget(notice);

    auto* options = new QWidget(group);
    options->setObjectName("Layout13");
    named_["Layout13"] = options;
    auto* optionsLayout = new QVBoxLayout(options);
    optionsLayout->setContentsMargins(0, 0, 0, 0);
    optionsLayout->addWidget(caption(tr("Position"), options));
    auto* grid = new QWidget(options);
    auto* gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    // Parented to this view, which owns it. It makes the nine radios mutually exclusive even
    // though they share a grid widget.
    auto* positionGroup = new QButtonGroup(this);
    // Position p goes to grid row p/3 and column p%3 and is named RadioButton p+5. For example,
    // position 5 sits at row 1, column 2, as RadioButton10.
    for (int position = 0; position < 9; ++position) {
        auto* radio = new QRadioButton(grid);
        radio->setObjectName(QString("RadioButton%1").arg(position + 5));
        radio->setToolTip(watermarkPositions[size_t(position)]);
        positionGroup->addButton(radio);
        gridLayout->addWidget(radio, position / 3, position % 3, Qt::AlignCenter);
        connect(radio, &QRadioButton::clicked, this,
                [this, position] { act("watermark position", [&] { model_.watermarkPositionClick(position); }); });
        positions_[position] = radio;
    }
    grid->setObjectName("positionGrid");
    grid->setAttribute(Qt::WA_StyledBackground);
    grid->setFixedSize(120, 72);
    optionsLayout->addWidget(grid);
    fit_ = new QCheckBox(tr("Fit to the photo"), options);
    fit_->setObjectName("CheckBox1");
    // The fit toggle sends only the click; its checked state is read back from watermarkFitChecked
    // on refresh.
    connect(fit_, &QCheckBox::clicked, this, [this] { act("watermark fit", [&] { model_.watermarkFitClick(); }); });
    optionsLayout->addWidget(fit_);
    optionsLayout->addWidget(boxRow(tr("Opacity (%)"), Tbox::SpinBox23, "SpinBox23", options));
    layout->addWidget(options);
    layout->addStretch();
}

// ---- Showing the model ----

void TcontrolsView::setEqualiserShown(bool shown) {
    // Refreshes so the equaliser button's pressed look follows the new flag at once.
    equaliserShown_ = shown;
    refresh();
}

void TcontrolsView::refresh() {
    const auto& m = model_;
    // Only what differs: a box being typed into keeps its cursor.
    for (auto& [box, spin] : boxes_)
        if (spin->value() != m.box(box)) spin->setValue(m.box(box));
    for (auto& [number, slider] : tracks_)
        if (!slider->isDragging() && slider->value() != m.trackValue(number)) slider->setValue(m.trackValue(number));
    for (auto& [group, lock] : locks_) lock->setPressed(m.isLocked(group));
    // The preset that is pressed is also made unclickable, and every other preset becomes
    // clickable again.
    for (auto& [name, preset] : presets_) {
        preset->setPressed(m.presetPressed(name));
        preset->setClickable(!m.presetPressed(name));
    }
    // named_ also holds plain containers, so this cast is valid only for names registered by
    // newButton or for the showEQbutton StateButton.
    const auto button = [this](const char* name) { return static_cast<StateButton*>(named_.at(name)); };
    // Colour switches look pressed when off; black and white and the
    // watermark when on.
    button("BitmapStateButton39")->setPressed(!m.automatic_color_correction_used);
    button("BitmapStateButton27")->setPressed(!m.automaticWBused);
    button("BitmapStateButton25expo")->setPressed(!m.automaticExposureUsed);
    button("BitmapStateButton25")->setPressed(!m.dynamicEnhancementUsed);
    button("BitmapStateButton35")->setPressed(m.convertToBw);
    StateButton* watermark = button("BitmapStateButton40");
    watermark->setPressed(m.addWatermark);
    // When the switch is unavailable it is both disabled and drawn half-transparent, and the
    // notice label appears.
    watermark->setEnabled(m.buttons.watermarkSwitchAvailable);
    watermark->setHalfTransparent(!m.buttons.watermarkSwitchAvailable);
    named_.at("Label44")->setVisible(!m.buttons.watermarkSwitchAvailable);
    button("showEQbutton")->setPressed(equaliserShown_);
    {
        // Blocks both radios so that setting their checked state emits nothing back into the
        // handlers.
        QSignalBlocker hard(hardShadows_), soft(softShadows_);
        hardShadows_->setChecked(m.dynamicEnhancementDarkShadows);
        softShadows_->setChecked(!m.dynamicEnhancementDarkShadows);
    }
    {
        QSignalBlocker automatic(automaticSharpening_), usm(usmSharpening_);
        automaticSharpening_->setChecked(!m.buttons.usmMode);
        usmSharpening_->setChecked(m.buttons.usmMode);
    }
    named_.at("automaticSharpening")->setVisible(!m.buttons.usmMode);
    named_.at("usmLayout")->setVisible(m.buttons.usmMode);
    // Only the position equal to the model's checked position is set; every other radio is
    // cleared.
    for (int position = 0; position < 9; ++position) {
        QSignalBlocker block(positions_[position]);
        positions_[position]->setChecked(position == m.checkedWatermarkPosition());
    }
    {
        QSignalBlocker block(fit_);
        fit_->setChecked(m.watermarkFitChecked());
    }
    // Both texts are converted from the model's std::string on every refresh.
    watermarkFileBox_->setText(QString::fromStdString(m.watermarkFileBoxText()));
    sizeList_->setText(QString::fromStdString(m.sizeListLabel));
    // Each recorded container is enabled from its own model flag. Disabling a container also
    // disables every widget inside it.
    named_.at("Layout1")->setEnabled(m.buttons.Layout1);
    named_.at("Layout5")->setEnabled(m.buttons.Layout5);
    named_.at("Layout10")->setEnabled(m.buttons.Layout10);
    named_.at("Layout13")->setEnabled(m.buttons.Layout13);
    groups_.at("watermark")->setEnabled(m.buttons.Layout12);
    groups_.at("crop")->setEnabled(m.buttons.vgPanel2);
    groups_.at("redeye")->setEnabled(m.buttons.redEyePanel);
    // Selecting crop and selecting eyes take their pressed and clickable states from separate
    // model flags, so a button can look pressed yet refuse clicks.
    StateButton* cropSelect = button("Button5");
    cropSelect->setPressed(m.buttons.Button5Pressed);
    cropSelect->setClickable(m.buttons.Button5Clickable);
    button("Button6")->setEnabled(m.buttons.Button6);
    button("BitmapStateButton11")->setEnabled(m.buttons.BitmapStateButton11);
    named_.at("hideCropButtonLayout")->setVisible(m.buttons.hideCropButtonLayout);
    StateButton* eyeSelect = button("Button8");
    eyeSelect->setPressed(m.buttons.Button8Pressed);
    eyeSelect->setClickable(m.buttons.Button8Clickable);
    button("Button9")->setEnabled(m.buttons.Button9);
    button("BitmapStateButton20")->setEnabled(m.buttons.BitmapStateButton20);
    // Emitted at the end of every refresh, including the one in the constructor, after all widgets
    // show the model.
    emit shown();
}

}  // namespace glimora
