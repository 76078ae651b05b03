#pragma once
// File-name functions. Paths use "/" alone as the delimiter; the name parts
// are cut at the last "/", an extension at the last "." of the file name.
//
// Which file a path names is the kernel's answer alone: a ".." after a
// linked folder leads to the parent of the link's target, not to the
// folder the text shows before the link. No function here collapses ".."
// as text: a path is only ever shown as written, or resolved by the file
// system.
#include <cstdint>
#include <string>
#include <string_view>

namespace rtl {

// Up to and including the last "/": "/a/b.jpg" -> "/a/"; "b.jpg" -> "".
std::string ExtractFilePath(std::string_view path);
// Up to but excluding the last "/" (except for the root "/").
std::string ExtractFileDir(std::string_view path);
// After the last "/".
std::string ExtractFileName(std::string_view path);
// From the last "." of the file name, the point included: "a.b.jpg" ->
// ".jpg"; ".jpg" -> ".jpg"; "a" -> "".
std::string ExtractFileExt(std::string_view path);
// The extension (as ExtractFileExt finds it) replaced, or appended.
std::string ChangeFileExt(std::string_view path, std::string_view newExt);
std::string IncludeTrailingPathDelimiter(std::string_view path);
std::string ExcludeTrailingPathDelimiter(std::string_view path);
// A relative path with the current folder put in front; an absolute one
// as it stands. Nothing else of the text changes (no "." or ".." is
// removed), so the result names the same file as the path did from the
// current folder. The path need not exist. This is the one rule by which
// the suite makes a path absolute.
// Throws EInOutError naming the path when it is relative and the current
// folder cannot be read (it was removed, say): no other folder may stand
// in for it, least of all "/".
std::string ExpandFileName(std::string_view path);
// The file the path names, as the kernel finds it, spelt without links,
// "." or "..": the real path of an existing file; for a name that does not
// exist yet (an output), the real path of its existing folder with the name
// appended, through a dangling link to where the link leads. A path whose
// folder does not exist is returned made absolute and otherwise as written
// (no file can be made there). The empty text gives the empty text. A
// relative path is refused as ExpandFileName refuses it.
std::string ResolvedFileName(std::string_view path);
// True when the two paths name one file: the same resolved name, or one
// existing file (the same device and inode: a hard link is that file too).
bool SameFile(const std::string& a, const std::string& b);

// A regular file (or a link to one); folders do not count.
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// An existing device, FIFO or socket (links followed): something that
// must never be read as a file or replaced by one.
bool IsSpecialFile(const std::string& path);
// Creates the folder and its missing parents; true when it exists afterwards.
bool ForceDirectories(const std::string& path);
// True when the file was deleted.
bool DeleteFile(const std::string& path);
// The current folder, with no trailing "/". Throws EInOutError when it
// cannot be read (it was removed, say).
std::string GetCurrentDir();
// Throws EInOutError when the folder cannot be entered.
void SetCurrentDir(const std::string& path);

}  // namespace rtl
