#pragma once
// The template list that opens from the main window's template area:
// choosing an entry applies it at once, and the list stays open for the
// next choice.
#include <QFrame>

#include <string>
#include <vector>

class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace glimora {

class TtemplateStore;

// Fills a template list: every entry on one line of the list's width, cut
// with an ellipsis when too long, whatever its name holds; the entry keeps
// the name itself.
void showTemplateNames(QListWidget* list, const std::vector<std::string>& names);
// The template an entry of such a list stands for.
QString templateNameOf(const QListWidgetItem* item);

class TtemplatePopup : public QFrame {
    Q_OBJECT
public:
    explicit TtemplatePopup(const TtemplateStore& store, QWidget* parent = nullptr);

    // Fills the list (nothing selected) and opens it at the global point.
    void openAt(const QPoint& globalTopLeft);

    QListWidget* list() const { return workflow_templates_list; }
    QPushButton* closeButton() const { return BitmapStateButton1; }

signals:
    // The user chose an entry: the current-template box shows it and the
    // template is applied (the list is not clickable meanwhile).
    void templateChosen(const QString& name);
    // The popup closed: the reload button becomes usable.
    void closed();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void choose(int row);

    const TtemplateStore& store_;
    QListWidget* workflow_templates_list = nullptr;
    QPushButton* BitmapStateButton1 = nullptr;
    // Set while the list is refilled: choices then mean nothing.
    bool no_listbox_change = true;
};

}  // namespace glimora
