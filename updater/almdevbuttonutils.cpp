/*
 * Toggles a push button between enabled and a disabled look drawn half transparent by an opacity
 * effect.
 */
#include "updater/almdevbuttonutils.h"

#include <QGraphicsOpacityEffect>
#include <QPushButton>

namespace {
constexpr double HalfTransparent = 128.0 / 255.0;
}

void EnableSkinButton(QPushButton* button) {
    button->setEnabled(true);
    // Setting an effect deletes the widget's previous one, so each call replaces the last.
    button->setGraphicsEffect(nullptr);
}

void DisableSkinButton(QPushButton* button) {
    button->setEnabled(false);
    auto* effect = new QGraphicsOpacityEffect(button);
    effect->setOpacity(HalfTransparent);
    button->setGraphicsEffect(effect);
}
