#include "ToDoList.h"

#include <QString>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/core/workFiles.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/SysUtils.h"

namespace glimora {

namespace {

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The end of the run of digits that starts at from.
qsizetype digitRunEnd(const QString& text, qsizetype from) {
    while (from < text.size() && isDigit(text[from])) ++from;
    return from;
}

// Compares two runs of digits by their value, however long they are.
int compareNumbers(QStringView a, QStringView b) {
    const auto significant = [](QStringView digits) {
        qsizetype zeros = 0;
        while (zeros + 1 < digits.size() && digits[zeros] == u'0') ++zeros;
        return digits.mid(zeros);
    };
    a = significant(a);
    b = significant(b);
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

// Top level only and regular files only: subfolders are never entered.
// Hidden files are not photos the user sees in the folder, and among them
// are the work files of saves in progress (or cut short). The file system
// lists in no useful order; the names are ordered as a file manager shows
// them, so the first photo opened is the first the user sees there.
std::vector<std::string> folderFiles(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        std::string name = it->path().filename().string();
        if (!isHiddenName(name) && it->is_regular_file(typeError)) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(), fileManagerLess);
    const std::string prefix = rtl::IncludeTrailingPathDelimiter(folder);
    for (auto& name : names) name = prefix + name;
    return names;
}

}  // namespace

bool fileManagerLess(const std::string& a, const std::string& b) {
    const QString left = QString::fromStdString(a), right = QString::fromStdString(b);
    qsizetype i = 0, j = 0;
    while (i < left.size() && j < right.size()) {
        if (isDigit(left[i]) && isDigit(right[j])) {
            const qsizetype leftEnd = digitRunEnd(left, i), rightEnd = digitRunEnd(right, j);
            if (const int order = compareNumbers(QStringView(left).mid(i, leftEnd - i),
                                                 QStringView(right).mid(j, rightEnd - j)))
                return order < 0;
            i = leftEnd;
            j = rightEnd;
            continue;
        }
        const QChar l = left[i].toCaseFolded(), r = right[j].toCaseFolded();
        if (l != r) return l < r;
        ++i;
        ++j;
    }
    if (left.size() - i != right.size() - j) return left.size() - i < right.size() - j;
    // Names that differ only in letter case or leading zeros keep one order.
    return a < b;
}

TafterSave afterSave(int selected, const std::string& selectedPath, const std::string& currentPhoto, int count,
                     bool removeSaved, bool loadNext) {
    TafterSave result;
    const bool selectionIsSaved = count > 0 && selected >= 0 && selected < count && selectedPath == currentPhoto;
    int left = count;
    int next;
    if (selectionIsSaved && removeSaved) {
        result.deleteIndex = selected;
        left = count - 1;
        // The entry that moved into the saved one's place; after the last
        // entry, back to the first.
        next = selected == left ? 0 : selected;
    } else {
        // The saved photo stays in the list: go on with the entry after it,
        // wrapping to the first, so that load-next walks through the list
        // the same way whether saved photos are removed or kept. In every
        // ordinary road the selection is the photo in the views.
        next = selected + 1 >= count ? 0 : selected + 1;
    }
    if (loadNext && left > 0) result.loadIndex = left == 1 ? 0 : next;
    return result;
}

int ToDoList::indexOf(const std::string& path) const {
    for (int i = count() - 1; i >= 0; --i)
        if (entries_[size_t(i)].path == path) return i;
    return -1;
}

int ToDoList::addThumbnail(const std::string& path) {
    int index = indexOf(path);
    if (index < 0) {
        entries_.emplace_back();
        index = count() - 1;
    }
    entries_[size_t(index)] = TtoDoEntry{path, rtl::ExtractFileName(path)};
    return index;
}

void ToDoList::loadThumbnails(const std::vector<std::string>& files,
                              const std::function<bool(const std::string&)>& isOKfile) {
    const int remembered = selected;
    for (const auto& file : files)
        if (isOKfile(file)) addThumbnail(file);
    if (remembered == -1)
        selected = empty() ? -1 : 0;
    else
        selected = remembered;
}

int ToDoList::nextIndex() const {
    const int index = count() == 1 ? 0 : selected + 1;
    return index == count() ? -1 : index;
}

int ToDoList::prevIndex() const {
    if (count() <= 1 || selected == -1) return -1;
    return selected - 1;  // -1 at the first entry: nothing happens
}

void ToDoList::remove(int index) {
    if (index < 0 || index >= count()) return;
    entries_.erase(entries_.begin() + index);
    if (selected == index)
        selected = -1;
    else if (selected > index)
        --selected;
}

void ToDoList::clear() {
    entries_.clear();
    selected = -1;
}

std::string ToDoList::applyAfterSave(const std::string& currentPhoto, bool removeSaved, bool loadNext) {
    const std::string selectedPath = selected >= 0 && selected < count() ? path(selected) : std::string();
    const TafterSave steps = afterSave(selected, selectedPath, currentPhoto, count(), removeSaved, loadNext);
    if (steps.deleteIndex >= 0) {
        remove(steps.deleteIndex);
        selected = -1;
    }
    if (steps.loadIndex < 0) return {};
    selected = steps.loadIndex;
    return path(selected);
}

void ToDoList::keepOnly(const std::vector<std::string>& paths) {
    for (int index = count() - 1; index >= 0; --index)
        if (std::find(paths.begin(), paths.end(), path(index)) == paths.end()) remove(index);
}

std::string ToDoList::countText() const {
    if (empty()) return {};
    return "[" + rtl::IntToStr(count()) + (count() == 1 ? " photo]" : " photos]");
}

bool isListablePath(const std::string& path) { return path.find_first_of(std::string("\r\n\0", 3)) == std::string::npos; }

std::vector<std::string> takeUnlistablePaths(std::vector<std::string>& paths) {
    std::vector<std::string> refused;
    std::erase_if(paths, [&](const std::string& path) {
        if (isListablePath(path)) return false;
        refused.push_back(path);
        return true;
    });
    return refused;
}

std::string unlistablePathsNotice(const std::vector<std::string>& refused) {
    std::string text = refused.size() == 1 ? "This file name holds a line break and cannot be added to the to-do list:"
                                           : "These file names hold line breaks and cannot be added to the to-do list:";
    for (const auto& path : refused) {
        text += "\n";
        for (const char c : path) {
            if (c == '\r')
                text += "\\r";
            else if (c == '\n')
                text += "\\n";
            else if (c == '\0')
                text += "\\0";
            else
                text += c;
        }
    }
    return text;
}

bool isCurrentPhoto(const std::string& entryPath, const std::string& currentPhoto) {
    return entryPath == currentPhoto;
}

std::vector<std::string> expandPaths(const std::vector<std::string>& items) {
    std::vector<std::string> paths;
    for (const auto& item : items) {
        if (rtl::DirectoryExists(item)) {
            auto files = folderFiles(item);
            paths.insert(paths.end(), files.begin(), files.end());
        } else if (!isSaveWorkFileName(rtl::ExtractFileName(item))) {
            paths.push_back(item);
        }
    }
    return paths;
}

std::vector<std::string> commandLinePaths(const std::vector<std::string>& args,
                                          std::vector<std::string>& refusals) {
    std::vector<std::string> absolute;
    absolute.reserve(args.size());
    for (const auto& arg : args) {
        try {
            absolute.push_back(rtl::ExpandFileName(arg));
        } catch (const rtl::EInOutError& e) {
            refusals.push_back(e.what());
        }
    }
    return expandPaths(absolute);
}

}  // namespace glimora
