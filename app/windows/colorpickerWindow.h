#pragma once
// The colour picker: for the pixel under the mouse, the original and the
// edited photo's colour side by side as swatches and in RGB, CMYK, HSL and
// HSV, with the pixel's position. A passive display: the main window feeds
// it as the mouse moves over its photo views.
#include <memory>

#include "app/widgets/ToolWindowFrame.h"

class QLabel;

namespace glimora {

struct TpickerColumn;

class TcolorpickerWindowForm : public ToolWindowFrame {
    Q_OBJECT
public:
    static constexpr QSize windowSize{244, 440};

    explicit TcolorpickerWindowForm(QWidget* parent = nullptr);
    ~TcolorpickerWindowForm() override;

    void setPositionValues(int x, int y);
    void setRGBvalues(int orgR, int orgG, int orgB, int impR, int impG, int impB);
    void setCMYKvalues(int orgC, int orgM, int orgY, int orgK, int impC, int impM, int impY, int impK);
    // The window has no LAB display.
    void setLABvalues(int orgL, int orgA, int orgB) {}

    // The swatches' colour texts ("#FFRRGGBB").
    QString originalSwatch() const;
    QString editedSwatch() const;

private:
    struct Tcolumn;
    void buildColumns();
    void writeColumn(Tcolumn& column, const TpickerColumn& values);

    QLabel* positionText_ = nullptr;
    std::unique_ptr<Tcolumn> original_;
    std::unique_ptr<Tcolumn> edited_;
};

}  // namespace glimora
