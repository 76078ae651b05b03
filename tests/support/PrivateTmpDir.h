#pragma once
// A temporary folder of one test's own for the programs it runs: TMPDIR
// points at it while the guard lives, so the test can see what they leave
// behind.
#include <filesystem>
#include <string>
#include <vector>

#include "support/EnvGuard.h"

namespace testsupport {

class PrivateTmpDir {
public:
    // Makes the folder (and its parents) when missing.
    explicit PrivateTmpDir(const std::string& folder) : path_(makeFolder(folder)), guard_("TMPDIR", path_) {}

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    // The names of everything in the folder.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            names.push_back(entry.path().filename().string());
        return names;
    }
    bool empty() const { return std::filesystem::is_empty(path_); }

private:
    static std::string makeFolder(const std::string& folder) {
        std::filesystem::create_directories(folder);
        return folder;
    }
    std::string path_;
    EnvGuard guard_;
};

}  // namespace testsupport
