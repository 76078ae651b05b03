#pragma once
// A current folder that no longer exists, as a shell has it when the folder
// it stands in was deleted: the kernel cannot tell its path, and a relative
// name finds nothing there.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace testsupport {

// A file name no other test and no earlier run uses, for names a fault
// would create at the root ("/" + uniqueName(...)): tests run as root in CI,
// where such a write succeeds.
inline std::string uniqueName(const std::string& stem, const std::string& ext) {
    static std::atomic<int> counter{0};
    return stem + "-removed-cwd-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ext;
}

// Files and folders a test puts at the root (a fault would read them
// there) or that a fault would write there: removed when the test ends,
// however it ends.
struct TFilesAtRoot {
    std::vector<std::string> files;
    ~TFilesAtRoot() {
        std::error_code ignored;
        for (const auto& f : files) std::filesystem::remove_all(f, ignored);
    }
};

// For the time of the guard this process stands in a folder that was
// removed after it entered it; then it goes back where it was.
class InRemovedFolder {
public:
    InRemovedFolder() {
        back_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (back_ < 0) throw std::runtime_error("cannot keep the current folder");
        std::string pattern = (std::filesystem::temp_directory_path() / "vtest-gone-XXXXXX").string();
        if (!::mkdtemp(pattern.data()) || ::chdir(pattern.c_str()) != 0 || ::rmdir(pattern.c_str()) != 0) {
            ::close(back_);
            throw std::runtime_error("cannot stand in a removed folder");
        }
    }
    ~InRemovedFolder() {
        if (::fchdir(back_) != 0) std::abort();
        ::close(back_);
    }
    InRemovedFolder(const InRemovedFolder&) = delete;
    InRemovedFolder& operator=(const InRemovedFolder&) = delete;

private:
    int back_ = -1;
};

// Runs argv (program path first) to its end with a current folder that was
// removed after the child entered it: the child makes nothing of its own
// before the program starts. Standard output is captured; standard input
// and error are /dev/null. Status 126 when the child could not stand in
// the removed folder, 127 when the program could not start.
inline TProgramRun runInRemovedFolder(const std::vector<std::string>& argv) {
    TempDir parent("vtest-gone");
    const std::string folder = parent.file("cwd");
    std::filesystem::create_directory(folder);
    const std::string outFile = parent.file("stdout");

    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = ::open("/dev/null", O_RDWR);
        if (out < 0 || null < 0 || ::dup2(null, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(null, 2) < 0) ::_exit(126);
        if (::chdir(folder.c_str()) != 0 || ::rmdir(folder.c_str()) != 0) ::_exit(126);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    TProgramRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.output = readAll(outFile);
    return run;
}

// The last line of a program's output, without its line end.
inline std::string lastLine(const std::string& output) {
    std::string text = withoutTrailingLineEnds(output);
    const std::size_t end = text.find_last_of('\n');
    return end == std::string::npos ? text : text.substr(end + 1);
}

}  // namespace testsupport
