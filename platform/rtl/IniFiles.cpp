/*
 * Parses INI text into ordered sections of key/value pairs and rewrites INI files line by line.
 * The constructor reads the file's bytes and hands them to fromText. fromText converts them to
 * UTF-8, splits the lines and keeps only the first occurrence of each section and key, comparing
 * names with SameText. Every lookup goes through findSection and find, linear scans in file order.
 * Writing runs apart from the parsed form: rewritableIniBytes refuses binary content, setKey edits
 * the raw line list, and WriteIniStrings joins the lines with CR LF and writes the file
 * atomically.
 */
#include "IniFiles.h"

#include "Exceptions.h"
#include "FileNames.h"
#include "SysUtils.h"
#include "TextFiles.h"

namespace rtl {

namespace {

// The longest value a read returns, in characters.
constexpr std::size_t MaxValueCharacters = 2047;

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Cut to at most n UTF-8 characters without splitting one.
std::string_view firstCharacters(std::string_view text, std::size_t n) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A byte of the form 10xxxxxx continues a UTF-8 character, so only lead bytes are counted,
        // and the text is cut just before lead byte n+1. With n = 2, "aéb" (a, C3 A9, b) is cut at
        // index 3 and gives "aé".
        if ((c & 0xC0) != 0x80) {
            if (count == n) return text.substr(0, i);
            ++count;
        }
    }
    return text;
}

// "[name]" (or "[name" without its bracket): the section name, trimmed.
bool sectionHeader(std::string_view line, std::string_view& name) {
    line = trimBlanks(line);
    if (line.empty() || line.front() != '[') return false;
    line.remove_prefix(1);
    const std::size_t close = line.find(']');
    // A missing ']' still makes a header that takes the rest of the line: "[ main " gives "main".
    name = trimBlanks(close == std::string_view::npos ? line : line.substr(0, close));
    return true;
}

bool isComment(std::string_view line) {
    line = trimBlanks(line);
    return !line.empty() && line.front() == ';';
}

bool keyLine(std::string_view line, std::string_view& key, std::string_view& value) {
    // Comments are rejected before the '=' search, so "; a=b" yields no key.
    if (isComment(line)) return false;
    // Only the first '=' splits, so a value may hold '=' itself: "k = a=b" gives key "k" and value
    // "a=b".
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    key = trimBlanks(line.substr(0, eq));
    value = trimBlanks(line.substr(eq + 1));
    return true;
}

}  // namespace

TIniFile::TIniFile(const std::string& path) {
    std::string bytes;
    try {
        bytes = ReadFileBytes(path, MaxTextFileBytes);
    } catch (const std::exception&) {
        return;  // a missing or unreadable file reads as empty
    }
    *this = fromText(bytes);
}

TIniFile TIniFile::fromText(std::string_view text) {
    TIniFile ini;
    Section* current = nullptr;
    // Set while the lines belong to a repeated header, so keys under a later duplicate never merge
    // into the first section of that name.
    bool currentIsDuplicate = false;
    // The profile functions read UTF-16 files by their byte-order mark.
    const std::string utf8 = TextAsUtf8(text);
    for (const std::string& line : SplitLines(utf8)) {
        std::string_view name, key, value;
        if (sectionHeader(line, name)) {
            currentIsDuplicate = ini.findSection(name) != nullptr;
            if (!currentIsDuplicate) {
                ini.sections_.push_back(Section{std::string(name), {}});
                // current points into sections_; every push_back reassigns it, and after a
                // duplicate header it is not used until the next push, so it never outlives a
                // reallocation in use.
                current = &ini.sections_.back();
            }
            continue;
        }
        // Drops lines before the first header (current still null), lines under a repeated header,
        // comments, and lines without '='.
        if (!current || currentIsDuplicate || !keyLine(line, key, value)) continue;
        bool known = false;
        // Case-insensitive check against the keys already kept, so "Name" after "name" in one
        // section is dropped.
        for (const auto& entry : current->keys) known = known || SameText(entry.first, key);
        if (known) continue;  // the first occurrence wins
        // Quotes are stripped before the 2047-character cut, and only when both ends have one: a
        // value written "a" in quotes gives a, while a lone leading quote stays.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        current->keys.emplace_back(std::string(key), std::string(firstCharacters(value, MaxValueCharacters)));
    }
    return ini;
}

const TIniFile::Section* TIniFile::findSection(std::string_view section) const {
    for (const Section& s : sections_)
        if (SameText(s.name, section)) return &s;
    return nullptr;
}

std::optional<std::string> TIniFile::find(std::string_view section, std::string_view key) const {
    const Section* s = findSection(section);
    if (!s) return std::nullopt;
    for (const auto& entry : s->keys)
        if (SameText(entry.first, key)) return entry.second;
    return std::nullopt;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
    auto value = find(section, key);
    return value ? *value : std::string(defaultValue);
}

bool TIniFile::SectionExists(std::string_view section) const { return findSection(section) != nullptr; }

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
    return find(section, key).has_value();
}

std::vector<std::string> TIniFile::ReadSections() const {
    std::vector<std::string> names;
    for (const Section& s : sections_) names.push_back(s.name);
    return names;
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
    std::vector<std::string> names;
    if (const Section* s = findSection(section))
        for (const auto& entry : s->keys) names.push_back(entry.first);
    return names;
}

namespace {

// Sets one key in the lines of an INI file, in place where it stands.
void setKey(std::vector<std::string>& lines, const std::string& section, const std::string& key,
            const std::string& value) {
    const std::string newLine = key + "=" + value;
    // lines.size() stands for "section not found".
    std::size_t sectionLine = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view name;
        if (sectionHeader(lines[i], name) && SameText(name, section)) {
            sectionLine = i;
            break;
        }
    }
    // A missing section is appended at the end of the file, header first and then the key.
    if (sectionLine == lines.size()) {
        lines.push_back("[" + section + "]");
        lines.push_back(newLine);
        return;
    }
    // insertAt moves past each key line of the section, so a new key goes after the last one and
    // before trailing blank or comment lines; with no keys it goes right after the header.
    std::size_t insertAt = sectionLine + 1;
    for (std::size_t i = sectionLine + 1; i < lines.size(); ++i) {
        std::string_view name, k, v;
        if (sectionHeader(lines[i], name)) break;
        if (!keyLine(lines[i], k, v)) continue;
        // Only the first matching key line is replaced; later duplicates stay, and the reader
        // ignores them by its first-occurrence rule.
        if (SameText(k, key)) {
            lines[i] = newLine;
            return;
        }
        insertAt = i + 1;
    }
    lines.insert(lines.begin() + std::ptrdiff_t(insertAt), newLine);
}

}  // namespace

namespace {

// The text of an existing INI file a write is about to rewrite, as its
// bytes; empty for a missing file.
std::string rewritableIniBytes(const std::string& path, std::string_view shownName = {}) {
    // A missing path yields empty bytes, so a write then creates the file.
    if (!FileExists(path)) return {};
    std::string bytes;
    try {
        bytes = ReadFileBytes(path, MaxTextFileBytes);
    } catch (const Exception& e) {
        // Read failures are rethrown as EFCreateError with the same message, the class writers
        // throw.
        throw EFCreateError(e.what());
    }
    // Binary content is refused before anything is written, so such a file keeps its bytes.
    if (HoldsBinaryData(bytes))
        throw EFCreateError("Cannot write \"" + (shownName.empty() ? path : std::string(shownName)) +
                            "\": it holds binary data, not INI text; it was left as it is.");
    return bytes;
}

}  // namespace

void CheckIniFileRewritable(const std::string& path, std::string_view shownName) {
    rewritableIniBytes(path, shownName);
}

void WriteIniStrings(const std::string& path,
                     const std::vector<std::tuple<std::string, std::string, std::string>>& values) {
    const std::string bytes = rewritableIniBytes(path);
    std::string bom;
    // compare on text shorter than 3 bytes just fails to match, so an empty or missing file keeps
    // no mark.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bom = bytes.substr(0, 3);
    // TextAsUtf8 drops a UTF-8 mark and turns UTF-16 into UTF-8.
    std::vector<std::string> lines = SplitLines(TextAsUtf8(bytes));
    // Each tuple is applied to the same line list in order, so a later tuple for the same key
    // overwrites an earlier one and the file is written once.
    for (const auto& [section, key, value] : values) setKey(lines, section, key, value);
    std::string text = bom;
    // Every line, the last one included, ends with CR LF, whatever line ends the file had before.
    for (const std::string& line : lines) text += line + "\r\n";
    WriteFileAtomically(path, text);
}

void WriteIniString(const std::string& path, std::string_view section, std::string_view key,
                    std::string_view value) {
    // A single tuple, so it shares the binary check, the mark handling and the atomic write.
    WriteIniStrings(path, {{std::string(section), std::string(key), std::string(value)}});
}

}  // namespace rtl
