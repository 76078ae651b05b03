// The main window's workflow templates and batch save: the template area
// under the tool list (current template, reload, manager, reset to the
// automatic correction), the template manager and popup, and the batch
// dialog started from the to-do list's header.
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <optional>

#include "app/core/batchCore.h"
#include "app/core/templateReader.h"
#include "app/core/templateStore.h"
#include "app/core/workflowWriter.h"
#include "app/windows/batchProcessView.h"
#include "app/windows/controlsViewU.h"
#include "app/windows/histogramWindow.h"
#include "app/windows/mainWindow.h"
#include "app/windows/templatePopup.h"
#include "app/windows/toolList.h"
#include "app/windows/workflowTemplatesForm.h"
#include "helpers/HelperFunctions.h"
#include "platform/rtl/FileNames.h"

namespace glimora {

namespace {

// Turns a std::string, such as an exception's what() text, into a QString for the prompts.
QString qs(const std::string& text) { return QString::fromStdString(text); }

// The box that never names a template worth reloading.
constexpr const char* NoReloadText = "DEFAULT";

// The selectors match the object names "Rectangle4" and "currentWorkflowTemplate" set in
// buildToolColumnWithTemplates, so renaming either widget drops its look.
constexpr const char* TemplateAreaStyle = R"(
QWidget#Rectangle4 { background: #262626; border-top: 1px solid #1B1B1B; }
QLineEdit#currentWorkflowTemplate { background: #2D2D2D; color: #E0E0E0; border: 1px solid #4A4A4A; padding: 3px 6px; }
QLineEdit#currentWorkflowTemplate:hover { border-color: #6A8FB5; }
)";

// Runs a step on a mouse press on the watched widget, and lets the press
// go on.
class TpressFilter : public QObject {
public:
    // The filter's parent is the widget it watches in this file, so it is deleted together with
    // the template box.
    TpressFilter(QObject* parent, std::function<void()> onPress) : QObject(parent), onPress_(std::move(onPress)) {}
    // Fires for any mouse button, on every press, and ignores which object was watched.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) onPress_();
        // Returning false lets the press reach the widget as well, so the box still gets its own
        // mouse handling.
        return false;
    }

private:
    std::function<void()> onPress_;
};

// The template area belongs to the tool list: it shows, hides, locks and
// unlocks with it.
class TfollowToolList : public QObject {
public:
    // Parented to the follower, so it dies with the template area; it watches only the tool list,
    // which is why eventFilter can cast the watched object to a QWidget without checking.
    TfollowToolList(QWidget* toolList, QWidget* follower) : QObject(follower), follower_(follower) {
        toolList->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* list = static_cast<QWidget*>(watched);
        // Show and Hide both read isHidden() instead of trusting the event type, so the area
        // copies the list's own hidden flag.
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
            follower_->setVisible(!list->isHidden());
        else if (event->type() == QEvent::EnabledChange)
            follower_->setEnabled(list->isEnabled());
        // False passes every event on to the tool list unchanged.
        return false;
    }

private:
    // Not owned: it is this filter's parent.
    QWidget* follower_;
};

}  // namespace

// Must run before anything touches templateStore_, which is created and seeded here. The column
// stacks the tool list, which takes all spare height, above the fixed template area.
QWidget* TmainWindowForm::buildToolColumnWithTemplates() {
    programFolder_ = helpers::programFolder();
    templateStore_ = std::make_unique<TtemplateStore>(TtemplateStore::userTemplatesFolder(), programFolder_);
    templateStore_->initIfMissing();

    auto* column = new QWidget(workArea_);
    column->setObjectName("toolColumnWithTemplates");
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolColumn_, 1);

    templateArea_ = new QWidget(column);
    templateArea_->setObjectName("Rectangle4");
    templateArea_->setAttribute(Qt::WA_StyledBackground);
    templateArea_->setStyleSheet(TemplateAreaStyle);
    // The width is copied once. A later change to the tool column's width is not followed.
    templateArea_->setFixedWidth(toolColumn_->width());
    auto* rows = new QVBoxLayout(templateArea_);
    rows->setContentsMargins(8, 6, 8, 8);
    rows->setSpacing(6);
    // Read-only and without focus, the box works as a button: a press opens the template popup
    // through TpressFilter.
    currentWorkflowTemplate_ = new QLineEdit(AutomaticEntry, templateArea_);
    currentWorkflowTemplate_->setObjectName("currentWorkflowTemplate");
    currentWorkflowTemplate_->setReadOnly(true);
    currentWorkflowTemplate_->setFocusPolicy(Qt::NoFocus);
    currentWorkflowTemplate_->setCursor(Qt::PointingHandCursor);
    currentWorkflowTemplate_->setToolTip(tr("Choose a workflow template"));
    currentWorkflowTemplate_->installEventFilter(
        new TpressFilter(currentWorkflowTemplate_, [this] { runGuarded("templates", [this] { openTemplatePopup(); }); }));
    // A long name shows from its start.
    connect(currentWorkflowTemplate_, &QLineEdit::textChanged, currentWorkflowTemplate_,
            [this] { currentWorkflowTemplate_->setCursorPosition(0); });
    // textChanged fires only on later changes, so the starting text needs the same cursor reset by
    // hand.
    currentWorkflowTemplate_->setCursorPosition(0);
    auto* boxRow = new QHBoxLayout;
    boxRow->addWidget(new QLabel(tr("Template"), templateArea_));
    boxRow->addWidget(currentWorkflowTemplate_, 1);
    rows->addLayout(boxRow);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    rows->addLayout(row);
    // Every button gets stretch 1 in the same row, so the three share the width equally.
    const auto button = [&](QPushButton*& target, const char* name, const QString& text, const QString& hint) {
        target = new QPushButton(text, templateArea_);
        target->setObjectName(name);
        target->setToolTip(hint);
        row->addWidget(target, 1);
    };
    // The adjustment panel has buttons of the same component names: the
    // object names tell these apart.
    button(Button7, "templateButton7", tr("Reload"), tr("Apply the current template again"));
    button(Button9, "templateButton9", tr("Templates..."), tr("Show or hide the template manager"));
    button(Button10, "templateButton10", tr("Reset"), tr("Back to the automatic color correction"));
    // Reload stays off until the popup closes while the box shows a name other than NoReloadText.
    Button7->setEnabled(false);
    // Checkable so that its state can mirror whether the manager is shown. toggleTemplateManager
    // and the manager's closed signal both keep it in step.
    Button9->setCheckable(true);
    // Applies again whatever name the box shows at the moment of the click.
    connect(Button7, &QPushButton::clicked, this,
            [this] { runGuarded("templates", [this] { loadFromIniFile(currentWorkflowTemplate_->text().toStdString()); }); });
    connect(Button9, &QPushButton::clicked, this, [this] { runGuarded("templates", [this] { toggleTemplateManager(); }); });
    connect(Button10, &QPushButton::clicked, this, [this] {
        runGuarded("templates", [this] {
            // The box text changes only after the load returns, so it names the automatic entry
            // only once that entry has been loaded.
            loadFromIniFile(AutomaticEntry);
            currentWorkflowTemplate_->setText(AutomaticEntry);
        });
    });
    layout->addWidget(templateArea_);
    // No variable is needed: the filter is owned by templateArea_.
    new TfollowToolList(toolColumn_, templateArea_);

    templatePopup_ = new TtemplatePopup(*templateStore_, this);
    connect(templatePopup_, &TtemplatePopup::templateChosen, this, [this](const QString& name) {
        // The name is shown before it is loaded.
        currentWorkflowTemplate_->setText(name);
        runGuarded("templates", [&] { loadFromIniFile(name.toStdString()); });
    });
    connect(templatePopup_, &TtemplatePopup::closed, this, [this] {
        // For example, a box reading "DEFAULT" leaves Reload off.
        Button7->setEnabled(currentWorkflowTemplate_->text() != NoReloadText);
        scheduleTestState();
    });
    // Built last, because the manager needs templateStore_ and prompts_.
    buildTemplatesManager();
    return column;
}

void TmainWindowForm::buildTemplatesManager() {
    // The manager gets the workflow through a callback, so it reads the state at the moment it
    // asks and never keeps a copy.
    templatesForm_ = new TworkflowTemplatesForm(*templateStore_, *prompts_, [this] { return currentWorkflowBytes(); }, this);
    connect(templatesForm_, &TworkflowTemplatesForm::closed, this, [this] {
        // Closing the manager by its own means unchecks the Templates button.
        Button9->setChecked(false);
        scheduleTestState();
    });
}

void TmainWindowForm::setPromptsForTests(IuserPrompts& prompts) {
    prompts_ = &prompts;
    // The old form holds the old prompts, so it is deleted and built again with the new ones.
    delete templatesForm_;
    buildTemplatesManager();
}

// Serialises the current panel, its button indicators, the output controls and values, and the ICC
// profile path. The program folder gets a trailing delimiter, and a file-exists check goes to
// workflowFileBytes.
std::string TmainWindowForm::currentWorkflowBytes() {
    auto& c = *vtCPU_;
    const TworkflowSnapshot snapshot = workflowSnapshot(
        c.panel, c.panel.setButtonsIndicators(), c.outputControls, c.outputAdjustmentsValues, c.outputICCprofileFile,
        rtl::IncludeTrailingPathDelimiter(programFolder_));
    return workflowFileBytes(snapshot, [](const std::string& path) { return rtl::FileExists(path); });
}

void TmainWindowForm::loadFromIniFile(const std::string& name) {
    auto& c = *vtCPU_;
    // The output state is copied into a template state, changed by the core loader along with the
    // panel, and then copied back.
    ToutputTemplateState output;
    output.controls = c.outputControls;
    output.outputs = c.outputAdjustmentsValues;
    output.outputICCprofileFile = c.outputICCprofileFile;
    // The profile label is empty for an sRGB target. Otherwise it is the file name of the ICC
    // profile, without its folder.
    output.profileLabel = c.outputControls.targetIsSRGB ? "" : rtl::ExtractFileName(c.outputICCprofileFile);
    output.colourManagementOn = c.outputAdjustmentsValues.useCMS;
    // The panel starts the one processing run itself once every group is set.
    glimora::loadFromIniFile(name, templateStore_->folder(), c.panel, output);
    c.outputControls = output.controls;
    c.outputAdjustmentsValues = output.outputs;
    c.outputICCprofileFile = output.outputICCprofileFile;
    // Refreshes the adjustments first, then every control that shows the output settings.
    adjustmentsChanged();
    templateChangedOutputs();
}

void TmainWindowForm::rememberDefaultTemplate() {
    // Stores the manager's default template name in the program's choices.
    vtCPU_->choices.defaultTemplate = templatesForm_->defaultTemplate().toStdString();
}

// A template may switch colour management and the output format: every
// control that shows them follows.
void TmainWindowForm::templateChangedOutputs() { outputControlsChanged(); }

void TmainWindowForm::openTemplatePopup() {
    // The box is disabled while the tool list is, through TfollowToolList, and then the popup
    // stays closed.
    if (!currentWorkflowTemplate_->isEnabled()) return;
    // Below the box when the screen has room there, else above it.
    const QPoint below = currentWorkflowTemplate_->mapToGlobal(QPoint(0, currentWorkflowTemplate_->height()));
    templatePopup_->resize(currentWorkflowTemplate_->width(), templatePopup_->height());
    const QScreen* screen = currentWorkflowTemplate_->screen();
    QPoint at = below;
    // Example: the box ends at y=900 and the popup is 300 high. The screen's available bottom is
    // 1040, and 1200 > 1040, so the popup opens with its foot at the box's top.
    if (screen && below.y() + templatePopup_->height() > screen->availableGeometry().bottom())
        at = currentWorkflowTemplate_->mapToGlobal(QPoint(0, -templatePopup_->height()));
    templatePopup_->openAt(at);
    scheduleTestState();
}

void TmainWindowForm::toggleTemplateManager() {
    // Placed only once; later toggles leave the manager wherever it was moved.
    if (!templatesManagerPlaced_) {
        // First shown beside the tool list, its foot level with the template area.
        const QPoint area = templateArea_->mapToGlobal(QPoint(0, templateArea_->height()));
        templatesForm_->move(area.x() - TworkflowTemplatesForm::FormWidth - 8,
                             std::max(mapToGlobal(QPoint(0, 0)).y(), area.y() - TworkflowTemplatesForm::FormHeight));
        templatesManagerPlaced_ = true;
    }
    templatesForm_->toggle();
    // The check state is read back from the form, so it shows the form's real visibility.
    Button9->setChecked(templatesForm_->isVisible());
    scheduleTestState();
}

// ---- Batch save ----

void TmainWindowForm::batchSave() {
    auto& c = *vtCPU_;
    // Returns silently on an empty to-do list, while a task runs, or while a batch dialog is
    // already shown, so a second dialog can never open over the first.
    if (c.todo.empty() || c.anyTaskRunning() || batchDialogShown_) return;
    if (c.savedPhotosRemove) {
        // When saved photos are to be removed, the selection is cleared before the batch starts.
        c.todo.selected = -1;
        toDoListChanged();
    }
    std::vector<std::string> photos;
    for (const auto& entry : c.todo.entries()) photos.push_back(entry.path);
    std::optional<TbatchTempFiles> files;
    // If either temporary file cannot be made, an error is shown and nothing has been changed yet:
    // the open button and the histogram are untouched.
    try {
        files.emplace(currentWorkflowBytes(), batchListBytes(photos));
    } catch (const std::exception& e) {
        prompts_->showError(tr("The batch cannot be prepared: ") + qs(e.what()));
        return;
    }
    batchDialogOpening();
    // If the dialog reports nothing else, every photo stays in the list.
    std::vector<std::string> left = photos;
    {
        // The dialog and the timer live only in this block, so both are gone before the temporary
        // files are removed.
        TbatchProcessView dialog(files->workflowFile(), files->listFile(), photos, programFolder_, *prompts_,
                                 this);
        // batchDialog_ points at the dialog only while exec() runs. It is cleared before the
        // dialog is destroyed, so addTemplateTestState never reaches a dead dialog.
        batchDialog_ = &dialog;
        // Whole-program tests follow the dialog through the state file.
        QTimer stateTicker;
        if (!qEnvironmentVariableIsEmpty("GLIMORA_TEST_STATE")) {
            connect(&stateTicker, &QTimer::timeout, this, [this] { writeTestState(); });
            // The test state is rewritten every 100 ms while exec() runs its own event loop.
            stateTicker.start(100);
        }
        dialog.exec();
        batchDialog_ = nullptr;
        // The dialog decides which photos stay, given whether saved photos are removed.
        left = dialog.photosLeft(c.savedPhotosRemove);
    }
    files.reset();  // the two temporary files go whatever the dialog did
    batchDialogClosed(left);
}

void TmainWindowForm::batchDialogOpening() {
    batchDialogShown_ = true;
    // The histogram window is hidden through its toggle so that its own state stays consistent.
    if (histogramWindow_ && histogramWindow_->isVisible()) toggleHistogramWindow();
    // No photo can be opened while the batch dialog is up.
    openButton_->setEnabled(false);
}

void TmainWindowForm::batchDialogClosed(const std::vector<std::string>& photosLeft) {
    batchDialogShown_ = false;
    openButton_->setEnabled(true);
    // Drops from the to-do list every photo not in photosLeft.
    vtCPU_->todo.keepOnly(photosLeft);
    toDoListChanged();
    // The strip goes with its last photo; a drop or an open brings it back.
    if (vtCPU_->todo.empty()) hideThumbnails();
    // Written at once, so tests see the closed dialog without waiting.
    writeTestState();
}

// ---- The test state ----

void TmainWindowForm::addTemplateTestState(QJsonObject& state) const {
    // Places already recorded by other parts are kept, and this method's places are added to them.
    QJsonObject places = state["places"].toObject();
    const auto place = [&](const QWidget* widget, const QString& name) {
        // Null or hidden widgets are skipped, so a key exists only for a widget on screen.
        if (!widget || !widget->isVisible()) return;
        const QRect r(widget->mapToGlobal(QPoint(0, 0)), widget->size());
        // Global x and y, then width and height.
        places[name] = QJsonArray{r.x(), r.y(), r.width(), r.height()};
    };
    for (const QWidget* widget : std::initializer_list<const QWidget*>{
             currentWorkflowTemplate_, Button7, Button9, Button10, batchSaveButton_})
        place(widget, widget->objectName());
    if (templatePopup_->isVisible()) {
        place(templatePopup_->closeButton(), "templatePopupClose");
        const QListWidget* list = templatePopup_->list();
        for (int i = 0; i < list->count(); ++i) {
            const QRect r = list->visualItemRect(list->item(i));
            const QPoint at = list->viewport()->mapToGlobal(r.topLeft());
            // Keys are "templateEntry:" plus the entry text, so two entries with the same text
            // share one key and the later one wins.
            places["templateEntry:" + list->item(i)->text()] = QJsonArray{at.x(), at.y(), r.width(), r.height()};
        }
    }
    // Null when no batch dialog is open, which leaves out all batch keys.
    if (auto* dialog = qobject_cast<TbatchProcessView*>(batchDialog_)) {
        place(dialog->startButton(), "batchStartButton");
        place(dialog->closingButton(), "batchClosingButton");
        place(dialog->cancelButton(), "batchCancelButton");
        static const char* const states[] = {"summary", "running", "done", "cancelled"};
        // The dialog's state value indexes this table, so state 0 is "summary" and state 3 is
        // "cancelled".
        state["batchState"] = states[int(dialog->state())];
        state["batchTitle"] = dialog->titleText();
        state["batchDone"] = dialog->doneText();
        state["batchProgress"] = dialog->progressBar()->value();
    }
    state["places"] = places;
    state["currentWorkflowTemplate"] = currentWorkflowTemplate_->text();
    state["reloadEnabled"] = Button7->isEnabled();
    state["templatesManagerVisible"] = templatesForm_->isVisible();
    state["templatePopupVisible"] = templatePopup_->isVisible();
    state["batchSaveEnabled"] = batchSaveButton_->isEnabled();
    QJsonArray managerList;
    // The manager's names, in list order.
    for (int i = 0; i < templatesForm_->list()->count(); ++i) managerList.append(templatesForm_->list()->item(i)->text());
    state["templatesManagerList"] = managerList;
}

}  // namespace glimora
