/*
 * Runs the to-do list through an external batch driver and shows it in a frameless dialog that
 * moves between summary, running, done and cancelled states. The summary state reads the workflow
 * summary from configFile and fades the tools it does not use. Start shrinks the dialog, launches
 * the driver with a filtered environment, and feeds its standard output to TbatchProgress; each
 * done line it returns advances the title and progress bar. When the driver ends, the dialog
 * either closes as rejected after Cancel, or shows the outcome and a Close button. photosLeft then
 * reports which photos remain. summary_, progress_ and state_ are shared across these steps, and
 * summary_ is filled in the constructor before Start can run.
 */
#include "app/windows/batchProcessView.h"

#include <QCloseEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/windows/userPrompts.h"
#include "helpers/Lifeline.h"
#include "platform/rtl/FileNames.h"

namespace glimora {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

constexpr const char* BatchTitle = "Batch processing";
constexpr const char* ToolCaptions[7] = {"Color correction", "Rotate", "Resize", "Sharpen",
                                         "Noise removal",    "Black & white", "Watermark"};
constexpr int ButtonWidth = 140;
// Centres the 140 px buttons: the left edge sits at half the width left over beside them.
constexpr int ButtonX = (TbatchProcessView::DialogWidth - ButtonWidth) / 2;
// Cancel and Close share this height, which lies inside the shorter running layout.
constexpr int RunningButtonY = 80;

constexpr const char* DialogStyle = R"(
QDialog#batchProcessView { background: #1E1E1E; border: 1px solid #4A4A4A; }
QWidget#titleBar { background: #2B2B2B; }
QLabel { color: #C8C8C8; }
QLabel#title { color: #E8E8E8; font-weight: bold; }
QLabel.toolItem { color: #E0E0E0; background: #2C2C2C; border-radius: 4px; padding: 14px 4px; }
QLabel#doneText { color: #E0E0E0; }
QPushButton { background: #353535; color: #D8D8D8; border: 1px solid #4A4A4A; border-radius: 3px; padding: 5px 12px; }
QPushButton#startButton { background: #3C6E9E; color: white; font-weight: bold; }
QProgressBar { background: #161616; border: 1px solid #3A3A3A; color: #D8D8D8; text-align: center; }
QProgressBar::chunk { background: #3C6E9E; }
)";

// Each call installs a new effect; setGraphicsEffect deletes any effect the widget already had.
void setOpacity(QWidget* widget, qreal opacity) {
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(opacity);
    widget->setGraphicsEffect(effect);
}

}  // namespace

TbatchProcessView::TbatchProcessView(std::string workflowFile, std::string listFile, std::vector<std::string> photos,
                                     std::string programFolder, IuserPrompts& prompts, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      configFile(std::move(workflowFile)),
      listFile_(std::move(listFile)),
      photos_(std::move(photos)),
      programFolder_(std::move(programFolder)),
      prompts_(prompts),
      maara(int(photos_.size())) {
    setObjectName("batchProcessView");
    setStyleSheet(DialogStyle);
    setFixedSize(DialogWidth, DialogHeight);

    auto* titleBar = new QWidget(this);
    titleBar->setObjectName("titleBar");
    titleBar->setAttribute(Qt::WA_StyledBackground);
    titleBar->setGeometry(0, 0, DialogWidth, 36);
    title_ = new QLabel(BatchTitle, titleBar);
    title_->setObjectName("title");
    BitmapStateButton2 = new QPushButton("\u2715", titleBar);
    BitmapStateButton2->setObjectName("titleCloseButton");
    auto* titleRow = new QHBoxLayout(titleBar);
    titleRow->setContentsMargins(12, 2, 4, 2);
    titleRow->addWidget(title_, 1);
    titleRow->addWidget(BitmapStateButton2);

    toolRow_ = new QWidget(this);
    // The summary panel fills everything below the 36 px title bar. It is hidden while running, so
    // the progress bar and done text use the same area.
    toolRow_->setGeometry(0, 36, DialogWidth, DialogHeight - 36);
    buildSummary(toolRow_);

    progressBar_ = new QProgressBar(this);
    progressBar_->setGeometry(20, 50, DialogWidth - 40, 20);
    progressBar_->hide();
    doneText_ = new QLabel(this);
    doneText_->setObjectName("doneText");
    doneText_->setGeometry(20, 45, DialogWidth - 40, 24);
    doneText_->setAlignment(Qt::AlignCenter);
    doneText_->hide();
    BitmapStateButton1 = new QPushButton("Start", this);
    BitmapStateButton1->setObjectName("startButton");
    BitmapStateButton1->setGeometry(ButtonX, DialogHeight - 52, ButtonWidth, 34);
    BitmapStateButton3 = new QPushButton("Cancel", this);
    BitmapStateButton3->setObjectName("cancelButton");
    BitmapStateButton3->setGeometry(ButtonX, RunningButtonY, ButtonWidth, 34);
    BitmapStateButton3->hide();
    BitmapStateButton4 = new QPushButton("Close", this);
    BitmapStateButton4->setObjectName("closingButton");
    BitmapStateButton4->setGeometry(ButtonX, RunningButtonY, ButtonWidth, 34);
    BitmapStateButton4->hide();
    // Enter starts the batch: the start button is the default and takes the
    // focus when the dialog opens (the title bar's close button comes
    // first in the focus chain, and Enter on a focused button presses it).
    // While the batch runs Enter presses nothing: the cancel button takes
    // the focus once the start button hides, and a second Enter must not
    // cancel what the first one started.
    BitmapStateButton1->setDefault(true);
    BitmapStateButton1->setFocus();
    BitmapStateButton3->setAutoDefault(false);

    connect(BitmapStateButton1, &QPushButton::clicked, this, &TbatchProcessView::startBatch);
    connect(BitmapStateButton2, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(BitmapStateButton3, &QPushButton::clicked, this, &TbatchProcessView::cancelBatch);
    connect(BitmapStateButton4, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(&driver_, &QProcess::readyReadStandardOutput, this, &TbatchProcessView::driverOutput);
    connect(&driver_, &QProcess::finished, this, &TbatchProcessView::driverEnded);
    // A failed start emits no finished signal, so it needs its own way back to the summary.
    connect(&driver_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) driverFailedToStart();
    });

    showProcessingDetails();
}

TbatchProcessView::~TbatchProcessView() {
    // The dialog cannot close while the driver runs; should it go anyway,
    // the driver goes with it.
    if (driver_.state() != QProcess::NotRunning) {
        // Disconnecting first keeps finished, which waitForFinished can emit, from calling
        // driverEnded on a dialog being destroyed.
        driver_.disconnect(this);
        driver_.kill();
        driver_.waitForFinished();
    }
}

void TbatchProcessView::buildSummary(QWidget* panel) {
    auto* heading = new QLabel("Adjustments applied to every photo of the to-do list:", panel);
    auto* items = new QHBoxLayout;
    items->setSpacing(8);
    for (size_t i = 0; i < toolItems_.size(); ++i) {
        toolItems_[i] = new QLabel(ToolCaptions[i], panel);
        // The "class" property matches the QLabel.toolItem selector of the style sheet.
        toolItems_[i]->setProperty("class", "toolItem");
        toolItems_[i]->setAlignment(Qt::AlignCenter);
        items->addWidget(toolItems_[i]);
    }
    colourLine_ = new QLabel(panel);
    intentLine_ = new QLabel(panel);
    outputLine_ = new QLabel(panel);
    outputLine_->setWordWrap(true);
    auto* layout = new QVBoxLayout(panel);
    // The 70 px bottom margin keeps the summary clear of the Start button placed 52 px above the
    // bottom.
    layout->setContentsMargins(20, 16, 20, 70);
    layout->setSpacing(12);
    layout->addWidget(heading);
    layout->addLayout(items);
    layout->addSpacing(10);
    layout->addWidget(colourLine_);
    layout->addWidget(intentLine_);
    layout->addWidget(outputLine_);
    layout->addStretch(1);
}

void TbatchProcessView::showProcessingDetails() {
    summary_ = readBatchSummary(configFile);
    // toolsUsed[i] corresponds to ToolCaptions[i]; an unused tool is drawn at 15 % opacity, not
    // hidden.
    for (size_t i = 0; i < toolItems_.size(); ++i) setOpacity(toolItems_[i], summary_.toolsUsed[i] ? 1.0 : 0.15);
    // An empty profile name means no colour conversion, and the intent line is hidden.
    if (summary_.iccprofile.empty()) {
        colourLine_->setText("Color management: no conversion");
        intentLine_->hide();
    } else {
        colourLine_->setText("Color management: converted to " + qs(rtl::ExtractFileName(summary_.iccprofile)));
        QString intent = "Rendering Intent: " + qs(summary_.renderingIntent);
        if (summary_.blackPoint) intent += "  (black point compensation used)";
        intentLine_->setText(intent);
        intentLine_->show();
    }
    // With no output folder, each result is written beside its photo using BatchPostfix.
    const QString where = summary_.outputFolder.empty()
                              ? "into each photo's own folder with the postfix \"" + QString(BatchPostfix) + "\""
                              : "into " + qs(summary_.outputFolder);
    outputLine_->setText("Output: " + qs(summary_.formatName) + ", " + where);
}

void TbatchProcessView::startBatch() {
    cancelClicked = false;
    // cancelClicked is cleared before the count check, so an earlier cancel never rejects a new
    // run; with no photos, Start does nothing.
    if (maara <= 0) return;
    laskuri = 1;
    progress_ = TbatchProgress();
    state_ = Tstate::Running;
    setFixedSize(DialogWidth, RunningHeight);
    toolRow_->hide();
    doneText_->hide();
    // The maximum is one more than the photo count and the value starts at 1, so the bar shows a
    // first step before any photo is done. With 3 photos, the maximum is 4 and the bar is full
    // after the third done line.
    progressBar_->setMaximum(maara + 1);
    progressBar_->setValue(1);
    progressBar_->show();
    title_->setText(QString("Processing %1/%2").arg(laskuri).arg(maara));
    BitmapStateButton1->hide();
    BitmapStateButton3->show();
    BitmapStateButton2->hide();
    // Hiding and disabling the title's close button keeps the dialog from being rejected while the
    // driver runs.
    BitmapStateButton2->setEnabled(false);
    processFiles();
}

void TbatchProcessView::processFiles() {
    const auto argv = batchDriverArguments(programFolder_, configFile, listFile_, summary_.outputFolder,
                                           summary_.outputFormat);
    QStringList arguments;
    // argv[0] names the program, which start takes separately; only the entries after it become
    // arguments.
    for (size_t i = 1; i < argv.size(); ++i) arguments << qs(argv[i]);
    // The driver gets no input, and its errors are discarded; only standard output is read, as
    // progress.
    driver_.setStandardInputFile(QProcess::nullDevice());
    driver_.setStandardErrorFile(QProcess::nullDevice());
    // The driver inherits no descriptor of ours beyond its three standard
    // ones and this program's lifeline, through which it learns that the
    // program is gone: everything else closes at its exec (the pipe through
    // which a failed exec is reported is close-on-exec already).
    std::vector<std::string> inherited;
    for (const QString& entry : QProcess::systemEnvironment()) inherited.push_back(entry.toStdString());
    QStringList environment;
    for (const std::string& entry : helpers::environmentForChild(std::move(inherited), helpers::ChildStart::Forked))
        environment << qs(entry);
    driver_.setEnvironment(environment);
    // The modifier runs in the child between fork and exec.
    driver_.setChildProcessModifier([] { helpers::closeOnExecAllButLifeline(); });
    // ReadOnly opens no write channel to the driver.
    driver_.start(qs(argv[0]), arguments, QIODevice::ReadOnly);
}

void TbatchProcessView::driverOutput() {
    // Every done line that feed returns advances the display once.
    for (const auto& line : progress_.feed(driver_.readAllStandardOutput().toStdString())) showDone(line);
}

void TbatchProcessView::showDone(const TbatchProgress::Tdone& line) {
    // The title shows the driver's own counts, not laskuri.
    title_->setText(QString("Processing %1/%2").arg(line.done).arg(line.total));
    progressBar_->setValue(progressBar_->value() + 1);
    emit progressed(line.done, line.total);
}

void TbatchProcessView::driverFailedToStart() {
    prompts_.showError("The batch driver cannot be started: " + driver_.program() + "\n" + driver_.errorString());
    // Returning to the summary lets the user press Start again.
    showSummaryState();
}

void TbatchProcessView::showSummaryState() {
    state_ = Tstate::Summary;
    setFixedSize(DialogWidth, DialogHeight);
    progressBar_->hide();
    BitmapStateButton3->hide();
    toolRow_->show();
    BitmapStateButton1->show();
    BitmapStateButton2->setEnabled(true);
    BitmapStateButton2->show();
    BitmapStateButton1->setFocus();
    title_->setText(BatchTitle);
}

void TbatchProcessView::driverEnded() {
    // Output still unread when finished arrives is drained first, then finish yields any remaining
    // lines. This happens before the cancel check, so progressed is emitted for a cancelled run
    // too.
    driverOutput();
    for (const auto& line : progress_.finish()) showDone(line);
    // A cancelled run closes as rejected without computing an outcome; since state_ is not Done,
    // photosLeft then returns every photo.
    if (cancelClicked) {
        state_ = Tstate::Cancelled;
        done(QDialog::Rejected);
        return;
    }
    state_ = Tstate::Done;
    outcome_ = batchOutcome(photos_, progress_);
    progressBar_->hide();
    BitmapStateButton3->hide();
    BitmapStateButton2->setEnabled(true);
    title_->setText(BatchTitle);
    QString text;
    if (outcome_.complete) {
        text = QString("Done: %1 of %1 photos corrected.").arg(maara);
    } else {
        text = QString("Incomplete: %1 of %2 photos failed and got no output.").arg(outcome_.failed).arg(maara);
        // The driver gave up half way: its last line says why.
        if (progress_.doneLines() < maara && !progress_.lastLine().empty())
            text += "  " + qs(progress_.lastLine());
    }
    doneText_->setText(text);
    // Why photos were not run, where the driver said so.
    QStringList clashes;
    for (const auto& line : progress_.clashes()) clashes << qs(line);
    // With no clashes, the tooltip is empty and does not show.
    doneText_->setToolTip(clashes.join('\n'));
    doneText_->show();
    BitmapStateButton4->show();
    // Close becomes the default, so Enter now ends the dialog as accepted.
    BitmapStateButton4->setDefault(true);
    BitmapStateButton4->setFocus();
}

void TbatchProcessView::cancelBatch() {
    // Only the driver ends: the photo in progress is finished by its engine.
    cancelClicked = true;
    // Disabling Cancel stops repeated terminate calls; the driver's finished signal later leads to
    // driverEnded, which sees cancelClicked.
    BitmapStateButton3->setEnabled(false);
    driver_.terminate();
}

QString TbatchProcessView::titleText() const { return title_->text(); }
// A hidden done text reads as empty, so nothing from an earlier layout leaks out before a run is
// done.
QString TbatchProcessView::doneText() const { return doneText_->isHidden() ? QString() : doneText_->text(); }

std::vector<std::string> TbatchProcessView::photosLeft(bool savedPhotosRemove) const {
    // Only a finished, uncancelled run with savedPhotosRemove set shrinks the list to
    // outcome_.keptPhotos; in every other case the whole list is returned.
    if (state_ != Tstate::Done || !savedPhotosRemove) return photos_;
    return outcome_.keptPhotos;
}

}  // namespace glimora
