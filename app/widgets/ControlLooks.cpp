/*
 * Supplies the editor's shared control looks in two forms: a style sheet for button, label, line
 * edit, radio and check box states, appended to a widget's own sheet, and a dark palette for
 * number boxes. The two are separate: the sheet only adds state rules, while the palette function
 * recolours whatever palette it is handed and returns it, leaving the caller to apply it.
 */
#include "app/widgets/ControlLooks.h"

#include <QColor>

namespace glimora {

namespace {

// Released buttons are #353535 with light text; checked ones turn light
// with dark text, so the two differ by far more than a hue. Disabled faces
// go flat and their text dim; a checked one that is disabled keeps a
// muted trace of its checked face.
const char* kControlLooks = R"(
QPushButton:pressed, QToolButton:pressed { background: #5C7E9F; color: #FFFFFF; }
QPushButton:checked, QToolButton:checked { background: #8DB6DE; color: #0F1A26; border: 1px solid #C4DCF2; }
QPushButton:disabled, QToolButton:disabled { background: #262626; color: #5C5C5C; border: 1px solid #333333; }
QPushButton:checked:disabled, QToolButton:checked:disabled { background: #3F4C59; color: #7F8A95; border: 1px solid #4A5866; }
QLabel:disabled, QRadioButton:disabled, QCheckBox:disabled { color: #5C5C5C; }
QLineEdit:disabled { color: #5C5C5C; background: #232323; border: 1px solid #333333; }
QRadioButton::indicator, QCheckBox::indicator { width: 12px; height: 12px; background: #1E1E1E; border: 1px solid #A0A0A0; }
QRadioButton::indicator { border-radius: 7px; }
QCheckBox::indicator { border-radius: 2px; }
QRadioButton::indicator:checked { border-color: #8DB6DE;
    background: qradialgradient(cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5,
                                stop:0 #8DB6DE, stop:0.55 #8DB6DE, stop:0.7 #1E1E1E, stop:1 #1E1E1E); }
QCheckBox::indicator:checked { border-color: #8DB6DE;
    background: qradialgradient(cx:0.5, cy:0.5, radius:0.7, fx:0.5, fy:0.5,
                                stop:0 #8DB6DE, stop:0.6 #8DB6DE, stop:0.72 #1E1E1E, stop:1 #1E1E1E); }
QRadioButton::indicator:disabled, QCheckBox::indicator:disabled { background: #262626; border-color: #444444; }
QRadioButton::indicator:checked:disabled { border-color: #555555;
    background: qradialgradient(cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5,
                                stop:0 #555555, stop:0.55 #555555, stop:0.7 #262626, stop:1 #262626); }
QCheckBox::indicator:checked:disabled { border-color: #555555;
    background: qradialgradient(cx:0.5, cy:0.5, radius:0.7, fx:0.5, fy:0.5,
                                stop:0 #555555, stop:0.6 #555555, stop:0.72 #262626, stop:1 #262626); }
)";

}  // namespace

// The palette arrives by value, so the caller's copy is untouched until it applies the returned
// one; roles not named here keep what the caller passed in.
QPalette darkBoxPalette(QPalette palette) {
    palette.setColor(QPalette::Base, QColor(0x2D, 0x2D, 0x2D));
    palette.setColor(QPalette::Text, QColor(0xE0, 0xE0, 0xE0));
    palette.setColor(QPalette::Button, QColor(0x3A, 0x3A, 0x3A));
    palette.setColor(QPalette::ButtonText, QColor(0xE0, 0xE0, 0xE0));
    palette.setColor(QPalette::Window, QColor(0x26, 0x26, 0x26));
    palette.setColor(QPalette::WindowText, QColor(0xC8, 0xC8, 0xC8));
    palette.setColor(QPalette::Highlight, QColor(0x5E, 0x8F, 0xBF));
    // These disabled-only colours must come after the group-wide calls above, which set every
    // colour group at once; set first, they would be overwritten by those calls.
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x60, 0x60, 0x60));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x60, 0x60, 0x60));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x5A, 0x5A, 0x5A));
    return palette;
}

// The shared rules follow the widget's own sheet, so where both give a rule of equal specificity
// for the same state, the later shared rule is the one that applies.
QString withControlLooks(const char* styleSheet) {
    return QString::fromUtf8(styleSheet) + QString::fromUtf8(kControlLooks);
}

}  // namespace glimora
