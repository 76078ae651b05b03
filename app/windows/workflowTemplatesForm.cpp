/*
 * Runs the template manager window: a title bar that drags and closes it, a name box with a create
 * button, the list of stored templates, export, delete and import buttons, and the
 * default-template line. The list is filled from the store on toggle and after each change.
 * Choosing an entry enables the buttons that act on it. Each file action runs through guarded, so
 * an exception from the store or the workflow callback ends as an error box. Actions that change
 * the store emit templatesChanged; the default choice lives only in defaultTemplate_ and its
 * label.
 */
#include "app/windows/workflowTemplatesForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

#include "app/core/templateReader.h"
#include "app/core/templateStore.h"
#include "app/widgets/ControlLooks.h"
#include "app/windows/templatePopup.h"
#include "app/windows/userPrompts.h"
#include "platform/rtl/FileNames.h"

namespace glimora {

namespace {

// The filter shared by the export and import dialogs.
constexpr const char* IniFilter = "INI (*.ini)";

constexpr const char* FormStyle = R"(
QWidget#workflowTemplates { background: #202020; color: #C8C8C8; }
QWidget#titleBar { background: #2B2B2B; }
QLabel#title { color: #E0E0E0; font-weight: bold; }
QLineEdit, QListWidget { background: #161616; color: #D8D8D8; border: 1px solid #3A3A3A; }
QListWidget::item { padding: 3px 4px; }
QListWidget::item:selected { background: #3C6E9E; color: white; }
QPushButton { background: #353535; color: #D8D8D8; border: 1px solid #4A4A4A; border-radius: 3px; padding: 4px 10px; }
QPushButton:disabled { color: #6A6A6A; }
QLabel#defaultTemplate { color: #8FC1F0; }
)";

}  // namespace

TworkflowTemplatesForm::TworkflowTemplatesForm(const TtemplateStore& store, IuserPrompts& prompts,
                                               std::function<std::string()> currentWorkflowBytes, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint),
      store_(store),
      prompts_(prompts),
      currentWorkflowBytes_(std::move(currentWorkflowBytes)) {
    setObjectName("workflowTemplates");
    setAttribute(Qt::WA_StyledBackground);
    // withControlLooks merges the form's own rules with the shared control looks.
    setStyleSheet(withControlLooks(FormStyle));
    setFixedSize(FormWidth, FormHeight);

    Rectangle2 = new QWidget(this);
    Rectangle2->setObjectName("titleBar");
    Rectangle2->setAttribute(Qt::WA_StyledBackground);
    auto* title = new QLabel("Workflow templates", Rectangle2);
    title->setObjectName("title");
    Button1 = new QPushButton("\u2715", Rectangle2);
    Button1->setObjectName("closeButton");
    auto* titleRow = new QHBoxLayout(Rectangle2);
    titleRow->setContentsMargins(10, 4, 4, 4);
    titleRow->addWidget(title, 1);
    titleRow->addWidget(Button1);

    auto* newLabel = new QLabel("New template from the current adjustments:", this);
    newLabel->setWordWrap(true);
    new_workflow_name = new QLineEdit("My workflow", this);
    new_workflow_name->setObjectName("new_workflow_name");
    Button2 = new QPushButton("Create", this);
    Button2->setObjectName("createButton");
    StringListBox1 = new QListWidget(this);
    StringListBox1->setObjectName("templateList");
    Button4 = new QPushButton("Export...", this);
    Button4->setObjectName("exportButton");
    Button3 = new QPushButton("Delete", this);
    Button3->setObjectName("deleteButton");
    Button5 = new QPushButton("Import...", this);
    Button5->setObjectName("importButton");
    auto* defaultCaption = new QLabel("Default template:", this);
    Text7 = new QLabel(this);
    Text7->setObjectName("defaultTemplate");
    // The default starts as the automatic entry until another one is set.
    showDefaultTemplate(AutomaticEntry);
    Button6 = new QPushButton("Set as default preset", this);
    Button6->setObjectName("setDefaultButton");
    // Set-as-default stays off until an entry is selected.
    Button6->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 10);
    layout->addWidget(Rectangle2);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 6, 10, 0);
    body->addWidget(newLabel);
    auto* createRow = new QHBoxLayout;
    createRow->addWidget(new_workflow_name, 1);
    createRow->addWidget(Button2);
    body->addLayout(createRow);
    body->addWidget(StringListBox1, 1);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(Button4);
    fileRow->addWidget(Button3);
    fileRow->addWidget(Button5);
    body->addLayout(fileRow);
    body->addWidget(defaultCaption);
    body->addWidget(Text7);
    body->addWidget(Button6);
    layout->addLayout(body, 1);

    // The close button hides the window rather than destroying it, and tells the owner that it
    // closed.
    connect(Button1, &QPushButton::clicked, this, [this] {
        hide();
        emit closed();
    });
    connect(Button2, &QPushButton::clicked, this, [this] { guarded([this] { createTemplate(); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { guarded([this] { deleteTemplate(); }); });
    connect(Button4, &QPushButton::clicked, this, [this] { guarded([this] { exportTemplate(); }); });
    connect(Button5, &QPushButton::clicked, this, [this] { guarded([this] { importTemplate(); }); });
    // Marking the default needs a selected entry; without one nothing changes.
    connect(Button6, &QPushButton::clicked, this, [this] {
        if (!selectedEntry().isEmpty()) showDefaultTemplate(selectedEntry());
    });
    // currentRowChanged does not fire for a press on the row that is already current, so
    // itemPressed also runs selectionMade; row -1 from a clear is skipped.
    connect(StringListBox1, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) selectionMade();
    });
    connect(StringListBox1, &QListWidget::itemPressed, this, [this] { selectionMade(); });
}

void TworkflowTemplatesForm::toggle() {
    // The list is cleared in both cases; a form being shown gets a fresh list with delete and
    // export off, because nothing is selected yet.
    StringListBox1->clear();
    if (isVisible()) {
        hide();
        return;
    }
    refill();
    Button3->setEnabled(false);
    Button4->setEnabled(false);
    show();
    raise();
}

QString TworkflowTemplatesForm::defaultTemplate() const { return defaultTemplate_; }

void TworkflowTemplatesForm::showDefaultTemplate(const QString& name) {
    defaultTemplate_ = name;
    // One line in the fixed-width window, however long the name.
    const QString line = QString::fromStdString(templateListText(name.toStdString()));
    // The text is elided to the window width minus 20 pixels, 280 for the 300-pixel form; the full
    // line goes in the tooltip.
    Text7->setText(Text7->fontMetrics().elidedText(line, Qt::ElideRight, FormWidth - 20));
    Text7->setToolTip(line);
}

void TworkflowTemplatesForm::mousePressEvent(QMouseEvent* event) {
    // The title bar moves the borderless window.
    if (event->button() == Qt::LeftButton && Rectangle2->geometry().contains(event->position().toPoint()) &&
        windowHandle())
        windowHandle()->startSystemMove();
    QWidget::mousePressEvent(event);
}

void TworkflowTemplatesForm::refill() { showTemplateNames(StringListBox1, store_.list()); }

void TworkflowTemplatesForm::selectionMade() {
    Button3->setEnabled(true);
    // A built-in entry has no file to export.
    const QString entry = selectedEntry();
    // Example: selecting the automatic or the disable entry enables delete and set-as-default but
    // leaves export off.
    Button4->setEnabled(entry != AutomaticEntry && entry != DisableEntry);
    Button6->setEnabled(true);
}

QString TworkflowTemplatesForm::selectedEntry() const {
    return templateNameOf(StringListBox1->currentItem());
}

// Only std::exception is caught; its message text is shown as it is.
void TworkflowTemplatesForm::guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        prompts_.showError(QString::fromStdString(e.what()));
    }
}

void TworkflowTemplatesForm::createTemplate() {
    // The store checks the name and builds the file through the callback; each failure flag that
    // is set gives its own message, and nothing is refilled unless a template was created.
    const TcreateResult result = store_.create(new_workflow_name->text().toStdString(), currentWorkflowBytes_);
    if (result.invalidName)
        prompts_.showError(
            "The template name must have 3 to 42 characters and none of < > : \" / \\ | ? * or control characters.");
    if (result.exists) prompts_.showError("A template of that name already exists.");
    if (!result.created()) return;
    refill();
    emit templatesChanged();
}

void TworkflowTemplatesForm::deleteTemplate() {
    const QString entry = selectedEntry();
    if (!prompts_.askYesNo("Delete the template \"" + entry + "\"?")) return;
    if (entry.isEmpty()) return;
    store_.remove(entry.toStdString());
    refill();
    emit templatesChanged();
}

void TworkflowTemplatesForm::exportTemplate() {
    const QString entry = selectedEntry();
    if (entry.isEmpty()) return;
    // The suggested file name is the entry name with .ini added.
    const auto target = prompts_.chooseSaveFile(entry + ".ini", IniFilter);
    if (!target) return;
    // Each copy failure gives its own message; a successful copy shows nothing.
    switch (store_.exportTo(entry.toStdString(), target->toStdString())) {
    case TcopyResult::TargetExists: prompts_.showError("A file of that name already exists."); break;
    case TcopyResult::NoSource: prompts_.showError("\"" + entry + "\" has no template file to export."); break;
    case TcopyResult::Copied: break;
    }
}

void TworkflowTemplatesForm::importTemplate() {
    const auto source = prompts_.chooseOpenFile(IniFilter);
    if (!source) return;
    const std::string file = source->toStdString();
    switch (store_.importFrom(file)) {
    case TcopyResult::TargetExists: prompts_.showError("A template of that name already exists."); break;
    case TcopyResult::NoSource: prompts_.showError("\"" + *source + "\" cannot be read."); break;
    case TcopyResult::Copied: break;
    }
    // The list is refilled whenever the store's target for this file exists afterwards, which
    // covers a fresh copy as well as a template of that name that was already present.
    if (rtl::FileExists(store_.importTarget(file))) {
        refill();
        emit templatesChanged();
    }
}

}  // namespace glimora
