#include "tools/batchdriver/OutputClashes.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace batchdriver {

TOutputClashes::TOutputClashes(const std::vector<std::string>& listLines)
    : lines_(listLines), earlierLine_(listLines.size()) {
    for (std::size_t line = 0; line < lines_.size(); ++line) {
        const auto key = keyOf(lines_[line]);
        if (!key) continue;
        earlierLine_[line] = listed_.find(*key);
        listed_.add(*key, line);
    }
}

std::optional<std::size_t> TOutputClashes::earlierLineOf(std::size_t line) const {
    return line < earlierLine_.size() ? earlierLine_[line] : std::nullopt;
}

// The path with every link of its existing part followed, relative to the
// current folder as the engine will see it; the inode when the file exists.
// An empty path or one holding a NUL byte names no file the engine could
// write, and gets no key.
std::optional<TOutputClashes::TFileKey> TOutputClashes::keyOf(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    if (error) return std::nullopt;
    fs::path resolved = fs::weakly_canonical(absolute, error);
    if (error) resolved = absolute.lexically_normal();
    TFileKey key{resolved.string(), std::nullopt};
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) key.inode = std::make_pair(st.st_dev, st.st_ino);
    return key;
}

void TOutputClashes::TFileIndex::add(const TFileKey& key, std::size_t line) {
    byPath_.emplace(key.resolvedPath, line);
    if (key.inode) byInode_.emplace(*key.inode, line);
}

// A hard link has a path of its own: the inode can name an earlier line
// than the path does.
std::optional<std::size_t> TOutputClashes::TFileIndex::find(const TFileKey& key) const {
    std::optional<std::size_t> first;
    if (const auto it = byPath_.find(key.resolvedPath); it != byPath_.end()) first = it->second;
    if (key.inode)
        if (const auto it = byInode_.find(*key.inode); it != byInode_.end())
            if (!first || it->second < *first) first = it->second;
    return first;
}

std::string TOutputClashes::clashOf(const std::string& output) const {
    const auto key = keyOf(output);
    if (!key) return std::string();
    if (const auto photo = listed_.find(*key))
        return "Output clash: " + output + " would replace the listed photo " + lines_[*photo];
    if (const auto earlier = written_.find(*key))
        return "Output clash: " + output + " was already written for " + lines_[*earlier];
    return std::string();
}

void TOutputClashes::recordWritten(const std::string& output, std::size_t line) {
    if (const auto key = keyOf(output)) written_.add(*key, line);
}

}  // namespace batchdriver
