#pragma once
// A run of the editor killed while saving, for the tests of what the next
// start clears: made by a child process with the editor's own work folder,
// save records and writers, which then ends without undoing anything.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/saveRecords.h"
#include "app/core/workFiles.h"
#include "helpers/HelperFunctions.h"
#include "platform/rtl/TextFiles.h"
#include "platform/rtl/WorkFileRecorder.h"
#include "support/EnvGuard.h"
#include "support/TempDir.h"

namespace glimoratest {

// The user's state folder, a test's own for its lifetime (and the
// programs it starts): the tests never touch the real one.
class TstateFolder {
public:
    TstateFolder() : guard_("XDG_STATE_HOME", folder_.path()) {}
    const std::string& path() const { return folder_.path(); }

private:
    testsupport::TempDir folder_{"state"};
    testsupport::EnvGuard guard_;
};

// An flock as a running writer or editor holds it, on its own open file.
class HeldLock {
public:
    explicit HeldLock(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        EXPECT_GE(fd_, 0) << path;
        EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0) << path;
    }
    ~HeldLock() { ::close(fd_); }

private:
    int fd_;
};

// A run of the editor killed while saving, as the next start finds it: its
// work folder in the temporary folder and its record folder in the state
// folder (the owner gone, the locks gone with it) and, beside the photos,
// the work files its writers had made and recorded (one of the image
// writer, one of the atomic file writer per target).
struct TkilledRun {
    std::string workFolder;
    std::string recordFolder;
    std::vector<std::string> workFiles;  // in the order of the targets
};

// planted: files that run recorded as if its writers had made them (a
// record naming a file no writer made).
inline TkilledRun killedWhileSaving(const std::string& base, const std::vector<std::string>& targets,
                                    const std::vector<std::string>& planted = {}) {
    int pipe[2];
    EXPECT_EQ(::pipe(pipe), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        std::string report;
        try {
            // As the editor starts.
            auto* folder = new glimora::TworkFolder(base);
            auto* records = new glimora::TsaveRecords(glimora::saveRecordsFolder());
            records->recordWorkFiles(folder->path());
            report = folder->path() + "\n" + records->path() + "\n";
            for (std::size_t i = 0; i < targets.size(); ++i) {
                if (i % 2 == 0) {
                    // As the image writer names and makes its work file.
                    const std::filesystem::path target(targets[i]);
                    const std::string work = target.parent_path().string() + "/." + target.filename().string() +
                                             "." + helpers::NewGuidText() + ".tmp";
                    auto* file = new rtl::TLockedWorkFile(work);
                    if (!file->created()) ::_exit(2);
                    report += work + "\n";
                } else {
                    report += (new rtl::TAtomicFile(targets[i]))->tempPath() + "\n";
                }
            }
            for (const std::string& path : planted) {
                const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
                if (fd < 0) ::_exit(2);
                records->workFileCreated(path, fd);
            }
        } catch (...) {
            ::_exit(2);
        }
        [[maybe_unused]] auto written = ::write(pipe[1], report.data(), report.size());
        // Killed: nothing of this run is undone.
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) report.append(buffer, std::size_t(n));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    TkilledRun run;
    std::istringstream lines(report);
    std::getline(lines, run.workFolder);
    std::getline(lines, run.recordFolder);
    for (std::string line; std::getline(lines, line);) run.workFiles.push_back(line);
    EXPECT_EQ(run.workFiles.size(), targets.size());
    return run;
}

// The temporary folder as a reboot with it on tmpfs, an aged /tmp or a
// user clearing it leaves it: empty.
inline void emptyFolder(const std::string& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove_all(entry.path());
}

}  // namespace glimoratest
