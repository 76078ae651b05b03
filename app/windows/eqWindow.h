#pragma once
// The colour equaliser's own small tool window. It holds the panel's
// equaliser box; closing it only hides it (it is never deleted on close).
#include <QWidget>

namespace glimora {

class TcolorEQView : public QWidget {
    Q_OBJECT
public:
    explicit TcolorEQView(QWidget* parent = nullptr);

    // Takes the equaliser box and fits the window around it.
    void holdBox(QWidget* box);
    // Centred on the given window.
    void showCentredOn(const QWidget* window);

signals:
    // The user closed the window.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace glimora
