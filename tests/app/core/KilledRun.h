#pragma once
// A run of the editor killed while saving, for the tests of what the next
// start clears: made by a child process with the editor's own work folder
// and writers, which then ends without undoing anything.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/workFiles.h"
#include "helpers/HelperFunctions.h"
#include "platform/rtl/TextFiles.h"
#include "platform/rtl/WorkFileRecorder.h"

namespace glimoratest {

// A run of the editor killed while saving, as the next start finds it: its
// work folder (the owner gone, the lock gone with it) and, beside the
// photos, the work files its writers had made and recorded (one of the
// image writer, one of the atomic file writer per target).
struct TkilledRun {
    std::string workFolder;
    std::vector<std::string> workFiles;  // in the order of the targets
};

inline TkilledRun killedWhileSaving(const std::string& base, const std::vector<std::string>& targets) {
    int pipe[2];
    EXPECT_EQ(::pipe(pipe), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        std::string report;
        try {
            auto* folder = new glimora::TworkFolder(base);
            folder->recordWorkFiles();
            report = folder->path() + "\n";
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
    for (std::string line; std::getline(lines, line);) run.workFiles.push_back(line);
    EXPECT_EQ(run.workFiles.size(), targets.size());
    return run;
}

}  // namespace glimoratest
