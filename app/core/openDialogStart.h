#pragma once
// Where the open dialog starts when nothing else is asked for.
#include <string>

namespace glimora {

// The folder last opened from, else the user's documents folder, else the
// home folder: the first of them that is an existing folder. A folder that
// is gone is passed over, since a file dialog would take its last name as a
// file name to open. Empty when none of them exists.
std::string openDialogStartFolder(const std::string& lastOpenDir, const std::string& documentsFolder,
                                  const std::string& homeFolder);

}  // namespace glimora
