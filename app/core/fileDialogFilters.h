#pragma once
// The name filters of the editor's file dialogs. Every dialog lists a kind
// of file by one rule: each extension in lower case and in upper case.
// Qt's own dialog matches a pattern in any case, but a desktop's native
// dialog (GTK's, for one) matches it case by case, and cameras and older
// tools write names such as PHOTO.JPG or LOGO.PNG.
#include <string>
#include <vector>

namespace glimora {

// Extensions without the dot, in lower case.
extern const std::vector<std::string> photoExtensions;      // the open dialog
extern const std::vector<std::string> watermarkExtensions;  // the watermark chooser

// "*.jpg *.png *.JPG *.PNG": the lower-case patterns, then the upper-case.
std::string namePatterns(const std::vector<std::string>& extensions);
// One filter of a file dialog: caption + " (" + namePatterns + ")".
std::string nameFilter(const std::string& caption, const std::vector<std::string>& extensions);

}  // namespace glimora
