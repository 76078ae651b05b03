/*
 * Fills template lists and runs the popup that applies a template the moment an entry becomes
 * current. showTemplateNames puts each name's display text in an entry and keeps the raw name in
 * the entry's user data, which templateNameOf reads back. The popup refills from the store on each
 * openAt, with no_listbox_change set so that clearing and deselecting the list emit no choice.
 * choose then emits templateChosen while the list is disabled, and hiding the popup emits closed.
 */
#include "app/windows/templatePopup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "app/core/templateStore.h"

namespace glimora {

namespace {

// Asks for no width of its own: every entry then spans the list's width,
// and the view cuts a longer text with an ellipsis instead of scrolling.
class OneLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // A width of 1 lets the view stretch each entry to the list's own width; only the style's
    // height is kept.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {1, QStyledItemDelegate::sizeHint(option, index).height()};
    }
};

}  // namespace

void showTemplateNames(QListWidget* list, const std::vector<std::string>& names) {
    // The delegate and the one-line settings are installed once per list; a later refill finds the
    // delegate and skips this setup.
    if (!dynamic_cast<OneLineDelegate*>(list->itemDelegate())) {
        list->setItemDelegate(new OneLineDelegate(list));
        list->setTextElideMode(Qt::ElideRight);
        list->setWordWrap(false);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    list->clear();
    for (const auto& name : names) {
        // The shown text comes from templateListText, while the stored data is the untouched name,
        // so lookups never depend on the displayed form.
        auto* item = new QListWidgetItem(QString::fromStdString(templateListText(name)), list);
        item->setData(Qt::UserRole, QString::fromStdString(name));
        item->setToolTip(item->text());
    }
}

// A null item, as when nothing is current, gives an empty name.
QString templateNameOf(const QListWidgetItem* item) { return item ? item->data(Qt::UserRole).toString() : QString(); }

TtemplatePopup::TtemplatePopup(const TtemplateStore& store, QWidget* parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint), store_(store) {
    setObjectName("templatePopup");
    setStyleSheet(
        "QFrame#templatePopup { background: #202020; border: 1px solid #4A4A4A; }"
        "QLabel { color: #C8C8C8; }"
        "QListWidget { background: #161616; color: #D8D8D8; border: none; }"
        "QListWidget::item { padding: 3px 4px; }"
        "QListWidget::item:selected { background: #3C6E9E; color: white; }"
        "QPushButton { background: #353535; color: #D8D8D8; border: 1px solid #4A4A4A; padding: 2px 8px; }");
    resize(280, 320);
    auto* caption = new QLabel("Workflow templates", this);
    BitmapStateButton1 = new QPushButton("\u2715", this);
    BitmapStateButton1->setObjectName("closeButton");
    workflow_templates_list = new QListWidget(this);
    workflow_templates_list->setObjectName("workflow_templates_list");
    auto* top = new QHBoxLayout;
    top->addWidget(caption, 1);
    top->addWidget(BitmapStateButton1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(top);
    layout->addWidget(workflow_templates_list, 1);

    connect(BitmapStateButton1, &QPushButton::clicked, this, &QWidget::close);
    // Mouse and keys both choose by moving the selection; the reload
    // button applies the chosen entry again.
    connect(workflow_templates_list, &QListWidget::currentRowChanged, this, &TtemplatePopup::choose);
}

void TtemplatePopup::openAt(const QPoint& globalTopLeft) {
    // The flag stays set until the popup is shown, so the row changes caused by clear() and
    // setCurrentRow(-1) reach choose and are ignored.
    no_listbox_change = true;
    showTemplateNames(workflow_templates_list, store_.list());
    workflow_templates_list->setCurrentRow(-1);
    move(globalTopLeft);
    show();
    no_listbox_change = false;
}

// Row -1 arrives when the list is cleared or deselected and is not a choice.
void TtemplatePopup::choose(int row) {
    if (no_listbox_change || row < 0) return;
    // One choice at a time: the list takes no clicks until it is applied.
    no_listbox_change = true;
    workflow_templates_list->setEnabled(false);
    emit templateChosen(templateNameOf(workflow_templates_list->item(row)));
    workflow_templates_list->setEnabled(true);
    no_listbox_change = false;
}

void TtemplatePopup::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    emit closed();
}

}  // namespace glimora
