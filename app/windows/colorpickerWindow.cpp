/*
 * Shows the picker's two value columns, original and edited, in a grid of labels, and fills them
 * from raw RGB numbers. buildColumns makes every label once and stores the value labels in two
 * Tcolumn structs through member pointers; the setters afterwards change only texts and swatch
 * colours. setRGBvalues clamps each channel to a byte and asks pickerColumn for the RGB, HSL and
 * HSV texts and the swatch text. It works out CMYK itself and hands the result to setCMYKvalues.
 * Each swatch keeps its colour text as a property, so tests can read it back.
 */
#include "app/windows/colorpickerWindow.h"

#include <string_view>

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

#include "app/core/colorspaceU.h"

namespace glimora {

namespace {

const char* kStyle = R"(
QWidget#toolBody QLabel { color: #C8C8C8; }
QWidget#toolBody QLabel[role="value"] { color: #FFFFFF; }
QFrame[role="separator"] { background: #3A3A3A; }
)";

constexpr QSize swatchSize{112, 50};

// "#FFRRGGBB": alpha, red, green, blue.
QColor swatchColor(const QString& text) { return QColor::fromRgba(text.mid(1).toUInt(nullptr, 16)); }

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Out-of-range inputs are clamped, not wrapped: -5 becomes 0 and 300 becomes 255.
uint8_t byteOf(int value) { return uint8_t(std::clamp(value, 0, 255)); }

// The text is stored on the label for originalSwatch and editedSwatch. The colour goes in the
// Window role, which shows because the swatch fills its background.
void paintSwatch(QLabel* swatch, const QString& text) {
    swatch->setProperty("swatch", text);
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window, swatchColor(text));
    swatch->setPalette(palette);
}

}  // namespace

// One side's labels. buildColumns fills them through member pointers; c, m, y and k are written
// only by setCMYKvalues.
struct TcolorpickerWindowForm::Tcolumn {
    QLabel* swatch;
    QLabel *r, *g, *b, *c, *m, *y, *k, *hslH, *hslS, *hslL, *hsvH, *hsvS, *hsvV;
};

TcolorpickerWindowForm::TcolorpickerWindowForm(QWidget* parent)
    : ToolWindowFrame(tr("Color picker"), windowSize, parent) {
    setObjectName("colorpickerWindow");
    body()->setStyleSheet(kStyle);
    buildColumns();
}

TcolorpickerWindowForm::~TcolorpickerWindowForm() = default;

void TcolorpickerWindowForm::buildColumns() {
    auto* grid = new QGridLayout(body());
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(1);
    int row = 0;
    // Columns 0 and 1 are the original side and 2 and 3 the edited side. Captions sit in the even
    // columns and values in the odd ones, which get the stretch at the end.
    grid->addWidget(new QLabel(tr("Position:"), body()), row, 0, 1, 2);
    positionText_ = new QLabel(QStringLiteral("0,0"), body());
    positionText_->setObjectName("positionText");
    positionText_->setProperty("role", "value");
    grid->addWidget(positionText_, row++, 2, 1, 2);
    grid->addWidget(new QLabel(tr("Original"), body()), row, 0, 1, 2);
    grid->addWidget(new QLabel(tr("Edited"), body()), row++, 2, 1, 2);

    auto makeSwatch = [&](const char* name) {
        auto* swatch = new QLabel(body());
        swatch->setObjectName(name);
        swatch->setFixedSize(swatchSize);
        swatch->setAutoFillBackground(true);
        return swatch;
    };
    original_ = std::make_unique<Tcolumn>();
    edited_ = std::make_unique<Tcolumn>();
    original_->swatch = makeSwatch("originalSwatch");
    edited_->swatch = makeSwatch("editedSwatch");
    // Before the pointer reaches a photo every value reads 0: the swatches
    // show that colour, black.
    const QString zero = qs(pickerColumn({0, 0, 0}).swatch);
    paintSwatch(original_->swatch, zero);
    paintSwatch(edited_->swatch, zero);
    grid->addWidget(original_->swatch, row, 0, 1, 2);
    grid->addWidget(edited_->swatch, row++, 2, 1, 2);

    auto separator = [&] {
        auto* line = new QFrame(body());
        line->setProperty("role", "separator");
        line->setFixedHeight(1);
        grid->addWidget(line, row++, 0, 1, 4);
    };
    // field is a pointer to a Tcolumn member, so one call fills that member in both columns:
    // &Tcolumn::r sets original_->r and edited_->r. Object names are the side plus the name, such
    // as originalR or editedHsvS.
    auto valueRow = [&](const char* caption, const char* name, QLabel* Tcolumn::*field) {
        for (int side = 0; side < 2; ++side) {
            Tcolumn& column = side == 0 ? *original_ : *edited_;
            grid->addWidget(new QLabel(QString::fromLatin1(caption), body()), row, side * 2);
            auto* value = new QLabel(QStringLiteral("0"), body());
            value->setObjectName(QString(side == 0 ? "original" : "edited") + name);
            value->setProperty("role", "value");
            // The HSL fractions carry fifteen digits: a smaller face keeps
            // them inside the narrow window.
            if (std::string_view(name).starts_with("Hsl")) {
                QFont small = value->font();
                small.setPointSizeF(small.pointSizeF() * 0.7);
                value->setFont(small);
            }
            grid->addWidget(value, row, side * 2 + 1);
            column.*field = value;
        }
        ++row;
    };
    separator();
    valueRow("R:", "R", &Tcolumn::r);
    valueRow("G:", "G", &Tcolumn::g);
    valueRow("B:", "B", &Tcolumn::b);
    separator();
    valueRow("C:", "C", &Tcolumn::c);
    valueRow("M:", "M", &Tcolumn::m);
    valueRow("Y:", "Y", &Tcolumn::y);
    valueRow("K:", "K", &Tcolumn::k);
    separator();
    valueRow("H:", "HslH", &Tcolumn::hslH);
    valueRow("S:", "HslS", &Tcolumn::hslS);
    valueRow("L:", "HslL", &Tcolumn::hslL);
    separator();
    valueRow("H:", "HsvH", &Tcolumn::hsvH);
    valueRow("S:", "HsvS", &Tcolumn::hsvS);
    valueRow("V:", "HsvV", &Tcolumn::hsvV);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    // The empty row after the last value row takes the spare height, which keeps the rows packed
    // at the top.
    grid->setRowStretch(row, 1);
}

void TcolorpickerWindowForm::setPositionValues(int x, int y) {
    positionText_->setText(QString::number(x) + QLatin1Char(',') + QString::number(y));
}

// Writes the swatch and the RGB, HSL and HSV texts; the CMYK labels are left to setCMYKvalues.
void TcolorpickerWindowForm::writeColumn(Tcolumn& column, const TpickerColumn& values) {
    paintSwatch(column.swatch, qs(values.swatch));
    column.r->setText(qs(values.r));
    column.g->setText(qs(values.g));
    column.b->setText(qs(values.b));
    column.hslH->setText(qs(values.hslH));
    column.hslS->setText(qs(values.hslS));
    column.hslL->setText(qs(values.hslL));
    column.hsvH->setText(qs(values.hsvH));
    column.hsvS->setText(qs(values.hsvS));
    column.hsvV->setText(qs(values.hsvV));
}

void TcolorpickerWindowForm::setRGBvalues(int orgR, int orgG, int orgB, int impR, int impG, int impB) {
    const TpickerColumn original = pickerColumn({byteOf(orgR), byteOf(orgG), byteOf(orgB)});
    const TpickerColumn edited = pickerColumn({byteOf(impR), byteOf(impG), byteOf(impB)});
    writeColumn(*original_, original);
    writeColumn(*edited_, edited);
    // CMYK comes from rgbToCmyk, with the fourth input channel set to 0, and then
    // cmykMaximizeBlack. Its four components go on as ints and are clamped again in setCMYKvalues.
    const TpackedCmyk o = cmykMaximizeBlack(rgbToCmyk({byteOf(orgR), byteOf(orgG), byteOf(orgB), 0}));
    const TpackedCmyk i = cmykMaximizeBlack(rgbToCmyk({byteOf(impR), byteOf(impG), byteOf(impB), 0}));
    setCMYKvalues(o[0], o[1], o[2], o[3], i[0], i[1], i[2], i[3]);
}

void TcolorpickerWindowForm::setCMYKvalues(int orgC, int orgM, int orgY, int orgK, int impC, int impM, int impY,
                                           int impK) {
    // Each component is clamped to a byte before cmykPercentText formats it, so callers passing
    // ints outside 0 to 255 still get a text.
    auto text = [](int v) { return qs(cmykPercentText(byteOf(v))); };
    original_->c->setText(text(orgC));
    original_->m->setText(text(orgM));
    original_->y->setText(text(orgY));
    original_->k->setText(text(orgK));
    edited_->c->setText(text(impC));
    edited_->m->setText(text(impM));
    edited_->y->setText(text(impY));
    edited_->k->setText(text(impK));
}

// Reads back the text that paintSwatch stored, not the palette colour.
QString TcolorpickerWindowForm::originalSwatch() const { return original_->swatch->property("swatch").toString(); }
QString TcolorpickerWindowForm::editedSwatch() const { return edited_->swatch->property("swatch").toString(); }

}  // namespace glimora
