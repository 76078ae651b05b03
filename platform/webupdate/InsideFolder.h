#pragma once
// Reaching a path inside a folder without ever leaving it.
//
// Every folder on the way is opened relative to the one before it and
// without following a link: a link on the way (a folder of the
// installation swapped for a link to somewhere else) stops the way
// instead of leading out. What is then done to the last name (renameat,
// unlinkat) acts on that name itself, never on where a link would lead.
#include <string>

#include "platform/rtl/FileDescriptor.h"

namespace webupdate {

using rtl::TFd;

// A path of names only: not empty, not absolute, and no empty, "." or ".."
// name in it.
bool isPlainRelative(const std::string& path);

// A folder to start from (links in its own path are followed: it is the
// starting point). Empty with errno set when it cannot be opened.
TFd openFolder(const std::string& path);

// The folder that holds a relative path's last name, reached from folder.
struct TPlace {
    TFd parent;              // the folder holding the last name; empty when the way stopped
    std::string name;        // the last name
    std::string parentPath;  // the parent, relative to the start ("" for the start itself)
    // Where and why the way stopped: the relative path of the name that
    // stopped it, and ENOENT (not there), ELOOP (a link), ENOTDIR (not a
    // folder) or the error of opening it.
    std::string stop;
    int error = 0;
};
// relative must be plain (isPlainRelative).
TPlace reachParent(int folder, const std::string& relative);

// Why the way to a path stopped, for the log: "/opt/glimora/sub is a link",
// "/opt/glimora/sub is not a folder", "/opt/glimora/sub: Permission denied".
std::string stopReason(const std::string& folderPath, const TPlace& place);

// What is at name in the folder, without following a link: 0 when
// nothing is there, else the st_mode; -1 with errno when it cannot be seen.
int kindAt(int folder, const std::string& name);

// fsync of a folder opened by openFolder or reachParent.
bool syncFolderAt(int folder);
// fsync of the file at name in the folder (a link or anything but a file
// counts as done: its folder is synced instead). False with errno set on a
// failed sync.
bool syncFileAt(int folder, const std::string& name);

}  // namespace webupdate
