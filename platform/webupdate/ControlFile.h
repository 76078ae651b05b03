#pragma once
// The update control file on the server: an INI text that names the new
// release, its notes and its files with their sizes and SHA-256 sums. It
// is trusted only after its detached signature has been checked.
//
//   [update]     newversion=5.2  date=13/12/2026  time=18:00
//   [whatsnew]   url=whatsnew.txt  size=...  sha256=...
//   [files]      count=1
//   [file1]      url=glimora-5.2.tar.gz  size=...  sha256=...
//
// Every url is a bare file name beside the control file, so a signed
// control file can only point at files on its own server folder.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace webupdate {

// A file on the server with the size and SHA-256 (64 lower-case
// hexadecimal digits) it must have.
struct TServerFile {
    std::string url;  // a bare file name, resolved against the control file
    int64_t size = 0;
    std::string sha256;
    bool operator==(const TServerFile&) const = default;
};

struct TControlFile {
    std::string newVersion;  // dotted integers, shown as it is
    std::string date;        // informational, as the release tool wrote it
    std::string time;
    TServerFile whatsNew;            // the release notes, UTF-8 text
    std::vector<TServerFile> files;  // archives expanded into the program folder
    bool operator==(const TControlFile&) const = default;
};

// Reads the text; throws EWebUpdateError naming the first missing or
// malformed value.
TControlFile parseControlFile(std::string_view text);
// The INI text of a control file (CR LF line ends).
std::string controlFileText(const TControlFile& control);

// A bare server file name: letters, digits, "-", "_" and ".", not starting
// with a point.
bool isBareServerFileName(std::string_view name);
// The address of a bare file name in the folder of the control file's URL.
// Throws EWebUpdateError when the name is not bare.
std::string resolveServerFile(std::string_view controlFileUrl, std::string_view name);

}  // namespace webupdate
