#pragma once
// Opening a file that must be a regular file: above all in the program
// folder (the update's log, journal, version manifest, staged and placed
// files; the editor's acknowledgements and program file).
//
// Whoever may write a shared program folder may put a FIFO, a socket or a
// device in such a file's place; an ordinary open of a FIFO waits for its
// other end, for ever, and would hold every start of every user that
// opens it. So the open never waits (O_NONBLOCK), and the descriptor must
// show a regular file; what is there instead is left as it is.
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/rtl/FileDescriptor.h"

namespace rtl {

// errno of the functions below for a name that holds something other
// than a regular file.
inline constexpr int NotARegularFile = EMEDIUMTYPE;

// Opens name in folder (AT_FDCWD: name is a path of its own) with flags
// (O_RDONLY, O_WRONLY | O_APPEND, O_CREAT | O_EXCL, ...) and mode for a
// file it makes, never following a link at the last name; O_NOFOLLOW,
// O_NOCTTY and O_CLOEXEC are added. The descriptor blocks again for its
// reads and writes. Empty with errno set: ELOOP for a link,
// NotARegularFile for anything else that is no file.
TFd openRegularFileAt(int folder, const std::string& name, int flags, mode_t mode = 0);

// The file at path for reading, as above but following links (a path that
// may rightly be a link: /proc/self/exe). A special file is refused before
// it is opened, since opening a device can act on it.
TFd openRegularFile(const std::string& path);

// The whole of such a file, opened for reading by openRegularFileAt; one
// larger than maxBytes fails with EFBIG, and no more than one byte past
// maxBytes is read. Nothing, with errno set, when it cannot be read.
std::optional<std::string> readRegularFileAt(int folder, const std::string& name, std::size_t maxBytes);

}  // namespace rtl
