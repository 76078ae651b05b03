#include "app/windows/eqWindow.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace glimora {

TcolorEQView::TcolorEQView(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName("colorEQView");
    setWindowTitle("ColorEQ");
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("QWidget#colorEQView { background: #1B1B1B; }");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 15, 0, 15);
}

void TcolorEQView::holdBox(QWidget* box) {
    box->setParent(this);
    layout()->addWidget(box);
    // The box and a band of the window's own background above and below.
    setFixedSize(box->width(), box->height() + 30);
}

void TcolorEQView::showCentredOn(const QWidget* window) {
    if (window) {
        const QPoint centre = window->mapToGlobal(window->rect().center());
        move(centre - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
}

void TcolorEQView::closeEvent(QCloseEvent* event) {
    // An accepted close only hides the window. A refused one would also
    // refuse the application's quit, which closes every shown window first,
    // and leave the program running without its main window.
    QWidget::closeEvent(event);
    emit closed();
}

}  // namespace glimora
