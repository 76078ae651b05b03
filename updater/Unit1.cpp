#include "updater/Unit1.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <algorithm>
#include <climits>

#include "helpers/CommandLine.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/SysUtils.h"
#include "platform/webupdate/WebUpdateError.h"
#include "updater/DisplayText.h"
#include "updater/StatusLine.h"
#include "updater/WinExec.h"
#include "updater/WindowArt.h"
#include "updater/almdevbuttonutils.h"

namespace {

const QString Caption = "Vantorell Glimora Software Update";
const QString CaptionAvailable = "Vantorell Glimora Software Update Available";
const QString CheckingText = "Checking fo new software...";
const QString LatestText = "You are using the latest version of Vantorell Glimora";
// Our own texts: a failed check or update is never reported as success.
const QString CheckFailedText = "Could not check for new software";
const QString UpdateFailedText = "The update could not be installed";
const QString InterruptedUpdateText = "An interrupted update waits for someone who can write the folder ";

constexpr int DestroyPollMilliseconds = 100;

// Where the pictures and the status line sit: the suite's mark at the
// left and the release picture at the right, the status line centred
// between them so that it lines up with the busy sign and the button.
constexpr int PictureMargin = 8;
constexpr int PictureSize = 48;
constexpr int StatusLeft = PictureMargin + PictureSize + 8;
constexpr int StatusWidth = TGlimoraUpdate::ClientWidth - 2 * StatusLeft;
constexpr int FrameInset = 2;
const QColor FrameColour(60, 60, 60);
// The short window grows for a status text of more lines than it holds,
// keeping this much room above and below it.
constexpr int StatusPadding = 6;
// The tall window's notes, which a status text of more lines than fit
// beside the pictures pushes down, keeping at least a third of their room.
constexpr int NotesLeft = 10;
constexpr int NotesLabelTop = 70;
constexpr int MemoTop = 94;
constexpr int MemoHeight = 340;
constexpr int MaxStatusGrowth = MemoHeight * 2 / 3;
constexpr int MaxShortHeight = TGlimoraUpdate::ReleaseHeight / 2;

// A failure's text, and where its log is when that is not beside the
// program (the program folder could not take it): the user is told where
// to look. A failed update says where its log is wherever it is.
QString withLogPlace(const QString& text, const std::string& logFile, const std::string& programFolder,
                     bool evenBesideTheProgram = false) {
    if (logFile.empty()) return text;
    const std::string logFolder = rtl::ExcludeTrailingPathDelimiter(rtl::ExtractFilePath(logFile));
    if (!evenBesideTheProgram && logFolder == rtl::ExcludeTrailingPathDelimiter(programFolder)) return text;
    return text + ". The log is in " + displayText(logFolder);
}

// What a failed update shows: its reason, and where the log tells more.
QString updateFailure(const std::exception& failure) {
    // Another update came since the start: what stands in its way.
    if (dynamic_cast<const webupdate::EUpdateInTheWay*>(&failure))
        return UpdateFailedText + ". " + displayText(failure.what());
    if (const auto* unwritable = dynamic_cast<const webupdate::EFolderNotWritable*>(&failure))
        return UpdateFailedText + ": the folder " + displayText(unwritable->folder()) + " cannot be written";
    return UpdateFailedText + ": " + displayText(failure.what());
}

QString joinedLines(const std::vector<std::string>& lines) {
    QStringList shown;
    for (const std::string& line : lines) shown << displayText(line);
    return shown.join(u'\n');
}

}  // namespace

TGlimoraUpdate::TGlimoraUpdate(TUpdaterOptions options, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      options_(std::move(options)) {
    WebUpdate1.URL = options_.controlFileUrl;
    WebUpdate1.PublicKeyFile = options_.publicKeyFile;
    WebUpdate1.AppFolder = options_.programFolder;
    WebUpdate1.OnFileProgress = [this](const std::string& name, int64_t position, int64_t size) {
        WebUpdate1FileProgress(name, position, size);
    };
    WebUpdate1.OnAppRestart = [this](bool& allow) { WebUpdate1AppRestart(allow); };
    WebUpdate1.OnDownloadedWhatsNew = [this](const std::string& text, int& res) {
        WebUpdate1DownloadedWhatsNew(text, res);
    };
    buildControls();
    FormCreate();
}

TGlimoraUpdate::~TGlimoraUpdate() { FormDestroy(); }

void TGlimoraUpdate::buildControls() {
    setWindowTitle(Caption);
    mark_ = productMark();
    setWindowIcon(mark_);
    setAutoFillBackground(true);
    setPalette(panelPalette(palette()));

    spSkinShadowLabel10 = new TStatusLine(this);

    JvGIFAnimator1 = new QProgressBar(this);
    JvGIFAnimator1->setGeometry(159, 40, 200, 12);
    JvGIFAnimator1->setRange(0, 0);  // runs until stopped
    JvGIFAnimator1->setTextVisible(false);

    Image1 = new QLabel(this);
    Image1->setGeometry(ClientWidth - PictureMargin - PictureSize, PictureMargin, PictureSize, PictureSize);
    Image1->setPixmap(releasePicture());
    Image1->hide();

    spSkinShadowLabel11 = new QLabel("Release Notes:", this);
    spSkinShadowLabel11->setGeometry(NotesLeft, NotesLabelTop, 200, 20);
    spSkinShadowLabel11->setTextFormat(Qt::PlainText);
    spSkinShadowLabel11->hide();

    JvMemo1 = new QPlainTextEdit(this);
    JvMemo1->setGeometry(NotesLeft, MemoTop, ClientWidth - 2 * NotesLeft, MemoHeight);
    JvMemo1->setReadOnly(true);
    JvMemo1->setTextInteractionFlags(Qt::TextSelectableByMouse);  // read-only, no caret
    JvMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    spSkinGauge1 = new QProgressBar(this);
    spSkinGauge1->setGeometry(10, 444, ClientWidth - 20, 22);
    spSkinGauge1->setRange(0, 100);
    spSkinGauge1->setFormat("Downloading");
    spSkinGauge1->hide();

    spSkinXFormButton2 = new QPushButton("Update and Restart", this);
    spSkinXFormButton2->setGeometry(184, 480, 150, 34);
    DisableSkinButton(spSkinXFormButton2);
    connect(spSkinXFormButton2, &QPushButton::clicked, this, [this] { spSkinXFormButton2Click(); });
}

void TGlimoraUpdate::FormCreate() {
    appstarted = false;
    spSkinShadowLabel10->setText(CheckingText);
    setWindowHeight(CheckingHeight);
    // Nothing to check with: the failure is all there is to show. An update
    // left half done: no update can be offered or denied before it is
    // finished, by someone who can write the folder, or, where it names
    // files not proven the update's, examined by its writer or an
    // administrator (the log says which files). Another update that
    // holds the folder, or may hold it: none can be installed now, so none
    // is offered; the text says what stands in the way and who clears it.
    QString instead;
    if (!options_.startupFailure.empty())
        instead = QString::fromStdString(options_.startupFailure);
    else if (!options_.journalKept.empty())
        instead = withLogPlace(displayText(options_.journalKept), options_.recoveryLogFile, options_.programFolder,
                               true);
    else if (options_.interruptedUpdateWaits)
        instead = withLogPlace(InterruptedUpdateText + displayText(options_.programFolder), options_.recoveryLogFile,
                               options_.programFolder);
    else if (!options_.updateInTheWay.empty())
        instead = withLogPlace(displayText(options_.updateInTheWay), options_.recoveryLogFile, options_.programFolder);
    if (!instead.isEmpty()) {
        appstarted = true;
        stopBusySign();
        setStatus(instead);
        if (options_.restartApp) startGlimora();
    }
    const QRect screenArea = screen()->geometry();
    move(screenArea.x() + (screenArea.width() - width()) / 2, screenArea.y() + (screenArea.height() - height()) / 2);
}

void TGlimoraUpdate::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Without a window manager a window may never be activated: the
    // first showing counts as an activation.
    QMetaObject::invokeMethod(
        this, [this] { FormActivate(); }, Qt::QueuedConnection);
}

void TGlimoraUpdate::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TGlimoraUpdate::FormActivate() {
    if (appstarted) return;
    JvThread1.Execute(
        this, [this] { startUpdate(); }, [this] { JvThread1Finish(); });
}

void TGlimoraUpdate::startUpdate() {
    try {
        if (WebUpdate1.NewVersionAvailable(false)) {
            const QString version = displayText(WebUpdate1.NewVersionInfo());
            const QString notes = joinedLines(WebUpdate1.NewWhatsNew(false));
            postToWindow([this, version, notes] { showReleaseAvailable(version, notes); });
            return;
        }
        postToWindow([this] { showNothingToInstall(LatestText); });
    } catch (...) {
        // The component has logged why.
        const QString text = withLogPlace(CheckFailedText, WebUpdate1.LogFileWritten(), options_.programFolder);
        postToWindow([this, text] { showNothingToInstall(text); });
    }
    if (options_.restartApp && !JvThread1.Terminated()) startGlimora();
}

void TGlimoraUpdate::JvThread1Finish() { appstarted = true; }

void TGlimoraUpdate::showReleaseAvailable(const QString& version, const QString& notes) {
    stopBusySign();
    setWindowTitle(CaptionAvailable);
    JvMemo1->setPlainText(notes);
    spSkinShadowLabel11->show();
    spSkinShadowLabel10->setText("A version " + version + " of Vantorell Glimora is available!");
    EnableSkinButton(spSkinXFormButton2);
    setWindowHeight(ReleaseHeight);
    const double screenHeight = screen()->geometry().height();
    move(x(), int(rtl::roundHalfEven(screenHeight / 2 - height() / 2.0)));
    Image1->show();
    bringToFront();
}

void TGlimoraUpdate::showNothingToInstall(const QString& status) {
    stopBusySign();
    Image1->hide();
    setWindowTitle(Caption);
    spSkinShadowLabel11->hide();
    spSkinShadowLabel10->setText(status);
    setWindowHeight(CheckingHeight);
    bringToFront();
}

void TGlimoraUpdate::stopBusySign() {
    JvGIFAnimator1->setRange(0, 1);
    JvGIFAnimator1->hide();
}

void TGlimoraUpdate::setStatus(const QString& text) {
    spSkinShadowLabel10->setText(text);
    arrangeStatusLine();
}

void TGlimoraUpdate::setWindowHeight(int height) {
    tall_ = height == ReleaseHeight;
    setFixedSize(ClientWidth, height);
    arrangeStatusLine();
}

// Every status text is shown whole: the status line is as high as its
// text needs, and what is below it makes room.
void TGlimoraUpdate::arrangeStatusLine() {
    const int needed = spSkinShadowLabel10->heightForWidth(StatusWidth);
    JvMemo1->setVisible(tall_);  // a grown short window shows no empty notes
    if (tall_) {
        // Beside the pictures, two lines; more push the notes down.
        const int statusHeight = std::clamp(needed, PictureSize, PictureSize + MaxStatusGrowth);
        spSkinShadowLabel10->setGeometry(StatusLeft, PictureMargin, StatusWidth, statusHeight);
        const int shift = statusHeight - PictureSize;
        spSkinShadowLabel11->move(NotesLeft, NotesLabelTop + shift);
        JvMemo1->setGeometry(NotesLeft, MemoTop + shift, ClientWidth - 2 * NotesLeft, MemoHeight - shift);
    } else if (!JvGIFAnimator1->isHidden()) {  // above the busy sign
        spSkinShadowLabel10->setGeometry(StatusLeft, 6, StatusWidth, 30);
    } else {
        // Alone in the short window: in its middle, not stuck to the top;
        // the window grows for more lines than it holds.
        const int windowHeight =
            std::clamp(needed + 2 * (FrameInset + StatusPadding), CheckingHeight, MaxShortHeight);
        if (windowHeight != height()) setFixedSize(ClientWidth, windowHeight);
        spSkinShadowLabel10->setGeometry(StatusLeft, FrameInset, StatusWidth, windowHeight - 2 * FrameInset);
    }
}

void TGlimoraUpdate::paintEvent(QPaintEvent*) {
    // The frame follows the window's height, so that the short window is
    // closed at the bottom as well.
    QPainter painter(this);
    painter.setPen(FrameColour);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(FrameInset, FrameInset, -FrameInset - 1, -FrameInset - 1));
    painter.drawPixmap(PictureMargin, PictureMargin, mark_);
}

void TGlimoraUpdate::bringToFront() {
    show();
    raise();
    activateWindow();
}

void TGlimoraUpdate::startGlimora() {
    helpers::TCommandLine command;
    command.arg(rtl::IncludeTrailingPathDelimiter(options_.programFolder) + webupdate::TWebUpdate::ApplicationName);
    WinExecNoWait(command);
}

void TGlimoraUpdate::spSkinXFormButton2Click() {
    DisableSkinButton(spSkinXFormButton2);
    // A bar with no value shows no text: at 0 it says "Downloading" before
    // the first byte comes.
    spSkinGauge1->setValue(0);
    spSkinGauge1->show();
    // Ending the running glimora is part of the update: only after the
    // release has been downloaded and verified.
    updateThread_.Execute(
        this,
        [this] {
            try {
                WebUpdate1.DoUpdate();
                postToWindow([this] {
                    emit updateFinished(true);
                    close();  // glimora runs the new release now
                });
            } catch (const std::exception& failure) {
                showUpdateFailedLater(updateFailure(failure));
            } catch (...) {
                showUpdateFailedLater(UpdateFailedText);
            }
        },
        [] {});
}

void TGlimoraUpdate::showUpdateFailedLater(const QString& reason) {
    const QString text = withLogPlace(reason, WebUpdate1.LogFileWritten(), options_.programFolder, true);
    postToWindow([this, text] {
        spSkinGauge1->hide();
        setStatus(text);
        emit updateFinished(false);
    });
}

void TGlimoraUpdate::WebUpdate1FileProgress(const std::string&, int64_t position, int64_t size) {
    const int maximum = int(std::min<int64_t>(size, INT_MAX));
    const int value = int(std::min<int64_t>(position, maximum));
    postToWindow([this, maximum, value] {
        spSkinGauge1->setMaximum(maximum);
        spSkinGauge1->setValue(value);
    });
}

void TGlimoraUpdate::WebUpdate1AppRestart(bool& allow) { allow = true; }

void TGlimoraUpdate::WebUpdate1DownloadedWhatsNew(const std::string&, int& res) { res = 1; }

void TGlimoraUpdate::postToWindow(std::function<void()> step) {
    QMetaObject::invokeMethod(
        this,
        [this, step = std::move(step)] {
            if (!destroying_) step();
        },
        Qt::QueuedConnection);
}

void TGlimoraUpdate::FormDestroy() {
    destroying_ = true;
    // A running check or download is told to stop (curl gives up at its
    // next progress call); the window stays until both threads are gone,
    // because they use the component it owns.
    JvThread1.Terminate();
    updateThread_.Terminate();
    WebUpdate1.Abort();
    while (!JvThread1.Gone() || !updateThread_.Gone()) {
        QThread::msleep(DestroyPollMilliseconds);
        QCoreApplication::processEvents();
    }
    JvThread1.WaitFor();
    updateThread_.WaitFor();
}
