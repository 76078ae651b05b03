#pragma once
// The rules of the main window's output options that do not need a widget:
// the options page of each output format, the part of the file-name box a
// click selects, what a rendering intent does to the black-plane choice,
// and the folder the output profile chooser starts in.
#include <QString>

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/outputAdjustmentsValuesU.h"

namespace glimora {

// Pages of the output-format popup.
enum class ToutputFormatPage { JpegOptions = 0, TiffCompression = 1, PsdNote = 2, Empty = 3 };

struct ToutputFormat {
    const char* extension;
    ToutputFormatPage page;
};
// In the popup's order.
inline constexpr std::array<ToutputFormat, 5> outputFormats{{
    {".jpg", ToutputFormatPage::JpegOptions},
    {".tif", ToutputFormatPage::TiffCompression},
    {".png", ToutputFormatPage::Empty},
    {".psd", ToutputFormatPage::PsdNote},
    {".bmp", ToutputFormatPage::Empty},
}};
// The page for an extension label; none for any other text.
std::optional<ToutputFormatPage> outputFormatPage(std::string_view extension);

// A click into the file-name box: when the name holds "_vt" (this case,
// anywhere), all but its last three characters are selected and the caret
// goes before them, so typing replaces the name and keeps the postfix.
struct TnameSelection {
    int start;
    int length;  // the caret ends at start + length
};
std::optional<TnameSelection> postfixKeepingSelection(const QString& name);

// Colour management converts JPEG and TIFF outputs only.
bool formatTakesColorManagement(std::string_view extension);
// The colour-management switch: on, a PNG, PSD or BMP choice becomes JPEG.
void setIccSwitch(bool on, ToutputAdjustments& outputs, ToutputControls& controls);

// The four rendering intents, as the save sends them.
enum class TrenderingIntent { Perceptual, RelativeColorimetric, Saturation, AbsoluteColorimetric };
const char* renderingIntentText(TrenderingIntent intent);
struct TintentChoice {
    BlackPreservation blackPreservation;
    bool blackChoicesEnabled;  // black plane and black ink
};
// Choosing an intent resets the black-plane choice: absolute colorimetric
// allows none, every other intent starts from the black plane.
TintentChoice intentChoice(TrenderingIntent intent);
// Sets the intent and the black-plane choice it brings.
void chooseRenderingIntent(TrenderingIntent intent, ToutputAdjustments& outputs, ToutputControls& controls);

// Where the output profile chooser opens: the first existing of
// $XDG_DATA_HOME/icc, ~/.local/share/icc, /usr/share/color/icc and
// /usr/local/share/color/icc; empty when none exists.
std::string systemColorFolder();

}  // namespace glimora
