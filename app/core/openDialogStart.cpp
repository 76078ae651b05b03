/*
 * Picks the open dialog's starting folder from three candidates, taken in order.
 */
#include "app/core/openDialogStart.h"

#include <filesystem>
#include <system_error>

namespace glimora {

std::string openDialogStartFolder(const std::string& lastOpenDir, const std::string& documentsFolder,
                                  const std::string& homeFolder) {
    for (const std::string* folder : {&lastOpenDir, &documentsFolder, &homeFolder}) {
        // The error_code overload does not throw, so an unreadable path just counts as not a
        // folder.
        std::error_code error;
        if (!folder->empty() && std::filesystem::is_directory(*folder, error)) return *folder;
    }
    return {};
}

}  // namespace glimora
