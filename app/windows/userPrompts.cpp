/*
 * Implements the prompts with modal Qt message boxes and file dialogs over the stored parent
 * window.
 */
#include "app/windows/userPrompts.h"

#include <QFileDialog>
#include <QMessageBox>

namespace glimora {

void TwidgetPrompts::showError(const QString& text) { QMessageBox::critical(parent_, "Glimora", text); }

bool TwidgetPrompts::askYesNo(const QString& text) {
    // No is the default button, so only an explicit Yes returns true.
    return QMessageBox::warning(parent_, "Glimora", text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

std::optional<QString> TwidgetPrompts::chooseOpenFile(const QString& filter) {
    const QString file = QFileDialog::getOpenFileName(parent_, QString(), QString(), filter);
    // An empty path from the dialog means cancel and becomes no value.
    if (file.isEmpty()) return std::nullopt;
    return file;
}

std::optional<QString> TwidgetPrompts::chooseSaveFile(const QString& suggestedName, const QString& filter) {
    // The dialog asks nothing about overwriting; an existing target is reported by the caller
    // instead.
    const QString file = QFileDialog::getSaveFileName(parent_, QString(), suggestedName, filter, nullptr,
                                                      QFileDialog::DontConfirmOverwrite);
    if (file.isEmpty()) return std::nullopt;
    return file;
}

}  // namespace glimora
