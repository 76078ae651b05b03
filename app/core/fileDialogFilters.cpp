/*
 * Builds dialog filter text from the extension lists, with each extension appearing once in lower
 * case and once in upper case.
 */
#include "app/core/fileDialogFilters.h"

#include "platform/rtl/SysUtils.h"

namespace glimora {

const std::vector<std::string> photoExtensions = {"jpg", "jpeg", "jpe", "tif", "tiff", "png", "bmp", "psd",
                                                  "gif", "jp2", "j2k", "dng", "nef", "cr2", "arw", "orf"};

const std::vector<std::string> watermarkExtensions = {"jpg", "jpeg", "png", "gif", "tiff", "tif"};

std::string namePatterns(const std::vector<std::string>& extensions) {
    std::string patterns;
    // All lower-case patterns come before the upper-case ones, and a blank goes before every
    // pattern but the first. For example, {"tif"} gives "*.tif *.TIF".
    for (const bool upper : {false, true}) {
        for (const std::string& extension : extensions) {
            if (!patterns.empty()) patterns += ' ';
            patterns += "*." + (upper ? rtl::UpperCase(extension) : rtl::LowerCase(extension));
        }
    }
    return patterns;
}

std::string nameFilter(const std::string& caption, const std::vector<std::string>& extensions) {
    // With an empty list the result is the caption followed by " ()".
    return caption + " (" + namePatterns(extensions) + ")";
}

}  // namespace glimora
