#pragma once
// The output-format popup: the five formats and the options page of the
// chosen one (JPEG quality and coding, TIFF compression, the PSD note),
// bound to the main window's output controls, which the save reads.
#include <QFrame>

#include "app/core/outputAdjustmentsValuesU.h"
#include "app/core/outputOptionRules.h"

class QButtonGroup;
class QCheckBox;
class QRadioButton;
class QSpinBox;
class QStackedWidget;

namespace glimora {

class ToutputFormatPopup : public QFrame {
    Q_OBJECT
public:
    // PNG, PSD and BMP are offered only while colour management is off.
    ToutputFormatPopup(ToutputControls& controls, const ToutputAdjustments& outputs, QWidget* parent = nullptr);

    // Shows the page of the current extension (the chosen format stays as
    // it is) and opens the popup at the global position.
    void openOutputFormatPopup(QPoint globalPosition);
    // The controls again from the record (after stored choices are read or
    // colour management was switched).
    void syncFromControls();
    ToutputFormatPage currentPage() const;

    // The controls, for tests.
    QRadioButton* formatButton(const char* extension) const;
    QSpinBox* qualityBox() const { return quality_; }
    QCheckBox* optimizedBox() const { return optimized_; }
    QCheckBox* progressiveBox() const { return progressive_; }
    QRadioButton* tiffButton(TiffCompressionChoice choice) const;

signals:
    // The extension label must show the new extension.
    void extensionChanged(const QString& extension);

private:
    void showPage(ToutputFormatPage page);
    QWidget* buildJpegPage();
    QWidget* buildTiffPage();

    ToutputControls& controls_;
    const ToutputAdjustments& outputs_;
    QButtonGroup* formats_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QSpinBox* quality_ = nullptr;
    QCheckBox* optimized_ = nullptr;
    QCheckBox* progressive_ = nullptr;
    QButtonGroup* tiff_ = nullptr;
};

}  // namespace glimora
