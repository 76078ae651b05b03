#pragma once
// The one rule for the mode of what an update makes in a folder (a
// release folder, the log, the update lock): its own mode, and read and
// write for the group where that folder is the group's to write. A group
// that shares the installation goes on to what its members made, and its
// next member can update, log and lock. Write for others is never passed
// on, even from a folder everyone may write: it would let any user of the
// machine change the release's programs, forge the log, or hold the lock
// and keep every update out.
#include <sys/stat.h>

namespace webupdate {

inline constexpr mode_t modeInFolder(mode_t own, mode_t folderMode) {
    return (folderMode & S_IWGRP) ? own | S_IRGRP | S_IWGRP : own;
}

}  // namespace webupdate
