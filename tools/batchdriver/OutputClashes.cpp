#include "tools/batchdriver/OutputClashes.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileNames.h"

namespace batchdriver {

TOutputClashes::TOutputClashes(const std::vector<std::string>& listLines, const std::vector<std::string>& photos,
                               const std::vector<std::string>& outputs)
    : lines_(listLines), earlierLine_(listLines.size()) {
    std::vector<std::optional<TFileKey>> photoKeys;
    for (const std::string& photo : photos) photoKeys.push_back(keyOf(photo));
    // The earlier lines of each output, by name and by inode.
    std::unordered_map<std::string, std::vector<std::size_t>> outputsByPath;
    std::map<std::pair<dev_t, ino_t>, std::vector<std::size_t>> outputsByInode;
    for (std::size_t line = 0; line < photoKeys.size(); ++line) {
        const auto& photo = photoKeys[line];
        if (!photo) continue;
        listed_.add(*photo, line);
        const auto output = line < outputs.size() ? keyOf(outputs[line]) : std::nullopt;
        if (!output) continue;
        std::vector<std::size_t> candidates = outputsByPath[output->resolvedPath];
        if (output->inode) {
            const auto& byInode = outputsByInode[*output->inode];
            candidates.insert(candidates.end(), byInode.begin(), byInode.end());
        }
        std::sort(candidates.begin(), candidates.end());
        for (const std::size_t earlier : candidates) {
            if (sameFile(*photoKeys[earlier], *photo)) {
                earlierLine_[line] = earlier;
                break;
            }
        }
        outputsByPath[output->resolvedPath].push_back(line);
        if (output->inode) outputsByInode[*output->inode].push_back(line);
    }
}

bool TOutputClashes::sameFile(const TFileKey& a, const TFileKey& b) {
    return a.resolvedPath == b.resolvedPath || (a.inode && b.inode && *a.inode == *b.inode);
}

std::optional<std::size_t> TOutputClashes::earlierLineOf(std::size_t line) const {
    return line < earlierLine_.size() ? earlierLine_[line] : std::nullopt;
}

// The file the path names as the kernel finds it from the current folder,
// as the engine will see it; the inode when the file exists. An empty path,
// one holding a NUL byte, or a relative one while the current folder cannot
// be read (the output of an empty line) names no file the engine could
// write, and gets no key.
std::optional<TOutputClashes::TFileKey> TOutputClashes::keyOf(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
    TFileKey key;
    try {
        key.resolvedPath = rtl::ResolvedFileName(path);
    } catch (const rtl::EInOutError&) {
        return std::nullopt;
    }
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
