#pragma once
// Expands a release archive (tar, any compression libarchive reads) into
// an empty folder without ever writing outside it.
//
// Refused, and the whole expansion failed: absolute paths, ".." parts,
// symbolic links whose target is absolute or holds "..", hard links to
// anything but a file already expanded, devices, FIFOs and sockets, a name
// twice, a path through a link, and more than maxTotalBytes of content.
// Files get mode 0755 when the archive gives any execute bit, else 0644;
// folders get 0755 (on a file system that holds no modes, what it gives).
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace webupdate {

// The modes of a release's entries, whatever the archive or the umask of
// the update says: every user of the installation reads them (and runs
// the programs).
inline constexpr mode_t ReleaseProgramMode = 0755;
inline constexpr mode_t ReleaseFileMode = 0644;
inline constexpr mode_t ReleaseFolderMode = 0755;

// archiveFile: the archive, open for reading (read from its start); folder:
// the folder's descriptor. Both are reached by the caller, never by a path
// here: the folder may lie in a folder other users can write. Throws
// EWebUpdateError naming the offending entry, and for a step the system
// refused, its reason; what was expanded before stays for the caller to
// remove.
void expandArchiveSafely(int archiveFile, int folder, int64_t maxTotalBytes);

// An archive path as a clean relative path ("a/b/c"): "./" and empty parts
// dropped. Throws EWebUpdateError for an absolute path or a ".." part.
std::string cleanArchivePath(const std::string& path);

}  // namespace webupdate
