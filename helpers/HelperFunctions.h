#pragma once
// Small stateless routines around external programs and files.
#include <cstdint>
#include <string>
#include <string_view>

namespace helpers {

// The folder of the running program (from /proc/self/exe), no trailing "/".
std::string programFolder();
// A program beside the running one: programFolder() + "/" + name.
std::string programPath(std::string_view name);

// $TMPDIR when set and absolute, else "/tmp"; trimmed; always ends in "/".
// A $TMPDIR holding a character that ImageMagick or GraphicsMagick read
// specially in file names (% [ ] : @ * ? ~) gives "/tmp" as well.
// Once UseWorkFolder has named a folder, that folder.
std::string GetTempFolder();
// Puts this process's own work files (not its children's) into folder, an
// absolute path ending in "/" (a program's private, locked work folder;
// empty goes back to the temporary folder). Called before any thread runs.
void UseWorkFolder(std::string folder);
// A fresh random (version 4) GUID as 32 upper-case hexadecimal digits.
// Throws when the random source fails: never an empty GUID.
std::string NewGuidText();
// The text has that form: 32 upper-case hexadecimal digits.
bool IsGuidText(std::string_view text);
// The same GUID in registry form: {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.
std::string NewGuidRegistryText();

// Temporary folder + GUID (+ extension). When that file exists, one more
// GUID is taken without a further check. Nothing is created.
std::string GetUniqueTempFileName();
std::string GetUniqueTempFileNameExt(std::string_view ext);
// Temporary folder + GUID + ".8bim", unchecked.
std::string GetTemp8bimFileName();

// Size in bytes (64-bit), -1 when the file is missing.
int64_t FileSizeByName(const std::string& path);
// The file name without its folder, its last extension replaced:
// ("/photos/a.b.jpg", "_vt") -> "a.b_vt".
std::string FileNameWithNewExt(std::string_view path, std::string_view newExt);
// The text in double quotes when it holds a blank (a space, not a tab).
std::string QuoteIfContainsSpace(std::string_view text);

// Colour text to a colour value (red in the lowest byte): every "#FF" (any
// case) becomes "$"; a result of seven characters starting with "$" is
// read as red, green and blue pairs; anything else gives 0. A pair that is
// not hexadecimal throws rtl::EConvertError.
uint32_t ColorTextToColor(std::string_view text);

// $XDG_CONFIG_HOME when set and absolute, else $HOME/.config; created
// when missing; no trailing "/"; "" when it cannot be had.
std::string GetUserAppDataFolder();
// The same for the user's state (what outlives a run and a reboot but is
// no setting): $XDG_STATE_HOME, else $HOME/.local/state.
std::string GetUserStateFolder();
// /var/lib, created when missing; "" when that fails.
std::string GetCommonAppDataFolder();

// A new empty folder (mode 0700) under the temporary folder, named by a
// GUID in registry form; a second GUID when the first exists. No trailing
// "/". Throws rtl::EInOutError when the path cannot be used.
std::string CreateTempFolder();
// Deletes the folder's files and subfolders and then the folder. A link
// is removed as a link, never followed. What cannot be deleted stays; a
// missing folder is not an error. Never throws.
void DeleteFolderRecursive(const std::string& folder);

}  // namespace helpers
