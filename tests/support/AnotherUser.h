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

// A second member of the group nogroup, for two users of one shared
// installation; no entry in the user database is needed to run as it.
inline constexpr unsigned SecondMemberId = 65533;

// Runs a copy of the program as the user (with the group nogroup and no
// other groups) with the arguments and the test's environment; its exit
// status (128 + n when killed by signal n) and standard output. The copy
// goes into folder, which is opened to every user (the build tree may not
// be).
inline TProgramRun runAsUser(unsigned user, const std::string& program, const std::vector<std::string>& args,
                             const TempDir& folder) {
    ::chmod(folder.path().c_str(), 0755);
    const std::string copy = folder.file(std::filesystem::path(program).filename().string());
    if (!std::filesystem::exists(copy)) {
        writeFile(copy, readAll(program));
        ::chmod(copy.c_str(), 0755);
    }
    std::vector<std::string> argv{"/usr/bin/setpriv", "--reuid=" + std::to_string(user),
                                  "--regid=" + std::to_string(NobodyId), "--clear-groups", copy};
    argv.insert(argv.end(), args.begin(), args.end());
    return runCapturing(argv, folder.file("user" + std::to_string(user) + ".out"));
}

// The same as nobody.
inline TProgramRun runAsNobody(const std::string& program, const std::vector<std::string>& args,
                               const TempDir& folder) {
    return runAsUser(NobodyId, program, args, folder);
}

// Gives the folder and every folder in it to the group nogroup, writable
// by the group: an installation that several users share. With
// setGroupId the folders also pass the group on to what is made in them
// (mode 2775), as an administrator sets up such an installation.
inline void shareWithNogroup(const std::string& folder, bool setGroupId = false) {
    namespace fs = std::filesystem;
    const auto share = [setGroupId](const fs::path& path) {
        [[maybe_unused]] int ignored = ::chown(path.c_str(), 0, NobodyId);
        fs::permissions(path, fs::perms::group_write | (setGroupId ? fs::perms::set_gid : fs::perms::none),
                        fs::perm_options::add);
    };
    share(folder);
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_directory() && !entry.is_symlink()) share(entry.path());
}

}  // namespace testsupport
