/*
 * Keeps the per-user template folder: names typed for new templates are trimmed, cut and checked,
 * the folder is listed with the two built-in entries, and templates are created, deleted, exported
 * and imported. Each copy reads the source whole and creates its target with mode 0644, so a copy
 * or a new template stops at an existing file instead of replacing it. Each lookup by name goes
 * through templateFilePath, so any letter case of ".ini" finds the template.
 */
#include "app/core/templateStore.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "app/core/templateReader.h"
#include "app/core/workflowWriter.h"
#include "helpers/HelperFunctions.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextFiles.h"

namespace glimora {

const std::array<const char*, 9> defaultTemplateNames = {
    "Natural color correction.ini", "Moderate color correction.ini", "Mild color correction.ini",
    "Powerful color correction.ini", "Extreme color correction.ini", "Remove shadows.ini",
    "Remove shadows natural.ini",    "Strong contrast.ini",           "Low contrast.ini"};

namespace {

// Owner may read and write; everyone else may only read.
constexpr mode_t TemplateFileMode = 0644;

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Bytes of the first limit UTF-8 characters.
size_t prefixOfCharacters(const std::string& text, size_t limit) {
    // Counts lead bytes only. For "héllo" and limit 2 it returns 3 at the first "l", so the cut
    // keeps "hé" without splitting a character.
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // continuation byte
        if (characters == limit) return i;
        ++characters;
    }
    return text.size();
}

size_t characterCount(const std::string& text) {
    return size_t(std::count_if(text.begin(), text.end(),
                                [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// lstat, so a symbolic link counts as present even when it points nowhere.
bool pathExists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// A copy that never replaces: the source read whole (a bounded text file),
// the target created exclusively.
void copyWithoutReplacing(const std::string& source, const std::string& target) {
    const std::string bytes = rtl::ReadFileBytes(source, rtl::MaxTextFileBytes);
    createNewFile(target, bytes, TemplateFileMode);
}

}  // namespace

TtemplateName checkTemplateName(const std::string& typed) {
    TtemplateName result;
    result.name = rtl::Trim(typed);
    // Cuts after trimming, so blanks inside the first 42 characters stay but none lead.
    result.name.resize(prefixOfCharacters(result.name, TemplateNameLimit));
    const bool forbidden = std::any_of(result.name.begin(), result.name.end(), [](char c) {
        return isControl(static_cast<unsigned char>(c)) || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos;
    });
    // Counts characters, not bytes: "  ab " trims to "ab", two characters, and is refused.
    result.valid = characterCount(result.name) >= 3 && !forbidden;
    return result;
}

TtemplateStore::TtemplateStore(std::string folder, std::string programFolder)
    : folder_(std::move(folder)), programFolder_(std::move(programFolder)) {}

std::string TtemplateStore::pathOf(const std::string& name) const { return templateFilePath(folder_, name); }

std::string TtemplateStore::userTemplatesFolder() {
    return helpers::GetUserAppDataFolder() + "/Vantorell/WorkflowTemplates";
}

bool TtemplateStore::copyDefault(const std::string& fileName) const {
    const std::string target = folder_ + "/" + fileName;
    // The target is removed first because the copy refuses to overwrite.
    rtl::DeleteFile(target);
    try {
        copyWithoutReplacing(programFolder_ + "/" + fileName, target);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

int TtemplateStore::initIfMissing() {
    // An existing folder, even an empty one, gets no defaults; a folder that cannot be made gives
    // 0.
    if (rtl::DirectoryExists(folder_)) return 0;
    if (!rtl::ForceDirectories(folder_)) return 0;
    int copied = 0;
    for (const char* name : defaultTemplateNames) {
        // Copying stops at the first failure, so the count also tells how many of the list's
        // leading names were copied.
        if (!copyDefault(name)) break;
        ++copied;
    }
    return copied;
}

std::vector<std::string> TtemplateStore::list() const {
    // The built-in entries are sorted along with the files.
    std::vector<std::string> names{AutomaticEntry, DisableEntry};
    if (DIR* dir = ::opendir(folder_.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string fileName = entry->d_name;
            if (!isTemplateFileName(fileName)) continue;
            struct stat info;
            // stat follows links, so a link to a regular file is listed; folders and broken links
            // are not.
            if (::stat((folder_ + "/" + fileName).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
            // Drops the four bytes of ".ini" in whatever case they were.
            names.push_back(fileName.substr(0, fileName.size() - 4));
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string lowerA = rtl::LowerCase(a), lowerB = rtl::LowerCase(b);
        // Ties in letter case fall back to exact order, which puts identical names next to each
        // other for std::unique; a file that repeats a built-in name therefore also collapses into
        // one entry.
        return lowerA != lowerB ? lowerA < lowerB : a < b;
    });
    // "x.ini" and "x.INI" are one template.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

TcreateResult TtemplateStore::create(const std::string& typedName, const std::function<std::string()>& bytes) const {
    const TtemplateName checked = checkTemplateName(typedName);
    TcreateResult result;
    result.invalidName = !checked.valid;
    // An empty name is never looked up; it is already refused as too short.
    result.exists = !checked.name.empty() && pathExists(pathOf(checked.name));
    // bytes() is called only when the file will be written.
    if (result.created()) createNewFile(pathOf(checked.name), bytes(), TemplateFileMode);
    return result;
}

std::string templateListText(const std::string& name) {
    std::string text = name;
    // Only bytes below 0x20 and 0x7F change, so UTF-8 characters are kept.
    for (char& c : text)
        if (isControl(static_cast<unsigned char>(c))) c = ' ';
    return text;
}

void TtemplateStore::remove(const std::string& name) const { rtl::DeleteFile(pathOf(name)); }

TcopyResult TtemplateStore::exportTo(const std::string& name, const std::string& target) const {
    const std::string source = pathOf(name);
    // A missing source is reported before an existing target.
    if (!rtl::FileExists(source)) return TcopyResult::NoSource;
    if (pathExists(target)) return TcopyResult::TargetExists;
    copyWithoutReplacing(source, target);
    return TcopyResult::Copied;
}

std::string TtemplateStore::importTarget(const std::string& source) const {
    std::string name = rtl::ExtractFileName(source);
    // "Photo.INI" goes in as "Photo.ini"; "notes.txt" keeps its name.
    if (isTemplateFileName(name)) name = name.substr(0, name.size() - 4) + ".ini";
    return folder_ + "/" + name;
}

TcopyResult TtemplateStore::importFrom(const std::string& source) const {
    if (!rtl::FileExists(source)) return TcopyResult::NoSource;
    const std::string target = importTarget(source);
    // "x.INI" already there is the template "x" as well.
    const bool sameTemplate = isTemplateFileName(target) &&
                              pathExists(pathOf(rtl::ChangeFileExt(rtl::ExtractFileName(target), "")));
    if (pathExists(target) || sameTemplate) return TcopyResult::TargetExists;
    copyWithoutReplacing(source, target);
    return TcopyResult::Copied;
}

}  // namespace glimora
