/*
 * Builds the colour-management panel and keeps its controls and the caller's output record in step
 * both ways. The constructor lays out the switch and, under it, a settings widget with the target
 * profile, rendering intent, black choice and black-point box. It connects each control so that a
 * user's click writes straight into the referenced controls, outputs and profile-path string.
 * syncFromRecord goes the other way, reading the record back into the widgets, and the constructor
 * calls it once at its end. Every user pick of a profile file goes through chooseProfile and the
 * injected chooser, so tests can replace the file dialog.
 */
#include "app/windows/colorManagementSection.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/core/ExclusiveTask.h"
#include "app/widgets/ControlLooks.h"

namespace glimora {

namespace {

// The object names set in the constructor select these rules; the disabled rule greys the profile
// name while the settings widget, its parent, is switched off.
const char* kStyle = R"(
QLabel, QRadioButton, QCheckBox { color: #C8C8C8; }
QLabel#profileName { color: #FFFFFF; border-bottom: 1px solid #4A4A4A; }
QLabel#profileName:disabled { color: #5C5C5C; border-bottom: 1px solid #333333; }
QPushButton { background: #353535; color: #D8D8D8; border: 1px solid #4A4A4A; border-radius: 3px; }
QPushButton#cmsSwitch { padding: 3px 10px; }
QPushButton#profileChooser { padding: 1px 6px; }
)";

QLabel* heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet("font-weight: bold;");
    return label;
}

}  // namespace

TcolorManagementSection::TprofileChooser TcolorManagementSection::fileDialogChooser() {
    // The lambda captures nothing, so the returned chooser holds no state of the section.
    return [](QWidget* parent, const QString& startFolder) {
        // Under the window, not the section: the section's colours are for
        // its dark panel.
        QWidget* owner = parent ? parent->window() : nullptr;
        return QFileDialog::getOpenFileName(owner, tr("Output color profile"), startFolder,
                                            tr("Color profiles (*.icc *.icm)"));
    };
}

TcolorManagementSection::TcolorManagementSection(ToutputControls& controls, ToutputAdjustments& outputs,
                                                 std::string& outputICCprofileFile, TprofileChooser chooser,
                                                 QWidget* parent)
    : QWidget(parent),
      controls_(controls),
      outputs_(outputs),
      outputICCprofileFile_(outputICCprofileFile),
      chooser_(std::move(chooser)) {
    setObjectName("colorManagementSection");
    setStyleSheet(withControlLooks(kStyle));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 6, 10, 6);

    switch_ = new QPushButton(tr("Convert to the output profile"), this);
    switch_->setObjectName("cmsSwitch");
    switch_->setCheckable(true);
    // setIccSwitch runs before the signal is emitted, so a listener to colorManagementSwitched
    // sees whatever that call left in outputs_ and controls_.
    connect(switch_, &QPushButton::toggled, this, [this](bool on) {
        setIccSwitch(on, outputs_, controls_);
        settings_->setEnabled(on);
        emit colorManagementSwitched(on);
    });
    column->addWidget(switch_, 0, Qt::AlignLeft);

    // The settings below the switch count only while it is on.
    settings_ = new QWidget(this);
    column->addWidget(settings_);
    // The column variable is reused: from here on it is the settings widget's own layout, so every
    // control below is enabled and disabled together with settings_.
    column = new QVBoxLayout(settings_);
    column->setContentsMargins(0, 0, 0, 0);

    column->addWidget(heading(tr("Output profile"), settings_));
    // The group makes sRGB and Other profile exclusive. Only sRGB's toggled handler writes
    // targetIsSRGB, and it fires on both changes, so checking Other writes false.
    auto* targets = new QButtonGroup(this);
    sRGB_ = new QRadioButton(QStringLiteral("sRGB"), settings_);
    otherProfile_ = new QRadioButton(tr("Other profile"), settings_);
    targets->addButton(sRGB_);
    targets->addButton(otherProfile_);
    column->addWidget(sRGB_);
    auto* otherRow = new QHBoxLayout;
    otherRow->addWidget(otherProfile_);
    profileName_ = new QLabel(settings_);
    profileName_->setObjectName("profileName");
    profileName_->installEventFilter(this);
    otherRow->addWidget(profileName_, 1);
    chooserButton_ = new QPushButton(QStringLiteral("\u2026"), settings_);
    chooserButton_->setObjectName("profileChooser");
    chooserButton_->setToolTip(tr("Choose a profile file"));
    otherRow->addWidget(chooserButton_);
    column->addLayout(otherRow);
    connect(sRGB_, &QRadioButton::toggled, this, [this](bool on) { controls_.targetIsSRGB = on; });
    // The other profile stays chosen only once a profile file is known.
    connect(otherProfile_, &QRadioButton::toggled, this, [this](bool) {
        if (profileName_->text().isEmpty()) selectSRGB();
    });
    // Qt emits clicked after toggled, so on a click with no file the toggled handler has already
    // moved the check back to sRGB; a file picked in chooseProfile then checks Other again.
    connect(otherProfile_, &QRadioButton::clicked, this, [this] {
        if (profileName_->text().isEmpty()) runGuarded("profile", [this] { chooseProfile(); });
    });
    connect(chooserButton_, &QPushButton::clicked, this, [this] { runGuarded("profile", [this] { chooseProfile(); }); });

    column->addWidget(heading(tr("Rendering intent"), settings_));
    intents_ = new QButtonGroup(this);
    // Each intent's enum value is its button id in the group, which intentButton and chooseIntent
    // rely on; syncFromRecord's loop over ids 0 to 3 assumes these four ids.
    const std::pair<TrenderingIntent, QString> intents[] = {
        {TrenderingIntent::Perceptual, tr("Perceptual")},
        {TrenderingIntent::RelativeColorimetric, tr("Relative colorimetric")},
        {TrenderingIntent::Saturation, tr("Saturation")},
        {TrenderingIntent::AbsoluteColorimetric, tr("Absolute colorimetric")},
    };
    for (const auto& [intent, caption] : intents) {
        auto* radio = new QRadioButton(caption, settings_);
        intents_->addButton(radio, int(intent));
        column->addWidget(radio);
    }
    // idClicked comes only from clicks, not from setChecked in syncFromRecord, so the record is
    // written here only when the user acts.
    connect(intents_, &QButtonGroup::idClicked, this, [this](int id) { chooseIntent(TrenderingIntent(id)); });

    column->addWidget(heading(tr("Keep black"), settings_));
    black_ = new QButtonGroup(this);
    // As with the intents, the enum value is the button id; showBlackChoice and blackButton look
    // buttons up by it.
    const std::pair<BlackPreservation, QString> blacks[] = {
        {BlackPreservation::BlackPlane, tr("Black plane")},
        {BlackPreservation::BlackInk, tr("Black ink")},
        {BlackPreservation::Disabled, tr("Disabled")},
    };
    auto* blackRow = new QHBoxLayout;
    for (const auto& [choice, caption] : blacks) {
        auto* radio = new QRadioButton(caption, settings_);
        black_->addButton(radio, int(choice));
        blackRow->addWidget(radio);
    }
    column->addLayout(blackRow);
    connect(black_, &QButtonGroup::idClicked, this,
            [this](int id) { controls_.blackPreservation = BlackPreservation(id); });

    auto* blackPointRow = new QHBoxLayout;
    blackPoint_ = new QCheckBox(settings_);
    blackPointLabel_ = new QLabel(tr("Black point compensation"), settings_);
    // A press on this separate label is turned into a toggle of the box by the event filter, so
    // the label acts as the box's own text.
    blackPointLabel_->installEventFilter(this);
    blackPointRow->addWidget(blackPoint_);
    blackPointRow->addWidget(blackPointLabel_, 1);
    column->addLayout(blackPointRow);
    connect(blackPoint_, &QCheckBox::toggled, this, [this](bool on) { controls_.blackPointBox = on; });
    column->addStretch();
    syncFromRecord();
}

bool TcolorManagementSection::eventFilter(QObject* watched, QEvent* event) {
    // A disabled label still passes its presses through here.
    if (event->type() == QEvent::MouseButtonPress && settings_->isEnabled()) {
        // Returning true swallows the press. Other events, and presses while the settings are off,
        // go on to the base filter.
        if (watched == profileName_) {
            runGuarded("profile", [this] { chooseProfile(); });
            return true;
        }
        if (watched == blackPointLabel_) {
            blackPoint_->toggle();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TcolorManagementSection::selectSRGB() { sRGB_->setChecked(true); }

void TcolorManagementSection::chooseProfile() {
    // The chooser starts in systemColorFolder each time, not in the folder of the current profile
    // file.
    const QString chosen = chooser_(this, QString::fromStdString(systemColorFolder()));
    // An empty result is a cancel. With no earlier file the target falls back to sRGB; otherwise
    // the earlier file and the current radio stay as they were.
    if (chosen.isEmpty()) {
        if (profileName_->text().isEmpty()) selectSRGB();
        return;
    }
    // The full path goes to the record and only the file name to the label. Other is checked last,
    // so its toggled guard already sees a non-empty name and keeps it.
    outputICCprofileFile_ = chosen.toStdString();
    profileName_->setText(QFileInfo(chosen).fileName());
    otherProfile_->setChecked(true);
}

void TcolorManagementSection::chooseIntent(TrenderingIntent intent) {
    // The black row is redrawn from controls_ after chooseRenderingIntent, so whatever that call
    // left in blackPreservation shows at once.
    chooseRenderingIntent(intent, outputs_, controls_);
    showBlackChoice();
}

// Plane and ink are enabled only while the stored choice is not Disabled, and the Disabled button
// is never greyed. With Disabled stored, the other two can't be clicked, so only a new intent
// through chooseRenderingIntent can bring them back.
void TcolorManagementSection::showBlackChoice() {
    black_->button(int(controls_.blackPreservation))->setChecked(true);
    const bool enabled = controls_.blackPreservation != BlackPreservation::Disabled;
    black_->button(int(BlackPreservation::BlackPlane))->setEnabled(enabled);
    black_->button(int(BlackPreservation::BlackInk))->setEnabled(enabled);
}

void TcolorManagementSection::syncFromRecord() {
    // The blocker keeps toggled from firing while the switch follows the record, so neither
    // setIccSwitch nor colorManagementSwitched runs; that is why settings_ is enabled by hand on
    // the next line.
    const QSignalBlocker blockSwitch(switch_);
    switch_->setChecked(outputs_.useCMS);
    settings_->setEnabled(outputs_.useCMS);
    // An empty path leaves the label's text as it was. Other is then checked only when a name is
    // shown and targetIsSRGB is false; the radios are not blocked, so this writes targetIsSRGB
    // back through sRGB's handler.
    if (!outputICCprofileFile_.empty())
        profileName_->setText(QFileInfo(QString::fromStdString(outputICCprofileFile_)).fileName());
    (controls_.targetIsSRGB || profileName_->text().isEmpty() ? sRGB_ : otherProfile_)->setChecked(true);
    // The intent is found by matching the record's text against each intent's text; a text that
    // matches none leaves the earlier check in place.
    for (int id = 0; id < 4; ++id)
        if (outputs_.renderingIntent == renderingIntentText(TrenderingIntent(id))) intents_->button(id)->setChecked(true);
    showBlackChoice();
    // Not blocked, so the box's toggled handler writes the same value back into blackPointBox.
    blackPoint_->setChecked(controls_.blackPointBox);
}

QRadioButton* TcolorManagementSection::intentButton(TrenderingIntent intent) const {
    // The static_cast holds because only radio buttons are added to this group.
    return static_cast<QRadioButton*>(intents_->button(int(intent)));
}

QRadioButton* TcolorManagementSection::blackButton(BlackPreservation choice) const {
    return static_cast<QRadioButton*>(black_->button(int(choice)));
}

}  // namespace glimora
