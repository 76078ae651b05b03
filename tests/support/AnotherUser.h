#pragma once
// Processes of another user, for tests that run as root: root opens and
// writes any folder, so whatever must meet a lack of rights runs as
// "nobody" (user and group 65534, no other groups) through setpriv.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace testsupport {

inline constexpr unsigned NobodyId = 65534;  // the user nobody and the group nogroup

inline bool canRunAsNobody() { return ::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) == 0; }

// Runs a copy of the program as nobody with the arguments and the test's
// environment; its exit status and standard output. The copy goes into
// folder, which is opened to every user (the build tree may not be).
inline TProgramRun runAsNobody(const std::string& program, const std::vector<std::string>& args,
                               const TempDir& folder) {
    ::chmod(folder.path().c_str(), 0755);
    const std::string copy = folder.file(std::filesystem::path(program).filename().string());
    if (!std::filesystem::exists(copy)) {
        writeFile(copy, readAll(program));
        ::chmod(copy.c_str(), 0755);
    }
    std::vector<std::string> argv{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", copy};
    argv.insert(argv.end(), args.begin(), args.end());
    return runCapturing(argv, folder.file("nobody.out"));
}

// Gives the folder and every folder in it to the group nogroup, writable
// by the group: an installation that several users share.
inline void shareWithNogroup(const std::string& folder) {
    namespace fs = std::filesystem;
    const auto share = [](const fs::path& path) {
        [[maybe_unused]] int ignored = ::chown(path.c_str(), 0, NobodyId);
        fs::permissions(path, fs::perms::group_write, fs::perm_options::add);
    };
    share(folder);
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_directory() && !entry.is_symlink()) share(entry.path());
}

}  // namespace testsupport
