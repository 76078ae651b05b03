/*
 * Asks before the whole to-do list is cleared, with a modal warning box whose default button is
 * No.
 */
#include "app/windows/removeAllQuestion.h"

#include <QMessageBox>

namespace glimora {

bool askRemoveAllPhotos(QWidget* parent) {
    return QMessageBox::warning(parent, QObject::tr("Remove all photos"),
                                QObject::tr("Remove all photos from the to-do list?"),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace glimora
