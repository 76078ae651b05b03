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
    hide();
    event->ignore();
    emit closed();
}

}  // namespace glimora
