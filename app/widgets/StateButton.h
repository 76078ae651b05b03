#pragma once
// A button that shows a state: switches, preset swatches, locks and view
// buttons of the editor. Its look (pressed or released) is set by the
// program, which holds the authoritative state; the user's activation is
// reported by `activated` only. An unclickable button ignores the user but
// keeps its full colours: a selected preset or the active view button must
// not look disabled.
#include <QColor>
#include <QToolButton>

namespace glimora {

class StateButton : public QToolButton {
    Q_OBJECT
public:
    explicit StateButton(QWidget* parent = nullptr);

    // Shown sunken; never reported.
    void setPressed(bool pressed) { setChecked(pressed); }
    bool isPressed() const { return isChecked(); }

    void setClickable(bool clickable);
    bool isClickable() const { return clickable_; }

    // Switches act when the button goes down, other buttons on a click.
    void setActsOnPress(bool onPress) { actsOnPress_ = onPress; }
    bool actsOnPress() const { return actsOnPress_; }

    // A click leaves the button pressed (presets, locks).
    void setStaysDown(bool staysDown) { staysDown_ = staysDown; }
    bool staysDown() const { return staysDown_; }

    // A colour square as the face; an invalid colour brings the ordinary
    // face back.
    void setSwatch(const QColor& colour);
    QColor swatch() const { return swatch_; }

    // Drawn at half opacity, as a switch that has nothing to act on yet.
    void setHalfTransparent(bool half);
    bool isHalfTransparent() const { return halfTransparent_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int SwatchSide = 28;

signals:
    // The user's click, or press for a button that acts on press.
    void activated();

protected:
    bool event(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void nextCheckState() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void report(bool onPress);
    void paintSwatch();

    bool clickable_ = true;
    bool actsOnPress_ = false;
    bool staysDown_ = false;
    bool halfTransparent_ = false;
    QColor swatch_;
    // Depth of the user's input events being handled, and a click a
    // keyboard shortcut has started and a timer will finish.
    int userInput_ = 0;
    bool shortcutClick_ = false;
};

}  // namespace glimora
