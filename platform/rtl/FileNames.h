#pragma once
// File-name functions with the original platform's semantics on "/".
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
// Relative paths are resolved against the current folder; no link is
// resolved and the path need not exist.
std::string ExpandFileName(std::string_view path);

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
// The current folder, with no trailing "/".
std::string GetCurrentDir();
// Throws EInOutError when the folder cannot be entered.
void SetCurrentDir(const std::string& path);

}  // namespace rtl
