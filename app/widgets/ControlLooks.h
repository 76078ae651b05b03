#pragma once
// The state looks every control of the editor shares, on its dark panels:
// a checked look far from the released one even in grey scale, a disabled
// look (grey text on a flat face), radio and check indicators that read the
// right way round. A style sheet of a widget's own overrides what it
// inherits, so every style sheet that colours buttons, labels or boxes of
// its own ends with these rules.
#include <QPalette>
#include <QString>

namespace glimora {

QString withControlLooks(const char* styleSheet);

// Number boxes keep the platform's drawing, with their step buttons and
// arrows, in the panels' dark colours.
QPalette darkBoxPalette(QPalette palette);

}  // namespace glimora
