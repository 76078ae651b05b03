#include "app/windows/mainWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>
#include <optional>

#include "app/core/fileDialogFilters.h"
#include "app/core/openDialogStart.h"
#include "app/core/outputOptionRules.h"
#include "app/core/windowMetrics.h"
#include "app/widgets/ControlLooks.h"
#include "app/widgets/PhotoView.h"
#include "app/windows/controlsViewU.h"
#include "app/windows/eqWindow.h"
#include "app/windows/colorManagementSection.h"
#include "app/windows/loupeWindow.h"
#include "app/windows/outputFormatPopup.h"
#include "app/windows/toolList.h"
#include "app/widgets/StatusBox.h"
#include "app/widgets/ThumbnailLoader.h"
#include "helpers/HelperFunctions.h"
#include "platform/rtl/FileNames.h"

namespace glimora {

namespace {

// The icon box that each to-do entry draws into; an item is 12 px wider and 30 px taller, to leave
// room for its caption.
constexpr int ThumbnailWidth = 150;
constexpr int ThumbnailHeight = 75;
// Both the tool column and its toggle use this width, so the toggle lines up above the column.
constexpr int ToolColumnWidth = 380;
// The output folder and name boxes at the smallest window width.
constexpr int ControlBarBoxMinimumWidth = 60;
// The status while only the to-do list's pictures are read, with no road
// running: the list's own, not the text of loading a photo.
constexpr const char* ListStatusKey = "Loading Thumbnails";

QString qs(const std::string& text) { return QString::fromStdString(text); }

// For whole-program tests: tells of every key the user lets go of anywhere
// in the program, so that a test can send one last key and know, once the
// state names it, that the keys it sent before have all been handled.
class KeyReleaseWatcher : public QObject {
public:
    // Reports each key release to the callback; it is installed on qApp only when the test state
    // is on.
    KeyReleaseWatcher(std::function<void(int)> released, QObject* parent)
        : QObject(parent), released_(std::move(released)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Auto-repeat releases are skipped, so a key held down reports one release.
        if (event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat())
            released_(static_cast<QKeyEvent*>(event)->key());
        // The watcher only looks on: each event goes on to its target.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(int)> released_;
};

// The test state names where controls are on the screen: a window that the
// window manager moves or resizes after it is shown must have its places
// written again, or a click would land where the window was.
class WindowGeometryWatcher : public QObject {
public:
    WindowGeometryWatcher(std::function<void()> changed, QObject* parent)
        : QObject(parent), changed_(std::move(changed)) {}

protected:
    // Only top-level windows count. Show is included, so the first placement is written too.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show) && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow())
            changed_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> changed_;
};

// The file dialogs keep the platform's light face, with dark labels; a
// message box one of them opens (a folder typed that does not exist) is
// dark as every message box is, and so needs its light text back.
const char* kStyleSheet = R"(
glimora--TmainWindowForm, QWidget#workArea, QWidget#startScreen { background: #1B1B1B; color: #C8C8C8; }
QFrame#topBar, QWidget#controlBar, QWidget#todoHeader { background: #262626; color: #C8C8C8; }
QWidget#photosPanel, QWidget#thumbnailsPanel, QListWidget#thumbnails { background: #1B1B1B; color: silver; border: none; }
QListWidget#thumbnails::item:selected { background: #3E3E3E; color: white; }
QScrollArea#toolColumn, QWidget#toolList { background: #202020; border: none; }
QLabel { color: #C8C8C8; }
QLabel#dropArea { border: 2px dashed #5A5A5A; border-radius: 12px; color: #9A9A9A; font-size: 18px; }
QLabel#savedNotice { background: #2E6B30; color: white; padding: 2px 8px; border-radius: 3px; }
QLabel#photoName { color: white; font-weight: bold; }
QFrame#statusBox { background: #303030; border: 1px solid #505050; border-radius: 4px; }
QFrame#statusSegments { background: #202020; border: 1px solid #101010; }
QPushButton, QToolButton { background: #353535; color: #D8D8D8; border: 1px solid #4A4A4A; border-radius: 3px; padding: 4px 10px; }
QWidget#controlBar QPushButton, QWidget#controlBar QToolButton { padding: 4px 6px; }
QPushButton#saveButton { background: #3C6E9E; color: white; font-weight: bold; }
QPushButton#saveButton:disabled { background: #29323B; color: #5F6A75; border: 1px solid #333B43; }
QWidget#sectionHeaderRow { background: #2A2A2A; border: none; border-bottom: 1px solid #1B1B1B; }
QPushButton#sectionHeader, QToolButton#sectionIndicator { text-align: left; background: transparent; border: none; padding: 6px 10px; }
QLineEdit { background: #2D2D2D; color: #E0E0E0; border: 1px solid #4A4A4A; padding: 2px 4px; }
QRadioButton { color: #C8C8C8; }
QMessageBox { background: #262626; }
QMessageBox QLabel { color: #E0E0E0; }
QFileDialog QLabel { color: #1A1A1A; }
QFileDialog QMessageBox QLabel { color: #E0E0E0; }
QFileDialog QLineEdit { background: #FFFFFF; color: #1A1A1A; border: 1px solid #9A9A9A; }
QFileDialog QToolButton { padding: 2px; }
)";

// The hour-glass while the window is locked; the arrow with the hour-glass
// while the to-do list's pictures are read behind a window that answers.
void setBusyCursor(bool locked, bool loadingInBackground = false) {
    // The override cursor is a stack; this keeps it to one entry.
    static std::optional<Qt::CursorShape> shown;
    // Locked wins over loading: a locked window that is also loading thumbnails shows the
    // hour-glass.
    std::optional<Qt::CursorShape> wanted;
    if (locked)
        wanted = Qt::WaitCursor;
    else if (loadingInBackground)
        wanted = Qt::BusyCursor;
    // A repeated request changes nothing, so repeated calls do not add entries to the stack.
    if (wanted == shown) return;
    // Example: loading only, then locked, then neither. The first call pushes the busy arrow, the
    // second changes the top entry to the hour-glass, and the third pops it.
    if (!wanted)
        QApplication::restoreOverrideCursor();
    else if (!shown)
        QApplication::setOverrideCursor(*wanted);
    else
        QApplication::changeOverrideCursor(*wanted);
    shown = wanted;
}

// A to-do list entry's picture centred in the thumbnail box; until it is
// read (or when it cannot be), an empty frame holds its place.
QIcon thumbnailIcon(const QImage& picture) {
    QPixmap icon(ThumbnailWidth, ThumbnailHeight);
    // The empty area around a smaller picture matches the strip's background.
    icon.fill(QColor(0x1B, 0x1B, 0x1B));
    QPainter painter(&icon);
    if (picture.isNull()) {
        painter.setPen(QColor(0x4A, 0x4A, 0x4A));
        painter.setBrush(QColor(0x2A, 0x2A, 0x2A));
        // With the pen's extra pixel, the frame covers 100 by 67 pixels, leaving 25 px on each
        // side and 4 px above and below.
        painter.drawRect(QRect(25, 4, ThumbnailWidth - 51, ThumbnailHeight - 9));
    } else {
        // A smaller picture is centred; for example, a 100 by 75 picture lands at x 25, y 0.
        painter.drawImage((ThumbnailWidth - picture.width()) / 2, (ThumbnailHeight - picture.height()) / 2, picture);
    }
    painter.end();
    QIcon framed(icon);
    // The same picture when selected, and while a run locks the strip: Qt
    // would tint it or turn it grey, and the strip would flash at every run
    // (the captions still dim).
    framed.addPixmap(icon, QIcon::Selected);
    framed.addPixmap(icon, QIcon::Disabled);
    return framed;
}

// A label given only an object name; its text is set later, from the photo's details.
QLabel* infoLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    return label;
}

}  // namespace

// The controller is built before any widget, because buildAdjustmentPanel needs its panel and the
// callbacks need setView to have run.
TmainWindowForm::TmainWindowForm(std::unique_ptr<IphotoProcessor> processor, std::vector<std::string> commandLine,
                                 QWidget* parent)
    : QWidget(parent), commandLine_(std::move(commandLine)) {
    // Settings are kept under the name "Glimora"; the program folder is passed with a trailing
    // path delimiter.
    vtCPU_ = std::make_unique<TmainWindowController>(
        std::move(processor), std::make_unique<TapplicationSettings>("Glimora", true),
        rtl::IncludeTrailingPathDelimiter(helpers::programFolder()));
    vtCPU_->setView(this);
    // Connected before the window exists on screen, so every run writes the test state when it
    // ends.
    connect(vtCPU_.get(), &TmainWindowController::roadFinished, this, [this] {
        writeTestState();
        // Once more after a request that waited for this run has started.
        scheduleTestState();
    });
    // The test hooks exist only when the variable is set. They are children of testStateHooks_, so
    // the destructor can remove all of them with one delete.
    if (!qEnvironmentVariableIsEmpty("GLIMORA_TEST_STATE")) {
        testStateHooks_ = new QObject(this);
        qApp->installEventFilter(new KeyReleaseWatcher(
            [this](int key) {
                // A release of the same key as last time leaves the state's lastKeyReleased
                // unchanged, so no write is scheduled for it.
                if (key == lastKeyReleased_) return;
                lastKeyReleased_ = key;
                scheduleTestState();
            },
            testStateHooks_));
        connect(qApp, &QApplication::focusChanged, testStateHooks_, [this] { scheduleTestState(); });
        qApp->installEventFilter(new WindowGeometryWatcher([this] { scheduleTestState(); }, testStateHooks_));
    }

    setWindowTitle("GLIMORA PRO");
    setStyleSheet(withControlLooks(kStyleSheet));
    setAcceptDrops(true);
    setMinimumSize(minimumWindowWidth, minimumWindowHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildTopBar();
    layout->addWidget(topBar_);
    stack_ = new QStackedWidget(this);
    stack_->addWidget(buildStartScreen());
    stack_->addWidget(buildWorkArea());
    layout->addWidget(stack_, 1);
    layout->addWidget(buildBottomPanel());
    statusBox_ = new StatusBox(this);

    // The window is sized by initialWindowGeometry and centred on the primary screen, whatever
    // screen the pointer is on.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const TwindowGeometry geometry = initialWindowGeometry(screen.width(), screen.height());
    resize(geometry.width, geometry.height);
    move(screen.center() - QPoint(geometry.width / 2, geometry.height / 2));
    if (geometry.maximized) setWindowState(windowState() | Qt::WindowMaximized);
    // The window opens on the start screen; showWorkView switches away from it later.
    layoutStartScreen();
}

TmainWindowForm::~TmainWindowForm() {
    // The test state's hooks call into this window; the focus and the
    // windows still change while its widgets go, after this destructor.
    delete testStateHooks_;
    // Workers still hold the engine: let them end before anything goes.
    vtCPU_->waitForWorkers();
    // Pops any override cursor that is still pushed, since setBusyCursor's static record knows
    // whether one is.
    setBusyCursor(false);
}

// Building the window.

void TmainWindowForm::buildTopBar() {
    topBar_ = new QFrame(this);
    topBar_->setObjectName("topBar");
    auto* row = new QHBoxLayout(topBar_);
    row->setContentsMargins(6, 2, 0, 2);
    openButton_ = new QToolButton(topBar_);
    openButton_->setObjectName("openButton");
    openButton_->setText(tr("Open photos"));
    connect(openButton_, &QToolButton::clicked, this, [this] { runGuarded("open", [this] { openCommand(); }); });
    row->addWidget(openButton_, 0, Qt::AlignLeft);

    infoBar_ = new QWidget(topBar_);
    infoBar_->setObjectName("infoBar");
    auto* info = new QHBoxLayout(infoBar_);
    info->setContentsMargins(12, 0, 0, 0);
    info->setSpacing(14);
    nameText_ = infoLabel(infoBar_, "photoName");
    formatText_ = infoLabel(infoBar_, "photoFormat");
    pixelSizeText_ = infoLabel(infoBar_, "photoPixelSize");
    fileSizeText_ = infoLabel(infoBar_, "photoFileSize");
    for (auto* label : {nameText_, formatText_, pixelSizeText_, fileSizeText_}) info->addWidget(label);
    exifGroup_ = new QWidget(infoBar_);
    exifGroup_->setObjectName("exifGroup");
    auto* exif = new QHBoxLayout(exifGroup_);
    exif->setContentsMargins(0, 0, 0, 0);
    exif->setSpacing(14);
    cameraText_ = infoLabel(exifGroup_, "photoCamera");
    isoText_ = infoLabel(exifGroup_, "photoIso");
    focalText_ = infoLabel(exifGroup_, "photoFocalLength");
    biasText_ = infoLabel(exifGroup_, "photoExposureBias");
    apertureText_ = infoLabel(exifGroup_, "photoAperture");
    shutterText_ = infoLabel(exifGroup_, "photoShutter");
    for (auto* label : {cameraText_, isoText_, focalText_, biasText_, apertureText_, shutterText_}) exif->addWidget(label);
    info->addWidget(exifGroup_);
    savedNotice_ = infoLabel(infoBar_, "savedNotice");
    savedNotice_->setText(tr("Edited photo saved"));
    info->addWidget(savedNotice_);
    info->addStretch();
    row->addWidget(infoBar_, 1);

    toolsToggle_ = new QToolButton(topBar_);
    toolsToggle_->setObjectName("toolsToggle");
    toolsToggle_->setFixedWidth(ToolColumnWidth);
    // The tool column is shown or hidden by the click alone; showToolColumn keeps the toggle's
    // text in step.
    connect(toolsToggle_, &QToolButton::clicked, this, [this] { showToolColumn(!toolColumn_->isVisible()); });
    row->addWidget(toolsToggle_);
}

QWidget* TmainWindowForm::buildStartScreen() {
    startScreen_ = new QWidget(this);
    startScreen_->setObjectName("startScreen");
    auto* layout = new QVBoxLayout(startScreen_);
    layout->setContentsMargins(80, 60, 80, 60);
    auto* drop = new QLabel(tr("Drop photos or folders here\n\nor click to open photos"), startScreen_);
    drop->setObjectName("dropArea");
    drop->setAlignment(Qt::AlignCenter);
    drop->setMinimumSize(480, 260);
    // The window filters the drop area's events, so a click on the label opens the file dialog
    // (see eventFilter).
    drop->installEventFilter(this);
    dropArea_ = drop;
    layout->addWidget(drop, 1);
    return startScreen_;
}

QWidget* TmainWindowForm::buildWorkArea() {
    workArea_ = new QWidget(this);
    workArea_->setObjectName("workArea");
    auto* row = new QHBoxLayout(workArea_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    photosPanel_ = new QWidget(workArea_);
    photosPanel_->setObjectName("photosPanel");
    photosGrid_ = new QGridLayout(photosPanel_);
    photosGrid_->setContentsMargins(4, 4, 4, 0);
    photosGrid_->setSpacing(4);
    originalView_ = new PhotoView(photosPanel_);
    originalView_->setObjectName("originalView");
    improvedView_ = new PhotoView(photosPanel_);
    improvedView_->setObjectName("improvedView");
    for (auto* view : {originalView_, improvedView_}) {
        QPalette palette = view->palette();
        palette.setColor(QPalette::Window, QColor(0x1B, 0x1B, 0x1B));
        view->setPalette(palette);
        // The views stay hidden until attachViews gives them a photo.
        view->setVisible(false);
        connect(view, &PhotoView::viewChanged, this, [this, view](int kind) { viewChanged(view, kind); });
        // A zoom the user makes on either view turns auto fit off on both, so the two views keep
        // one zoom.
        connect(view, &PhotoView::userZoomed, this, [this] {
            originalView_->setAutoFit(false);
            improvedView_->setAutoFit(false);
        });
    }
    originalLabel_ = new QLabel(tr("Original photo"), photosPanel_);
    editedLabel_ = new QLabel(tr("Edited photo"), photosPanel_);
    editedLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    photosGrid_->addWidget(originalView_, 0, 0);
    photosGrid_->addWidget(improvedView_, 0, 1);
    photosGrid_->addWidget(originalLabel_, 1, 0);
    photosGrid_->addWidget(editedLabel_, 1, 1);
    // Both photo columns have equal stretch; show_only_edited_photo takes the stretch away from
    // the first.
    photosGrid_->setColumnStretch(0, 1);
    photosGrid_->setColumnStretch(1, 1);
    photosGrid_->setRowStretch(0, 1);
    row->addWidget(photosPanel_, 1);

    toolColumn_ = new TtoolList(workArea_);
    toolColumn_->setFixedWidth(ToolColumnWidth);
    // Must come after the views and the tool column exist, because it docks into toolColumn_ and
    // connects to improvedView_.
    buildAdjustmentPanel();
    row->addWidget(buildToolColumnWithTemplates());
    return workArea_;
}

QWidget* TmainWindowForm::buildBottomPanel() {
    bottomPanel_ = new QWidget(this);
    bottomPanel_->setObjectName("bottomPanel");
    auto* column = new QVBoxLayout(bottomPanel_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    controlBar_ = new QWidget(bottomPanel_);
    controlBar_->setObjectName("controlBar");
    // Same height as the bottom panel in the work view, so at first only the control bar shows.
    controlBar_->setFixedHeight(62);
    auto* bar = new QHBoxLayout(controlBar_);
    bar->setContentsMargins(6, 6, 6, 6);
    bar->setSpacing(4);
    bothPhotosButton_ = new QToolButton(controlBar_);
    // These object names start with "ToolButton", so the test state records where both buttons
    // are.
    bothPhotosButton_->setObjectName("ToolButton2");
    bothPhotosButton_->setText(tr("Both photos"));
    bothPhotosButton_->setCheckable(true);
    // Checkable, but each click sets both buttons explicitly in show_both_photos and
    // show_only_edited_photo, so exactly one stays checked.
    bothPhotosButton_->setChecked(true);
    editedOnlyButton_ = new QToolButton(controlBar_);
    editedOnlyButton_->setObjectName("ToolButton3");
    editedOnlyButton_->setText(tr("Edited photo only"));
    editedOnlyButton_->setCheckable(true);
    connect(bothPhotosButton_, &QToolButton::clicked, this, [this] { show_both_photos(); });
    connect(editedOnlyButton_, &QToolButton::clicked, this, [this] { show_only_edited_photo(); });
    bar->addWidget(bothPhotosButton_);
    bar->addWidget(editedOnlyButton_);
    bar->addStretch(1);

    inputFolderRadio_ = new QRadioButton(tr("Input folder"), controlBar_);
    inputFolderRadio_->setChecked(true);
    otherFolderRadio_ = new QRadioButton(tr("Other folder"), controlBar_);
    otherFolderRadio_->setEnabled(false);
    folderBox_ = new QLineEdit(controlBar_);
    folderBox_->setObjectName("folderBox");
    // Read only: its text is written only from the controller's output controls.
    folderBox_->setReadOnly(true);
    folderBox_->setMinimumWidth(ControlBarBoxMinimumWidth);
    nameBox_ = new QLineEdit(controlBar_);
    nameBox_->setObjectName("nameBox");
    nameBox_->setMinimumWidth(ControlBarBoxMinimumWidth);
    // textEdited fires on user edits but not on setText, so outputControlsChanged writing the box
    // does not echo back into the controller.
    connect(nameBox_, &QLineEdit::textEdited, this,
            [this](const QString& text) { vtCPU_->outputControls.nameBoxText = text.toStdString(); });
    extensionLabel_ = new QPushButton(".jpg", controlBar_);
    extensionLabel_->setObjectName("extensionLabel");
    saveButton_ = new QPushButton(tr("Save"), controlBar_);
    saveButton_->setObjectName("saveButton");
    // Stays disabled until setSaveAvailable or an unlock enables it.
    saveButton_->setEnabled(false);
    connect(saveButton_, &QPushButton::clicked, this, [this] { saveCommand(); });
    for (QWidget* w : std::initializer_list<QWidget*>{inputFolderRadio_, otherFolderRadio_, folderBox_, nameBox_,
                                                      extensionLabel_, saveButton_})
        bar->addWidget(w);
    buildCommands(bar);
    // In a narrow window the boxes give way; no button or radio is ever cut
    // below its text. The folder box takes a share of any spare width, as
    // long paths need it.
    for (QAbstractButton* button : controlBar_->findChildren<QAbstractButton*>())
        button->setSizePolicy(QSizePolicy::Minimum, button->sizePolicy().verticalPolicy());
    bar->setStretchFactor(folderBox_, 1);
    column->addWidget(controlBar_);

    thumbnailsPanel_ = new QWidget(bottomPanel_);
    thumbnailsPanel_->setObjectName("thumbnailsPanel");
    auto* strip = new QVBoxLayout(thumbnailsPanel_);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);
    auto* header = new QWidget(thumbnailsPanel_);
    header->setObjectName("todoHeader");
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(8, 2, 8, 2);
    headerRow->addWidget(new QLabel(tr("To-do list"), header));
    countText_ = new QLabel(header);
    countText_->setObjectName("countText");
    headerRow->addWidget(countText_);
    batchSaveButton_ = new QPushButton(tr("Batch save"), header);
    batchSaveButton_->setObjectName("batchSaveButton");
    batchSaveButton_->setEnabled(false);
    connect(batchSaveButton_, &QPushButton::clicked, this, [this] { runGuarded("batch", [this] { batchSave(); }); });
    headerRow->addWidget(batchSaveButton_);
    headerRow->addStretch();
    actionText_ = new QLabel(header);
    headerRow->addWidget(actionText_);
    auto* actionButton = new QToolButton(header);
    actionButton->setText(tr("After saving"));
    actionButton->setPopupMode(QToolButton::InstantPopup);
    auto* actions = new QMenu(actionButton);
    auto* removeAction = actions->addAction(tr("Remove saved photos from the to-do list"));
    auto* nextAction = actions->addAction(tr("Load the next photo"));
    removeAction->setCheckable(true);
    nextAction->setCheckable(true);
    // The checks are read from the controller each time the menu opens, so they show settings
    // changed elsewhere.
    connect(actions, &QMenu::aboutToShow, this, [this, removeAction, nextAction] {
        removeAction->setChecked(vtCPU_->savedPhotosRemove);
        nextAction->setChecked(vtCPU_->savedPhotosLoadNext);
    });
    connect(removeAction, &QAction::toggled, this, [this](bool on) {
        // The other flag is passed back unchanged, so each action changes only its own setting.
        vtCPU_->setSavedPhotosAction(on, vtCPU_->savedPhotosLoadNext);
        updateSavedPhotosActionText();
    });
    connect(nextAction, &QAction::toggled, this, [this](bool on) {
        vtCPU_->setSavedPhotosAction(vtCPU_->savedPhotosRemove, on);
        updateSavedPhotosActionText();
    });
    actionButton->setMenu(actions);
    headerRow->addWidget(actionButton);
    strip->addWidget(header);

    // The loader reads pictures for the icon box size; its signals update the icons and the busy
    // state.
    thumbnailLoader_ = new ThumbnailLoader(QSize(ThumbnailWidth, ThumbnailHeight), this);
    connect(thumbnailLoader_, &ThumbnailLoader::pictureReady, this, &TmainWindowForm::showThumbnailPicture);
    connect(thumbnailLoader_, &ThumbnailLoader::busyChanged, this, &TmainWindowForm::thumbnailsLoadingChanged);
    // A photo changed in another program shows its new picture once the
    // user comes back.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) refreshThumbnails();
    });
    thumbnails_ = new QListWidget(thumbnailsPanel_);
    thumbnails_->setObjectName("thumbnails");
    thumbnails_->setViewMode(QListView::IconMode);
    thumbnails_->setFlow(QListView::LeftToRight);
    thumbnails_->setWrapping(false);
    thumbnails_->setMovement(QListView::Static);
    thumbnails_->setIconSize(QSize(ThumbnailWidth, ThumbnailHeight));
    thumbnails_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    thumbnails_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    thumbnails_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Keys would move the selection without opening the photo: the strip
    // is driven by the mouse.
    thumbnails_->setFocusPolicy(Qt::NoFocus);
    // Only the user's pick opens a photo; selections the program makes don't.
    connect(thumbnails_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // Passes the row to the controller, which decides whether anything opens.
        runGuarded("select", [&] { vtCPU_->thumbnailsImageSelect(thumbnails_->row(item)); });
        // A click that opened nothing must not leave the highlight on it.
        toDoListChanged();
    });
    connect(thumbnails_, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QListWidgetItem* item = thumbnails_->itemAt(at);
        // A right click between entries opens no menu.
        if (!item) return;
        const int index = thumbnails_->row(item);
        QMenu menu;
        QAction* removeOne = menu.addAction(tr("Remove this photo from the list"));
        QAction* removeAll = menu.addAction(tr("Remove all photos from the list"));
        // exec blocks until the menu closes; it returns nullptr when the menu is dismissed, and
        // then neither action runs.
        QAction* chosen = menu.exec(thumbnails_->viewport()->mapToGlobal(at));
        if (chosen == removeOne) vtCPU_->removeFromList(index);
        if (chosen == removeAll) removeAllPhotos();
        // The right click moved the highlight to its entry: back to the photo in the views.
        toDoListChanged();
    });
    strip->addWidget(thumbnails_, 1);
    column->addWidget(thumbnailsPanel_);
    updateSavedPhotosActionText();
    return bottomPanel_;
}

// isNormaSize_ is reset, so the next showWorkView rebuilds the work layout.
void TmainWindowForm::layoutStartScreen() {
    isNormaSize_ = false;
    stack_->setCurrentWidget(startScreen_);
    bottomPanel_->setVisible(false);
    infoBar_->setVisible(false);
    toolsToggle_->setVisible(false);
    topBar_->setFixedHeight(34);
    pixelSizeText_->clear();
    fileSizeText_->clear();
    savedNotice_->setVisible(false);
}

void TmainWindowForm::showWorkView() {
    // Runs once per switch away from the start screen; later calls return straight away.
    if (isNormaSize_) return;
    stack_->setCurrentWidget(workArea_);
    bottomPanel_->setVisible(true);
    // The strip stays hidden until showThumbnails; a height of 62 leaves room for the control bar
    // alone.
    thumbnailsPanel_->setVisible(false);
    bottomPanel_->setFixedHeight(62);
    savedNotice_->setVisible(false);
    topBar_->setFixedHeight(60);
    infoBar_->setVisible(true);
    isNormaSize_ = true;
    // Whether the tool column shows depends on the window width, through toolColumnVisibleAtShow.
    showToolColumn(toolColumnVisibleAtShow(width()));
    toolsToggle_->setVisible(true);
    applyInfoLayoutRule();
    // The maximize setting is applied only now, when photos are first shown.
    if (vtCPU_->maximizeWindowSetting()) setWindowState(windowState() | Qt::WindowMaximized);
    // The window takes the focus, so keys reach it rather than a control in the bottom panel.
    setFocus();
}

// The toggle's text always names what a click on it would do.
void TmainWindowForm::showToolColumn(bool visible) {
    toolColumn_->setVisible(visible);
    toolsToggle_->setText(visible ? tr("Hide photo editing tools") : tr("Show photo editing tools"));
}

void TmainWindowForm::applyInfoLayoutRule() {
    // In a narrow window the exif labels hide and the info bar's width is capped, through
    // infoLayoutFor.
    const TinfoLayout rule = infoLayoutFor(width());
    exifGroup_->setVisible(rule.exifGroupVisible);
    infoBar_->setMaximumWidth(rule.infoLayoutWidth);
}

void TmainWindowForm::showThumbnails() {
    // 200 = 62 for the control bar plus 138 for the strip.
    bottomPanel_->setFixedHeight(200);
    thumbnailsPanel_->setFixedHeight(138);
    thumbnailsPanel_->setVisible(true);
}

QWidget* TmainWindowForm::toolColumn() const { return toolColumn_; }
QWidget* TmainWindowForm::exifGroup() const { return exifGroup_; }

// Activation and closing.

void TmainWindowForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first showing activates the controller.
    if (mainFormActivated_) return;
    // Without a window manager the window would never become active.
    activateWindow();
    // A zero-delay timer runs after the show event has returned to the event loop, so the
    // controller starts with the window already shown.
    QTimer::singleShot(0, this, [this] { runGuarded("activation", [this] { formActivate(); }); });
}

void TmainWindowForm::formActivate() {
    // Guards against a second timer, from a second showing before the first one ran.
    if (mainFormActivated_) return;
    mainFormActivated_ = true;
    vtCPU_->activate(commandLine_);
    updateSavedPhotosActionText();
    // The first state file is written after activation, so a test can wait for "activated".
    writeTestState();
}

void TmainWindowForm::closeEvent(QCloseEvent* event) {
    if (!vtCPU_->requestClose()) {
        // A photo is being opened, processed or saved: close once it ends,
        // and say so, since the window stays for as long as that takes.
        closeWaiting_ = true;
        setBusyCursor(true);
        placeStatusBox();
        statusBox_->showClosingNotice();
        statusBox_->raise();
        // Ignoring the event keeps the window open while the task runs.
        event->ignore();
        writeTestState();
        return;
    }
    // Settings and the default template are written once, even when close events come again.
    if (!closing_) {
        closing_ = true;
        statusBox_->hideStatus();
        rememberDefaultTemplate();
        vtCPU_->writeSettings(isMaximized());
    }
    // Pops the hour-glass pushed by a close that had to wait.
    setBusyCursor(false);
    event->accept();
}

void TmainWindowForm::closeNow() {
    // The close is posted to the event loop, so it does not run inside the caller's call stack.
    QTimer::singleShot(0, this, [this] { close(); });
}

void TmainWindowForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A status shown while the window changes size stays in its middle.
    if (statusBox_->isVisible()) placeStatusBox();
    // The width rules apply only in the work view, while the photos panel is visible.
    if (!isNormaSize_ || !photosPanel_->isVisible()) return;
    showToolColumn(toolColumnVisibleOnResize(width(), toolColumn_->isVisible()));
    applyInfoLayoutRule();
    scheduleTestState();
}

// Drops, open and save.

void TmainWindowForm::dragEnterEvent(QDragEnterEvent* event) {
    // Only local files are accepted: a single URL that is not a local file refuses the whole drag,
    // and so does a locked window.
    if (screenLocked_ || !event->mimeData()->hasUrls()) return;
    for (const QUrl& url : event->mimeData()->urls())
        if (!url.isLocalFile()) return;
    event->acceptProposedAction();
}

void TmainWindowForm::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls()) paths.push_back(url.toLocalFile().toStdString());
    event->acceptProposedAction();
    // The road depends on which screen took the drop.
    const TpathRoad road = isNormaSize_ ? TpathRoad::WorkViewDrop : TpathRoad::StartScreenDrop;
    runGuarded("drop", [&] {
        // The drop area stays disabled while addPaths runs.
        dropArea_->setEnabled(false);
        vtCPU_->addPaths(paths, road);
        dropArea_->setEnabled(true);
    });
}

bool TmainWindowForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove &&
        (watched == originalView_->viewport() || watched == improvedView_->viewport())) {
        runGuarded("colour readout", [&] { showColorsUnder(static_cast<QMouseEvent*>(event)->position().toPoint()); });
        // False lets the view handle the move too.
        return false;
    }
    if (watched == nameBox_ && event->type() == QEvent::MouseButtonPress) {
        // After the box has placed its caret for the click.
        QTimer::singleShot(0, this, [this] {
            // Nothing is selected when postfixKeepingSelection returns no selection.
            if (const auto selection = postfixKeepingSelection(nameBox_->text()))
                nameBox_->setSelection(selection->start, selection->length);
        });
        return false;
    }
    if (watched == dropArea_ && event->type() == QEvent::MouseButtonRelease && !screenLocked_) {
        runGuarded("open", [this] { openCommand(); });
        // True stops the label's release here, once the dialog has run.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QString TmainWindowForm::openDialogStart() const {
    // openDialogStartFolder chooses among the last folder opened, the documents folder and the
    // home folder.
    return qs(openDialogStartFolder(vtCPU_->choices.last_open_dir,
                                    QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString(),
                                    QDir::homePath().toStdString()));
}

void TmainWindowForm::openCommand() {
    const QStringList files = QFileDialog::getOpenFileNames(
        this, tr("Open photos"), openDialogStart(),
        qs(nameFilter(tr("Photos").toStdString(), photoExtensions)) + ";;" + tr("All files (*)"));
    // A cancelled dialog returns an empty list and changes nothing.
    if (files.isEmpty()) return;
    // The folder of the first file picked becomes the next start folder.
    vtCPU_->choices.last_open_dir = QFileInfo(files.first()).absolutePath().toStdString();
    std::vector<std::string> paths;
    for (const QString& file : files) paths.push_back(file.toStdString());
    vtCPU_->addPaths(paths, TpathRoad::OpenCommand);
}

void TmainWindowForm::saveCommand() {
    runGuarded("save", [this] {
        // The box's current text is copied in just before saving, so the saved name is the one on
        // screen.
        vtCPU_->outputControls.nameBoxText = nameBox_->text().toStdString();
        vtCPU_->saveOutputImage();
    });
}

void TmainWindowForm::updateSavedPhotosActionText() {
    QString text = vtCPU_->savedPhotosRemove ? tr("Saved photos leave the to-do list") : tr("Saved photos stay in the to-do list");
    // When the next photo is not loaded, a single space is appended instead.
    text += vtCPU_->savedPhotosLoadNext ? tr(", the next photo is loaded") : QStringLiteral(" ");
    actionText_->setText(text);
}

// ImainView.

void TmainWindowForm::toDoListChanged() {
    const auto& entries = vtCPU_->todo.entries();
    // Only the paths are compared, count and order: a changed caption alone does not rebuild the
    // strip.
    bool same = thumbnails_->count() == int(entries.size());
    for (int i = 0; same && i < thumbnails_->count(); ++i)
        same = thumbnails_->item(i)->data(Qt::UserRole).toString().toStdString() == entries[std::size_t(i)].path;
    if (!same) {
        // Signals are blocked while the strip is rebuilt, so clearing it and adding items do not
        // report selection changes.
        QSignalBlocker block(thumbnails_);
        thumbnails_->clear();
        for (const auto& entry : entries) {
            auto* item = new QListWidgetItem(qs(entry.caption), thumbnails_);
            item->setData(Qt::UserRole, qs(entry.path));
            item->setSizeHint(QSize(ThumbnailWidth + 12, ThumbnailHeight + 30));
            // The loader's picture for this path, or an empty frame when there is none yet.
            item->setIcon(thumbnailIcon(thumbnailLoader_->picture(entry.path)));
        }
    }
    // New entries, and files changed since their picture was read (saved
    // over, or added again), are read anew off this thread.
    refreshThumbnails();
    // Blocked again, so setting the current row does not look like the user's pick.
    QSignalBlocker block(thumbnails_);
    thumbnails_->setCurrentRow(vtCPU_->todo.selected);
    // A selected value of -1 leaves no row highlighted.
    if (vtCPU_->todo.selected < 0) thumbnails_->clearSelection();
    countText_->setText(qs(vtCPU_->todo.countText()));
    // Running work disables the whole strip, this button with it.
    batchSaveButton_->setEnabled(!vtCPU_->todo.empty());
}

std::vector<QWidget*> TmainWindowForm::lockableParts() const {
    return {photosPanel_, thumbnailsPanel_, openButton_, toolColumn_, dropArea_};
}

// The cursor changes first; the save button is disabled along with the parts that a run locks.
void TmainWindowForm::lockScreen() {
    setBusyCursor(true);
    screenLocked_ = true;
    focusKeeper_.whileDisabling(this, [this] {
        saveButton_->setEnabled(false);
        for (QWidget* w : lockableParts())
            w->setEnabled(false);
    });
}

void TmainWindowForm::unLockScreen() {
    // The original view is shown only in both-photos mode; the edited view is always shown.
    originalView_->setVisible(!editedOnlyButton_->isChecked());
    improvedView_->setVisible(true);
    for (QWidget* w : lockableParts())
        w->setEnabled(true);
    screenLocked_ = false;
    // Save comes back only when the controller says a save is possible.
    saveButton_->setEnabled(vtCPU_->canSave());
    focusKeeper_.giveBack();
    // While thumbnails still load, the cursor falls back to the busy arrow rather than the plain
    // one.
    setBusyCursor(false, thumbnailsLoading());
}

// Unlike lockScreen and unLockScreen, this changes no view visibility.
void TmainWindowForm::setProcessingLock(bool locked) {
    setBusyCursor(locked, thumbnailsLoading());
    screenLocked_ = locked;
    const auto setParts = [&] {
        for (QWidget* w : lockableParts())
            w->setEnabled(!locked);
        // Saving uses the engine too: never while it processes.
        saveButton_->setEnabled(!locked && vtCPU_->canSave());
    };
    if (locked) {
        // Locking disables the parts inside whileDisabling.
        focusKeeper_.whileDisabling(this, setParts);
    } else {
        setParts();
        // The control the user typed into gets the keys again.
        focusKeeper_.giveBack();
    }
}

void TmainWindowForm::detachViews(bool clear) {
    if (loupe_) {
        if (clear)
            loupe_->clearNavigator();
        else
            loupe_->detachNavigator();
    }
    // clear empties the views; detach lets go of their bitmaps while the last pictures stay on the
    // screen.
    for (PhotoView* view : {originalView_, improvedView_}) {
        // A run of the same photo keeps the pictures on the screen.
        if (clear)
            view->clear();
        else
            view->detach();
    }
    // After a clear the views hide and auto fit comes back, so the next photo opens fitted.
    if (clear) {
        originalView_->setVisible(false);
        improvedView_->setVisible(false);
        originalView_->setAutoFit(true);
        improvedView_->setAutoFit(true);
    }
}

void TmainWindowForm::attachViews() {
    // Nothing is attached before the controller has a photo.
    if (!vtCPU_->photoReady) return;
    // A failed run leaves no edited photo worth showing.
    if (vtCPU_->editedReady)
        improvedView_->attach(&vtCPU_->processor().editedBitmap());
    else
        improvedView_->clear();
    originalView_->attach(&vtCPU_->processor().originalBitmap());
    improvedView_->setVisible(true);
    originalView_->setVisible(!editedOnlyButton_->isChecked());
    // The loupe's navigator follows the edited view again.
    if (loupe_) loupe_->attachNavigator();
}

void TmainWindowForm::refreshThumbnails() {
    // Every entry is requested at each call.
    for (const auto& entry : vtCPU_->todo.entries()) thumbnailLoader_->request(entry.path);
}

void TmainWindowForm::showThumbnailPicture(const QString& path) {
    const QIcon icon = thumbnailIcon(thumbnailLoader_->picture(path.toStdString()));
    // Each item with this path gets the new icon.
    for (int i = 0; i < thumbnails_->count(); ++i)
        if (thumbnails_->item(i)->data(Qt::UserRole).toString() == path) thumbnails_->item(i)->setIcon(icon);
}

void TmainWindowForm::thumbnailsLoadingChanged(bool loading) {
    // A road's own status comes first; the list's shows when none runs.
    if (roadStatus_.empty()) {
        if (loading)
            displayStatus(ListStatusKey);
        else
            statusBox_->hideStatus();
    }
    // The cursor stays the hour-glass while the window is locked or a close waits; otherwise it
    // shows the busy arrow while loading.
    setBusyCursor(screenLocked_ || closeWaiting_, loading);
    scheduleTestState();
}

bool TmainWindowForm::thumbnailsLoading() const { return thumbnailLoader_->busy(); }

void TmainWindowForm::showStatusBox(const std::string& statusKey) {
    // A road's status is remembered, so thumbnail loading does not replace it until hideStatusBox.
    roadStatus_ = statusKey;
    displayStatus(statusKey);
}

void TmainWindowForm::hideStatusBox() {
    roadStatus_.clear();
    // When a road ends while thumbnails still load, the list's status takes its place.
    if (thumbnailLoader_->busy())
        displayStatus(ListStatusKey);
    else
        statusBox_->hideStatus();
}

void TmainWindowForm::displayStatus(const std::string& statusKey) {
    placeStatusBox();
    statusBox_->showStatus(statusKey);
    statusBox_->raise();
}

void TmainWindowForm::placeStatusBox() {
    statusBox_->adjustSize();
    // Half the window width, kept between 360 and 545 px: a window 1000 px wide gives 500, one 600
    // px wide gives 360, and one 1400 px wide gives 545.
    statusBox_->setFixedWidth(std::max(360, std::min(width() / 2, 545)));
    // Centred horizontally, 4 px below the window's top edge, over whatever is there.
    statusBox_->move((width() - statusBox_->width()) / 2, 4);
}

void TmainWindowForm::showPhotoDetails(const TphotoDetails& d) {
    nameText_->setText(qs(d.name));
    formatText_->setText(qs(d.format));
    pixelSizeText_->setText(qs(d.pixelSize));
    // Shown again explicitly after layoutStartScreen has cleared these two.
    pixelSizeText_->setVisible(true);
    fileSizeText_->setText(qs(d.fileSize));
    fileSizeText_->setVisible(true);
    cameraText_->setText(qs(d.camera));
    isoText_->setText(qs(d.iso));
    focalText_->setText(qs(d.focalLength));
    biasText_->setText(qs(d.exposureBias));
    apertureText_->setText(qs(d.aperture));
    shutterText_->setText(qs(d.shutter));
}

QString TmainWindowForm::infoText() const {
    QStringList parts;
    for (auto* label : {nameText_, formatText_, pixelSizeText_, fileSizeText_, cameraText_, isoText_, focalText_,
                        biasText_, apertureText_, shutterText_})
        parts << label->text();
    // The ten label texts joined by '|', so the string always has nine separators, even for empty
    // fields.
    return parts.join('|');
}

void TmainWindowForm::outputControlsChanged() {
    const auto& controls = vtCPU_->outputControls;
    folderBox_->setText(qs(controls.folderBoxText));
    folderBox_->setToolTip(qs(controls.folderBoxText));
    nameBox_->setText(qs(controls.nameBoxText));
    extensionLabel_->setText(qs(controls.extensionLabel));
    inputFolderRadio_->setChecked(controls.inputFolderChoice);
    otherFolderRadio_->setChecked(!controls.inputFolderChoice);
    // The popup and the colour-management section are created only on demand, so each is
    // synchronised only when it exists.
    if (outputPopup_) outputPopup_->syncFromControls();
    if (cmsSection_) {
        cmsSection_->syncFromRecord();
        showColorManagementIndicator();
    }
}

void TmainWindowForm::adjustmentsChanged() {
    controlsView_->refresh();
    showIndicators();
    scheduleTestState();
}

void TmainWindowForm::showIndicators() {
    // Each tool column section gets the indicator state the panel reports for it.
    for (const auto& [section, state] : vtCPU_->panel.setButtonsIndicators()) toolColumn_->setIndicator(section, state);
}

void TmainWindowForm::scheduleTestState() {
    // One write per burst: calls within the 50 ms wait add nothing, because the pending flag is
    // already set.
    if (qEnvironmentVariableIsEmpty("GLIMORA_TEST_STATE") || testStatePending_) return;
    testStatePending_ = true;
    QTimer::singleShot(50, this, [this] {
        testStatePending_ = false;
        writeTestState();
    });
}

// ---- The adjustment panel ----

void TmainWindowForm::buildAdjustmentPanel() {
    auto& panel = vtCPU_->panel;
    // The panel calls back into this window, for example processPhoto and setButtonsIndicators.
    panel.setHost(this);
    controlsView_ = std::make_unique<TcontrolsView>(panel);
    // The watermark chooser is the open dialog's kind: over this window,
    // starting where the open dialog starts, listing names by its rule.
    controlsView_->chooseWatermarkFile = [this] {
        return QFileDialog::getOpenFileName(this, tr("Choose a watermark image"), openDialogStart(),
                                            qs(nameFilter(tr("Images").toStdString(), watermarkExtensions)));
    };
    // Nine groups are docked by name; the colour-management section is added by
    // buildColorManagementSection.
    for (const char* group : {"color", "rotate", "resize", "crop", "sharpen", "noise", "redeye", "bw", "watermark"})
        toolColumn_->dock(group, controlsView_->group(group));
    buildColorManagementSection();
    eqWindow_ = new TcolorEQView(this);
    // The equaliser box is moved into the separate window rather than the tool column.
    eqWindow_->holdBox(controlsView_->equaliserBox());
    connect(controlsView_.get(), &TcontrolsView::showEQbuttonClicked, this, [this] { toggleEqualiserWindow(); });
    // Closing the equaliser window only tells the panel that it is hidden.
    connect(eqWindow_, &TcolorEQView::closed, this, [this] { controlsView_->setEqualiserShown(false); });
    // Whatever the panel's widgets do shows in the test state.
    connect(controlsView_.get(), &TcontrolsView::shown, this, [this] { scheduleTestState(); });
    connect(toolColumn_, &TtoolList::sectionToggled, this, [this] { scheduleTestState(); });
    // The indicators of the seven tool groups that act on the edited view.
    connect(toolColumn_, &TtoolList::indicatorClicked, this, [this](const QString& section) {
        // Maps indicator sections to tool groups: "noise" maps to "denoise" and the rest keep
        // their names. "bw" and "watermark" are not listed, so clicks on their indicators do
        // nothing here.
        static const std::map<QString, std::string> groups = {
            {"color", "color"}, {"rotate", "rotate"}, {"resize", "resize"}, {"crop", "crop"},
            {"sharpen", "sharpen"}, {"noise", "denoise"}, {"redeye", "redeye"}};
        const auto it = groups.find(section);
        if (it != groups.end()) runGuarded("tools", [&] { showTools(it->second); });
    });
    connect(improvedView_, &PhotoView::selectionChanging, this, [this] {
        runGuarded("selection", [this] { vtCPU_->panel.selectionChanging(selection()); });
        // The panel view is refreshed after each selection change.
        controlsView_->refresh();
    });
    connect(improvedView_, &PhotoView::selectionChanged, this, [this] {
        runGuarded("selection", [this] { vtCPU_->panel.selectionChanged(hasSelection()); });
        controlsView_->refresh();
    });
}

void TmainWindowForm::toggleEqualiserWindow() {
    const bool show = !eqWindow_->isVisible();
    if (show)
        eqWindow_->showCentredOn(this);
    else
        eqWindow_->hide();
    // The panel's shown state follows every toggle, whichever way it went.
    controlsView_->setEqualiserShown(show);
}

// The user changed an adjustment: the saved notice no longer tells the truth.
void TmainWindowForm::processPhoto() {
    savedNotice_->setVisible(false);
    vtCPU_->processPhoto();
}

void TmainWindowForm::setButtonsIndicators() {
    savedNotice_->setVisible(false);
    showIndicators();
    controlsView_->refresh();
}

void TmainWindowForm::setSelectionToView(const std::string& viewType) {
    // Any other view type leaves the selection mode as it was.
    if (viewType == "crop")
        improvedView_->setSelectionMode(PhotoView::RectangleSelection);
    else if (viewType == "redeye")
        improvedView_->setSelectionMode(PhotoView::CircleSelection);
    else if (viewType == "none")
        improvedView_->setSelectionMode(PhotoView::NoSelection);
}

bool TmainWindowForm::askQuestion(const std::string& message) {
    // Each question is recorded, even when a test answers it.
    questionsAsked_.push_back(message);
    // A negative test answer asks the user; otherwise 1 means yes and any other value means no.
    if (questionAnswerForTests_ >= 0) return questionAnswerForTests_ == 1;
    return QMessageBox::warning(this, windowTitle(), qs(message), QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

bool TmainWindowForm::hasSelection() const { return improvedView_->hasSelection(); }

TcropArea TmainWindowForm::selection() const {
    return {improvedView_->selX1(), improvedView_->selY1(), improvedView_->selX2(), improvedView_->selY2()};
}

void TmainWindowForm::select(const TcropArea& area) { improvedView_->select(area.x1, area.y1, area.x2, area.y2); }

void TmainWindowForm::deselect() { improvedView_->deselect(); }

engine::TSelectionStream TmainWindowForm::saveSelection() const { return improvedView_->saveSelection(); }

void TmainWindowForm::showTools(const std::string& toolsGroup) {
    vtCPU_->panel.showTools(toolsGroup);
    controlsView_->refresh();
}

bool TmainWindowForm::askOverwrite() {
    // The same test convention as askQuestion, but the question is not recorded.
    if (overwriteAnswerForTests_ >= 0) return overwriteAnswerForTests_ == 1;
    return QMessageBox::warning(this, windowTitle(),
                                "Do you want to replace original photo?"
                                " "
                                "Replacing it will overwrite its current contents.",
                                QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void TmainWindowForm::showNotice(const std::string& text) {
    lastNotice_ = qs(text);
    // The notice also goes to stderr, and its text is kept for the test state.
    std::fprintf(stderr, "glimora: %s\n", text.c_str());
    // Not modal: the program goes on while the notice shows.
    auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), lastNotice_, QMessageBox::Ok, this);
    // The box is deleted when it is closed, since nothing else holds it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

// The notice shows only in the work view.
void TmainWindowForm::setSavedNotice(bool visible) { savedNotice_->setVisible(visible && isNormaSize_); }

// Save stays disabled while the screen is locked, whatever the controller says.
void TmainWindowForm::setSaveAvailable(bool available) { saveButton_->setEnabled(available && !screenLocked_); }

// The two views.

void TmainWindowForm::viewChanged(PhotoView* source, int kind) {
    // Changes of the original view are ignored until the window is activated.
    if (source == originalView_ && !mainFormActivated_) return;
    // A view in auto fit does not pass its zoom or position on.
    if (source->autoFit()) return;
    PhotoView* other = source == originalView_ ? improvedView_ : originalView_;
    // The zoom is copied only for a zoom change; the position is synchronised for every kind.
    if (kind == PhotoView::ZoomChanged) other->setZoom(source->zoom());
    move_views(source == originalView_ ? "ORIGINAL" : "IMPROVED");
}

void TmainWindowForm::move_views(const char* view) {
    int x = 0, y = 0;
    // An unknown name moves both views to 0, 0.
    if (std::string(view) == "ORIGINAL") {
        x = originalView_->viewX();
        y = originalView_->viewY();
    } else if (std::string(view) == "IMPROVED") {
        x = improvedView_->viewX();
        y = improvedView_->viewY();
    }
    originalView_->setViewXY(x, y);
    improvedView_->setViewXY(x, y);
}

void TmainWindowForm::setViewsZoom(int zoom, bool truesize, bool setfit) {
    // The loupe's navigator lets go of the edited view while its zoom changes.
    if (loupe_) loupe_->detachNavigator();
    if (setfit) {
        originalView_->setAutoFit(true);
        improvedView_->setAutoFit(true);
    }
    // With setfit true and truesize false, only auto fit is turned on. Otherwise both views get
    // one zoom with auto fit off: 100 when truesize is true, whatever setfit is, and zoom
    // otherwise. For example, setViewsZoom(50, false, false) sets 50.
    if (!(setfit && !truesize)) {
        const double z = truesize ? 100 : zoom;
        originalView_->setAutoFit(false);
        improvedView_->setAutoFit(false);
        originalView_->setZoom(z);
        improvedView_->setZoom(z);
    }
    if (loupe_) loupe_->attachNavigator();
}

void TmainWindowForm::show_both_photos() {
    bothPhotosButton_->setChecked(true);
    editedOnlyButton_->setChecked(false);
    photosGrid_->setColumnStretch(0, 1);
    photosGrid_->setColumnStretch(1, 1);
    originalLabel_->setVisible(true);
    editedLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The original view comes back only when the edited view is shown, that is, when a photo is
    // attached.
    originalView_->setVisible(improvedView_->isVisible());
}

void TmainWindowForm::show_only_edited_photo() {
    bothPhotosButton_->setChecked(false);
    editedOnlyButton_->setChecked(true);
    originalView_->setVisible(false);
    originalLabel_->setVisible(false);
    editedLabel_->setAlignment(Qt::AlignCenter);
    // With the first column given no stretch, the edited view takes all the width.
    photosGrid_->setColumnStretch(0, 0);
    photosGrid_->setColumnStretch(1, 1);
}

// The state whole-program tests read: only when GLIMORA_TEST_STATE names a file.
void TmainWindowForm::writeTestState() const {
    const QString path = qEnvironmentVariable("GLIMORA_TEST_STATE");
    // With the variable unset or empty, no file is written.
    if (path.isEmpty()) return;
    QJsonObject state;
    state["activated"] = mainFormActivated_;
    state["isNormaSize"] = isNormaSize_;
    state["currentPhoto"] = qs(vtCPU_->currentPhoto);
    QJsonArray entries;
    for (const auto& entry : vtCPU_->todo.entries()) entries.append(qs(entry.path));
    state["entries"] = entries;
    state["selected"] = vtCPU_->todo.selected;
    state["processRuns"] = vtCPU_->processRuns;
    state["photoReady"] = vtCPU_->photoReady;
    state["toolColumnVisible"] = toolColumn_->isVisible();
    state["exifGroupVisible"] = exifGroup_->isVisible();
    state["width"] = width();
    state["height"] = height();
    state["maximized"] = isMaximized();
    state["info"] = infoText();
    state["notice"] = lastNotice_;
    state["toolsToggleText"] = toolsToggle_->text();
    state["saveEnabled"] = saveButton_->isEnabled();
    state["thumbnailsLoading"] = thumbnailsLoading();
    // A run going or one waiting to start after it.
    state["busy"] = vtCPU_->anyTaskRunning() || vtCPU_->reprocessPending();
    state["opening"] = vtCPU_->opening();
    // A close was asked for while a task ran: it comes when the task ends.
    state["closeWaiting"] = closeWaiting_;
    const QWidget* focused = QApplication::focusWidget();
    state["focus"] = focused ? focused->objectName() : QString();
    state["lastKeyReleased"] = lastKeyReleased_;
    // Where the panel's controls are on the screen, for real clicks.
    QJsonObject places;
    const auto place = [&](const QWidget* widget, const QString& name) {
        // Hidden or missing widgets get no entry, so a test can tell from the state that a control
        // is not on screen.
        if (!widget || !widget->isVisible()) return;
        // Places are in global screen coordinates: x, y, width and height.
        const QRect r(widget->mapToGlobal(QPoint(0, 0)), widget->size());
        places[name] = QJsonArray{r.x(), r.y(), r.width(), r.height()};
    };
    for (const char* section : {"color", "colormanagement", "rotate", "resize", "crop", "sharpen", "noise", "redeye",
                                "bw", "watermark"})
        place(toolColumn_->findChild<QWidget*>(QString("section_") + section), QString("section_") + section);
    for (QWidget* widget : findChildren<QWidget*>()) {
        const QString name = widget->objectName();
        // Controls are picked by object-name prefix or by exact name.
        if (name.startsWith("BitmapStateButton") || name.startsWith("Button") || name.startsWith("ToolButton") ||
            name.startsWith("lock_") || name == "showEQbutton" || name == "extensionLabel" || name == "loupebutton" ||
            name == "nameBox" || name == "cmsSwitch" || name == "toolsToggle" || name == "saveButton" ||
            name == "Image2" || name == "about" || name.startsWith("SpinBox") || name.startsWith("TrackBar"))
            place(widget, name);
    }
    // The equaliser's sliders live in their own window, so they are searched there as well.
    for (QWidget* widget : eqWindow_->findChildren<QWidget*>())
        if (widget->objectName().startsWith("TrackBar")) place(widget, widget->objectName());
    place(improvedView_, "improvedView");
    // The window with the window manager's frame, whose buttons tests click.
    const QRect frame = frameGeometry();
    places["windowFrame"] = QJsonArray{frame.x(), frame.y(), frame.width(), frame.height()};
    const QRect client = geometry();
    places["window"] = QJsonArray{client.x(), client.y(), client.width(), client.height()};
    place(statusBox_, "statusBox");
    state["places"] = places;
    addTemplateTestState(state);
    state["eqWindowVisible"] = eqWindow_->isVisible();
    state["selectionMode"] = int(improvedView_->selectionMode());
    QJsonObject indicators;
    for (const char* section : IndicatorSections) indicators[section] = qs(toolColumn_->indicator(section));
    state["indicators"] = indicators;
    const auto& r = vtCPU_->panel.adjustmentsValues;
    QJsonObject record;
    record["rotate"] = r.rotate;
    record["straigthen"] = r.straigthen;
    record["crop"] = r.crop;
    record["convertToBW"] = r.convertToBW;
    record["addwatermark"] = r.addwatermark;
    record["intensity"] = r.intensity;
    record["contrast"] = r.contrast;
    record["eq3"] = r.eq3;
    record["currentWidth"] = r.currentWidth;
    record["currentHeight"] = r.currentHeight;
    state["adjustments"] = record;
    // QSaveFile writes to a temporary file and replaces the target on commit, so a test never
    // reads a half-written state.
    QSaveFile file(path);
    // A file that cannot be opened leaves the previous state in place.
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(QJsonDocument(state).toJson());
    file.commit();
}

}  // namespace glimora
