#pragma once
// Making a file or a folder's entries survive a crash or a power loss:
// data first, then the name that publishes it.
#include <string>

namespace webupdate {

// fsync of a file's data (a link or anything that cannot be opened counts
// as done: its parent folder is synced instead). False on a failed sync.
bool syncFile(const std::string& path);
// fsync of a folder, so renames and removals in it are on the disk.
bool syncFolder(const std::string& path);

// A step that failed, for the log, with the reason (an errno value):
// "Cannot remove /opt/glimora/readme.txt: Permission denied".
std::string failedStep(const std::string& what, int error);

// Why a file could not be opened or read (errno, as rtl/RegularFiles.h
// sets it), to follow its path in the log: "is not a regular file", "is a
// link", "cannot be read: Permission denied".
std::string unreadableReason(int error);

}  // namespace webupdate
