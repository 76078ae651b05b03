#include "tools/batchdriver/OutputClashes.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace batchdriver {

TOutputClashes::TOutputClashes(const std::vector<std::string>& listLines) {
    for (const std::string& line : listLines)
        if (auto key = keyOf(line, line)) listed_.push_back(std::move(*key));
}

// The path with every link of its existing part followed, relative to the
// current folder as the engine will see it; the inode when the file exists.
// An empty path or one holding a NUL byte names no file the engine could
// write, and gets no key.
std::optional<TOutputClashes::TFileKey> TOutputClashes::keyOf(const std::string& path,
                                                                const std::string& listLine) {
    if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    if (error) return std::nullopt;
    fs::path resolved = fs::weakly_canonical(absolute, error);
    if (error) resolved = absolute.lexically_normal();
    TFileKey key{resolved.string(), std::nullopt, listLine};
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) key.inode = std::make_pair(st.st_dev, st.st_ino);
    return key;
}

const TOutputClashes::TFileKey* TOutputClashes::sameFile(const std::vector<TFileKey>& keys, const TFileKey& file) {
    for (const TFileKey& key : keys) {
        if (key.resolvedPath == file.resolvedPath) return &key;
        if (key.inode && file.inode && *key.inode == *file.inode) return &key;
    }
    return nullptr;
}

std::string TOutputClashes::clashOf(const std::string& output) const {
    const auto key = keyOf(output, std::string());
    if (!key) return std::string();
    if (const TFileKey* photo = sameFile(listed_, *key))
        return "Output clash: " + output + " would replace the listed photo " + photo->listLine;
    if (const TFileKey* earlier = sameFile(written_, *key))
        return "Output clash: " + output + " was already written for " + earlier->listLine;
    return std::string();
}

void TOutputClashes::recordWritten(const std::string& output, const std::string& input) {
    if (auto key = keyOf(output, input)) written_.push_back(std::move(*key));
}

}  // namespace batchdriver
