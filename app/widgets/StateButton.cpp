#include "app/widgets/StateButton.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPainter>

#include "app/widgets/GestureInput.h"

namespace glimora {

namespace {

constexpr int SwatchMargin = 4;

}  // namespace

StateButton::StateButton(QWidget* parent) : QToolButton(parent) {
    setCheckable(true);
    connect(this, &QAbstractButton::pressed, this, [this] { report(true); });
    connect(this, &QAbstractButton::clicked, this, [this] {
        report(false);
        shortcutClick_ = false;
    });
}

void StateButton::report(bool onPress) {
    if (onPress != actsOnPress_) return;
    if (userInput_ > 0 || shortcutClick_) emit activated();
}

bool StateButton::event(QEvent* event) {
    if (event->type() == QEvent::Shortcut) {
        if (!clickable_) return true;
        shortcutClick_ = true;
    }
    // The click of a shortcut is finished by the button's own timer.
    const bool user = isUserInputEvent(event->type()) || (event->type() == QEvent::Timer && shortcutClick_);
    userInput_ += user;
    const bool handled = QToolButton::event(event);
    userInput_ -= user;
    return handled;
}

void StateButton::setClickable(bool clickable) {
    clickable_ = clickable;
    if (!clickable && isDown()) setDown(false);
}

bool StateButton::hitButton(const QPoint& pos) const { return clickable_ && QToolButton::hitButton(pos); }

void StateButton::keyPressEvent(QKeyEvent* event) {
    if (!clickable_) {
        event->ignore();
        return;
    }
    QToolButton::keyPressEvent(event);
}

void StateButton::keyReleaseEvent(QKeyEvent* event) {
    // A button made unclickable while its key was down (by a handler that
    // acts on press) comes up without a click.
    if (!clickable_) {
        if (isDown()) setDown(false);
        event->ignore();
        return;
    }
    QToolButton::keyReleaseEvent(event);
}

void StateButton::nextCheckState() {
    // The program decides the look; only a button that stays down takes
    // its pressed look from the click itself.
    if (staysDown_) setChecked(true);
}

void StateButton::setSwatch(const QColor& colour) {
    swatch_ = colour;
    updateGeometry();
    update();
}

void StateButton::setHalfTransparent(bool half) {
    if (half == halfTransparent_) return;
    halfTransparent_ = half;
    if (half) {
        auto* effect = new QGraphicsOpacityEffect(this);
        effect->setOpacity(0.5);
        setGraphicsEffect(effect);
    } else {
        setGraphicsEffect(nullptr);
    }
}

QSize StateButton::sizeHint() const {
    if (swatch_.isValid()) return {SwatchSide + 2 * SwatchMargin, SwatchSide + 2 * SwatchMargin};
    return QToolButton::sizeHint();
}

QSize StateButton::minimumSizeHint() const {
    if (swatch_.isValid()) return sizeHint();
    return QToolButton::minimumSizeHint();
}

void StateButton::paintEvent(QPaintEvent* event) {
    if (swatch_.isValid()) {
        paintSwatch();
    } else {
        QToolButton::paintEvent(event);
    }
}

void StateButton::paintSwatch() {
    QPainter painter(this);
    QRect face(0, 0, SwatchSide, SwatchSide);
    face.moveCenter(rect().center());
    painter.fillRect(face, swatch_);
    painter.setBrush(Qt::NoBrush);
    if (isChecked() || isDown()) {
        // A light ring inside a dark one reads as pressed on any colour.
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.drawRect(QRectF(face).adjusted(-1, -1, 1, 1));
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(QRectF(face).adjusted(-2.5, -2.5, 2.5, 2.5));
    } else {
        painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
        painter.drawRect(QRectF(face).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

}  // namespace glimora
