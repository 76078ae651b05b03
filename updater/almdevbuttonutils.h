#pragma once
// The update button's two looks: usable, or disabled and half transparent.
class QPushButton;

// Enabled, fully opaque.
void EnableSkinButton(QPushButton* button);
// Disabled, drawn at alpha 128.
void DisableSkinButton(QPushButton* button);
