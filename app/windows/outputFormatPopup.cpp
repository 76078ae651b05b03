/*
 * A popup that edits the output format straight into the caller's ToutputControls. Each entry of
 * outputFormats gets a radio button: a click sets the extension, switches a stacked page (JPEG
 * quality and options, TIFF compression, a PSD note, or an empty page) and emits extensionChanged.
 * syncFromControls copies the controls into the widgets with their signals blocked. When colour
 * management is on, it also disables formats that cannot take it. openOutputFormatPopup shows the
 * page for the current extension, sizes the popup and places it.
 */
#include "app/windows/outputFormatPopup.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/core/ExclusiveTask.h"
#include "app/widgets/ControlLooks.h"
#include "platform/rtl/SysUtils.h"

namespace glimora {

namespace {

// The namespaced class name appears as glimora--ToutputFormatPopup, the form a Qt style sheet uses
// for the "::" in a type name.
const char* kStyle = R"(
glimora--ToutputFormatPopup { background: #2A2A2A; border: 1px solid #5A5A5A; }
QLabel, QRadioButton, QCheckBox { color: #D0D0D0; }
QPushButton { background: #353535; color: #D8D8D8; border: 1px solid #4A4A4A; border-radius: 3px; padding: 3px 10px; }
)";

// Limits of the quality box, 10 to 100 inclusive.
constexpr int minimumQuality = 10;
constexpr int maximumQuality = 100;

}  // namespace

// Qt::Popup makes the frame close on a click outside it. controls_ is a reference, so every edit
// here reaches the caller's controls at once. outputs_ is only read.
ToutputFormatPopup::ToutputFormatPopup(ToutputControls& controls, const ToutputAdjustments& outputs, QWidget* parent)
    : QFrame(parent, Qt::Popup), controls_(controls), outputs_(outputs) {
    setObjectName("outputFormatPopup");
    setStyleSheet(withControlLooks(kStyle));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 8);
    column->addWidget(new QLabel(tr("Output format"), this));
    auto* formatRow = new QHBoxLayout;
    formats_ = new QButtonGroup(this);
    for (std::size_t i = 0; i < outputFormats.size(); ++i) {
        // The button's id is its index in outputFormats, and its object name is the extension,
        // which formatButton searches for.
        auto* radio = new QRadioButton(QString::fromLatin1(outputFormats[i].extension), this);
        radio->setObjectName(QString::fromLatin1(outputFormats[i].extension));
        formats_->addButton(radio, int(i));
        formatRow->addWidget(radio);
    }
    column->addLayout(formatRow);
    // idClicked comes only from user clicks, not from setChecked, so syncFromControls does not
    // trigger it.
    connect(formats_, &QButtonGroup::idClicked, this, [this](int id) {
        runGuarded("output format", [this, id] {
            const ToutputFormat& format = outputFormats[std::size_t(id)];
            controls_.extensionLabel = format.extension;
            showPage(format.page);
            emit extensionChanged(QString::fromLatin1(format.extension));
        });
    });

    // Page order: JPEG 0, TIFF 1, PSD note 2, empty 3. showPage and currentPage rely on
    // ToutputFormatPage using these same numbers.
    pages_ = new QStackedWidget(this);
    pages_->addWidget(buildJpegPage());
    pages_->addWidget(buildTiffPage());
    auto* psdNote = new QLabel(tr("A PSD file keeps two layers: the edited photo and the original photo."), pages_);
    psdNote->setWordWrap(true);
    pages_->addWidget(psdNote);
    pages_->addWidget(new QWidget(pages_));
    column->addWidget(pages_);

    auto* closeButton = new QPushButton(tr("Close"), this);
    closeButton->setObjectName("closeButton");
    connect(closeButton, &QPushButton::clicked, this, [this] {
        close();
        // Gives focus back to the window that opened the popup.
        if (parentWidget()) parentWidget()->window()->activateWindow();
    });
    column->addWidget(closeButton, 0, Qt::AlignRight);
    // Runs last, because it uses every widget built above.
    syncFromControls();
}

QWidget* ToutputFormatPopup::buildJpegPage() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    auto* qualityRow = new QHBoxLayout;
    qualityRow->addWidget(new QLabel(tr("Quality"), page));
    quality_ = new QSpinBox(page);
    quality_->setObjectName("qualityBox");
    quality_->setPalette(darkBoxPalette(quality_->palette()));
    quality_->setRange(minimumQuality, maximumQuality);
    quality_->setSingleStep(1);
    qualityRow->addWidget(quality_);
    qualityRow->addStretch();
    column->addLayout(qualityRow);
    optimized_ = new QCheckBox(tr("Optimized coding"), page);
    progressive_ = new QCheckBox(tr("Progressive"), page);
    column->addWidget(optimized_);
    column->addWidget(progressive_);
    // The box's value, never its locale-dependent text, reaches the save.
    connect(quality_, &QSpinBox::valueChanged, this,
            [this](int value) { controls_.qualityBoxText = rtl::IntToStr(value); });
    connect(optimized_, &QCheckBox::toggled, this, [this](bool on) { controls_.optimized = on; });
    connect(progressive_, &QCheckBox::toggled, this, [this](bool on) { controls_.progressive = on; });
    return page;
}

QWidget* ToutputFormatPopup::buildTiffPage() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->addWidget(new QLabel(tr("Compression"), page));
    tiff_ = new QButtonGroup(page);
    const std::pair<TiffCompressionChoice, QString> choices[] = {
        {TiffCompressionChoice::None, tr("Uncompressed")},
        {TiffCompressionChoice::LZW, QStringLiteral("LZW")},
        {TiffCompressionChoice::RLE, QStringLiteral("RLE")},
    };
    for (const auto& [choice, caption] : choices) {
        auto* radio = new QRadioButton(caption, page);
        // The id is the enum value, so syncFromControls and tiffButton find a button by
        // int(choice).
        tiff_->addButton(radio, int(choice));
        column->addWidget(radio);
    }
    connect(tiff_, &QButtonGroup::idClicked, this,
            [this](int id) { controls_.tiffCompression = TiffCompressionChoice(id); });
    return page;
}

// The blockers stop the quality box and check boxes from writing their new values back into
// controls_. The button groups need none, because setChecked emits no idClicked.
void ToutputFormatPopup::syncFromControls() {
    const QSignalBlocker blockQuality(quality_);
    const QSignalBlocker blockOptimized(optimized_);
    const QSignalBlocker blockProgressive(progressive_);
    for (std::size_t i = 0; i < outputFormats.size(); ++i) {
        QAbstractButton* format = formats_->button(int(i));
        // With colour management off, every format is enabled.
        format->setEnabled(!outputs_.useCMS || formatTakesColorManagement(outputFormats[i].extension));
        if (controls_.extensionLabel == outputFormats[i].extension) format->setChecked(true);
    }
    // Text that is not a number shows as 95.
    quality_->setValue(rtl::StrToIntDef(controls_.qualityBoxText, 95));
    optimized_->setChecked(controls_.optimized);
    progressive_->setChecked(controls_.progressive);
    tiff_->button(int(controls_.tiffCompression))->setChecked(true);
}

void ToutputFormatPopup::showPage(ToutputFormatPage page) { pages_->setCurrentIndex(int(page)); }

ToutputFormatPage ToutputFormatPopup::currentPage() const { return ToutputFormatPage(pages_->currentIndex()); }

void ToutputFormatPopup::openOutputFormatPopup(QPoint globalPosition) {
    // When no page matches the extension, the last page shown stays.
    if (const auto page = outputFormatPage(controls_.extensionLabel)) showPage(*page);
    // Sized before it is moved and shown, so the frame fits the current page.
    adjustSize();
    move(globalPosition);
    show();
}

QRadioButton* ToutputFormatPopup::formatButton(const char* extension) const {
    // Finds the button by the object name given in the constructor; null if no format has that
    // extension.
    return findChild<QRadioButton*>(QString::fromLatin1(extension));
}

QRadioButton* ToutputFormatPopup::tiffButton(TiffCompressionChoice choice) const {
    return static_cast<QRadioButton*>(tiff_->button(int(choice)));
}

}  // namespace glimora
