// The main window's commands outside the photo views and the tool groups:
// the inspection windows (loupe, histogram, colour picker), the output
// options (format popup, output folder, file name, colour management), the
// help popup, removing every photo, and the keyboard shortcuts.
#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <vector>

#include "app/core/outputOptionRules.h"
#include "app/core/toolWindowPlacement.h"
#include "app/widgets/ColorReadout.h"
#include "app/widgets/NavigatorView.h"
#include "app/widgets/PhotoView.h"
#include "app/windows/aboutBoxWindow.h"
#include "app/windows/colorManagementSection.h"
#include "app/windows/colorpickerWindow.h"
#include "app/windows/controlsViewU.h"
#include "app/windows/histogramWindow.h"
#include "app/windows/helpPopup.h"
#include "app/windows/keyboardShortcutFilter.h"
#include "app/windows/loupeWindow.h"
#include "app/windows/mainWindow.h"
#include "app/windows/outputFormatPopup.h"
#include "app/windows/removeAllQuestion.h"
#include "app/windows/toolList.h"
#include "helpers/HelperFunctions.h"
#include "platform/rtl/FileNames.h"

namespace glimora {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

QToolButton* barButton(QWidget* parent, const char* name, const QString& text, const QString& hint) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(hint);
    button->setCheckable(true);
    return button;
}

// Hides a shown inspection window, or shows it, placed the first time
// only; true when it is shown now.
bool toggleToolWindow(ToolWindowFrame* window, QToolButton* button, bool& placedOnce,
                      const std::function<QPoint()>& firstPlace) {
    if (window->isVisible()) {
        window->hide();
        button->setChecked(false);
        return false;
    }
    if (!placedOnce) {
        placedOnce = true;
        window->move(firstPlace());
    }
    window->show();
    button->setChecked(true);
    return true;
}

}  // namespace

void TmainWindowForm::buildCommands(QHBoxLayout* bar) {
    // Inspection windows on the left of the control bar.
    loupeButton_ = barButton(controlBar_, "loupebutton", tr("Loupe"), tr("Navigate the photo and zoom"));
    histogramButton_ = barButton(controlBar_, "ToolButton4", tr("Histogram"), tr("Histograms and statistics"));
    pickerButton_ = barButton(controlBar_, "ToolButton6", tr("Colour picker"), tr("Colour values under the pointer"));
    bar->insertWidget(0, loupeButton_);
    bar->insertWidget(1, histogramButton_);
    bar->insertWidget(2, pickerButton_);
    connect(loupeButton_, &QToolButton::clicked, this, [this] { runGuarded("loupe", [this] { toggleLoupe(); }); });
    connect(histogramButton_, &QToolButton::clicked, this,
            [this] { runGuarded("histogram", [this] { toggleHistogramWindow(); }); });
    connect(pickerButton_, &QToolButton::clicked, this,
            [this] { runGuarded("colour picker", [this] { toggleColorpickerWindow(); }); });

    // Help in the top bar, beside the open button.
    helpButton_ = new QToolButton(topBar_);
    helpButton_->setObjectName("ToolButton5");
    helpButton_->setText(tr("Help"));
    static_cast<QHBoxLayout*>(topBar_->layout())->insertWidget(1, helpButton_, 0, Qt::AlignLeft);
    helpPopup_ = new ThelpPopup(desktopUrlOpener(), this);
    connect(helpButton_, &QToolButton::clicked, this,
            [this] {
                helpPopup_->openAt(helpButton_->mapToGlobal(QPoint(0, helpButton_->height())));
                scheduleTestState();
            });
    connect(helpPopup_, &ThelpPopup::aboutRequested, this, [this] {
        TaboutBoxWindow about(rtl::IncludeTrailingPathDelimiter(helpers::programFolder()) + "glimora",
                              rtl::IncludeTrailingPathDelimiter(helpers::programFolder()), desktopUrlOpener(), this);
        about.exec();
    });

    // Output format.
    outputPopup_ = new ToutputFormatPopup(vtCPU_->outputControls, vtCPU_->outputAdjustmentsValues, this);
    extensionLabel_->setToolTip(tr("Output format and its options"));
    connect(extensionLabel_, &QPushButton::clicked, this, [this] { openOutputFormatPopup(); });
    connect(outputPopup_, &ToutputFormatPopup::extensionChanged, this,
            [this](const QString& extension) { extensionLabel_->setText(extension); });

    // Output folder: the input folder, or one the user chooses.
    folderChooser_ = new QToolButton(controlBar_);
    folderChooser_->setObjectName("Image2");
    folderChooser_->setText(QStringLiteral("..."));
    folderChooser_->setToolTip(tr("Choose the output folder"));
    bar->insertWidget(bar->indexOf(folderBox_) + 1, folderChooser_);
    otherFolderRadio_->setEnabled(true);
    connect(folderChooser_, &QToolButton::clicked, this, [this] { runGuarded("folder", [this] { chooseOutputFolder(); }); });
    connect(inputFolderRadio_, &QRadioButton::clicked, this, [this] { runGuarded("folder", [this] { inputFolderChosen(); }); });
    connect(otherFolderRadio_, &QRadioButton::clicked, this, [this] { runGuarded("folder", [this] { chooseOutputFolder(); }); });

    // A click into a name ending in "_vt" selects the name before it.
    nameBox_->installEventFilter(this);

    // The colour readout follows the pointer over either photo.
    originalView_->viewport()->installEventFilter(this);
    improvedView_->viewport()->installEventFilter(this);
    originalView_->viewport()->setMouseTracking(true);
    improvedView_->viewport()->setMouseTracking(true);

    // A processing run's finish refreshes an open histogram window.
    connect(vtCPU_.get(), &TmainWindowController::roadFinished, this, [this] { afterProcessingRun(); });

    shortcuts_ = new TkeyboardShortcutFilter(
        *this, [this] { return vtCPU_->anyTaskRunning() || screenLocked_; }, [this] { return batchDialogShown_; }, this);
}

void TmainWindowForm::buildColorManagementSection() {
    cmsSection_ = new TcolorManagementSection(vtCPU_->outputControls, vtCPU_->outputAdjustmentsValues,
                                              vtCPU_->outputICCprofileFile);
    toolColumn_->dock("colormanagement", cmsSection_);
    // The format may have become JPEG, and the popup's choices changed.
    connect(cmsSection_, &TcolorManagementSection::colorManagementSwitched, this, [this] { outputControlsChanged(); });
    showColorManagementIndicator();
}

void TmainWindowForm::showColorManagementIndicator() {
    toolColumn_->setIndicator("colormanagement",
                              vtCPU_->outputAdjustmentsValues.useCMS ? Tindicator::InUseLocked : Tindicator::NotInUse);
}

// ---- Output options ----

void TmainWindowForm::openOutputFormatPopup() {
    outputPopup_->syncFromControls();
    // Above the button, its right edge under the button's: inside the window.
    outputPopup_->adjustSize();
    const QPoint corner = extensionLabel_->mapToGlobal(QPoint(extensionLabel_->width(), 0));
    outputPopup_->openOutputFormatPopup(corner - QPoint(outputPopup_->width(), outputPopup_->height()));
}

void TmainWindowForm::inputFolderChosen() {
    auto& controls = vtCPU_->outputControls;
    controls.inputFolderChoice = true;
    controls.folderBoxText = vtCPU_->inputFolder;
    outputControlsChanged();
}

void TmainWindowForm::chooseOutputFolder() {
    auto& controls = vtCPU_->outputControls;
    const QString chosen =
        QFileDialog::getExistingDirectory(this, tr("Choose the output folder"), qs(vtCPU_->inputFolder));
    if (!chosen.isEmpty()) {
        controls.folderBoxText = rtl::IncludeTrailingPathDelimiter(chosen.toStdString());
        controls.inputFolderChoice = false;
    }
    // The other folder stays chosen only when it differs from the input folder.
    if (controls.folderBoxText == vtCPU_->inputFolder) controls.inputFolderChoice = true;
    outputControlsChanged();
}

// ---- Inspection windows ----

QPoint TmainWindowForm::openingPlace(const QWidget* window, QPoint usual) const {
    // Every tool window of this one that is on the screen: the other
    // inspection windows, the equaliser, the template manager.
    std::vector<QRect> shown;
    for (const QWidget* other : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (other != window && other->isWindow() && other->windowType() == Qt::Tool && other->isVisible())
            shown.push_back(other->frameGeometry());
    return toolWindowOpening(usual, window->size(), screen()->availableGeometry(), shown);
}

// The loupe is made on first use, where the road that asks for it puts it.
void TmainWindowForm::makeLoupe(QPoint place) {
    if (loupe_) return;
    loupe_ = new TloupeWindow(*this, this);
    loupe_->setEditedView(improvedView_);
    loupe_->move(openingPlace(loupe_, place));
    connect(loupe_, &TloupeWindow::closed, this, [this] { loupeButton_->setChecked(false); });
}

void TmainWindowForm::toggleLoupe() {
    makeLoupe(loupePlacementByButton(frameGeometry(), bottomPanel_->y(), TloupeWindow::windowSize));
    loupe_->setVisible(!loupe_->isVisible());
    loupeButton_->setChecked(loupe_->isVisible());
}

void TmainWindowForm::showLoupe() {
    makeLoupe(loupePlacementByShortcut(frameGeometry(), TloupeWindow::windowSize));
    if (!loupe_->isVisible()) loupe_->show();
    loupeButton_->setChecked(true);
}

void TmainWindowForm::toggleHistogramWindow() {
    if (!histogramWindow_) {
        histogramWindow_ = new ThistogramWindowForm(this);
        histogramWindow_->setViews(originalView_, improvedView_);
        connect(histogramWindow_, &ThistogramWindowForm::closed, this, [this] { histogramButton_->setChecked(false); });
    }
    const auto place = [this] {
        return openingPlace(histogramWindow_, histogramWindowPlacement(frameGeometry(), photosPanel_->size(),
                                                                       ThistogramWindowForm::windowSize));
    };
    if (toggleToolWindow(histogramWindow_, histogramButton_, histogramWindowShowed_, place))
        histogramWindow_->updateHistograms();
}

void TmainWindowForm::toggleColorpickerWindow() {
    if (!pickerWindow_) {
        pickerWindow_ = new TcolorpickerWindowForm(this);
        connect(pickerWindow_, &TcolorpickerWindowForm::closed, this, [this] { pickerButton_->setChecked(false); });
    }
    toggleToolWindow(pickerWindow_, pickerButton_, colorpickerWindowShowed_, [this] {
        return openingPlace(pickerWindow_, colorpickerWindowPlacement(frameGeometry(), photosPanel_->size(),
                                                                      TcolorpickerWindowForm::windowSize));
    });
}

void TmainWindowForm::showColorsUnder(QPoint viewportPoint) {
    if (!pickerWindow_ || !pickerWindow_->isVisible()) return;
    // The views show the same part of their photos at the same zoom: the
    // pointer's place inside either view is read in both.
    const auto readout = readColors(*originalView_, *improvedView_, viewportPoint);
    if (!readout) return;
    pickerWindow_->setPositionValues(readout->position.x(), readout->position.y());
    pickerWindow_->setRGBvalues(readout->original.r, readout->original.g, readout->original.b, readout->edited.r,
                                readout->edited.g, readout->edited.b);
}

void TmainWindowForm::afterProcessingRun() {
    if (!histogramWindow_ || !histogramWindow_->isVisible()) return;
    // A road ends inside its task's finish, while the task still counts as
    // running: recount once the finish is over and the views show the new
    // photos, before a remembered processing request takes them away again.
    QTimer::singleShot(0, this, [this] {
        if (histogramWindow_->isVisible() && !vtCPU_->anyTaskRunning() && !histogramWindow_->isRecomputing())
            histogramWindow_->updateHistograms();
    });
}

// ---- Removing every photo ----

void TmainWindowForm::removeAllPhotos() {
    thumbnailsPanel_->setEnabled(false);
    // The strip's bar stays: its count, batch save and the after-saving choice.
    if (askRemoveAllPhotos(this)) vtCPU_->removeAllFromList();
    thumbnailsPanel_->setEnabled(true);
}

// ---- Keyboard shortcut targets ----

void TmainWindowForm::hideThumbnails() {
    thumbnailsPanel_->setVisible(false);
    bottomPanel_->setFixedHeight(62);
}

void TmainWindowForm::loadNextPhoto() { vtCPU_->loadNextThumb(thumbnailsPanel_->isVisible()); }

void TmainWindowForm::loadPreviousPhoto() { vtCPU_->loadPrevThumb(); }

void TmainWindowForm::save() { saveCommand(); }

void TmainWindowForm::rotateRight() {
    runGuarded("rotate", [this] { vtCPU_->panel.rotateRightClick(); });
    controlsView_->refresh();
}

void TmainWindowForm::rotateLeft() {
    runGuarded("rotate", [this] { vtCPU_->panel.rotateLeftClick(); });
    controlsView_->refresh();
}

std::string TmainWindowForm::activeToolGroup() const {
    const TactiveTools& t = vtCPU_->panel.tools;
    if (t.toolsVisibleColor) return "color";
    if (t.toolsVisibleRotate) return "rotate";
    if (t.toolsVisibleResize) return "resize";
    if (t.toolsVisibleCrop) return "crop";
    if (t.toolsVisibleSharpen) return "sharpen";
    if (t.toolsVisibleDenoise) return "denoise";
    if (t.toolsVisibleRedeye) return "redeye";
    return {};
}

// Every popup counts: the output format, help and template popups and the
// menus (after saving, the strip's photo menu, the panel's size list).
bool TmainWindowForm::anyPopupOpen() const { return QApplication::activePopupWidget() != nullptr; }

void TmainWindowForm::closePopups() {
    // Popups open on top of each other; each close uncovers the next.
    while (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        if (popup->isVisible()) popup->hide();  // a popup that refused to close
    }
}

bool TmainWindowForm::toolsActivatedOnce() const { return vtCPU_->panel.tools.toolsVisibile; }

void TmainWindowForm::endToolGroups() {
    TactiveTools& t = vtCPU_->panel.tools;
    t.toolsVisibleColor = t.toolsVisibleRotate = t.toolsVisibleResize = t.toolsVisibleCrop = t.toolsVisibleSharpen =
        t.toolsVisibleDenoise = t.toolsVisibleRedeye = false;
    vtCPU_->panel.hideTools();
    controlsView_->refresh();
}

double TmainWindowForm::editedViewZoom() const { return improvedView_->zoom(); }

void TmainWindowForm::showLoupeZoom(int zoom) {
    if (loupe_) loupe_->showZoom(zoom);
}

void TmainWindowForm::scrollEditedView(int dx, int dy) {
    improvedView_->setViewXY(improvedView_->viewX() + dx, improvedView_->viewY() + dy);
    move_views("IMPROVED");
}

void TmainWindowForm::openPhotos() { openCommand(); }

void TmainWindowForm::fitViewsOnce() {
    setViewsZoom(0, false, true);
    originalView_->setAutoFit(false);
    improvedView_->setAutoFit(false);
}

}  // namespace glimora
