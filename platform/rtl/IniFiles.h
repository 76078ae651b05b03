#pragma once
// INI files: sections of "key=value" lines, read and written by the rules
// below.
//
// Reading: section and key names match ignoring case; the value is the
// text after the first "=", trimmed of blanks and tabs, at most 2047
// characters; lines starting with ";" are comments ("#" is not: colour
// values start with it); no inline comments; CR LF, LF or CR line ends;
// a UTF-8 byte-order mark is skipped, a UTF-16 one (either byte order)
// makes the file UTF-16; the first occurrence of a section
// or key wins; one pair of surrounding double quotes is stripped; a
// present empty value is "" and a missing key or file gives the default.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace rtl {

class TIniFile {
public:
    TIniFile() = default;
    // Reads the file; a missing or unreadable file, or one that is no
    // regular file or larger than a text file can sensibly be, reads as
    // empty.
    explicit TIniFile(const std::string& path);
    static TIniFile fromText(std::string_view text);

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    std::optional<std::string> find(std::string_view section, std::string_view key) const;
    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    // Section names in file order (first occurrences).
    std::vector<std::string> ReadSections() const;
    // Key names of a section in file order (first occurrences).
    std::vector<std::string> ReadSection(std::string_view section) const;

private:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> keys;  // name, value
    };
    std::vector<Section> sections_;
    const Section* findSection(std::string_view section) const;
};

// Sets section/key to value in the file at path: other lines are kept; an
// existing key is replaced in place; a new key is appended to the end of
// its section; a missing section is appended to the file. The file is
// written to a temporary file and renamed (CR LF line ends; a UTF-16 file
// becomes UTF-8, a UTF-8 byte-order mark stays).
// Throws EFCreateError when it cannot be written, and, leaving the file
// as it is, when it is no INI text (see CheckIniFileRewritable).
void WriteIniString(const std::string& path, std::string_view section,
                    std::string_view key, std::string_view value);

// Throws EFCreateError naming the file when an existing file at path is no
// text an INI writer may rewrite: binary data (HoldsBinaryData), a device,
// FIFO or socket, or larger than a text file can sensibly be. A missing
// file passes (it is made). shownName, when given, is the name the refusal
// of binary data uses (the path as the user gave it).
void CheckIniFileRewritable(const std::string& path, std::string_view shownName = {});

// Several values at once, one rewrite of the file.
void WriteIniStrings(const std::string& path,
                     const std::vector<std::tuple<std::string, std::string, std::string>>& values);

}  // namespace rtl
