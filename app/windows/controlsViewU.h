#pragma once
// The adjustment panel's widgets: one container per tool group, docked into
// the main window's tool column, and the equaliser box, shown in its own
// window. The widgets show TadjustmentPanelModel's state and forward each
// gesture to it; after every gesture they show the model again.
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <string>

#include "app/core/adjustmentPanelModel.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace glimora {

class GestureSlider;
class GestureSpinBox;
class StateButton;

class TcontrolsView : public QObject {
    Q_OBJECT
public:
    explicit TcontrolsView(TadjustmentPanelModel& model, QObject* parent = nullptr);
    ~TcontrolsView() override;

    // The container of a group by its tool-column name ("color", "rotate",
    // "resize", "crop", "sharpen", "noise", "redeye", "bw", "watermark").
    QWidget* group(const std::string& name) const;
    QWidget* equaliserBox() const { return equaliserBox_; }

    // Shows the model's state in every widget without starting anything.
    void refresh();
    // Whether the equaliser window is meant to be visible.
    void setEqualiserShown(bool shown);

    // The watermark file dialog: the main window gives its own kind of file
    // dialog, tests a stand-in. The full path chosen, empty when cancelled.
    std::function<QString()> chooseWatermarkFile;

    // For tests: the widgets by component name.
    GestureSlider* track(int number) const;
    GestureSpinBox* spinBox(Tbox box) const;

signals:
    void showEQbuttonClicked();
    // The model was shown again after a change.
    void shown();

private:
    void buildColorGroup();
    void buildEqualiserBox();
    void buildRotateGroup();
    void buildResizeGroup();
    void buildCropGroup();
    void buildRedEyeGroup();
    void buildSharpenGroup();
    void buildNoiseGroup();
    void buildBlackAndWhiteGroup();
    void buildWatermarkGroup();

    // Runs a gesture's model operation, then shows the model.
    void act(const char* what, const std::function<void()>& operation);
    QWidget* newGroup(const char* name, const char* lockGroup, const std::function<void()>& reset,
                      bool hints = true);
    GestureSlider* newTrack(int number, QWidget* parent, Qt::Orientation orientation = Qt::Horizontal);
    GestureSpinBox* newBox(Tbox box, const char* name, QWidget* parent, bool buttons = true);
    QPushButton* newResetButton(const char* name, const QString& text, QWidget* parent,
                                const std::function<void()>& reset);
    StateButton* newButton(const char* name, const QString& text, QWidget* parent, const std::function<void()>& click);
    QWidget* trackRow(const QString& caption, int track, Tbox box, const char* boxName, QWidget* parent);
    QWidget* boxRow(const QString& caption, Tbox box, const char* boxName, QWidget* parent, bool buttons = true);

    TadjustmentPanelModel& model_;
    std::map<std::string, QWidget*> groups_;
    std::map<int, GestureSlider*> tracks_;
    std::map<Tbox, GestureSpinBox*> boxes_;
    std::map<std::string, StateButton*> locks_;
    std::map<std::string, StateButton*> presets_;
    std::map<std::string, QWidget*> named_;  // other widgets by component name
    QWidget* equaliserBox_ = nullptr;
    QRadioButton* hardShadows_ = nullptr;
    QRadioButton* softShadows_ = nullptr;
    QRadioButton* automaticSharpening_ = nullptr;
    QRadioButton* usmSharpening_ = nullptr;
    QRadioButton* positions_[9] = {};
    QCheckBox* fit_ = nullptr;
    QLineEdit* watermarkFileBox_ = nullptr;
    QPushButton* sizeList_ = nullptr;
    bool equaliserShown_ = false;
};

}  // namespace glimora
