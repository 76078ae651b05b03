#include "tools/batchdriver/OutputClashes.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace batchdriver {

TOutputClashes::TOutputClashes(const std::vector<std::string>& listLines) {
    for (const std::string& line : listLines)
        if (const auto key = keyOf(line)) listed_.add(*key, line);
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

void TOutputClashes::TFileIndex::add(const TFileKey& key, const std::string& listLine) {
    byPath_.emplace(key.resolvedPath, listLine);
    if (key.inode) byInode_.emplace(*key.inode, listLine);
}

const std::string* TOutputClashes::TFileIndex::find(const TFileKey& key) const {
    if (const auto it = byPath_.find(key.resolvedPath); it != byPath_.end()) return &it->second;
    if (key.inode)
        if (const auto it = byInode_.find(*key.inode); it != byInode_.end()) return &it->second;
    return nullptr;
}

std::string TOutputClashes::clashOf(const std::string& output) const {
    const auto key = keyOf(output);
    if (!key) return std::string();
    if (const std::string* photo = listed_.find(*key))
        return "Output clash: " + output + " would replace the listed photo " + *photo;
    if (const std::string* earlier = written_.find(*key))
        return "Output clash: " + output + " was already written for " + *earlier;
    return std::string();
}

void TOutputClashes::recordWritten(const std::string& output, const std::string& input) {
    if (const auto key = keyOf(output)) written_.add(*key, input);
}

}  // namespace batchdriver
