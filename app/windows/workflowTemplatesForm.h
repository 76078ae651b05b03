#pragma once
// The template manager: a borderless tool window (300 x 580) where the user
// creates a template from the current adjustments, deletes, exports and
// imports template files, and marks an entry as the default. It lives as
// long as the main window and is only shown and hidden.
#include <QWidget>

#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace glimora {

class IuserPrompts;
class TtemplateStore;

class TworkflowTemplatesForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int FormWidth = 300;
    static constexpr int FormHeight = 580;

    // currentWorkflowBytes: the workflow file of the current adjustments
    // (throws when it cannot be written).
    TworkflowTemplatesForm(const TtemplateStore& store, IuserPrompts& prompts,
                           std::function<std::string()> currentWorkflowBytes, QWidget* parent = nullptr);

    // The edit-templates button: shows the manager with a fresh list, or
    // hides it when it is shown.
    void toggle();
    // The entry marked as default (the settings store keeps it at close).
    QString defaultTemplate() const;

    // Parts, for tests.
    QLineEdit* nameBox() const { return new_workflow_name; }
    QListWidget* list() const { return StringListBox1; }
    QPushButton* createButton() const { return Button2; }
    QPushButton* deleteButton() const { return Button3; }
    QPushButton* exportButton() const { return Button4; }
    QPushButton* importButton() const { return Button5; }
    QPushButton* setDefaultButton() const { return Button6; }

signals:
    // The close button hid the manager: the edit-templates button is released.
    void closed();
    // A template was created, deleted or imported.
    void templatesChanged();

protected:
    void mousePressEvent(class QMouseEvent* event) override;

private:
    void refill();
    void selectionMade();
    void createTemplate();
    void deleteTemplate();
    void exportTemplate();
    void importTemplate();
    QString selectedEntry() const;
    void showDefaultTemplate(const QString& name);
    // Runs a handler; a failure is shown, never passed on to the event loop.
    void guarded(const std::function<void()>& handler);

    const TtemplateStore& store_;
    IuserPrompts& prompts_;
    std::function<std::string()> currentWorkflowBytes_;
    QWidget* Rectangle2 = nullptr;  // title bar
    QLineEdit* new_workflow_name = nullptr;
    QListWidget* StringListBox1 = nullptr;
    QPushButton* Button1 = nullptr;  // close
    QPushButton* Button2 = nullptr;  // create
    QPushButton* Button3 = nullptr;  // delete
    QPushButton* Button4 = nullptr;  // export
    QPushButton* Button5 = nullptr;  // import
    QPushButton* Button6 = nullptr;  // set as default
    QLabel* Text7 = nullptr;         // the default entry, as one line
    QString defaultTemplate_;
};

}  // namespace glimora
