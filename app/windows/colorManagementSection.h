#pragma once
// The colour-management section of the tool column: the switch that turns
// the conversion to the output profile on, the target profile (sRGB or a
// profile file of the user's), the rendering intent, the black plane or
// ink choice and black-point compensation. It edits the main window's
// output record and controls, which the save reads.
#include <QWidget>

#include <functional>
#include <string>

#include "app/core/outputAdjustmentsValuesU.h"
#include "app/core/outputOptionRules.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace glimora {

class TcolorManagementSection : public QWidget {
    Q_OBJECT
public:
    // Asks for a profile file starting in the folder; empty when cancelled.
    using TprofileChooser = std::function<QString(QWidget* parent, const QString& startFolder)>;
    static TprofileChooser fileDialogChooser();

    TcolorManagementSection(ToutputControls& controls, ToutputAdjustments& outputs, std::string& outputICCprofileFile,
                            TprofileChooser chooser = fileDialogChooser(), QWidget* parent = nullptr);

    // Opens the profile chooser (the chooser button and the profile name).
    void chooseProfile();
    // The controls again from the record (after a template changed it).
    void syncFromRecord();

    // The controls, for tests.
    QPushButton* cmsSwitch() const { return switch_; }
    QRadioButton* sRGBButton() const { return sRGB_; }
    QRadioButton* otherProfileButton() const { return otherProfile_; }
    QLabel* profileName() const { return profileName_; }
    QRadioButton* intentButton(TrenderingIntent intent) const;
    QRadioButton* blackButton(BlackPreservation choice) const;
    QCheckBox* blackPointBox() const { return blackPoint_; }

signals:
    // The conversion to the output profile was switched on or off.
    void colorManagementSwitched(bool on);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void selectSRGB();
    void chooseIntent(TrenderingIntent intent);
    void showBlackChoice();

    ToutputControls& controls_;
    ToutputAdjustments& outputs_;
    std::string& outputICCprofileFile_;
    TprofileChooser chooser_;
    QPushButton* switch_ = nullptr;
    QWidget* settings_ = nullptr;
    QRadioButton* sRGB_ = nullptr;
    QRadioButton* otherProfile_ = nullptr;
    QLabel* profileName_ = nullptr;
    QPushButton* chooserButton_ = nullptr;
    QButtonGroup* intents_ = nullptr;
    QButtonGroup* black_ = nullptr;
    QCheckBox* blackPoint_ = nullptr;
    QLabel* blackPointLabel_ = nullptr;
};

}  // namespace glimora
