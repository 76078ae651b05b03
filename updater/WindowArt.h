#pragma once
// The update window's own pictures and colours, drawn in code so that the
// program ships no artwork files.
#include <QPalette>
#include <QPixmap>

// A green disc with a downward arrow: "something new to fetch".
QPixmap releasePicture();
// The suite's mark beside the status line: a photo (mountains under a sun)
// in a rounded frame.
QPixmap productMark();
// Dark colours for the controls on the black panel, so that text, the
// notes' scroll bar and the disabled button stay legible on it.
QPalette panelPalette(const QPalette& base);
