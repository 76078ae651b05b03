/*
 * Parses and writes the update control file, an INI text with an [update] section, a [whatsnew]
 * file and [files] count with file1..fileN sections. parseControlFile checks every field it needs
 * and throws EWebUpdateError naming the section for the first bad one. controlFileText writes the
 * same layout back with CRLF line ends. isBareServerFileName and resolveServerFile make sure every
 * listed file sits beside the control file itself.
 */
#include "platform/webupdate/ControlFile.h"

#include <algorithm>

#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/webupdate/VersionNumber.h"
#include "platform/webupdate/WebUpdateError.h"

namespace webupdate {

namespace {

constexpr int MaxFileCount = 100;

// A missing key and an empty value are both rejected.
std::string required(const rtl::TIniFile& ini, const std::string& section, const std::string& key) {
    const auto value = ini.find(section, key);
    if (!value || value->empty()) throw EWebUpdateError("The control file has no value for [" + section + "] " + key);
    return *value;
}

// Accepts lowercase only; readServerFile lowercases before it checks.
bool isSha256Hex(std::string_view text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(),
                                            [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The url must be a bare name, the size a non-negative 64-bit integer and sha256 exactly 64 hex
// digits.
TServerFile readServerFile(const rtl::TIniFile& ini, const std::string& section) {
    TServerFile file;
    file.url = required(ini, section, "url");
    if (!isBareServerFileName(file.url))
        throw EWebUpdateError("The control file names a file outside its folder: \"" + file.url + "\"");
    try {
        file.size = rtl::StrToInt64(required(ini, section, "size"));
    } catch (const rtl::EConvertError&) {
        throw EWebUpdateError("The control file has a malformed size in [" + section + "]");
    }
    if (file.size < 0) throw EWebUpdateError("The control file has a negative size in [" + section + "]");
    file.sha256 = rtl::LowerCase(required(ini, section, "sha256"));
    if (!isSha256Hex(file.sha256))
        throw EWebUpdateError("The control file has a malformed sha256 in [" + section + "]");
    return file;
}

void appendServerFile(std::string& text, const std::string& section, const TServerFile& file) {
    text += "[" + section + "]\r\n";
    text += "url=" + file.url + "\r\n";
    text += "size=" + rtl::IntToStr(file.size) + "\r\n";
    text += "sha256=" + file.sha256 + "\r\n";
}

}  // namespace

TControlFile parseControlFile(std::string_view text) {
    const rtl::TIniFile ini = rtl::TIniFile::fromText(text);
    TControlFile control;
    control.newVersion = required(ini, "update", "newversion");
    if (!parseVersion(control.newVersion))
        throw EWebUpdateError("The control file's version is not a version number: \"" + control.newVersion + "\"");
    // Date and time are optional and default to empty.
    control.date = ini.ReadString("update", "date", "");
    control.time = ini.ReadString("update", "time", "");
    control.whatsNew = readServerFile(ini, "whatsnew");

    int count = 0;
    try {
        count = rtl::StrToInt(required(ini, "files", "count"));
    } catch (const rtl::EConvertError&) {
        throw EWebUpdateError("The control file has a malformed file count");
    }
    // Counts from 1 to MaxFileCount are accepted. Each section file1..fileN must then exist and be
    // complete.
    if (count < 1 || count > MaxFileCount) throw EWebUpdateError("The control file has a file count out of range");
    for (int i = 1; i <= count; ++i) control.files.push_back(readServerFile(ini, "file" + rtl::IntToStr(i)));
    return control;
}

// Writes sections in the order parseControlFile reads them. The count is taken from the list, so
// it always matches the sections written.
std::string controlFileText(const TControlFile& control) {
    std::string text = "[update]\r\n";
    text += "newversion=" + control.newVersion + "\r\n";
    text += "date=" + control.date + "\r\n";
    text += "time=" + control.time + "\r\n";
    appendServerFile(text, "whatsnew", control.whatsNew);
    text += "[files]\r\ncount=" + rtl::IntToStr(int64_t(control.files.size())) + "\r\n";
    for (std::size_t i = 0; i < control.files.size(); ++i)
        appendServerFile(text, "file" + rtl::IntToStr(int64_t(i + 1)), control.files[i]);
    return text;
}

// Only letters, digits, '-', '_' and '.' are allowed, so a name can hold no slash. A leading dot
// is refused, which rules out "..".
bool isBareServerFileName(std::string_view name) {
    if (name.empty() || name.front() == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == '.';
    });
}

std::string resolveServerFile(std::string_view controlFileUrl, std::string_view name) {
    if (!isBareServerFileName(name))
        throw EWebUpdateError("Not a file name beside the control file: \"" + std::string(name) + "\"");
    // Query and fragment are cut off first, so a '/' inside them is not taken for the folder.
    const std::string_view withoutQuery = controlFileUrl.substr(0, controlFileUrl.find_first_of("?#"));
    // Everything up to the last '/' is kept and the name appended: "a/b/control.ini?v=2" with
    // "x.zip" gives "a/b/x.zip". With no slash, rfind gives npos, npos + 1 is 0, and the result is
    // the bare name.
    return std::string(withoutQuery.substr(0, withoutQuery.rfind('/') + 1)) + std::string(name);
}

}  // namespace webupdate
