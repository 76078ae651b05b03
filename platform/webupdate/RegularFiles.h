#pragma once
// Opening a file of the program folder that must be a regular file (the
// log, the journal, the version manifest, a staged or placed file).
//
// Whoever may write a shared program folder may put a FIFO, a socket or a
// device in such a file's place; an ordinary open of a FIFO waits for its
// other end, for ever, and would hold every start of every user that
// opens it. So the open never waits (O_NONBLOCK), never follows a link at
// the last name, and the descriptor must show a regular file; what is
// there instead is left as it is.
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/webupdate/InsideFolder.h"

namespace webupdate {

// errno of the functions below for a name that holds something other
// than a regular file.
inline constexpr int NotARegularFile = EMEDIUMTYPE;

// Opens name in folder (AT_FDCWD: name is a path of its own) with flags
// (O_RDONLY, O_WRONLY | O_APPEND, O_CREAT | O_EXCL, ...) and mode for a
// file it makes; O_NOFOLLOW, O_NOCTTY and O_CLOEXEC are added. The
// descriptor blocks again for its reads and writes. Empty with errno set:
// ELOOP for a link, NotARegularFile for anything else that is no file.
TFd openRegularFileAt(int folder, const std::string& name, int flags, mode_t mode = 0);

// The whole of such a file, opened for reading as above; more than
// maxBytes fails with EFBIG. Nothing, with errno set, when it cannot be
// read.
std::optional<std::string> readRegularFileAt(int folder, const std::string& name, std::size_t maxBytes);

// Why a file could not be opened or read (errno), to follow its path in
// the log: "is not a regular file", "is a link", "cannot be read:
// Permission denied".
std::string unreadableReason(int error);

}  // namespace webupdate
