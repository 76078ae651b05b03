#pragma once
// A borderless tool window with a dark frame and a title strip holding the
// caption and a close button. Pressing the mouse on the strip or on the
// window's own background moves the window (the window system's move, so
// it works without decorations). Closing only hides the window.
#include <QWidget>

class QLabel;

namespace glimora {

class ToolWindowFrame : public QWidget {
    Q_OBJECT
public:
    // A fixed client size, as each tool window has.
    ToolWindowFrame(const QString& caption, QSize size, QWidget* parent = nullptr);

    // Where the window's own controls go, under the title strip.
    QWidget* body() const { return body_; }
    QWidget* titleStrip() const { return titleStrip_; }

signals:
    // The window was closed (by its close button or otherwise).
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startMove();

    QWidget* titleStrip_ = nullptr;
    QWidget* body_ = nullptr;
};

}  // namespace glimora
