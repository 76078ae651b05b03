/*
 * Builds the histogram window and fills it from two sources: its own recomputation and results
 * handed in through showResults. updateHistograms gives the ExclusiveTask three steps that share
 * one Twork: a start step copies the two views' bitmaps and turns on the busy look, a work step
 * counts the copies, and a finish step stores the results, feeds the displays and grids, drops the
 * busy look and emits histogramsUpdated. The channel radios restart that chain through
 * selectChannels2. Both sources end in the same order: counts to the displays, then
 * update_statistics, then showStatistics.
 */
#include "app/windows/histogramWindow.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <optional>

#include "app/widgets/HistogramDisplay.h"
#include "app/widgets/PhotoView.h"
#include "platform/rtl/SysUtils.h"

namespace glimora {

namespace {

const char* kStyle = R"(
QWidget#toolBody QLabel { color: #C8C8C8; }
QWidget#toolBody QLabel[role="value"] { color: #FFFFFF; }
QWidget#toolBody QLabel#busyCaption { color: #F0C040; font-weight: bold; }
QRadioButton { color: #C8C8C8; }
)";

// Grey, and any value outside the five listed cases, falls through to the dark grey after the
// switch.
QColor channelColor(ThistogramChannel channel) {
    switch (channel) {
        case ThistogramChannel::Red: return QColor(0xB0, 0x10, 0x10);
        case ThistogramChannel::Green: return QColor(0x10, 0x80, 0x10);
        case ThistogramChannel::Blue: return QColor(0x10, 0x30, 0xB0);
        case ThistogramChannel::Hue: return QColor(0x60, 0x20, 0x80);
        case ThistogramChannel::Grey: break;
    }
    return QColor(0x20, 0x20, 0x20);
}

// Converts engine strings for Qt labels; it is used only by writeGrid.
QString qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// The eight value labels under one display.
struct ThistogramWindowForm::Tgrid {
    // The eight labels are set by buildSide; they are null until it has run for this grid.
    QLabel *mean, *deviation, *median, *mode, *skewness, *kurtosis, *minimum, *maximum;
    // hideStatistics and showStatistics walk this array, so all eight labels change together, in
    // any order.
    std::array<QLabel*, 8> all() const { return {mean, deviation, median, mode, skewness, kurtosis, minimum, maximum}; }
};

// Both grids are allocated in the initialiser list because buildSide, called in the body, writes
// the label pointers into them.
ThistogramWindowForm::ThistogramWindowForm(QWidget* parent)
    : ToolWindowFrame(tr("Histogram"), windowSize, parent),
      originalGrid_(std::make_unique<Tgrid>()),
      editedGrid_(std::make_unique<Tgrid>()) {
    setObjectName("histogramWindow");
    body()->setStyleSheet(kStyle);
    auto* row = new QHBoxLayout(body());
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(10);

    auto* channelColumn = new QVBoxLayout;
    channels_ = new QButtonGroup(this);
    const std::pair<ThistogramChannel, QString> channels[] = {
        {ThistogramChannel::Grey, tr("Luminosity")}, {ThistogramChannel::Red, tr("Red")},
        {ThistogramChannel::Green, tr("Green")},     {ThistogramChannel::Blue, tr("Blue")},
        {ThistogramChannel::Hue, tr("Hue")},
    };
    for (const auto& [channel, caption] : channels) {
        auto* radio = new QRadioButton(caption, body());
        radio->setObjectName(QStringLiteral("channel%1").arg(int(channel)));
        // Grey starts checked to match channel_'s initial value. The group's signal is connected
        // only after this loop, so this first check starts no count.
        radio->setChecked(channel == ThistogramChannel::Grey);
        // Each radio's button id is the channel's integer value; selectChannels2 turns the checked
        // id back into a channel.
        channels_->addButton(radio, int(channel));
        channelColumn->addWidget(radio);
    }
    channelColumn->addStretch();
    row->addLayout(channelColumn);
    // In an exclusive group one switch emits idToggled twice, once for the radio turned off and
    // once for the radio turned on; only the second, with checked true, recomputes.
    connect(channels_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked) runGuarded("histogram channel", [this] { selectChannels2(); });
    });

    // Both sides have stretch 1, so they split the width left by the radio column equally.
    row->addWidget(buildSide(tr("Original photo"), originalDisplay_, *originalGrid_, "original"), 1);
    row->addWidget(buildSide(tr("Edited photo"), editedDisplay_, *editedGrid_, "edited"), 1);

    // Between the two display captions.
    busyCaption_ = new QLabel(tr("Calculating histograms..."), body());
    busyCaption_->setObjectName("busyCaption");
    busyCaption_->adjustSize();
    // The caption is in no layout, so it is placed by hand: centred on the window width, then
    // moved 50 px right, at y 4. For example, a caption 160 px wide lands at x (836 - 160) / 2 +
    // 50 = 388.
    busyCaption_->move((windowSize.width() - busyCaption_->width()) / 2 + 50, 4);
    // Hidden until setRecomputingLook(true) shows it.
    busyCaption_->setVisible(false);
}

// Blocks until a running count's work step has ended, so that work does not outlive the window.
ThistogramWindowForm::~ThistogramWindowForm() { task_.waitForWork(); }

// The display is passed as a reference to a pointer, so this fills the caller's originalDisplay_
// or editedDisplay_ member.
QWidget* ThistogramWindowForm::buildSide(const QString& caption, HistogramDisplay*& display, Tgrid& grid,
                                         const QString& prefix) {
    auto* side = new QWidget(body());
    auto* column = new QVBoxLayout(side);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    column->addWidget(new QLabel(caption, side));
    display = new HistogramDisplay(side);
    display->setObjectName(prefix + "Display");
    display->setFixedHeight(130);
    column->addWidget(display);

    auto* values = new QGridLayout;
    values->setHorizontalSpacing(6);
    values->setVerticalSpacing(1);
    // Adds one caption and value pair. The caption goes in grid column col * 2 and the value in
    // col * 2 + 1, so col 1 uses columns 2 and 3. The value label's object name is prefix plus
    // name, for example "editedMean".
    auto value = [&](int row, int col, const QString& label, const char* name) {
        values->addWidget(new QLabel(label, side), row, col * 2);
        auto* text = new QLabel(QStringLiteral("0"), side);
        text->setObjectName(prefix + name);
        // The "role" property matches the style sheet's QLabel[role="value"] rule, which draws
        // values in white and their captions in grey.
        text->setProperty("role", "value");
        values->addWidget(text, row, col * 2 + 1);
        return text;
    };
    grid.mean = value(0, 0, tr("Mean:"), "Mean");
    grid.deviation = value(1, 0, tr("Std deviation:"), "StandardDeviation");
    grid.median = value(2, 0, tr("Median:"), "Median");
    grid.mode = value(3, 0, tr("Mode:"), "Mode");
    grid.skewness = value(0, 1, tr("Skewness:"), "Skewness");
    grid.kurtosis = value(1, 1, tr("Kurtosis:"), "Kurtosis");
    grid.minimum = value(2, 1, tr("Minimum:"), "Minimum");
    grid.maximum = value(3, 1, tr("Maximum:"), "Maximum");
    // Only the two value columns stretch, so spare width goes to the numbers and not to the
    // captions.
    values->setColumnStretch(1, 1);
    values->setColumnStretch(3, 1);
    column->addLayout(values);
    return side;
}

void ThistogramWindowForm::setViews(PhotoView* original, PhotoView* edited) {
    originalView_ = original;
    editedView_ = edited;
}

void ThistogramWindowForm::selectChannels2() {
    const int id = channels_->checkedId();
    // checkedId is -1 when no radio is checked. That id, and any id outside the span from Grey to
    // Hue, is ignored without recomputing.
    if (id < int(ThistogramChannel::Grey) || id > int(ThistogramChannel::Hue)) return;
    channel_ = ThistogramChannel(id);
    updateHistograms();
}

bool ThistogramWindowForm::updateHistograms() {
    // What the work counts: copies taken on this thread, so a processing
    // run may rewrite the views' layers meanwhile.
    struct Twork {
        ThistogramChannel channel;
        std::optional<imagepack::TBitmap> original, edited;
        std::optional<ThistogramResult> originalResult, editedResult;
    };
    // Shared by the three steps, so each of them reaches the same copies and results whichever
    // thread runs it.
    auto work = std::make_shared<Twork>();
    work->channel = channel_;
    // Hands back task_.start's answer; when a count is already running, nothing is copied and the
    // busy look does not change.
    return task_.start(
        [this, work] {
            // A missing view, or a view without a bitmap, leaves that copy empty; the work step
            // then skips that side and the finish step keeps its old result.
            if (originalView_ && originalView_->bitmap()) work->original = *originalView_->bitmap();
            if (editedView_ && editedView_->bitmap()) work->edited = *editedView_->bitmap();
            // The busy look comes on only after both copies are taken, so the channel is already
            // fixed for this run.
            setRecomputingLook(true);
        },
        [work] {
            if (work->original) work->originalResult = channelStatistics(*work->original, work->channel);
            if (work->edited) work->editedResult = channelStatistics(*work->edited, work->channel);
            // The copies are freed as soon as they are counted, so only the results are still held
            // when the finish step runs.
            work->original.reset();
            work->edited.reset();
        },
        [this, work] {
            // A side without a photo keeps what it showed.
            if (work->originalResult) original_ = *work->originalResult;
            if (work->editedResult) edited_ = *work->editedResult;
            // The displays are fed from the stored members, so a side with no new result is given
            // its previous counts again.
            originalDisplay_->setCounts(original_.counts());
            editedDisplay_->setCounts(edited_.counts());
            // setRecomputingLook(false) does not bring the labels back, so writing the grids and
            // showStatistics follow it.
            setRecomputingLook(false);
            update_statistics();
            showStatistics();
            emit histogramsUpdated();
        });
}

// Line colours come from each result's own channel, not from channel_; the radios and channel_
// stay as they were.
void ThistogramWindowForm::showResults(const ThistogramResult& original, const ThistogramResult& edited) {
    original_ = original;
    edited_ = edited;
    originalDisplay_->setLineColor(channelColor(original.channel));
    editedDisplay_->setLineColor(channelColor(edited.channel));
    originalDisplay_->setCounts(original_.counts());
    editedDisplay_->setCounts(edited_.counts());
    update_statistics();
    showStatistics();
}

// Each call with busy true pushes one wait cursor onto Qt's override cursor stack, and each call
// with false pops one, so calls must come in pairs. A false call that follows no true call pops a
// cursor that someone else pushed.
void ThistogramWindowForm::setRecomputingLook(bool busy) {
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
    busyCaption_->setVisible(busy);
    // Raised so that neither side widget covers it.
    busyCaption_->raise();
    // Only hidden here; the finish step brings the labels back through showStatistics.
    if (busy) hideStatistics();
    originalDisplay_->setVisible(!busy);
    editedDisplay_->setVisible(!busy);
    // Both line colours follow channel_ on entry and on exit, so a showResults colour is replaced
    // by the next recomputation.
    originalDisplay_->setLineColor(channelColor(channel_));
    editedDisplay_->setLineColor(channelColor(channel_));
    // The channel cannot change while it is being counted.
    for (QAbstractButton* radio : channels_->buttons()) radio->setAttribute(Qt::WA_TransparentForMouseEvents, busy);
}

// The four integer statistics are written with IntToStr; mean, deviation, skewness and kurtosis
// are formatted by statisticText.
void ThistogramWindowForm::writeGrid(Tgrid& grid, const Thistogram_box_statistics& s) {
    grid.minimum->setText(qs(rtl::IntToStr(s.Minimum)));
    grid.maximum->setText(qs(rtl::IntToStr(s.Maximum)));
    grid.median->setText(qs(rtl::IntToStr(s.Median)));
    grid.mode->setText(qs(rtl::IntToStr(s.Mode)));
    grid.mean->setText(qs(statisticText(s.Mean)));
    grid.deviation->setText(qs(statisticText(s.StandardDeviation)));
    grid.skewness->setText(qs(statisticText(s.Skewness)));
    grid.kurtosis->setText(qs(statisticText(s.Kurtosis)));
}

// Writes from the stored results, not from the views, so it shows the last completed count or
// hand-over.
void ThistogramWindowForm::update_statistics() {
    writeGrid(*originalGrid_, original_.statistics);
    writeGrid(*editedGrid_, edited_.statistics);
}

void ThistogramWindowForm::hideStatistics() {
    for (auto* grid : {originalGrid_.get(), editedGrid_.get()})
        for (QLabel* label : grid->all()) label->setVisible(false);
}

void ThistogramWindowForm::showStatistics() {
    for (auto* grid : {originalGrid_.get(), editedGrid_.get()})
        for (QLabel* label : grid->all()) label->setVisible(true);
}

}  // namespace glimora
