#include "app/widgets/FocusKeeper.h"

#include <QAbstractSpinBox>
#include <QLineEdit>

#include <algorithm>
#include <utility>

namespace glimora {

namespace {

// The text a control edits: its own, or its spin box's.
QLineEdit* editOf(QWidget* control) {
    if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit;
    if (qobject_cast<QAbstractSpinBox*>(control))
        return control->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
    return nullptr;
}

}  // namespace

void FocusKeeper::whileDisabling(QWidget* window, const std::function<void()>& disable) {
    // The window's focus child counts even while another program is active.
    QWidget* focused = window->focusWidget();
    const bool keep = !owner_ && focused;
    if (keep) {
        // Leaving the control clears its selection: read it first.
        const QLineEdit* edit = editOf(focused);
        selectionStart_ = edit ? edit->selectionStart() : -1;
        selectionLength_ = edit ? edit->selectionLength() : 0;
        cursorPosition_ = edit ? edit->cursorPosition() : 0;
    }
    disable();
    if (!keep || focused->isEnabled()) return;
    window_ = window;
    owner_ = focused;
    movedTo_ = window->focusWidget();
}

void FocusKeeper::giveBack() {
    QPointer<QWidget> owner = std::exchange(owner_, nullptr);
    if (!owner || !window_ || window_->focusWidget() != movedTo_) return;
    if (!owner->isEnabled() || !owner->isVisible() || owner->focusPolicy() == Qt::NoFocus) return;
    owner->setFocus(Qt::OtherFocusReason);
    QLineEdit* edit = editOf(owner);
    if (!edit) return;
    const int length = int(edit->text().size());
    if (selectionStart_ >= 0 && selectionStart_ + selectionLength_ <= length)
        edit->setSelection(selectionStart_, selectionLength_);
    else
        edit->setCursorPosition(std::min(cursorPosition_, length));
}

}  // namespace glimora
