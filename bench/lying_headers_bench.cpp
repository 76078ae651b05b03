// Files whose headers claim a 30000 x 30000 picture while holding the data
// of a small one, in every readable format: the wall time and peak memory
// of the image pack's reader (in a child process of its own) and of a whole
// vantorellEngine run on each. Every one should fail in well under a
// second and a few hundred MB.
//
// Usage: build/bench/lying_headers_bench   (VANTORELL_BIN: the program
// folder, default build/bin beside this program's folder)
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/imagepack/ImageIO.h"
#include "support/LyingHeaders.h"

namespace {

struct TCost {
    double seconds = 0;
    long peakKb = 0;
    int status = -1;
};

// Runs work() in a child process; its wall time, peak resident memory
// (its own and its children's) and exit status.
template <typename Work>
TCost measure(Work work) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        _exit(work());
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    TCost cost;
    cost.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cost.peakKb = usage.ru_maxrss;
    cost.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return cost;
}

}  // namespace

int main() {
    if (!std::getenv("VANTORELL_BIN")) {
        const auto self = std::filesystem::read_symlink("/proc/self/exe");
        setenv("VANTORELL_BIN", (self.parent_path().parent_path() / "bin").c_str(), 1);
    }
    const std::string bin = testsupport::programFolder();
    testsupport::TempDir dir("lying-bench");
    const auto files = testsupport::makeLyingFiles(dir.path());
    const std::string out = dir.file("result.jpg");

    std::printf("%-28s %9s %9s   %9s %9s\n", "file (claims 30000 x 30000)", "reader s", "peak MB", "engine s",
                "peak MB");
    for (const auto& file : files) {
        const TCost reader = measure([&] {
            try {
                imagepack::TIOParams params;
                imagepack::loadImageFile(file.path, params);
                return 0;
            } catch (const imagepack::EImageError&) {
                return 1;
            } catch (...) {
                return 2;
            }
        });
        const TCost engine = measure([&] {
            execl((bin + "/vantorellEngine").c_str(), "vantorellEngine", file.path.c_str(), out.c_str(), "AUTOMATIC",
                  static_cast<char*>(nullptr));
            return 127;
        });
        std::printf("%-28s %9.2f %9.1f   %9.2f %9.1f%s\n", file.name.c_str(), reader.seconds, reader.peakKb / 1024.0,
                    engine.seconds, engine.peakKb / 1024.0,
                    reader.status == 1 && engine.status == 1 ? "" : "   (did not fail as it should)");
    }
    return 0;
}
