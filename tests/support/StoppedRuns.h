#pragma once
// Whole-program tests of a program ended by SIGTERM or SIGINT while a child
// runs: the program in the background with an environment of its own, the
// processes it started as /proc shows them, and holds that keep a real
// ImageMagick or GraphicsMagick child waiting until the test lets it go.
//
// The holds are FIFOs. A process that opens a FIFO for reading waits until
// someone opens it for writing: until the test lets it go, the child is
// held, however fast or slow the machine is.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"

extern char** environ;

namespace testsupport {

struct TProcessEntry {
    pid_t pid = 0;
    pid_t parent = 0;
    std::string program;  // the file name of /proc/PID/exe, links resolved
};

inline std::optional<TProcessEntry> processEntry(pid_t pid) {
    const std::string stat = readAll("/proc/" + std::to_string(pid) + "/stat");
    // "pid (comm) state ppid ...": comm may hold blanks and parentheses.
    const auto close = stat.rfind(')');
    if (close == std::string::npos || close + 4 >= stat.size()) return std::nullopt;
    TProcessEntry entry;
    entry.pid = pid;
    entry.parent = pid_t(std::atol(stat.c_str() + close + 4));
    std::error_code error;
    entry.program = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).filename().string();
    return entry;
}

inline std::vector<pid_t> allProcesses() {
    std::vector<pid_t> pids;
    DIR* proc = ::opendir("/proc");
    if (!proc) return pids;
    while (dirent* entry = ::readdir(proc)) {
        const std::string name = entry->d_name;
        if (!name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            pids.push_back(pid_t(std::atol(name.c_str())));
    }
    ::closedir(proc);
    return pids;
}

// Every process below pid (children, their children, ...).
inline std::vector<TProcessEntry> descendantsOf(pid_t pid) {
    std::vector<TProcessEntry> all;
    for (const pid_t each : allProcesses())
        if (auto entry = processEntry(each)) all.push_back(*entry);
    std::vector<TProcessEntry> found;
    std::vector<pid_t> parents{pid};
    while (!parents.empty()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        for (const TProcessEntry& entry : all)
            if (entry.parent == parent) {
                found.push_back(entry);
                parents.push_back(entry.pid);
            }
    }
    return found;
}

// The processes whose environment holds the entry ("TMPDIR=/tmp/x"): what
// a run left behind, found again after its parents are gone.
inline std::vector<pid_t> processesWithEnvironmentEntry(const std::string& entry) {
    std::vector<pid_t> found;
    for (const pid_t pid : allProcesses()) {
        const std::string environment = readAll("/proc/" + std::to_string(pid) + "/environ");
        std::size_t start = 0;
        while (start < environment.size()) {
            std::size_t end = environment.find('\0', start);
            if (end == std::string::npos) end = environment.size();
            if (environment.compare(start, end - start, entry) == 0) {
                found.push_back(pid);
                break;
            }
            start = end + 1;
        }
    }
    return found;
}

// A program running in the background: standard output into a file,
// standard input and error on /dev/null, "NAME=value" entries replacing
// those of this process's environment. A program still running when the
// object goes is killed.
class TBackgroundProgram {
public:
    TBackgroundProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                       const std::string& stdoutFile)
        : stdoutFile_(stdoutFile) {
        std::vector<std::string> env;
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            const auto replaced = [&](const std::string& given) {
                return given.substr(0, given.find('=') + 1) == text.substr(0, text.find('=') + 1);
            };
            if (std::none_of(environment.begin(), environment.end(), replaced)) env.push_back(text);
        }
        env.insert(env.end(), environment.begin(), environment.end());
        std::vector<std::string> args = argv;
        std::vector<char*> argp, envp;
        for (auto& a : args) argp.push_back(a.data());
        argp.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // The program starts as from a terminal, whatever this process
        // ignores (a job started in the background ignores SIGINT).
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGINT);
        sigaddset(&defaults, SIGTERM);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        if (::posix_spawn(&pid_, args[0].c_str(), &actions, &attributes, argp.data(), envp.data()) != 0) pid_ = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~TBackgroundProgram() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    TBackgroundProgram(const TBackgroundProgram&) = delete;
    TBackgroundProgram& operator=(const TBackgroundProgram&) = delete;

    pid_t pid() const { return pid_; }
    bool running() {
        if (pid_ <= 0 || status_) return false;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
        return !status_;
    }
    void signal(int number) const {
        if (pid_ > 0 && !status_) ::kill(pid_, number);
    }
    // The wait status once the program has ended; a program still running
    // at the deadline (a hang, not a slow machine) is killed, and nullopt
    // tells.
    std::optional<int> waitForEnd(std::chrono::seconds deadline = std::chrono::seconds(120)) {
        const auto until = std::chrono::steady_clock::now() + deadline;
        while (running()) {
            if (std::chrono::steady_clock::now() > until) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
                status_ = -1;
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return status_;
    }
    std::string output() const { return readAll(stdoutFile_); }
    std::string lastLine() const {
        std::string text = output();
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        return text.substr(text.rfind('\n') + 1);
    }

private:
    std::string stdoutFile_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// A FIFO at a fixed path that children open for reading. One waiting
// there is held for as long as the test lets no one in.
class TFifoHold {
public:
    explicit TFifoHold(std::string path) : path_(std::move(path)) {
        std::filesystem::create_directories(std::filesystem::path(path_).parent_path());
        if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed: " + path_);
    }
    TFifoHold(const TFifoHold&) = delete;
    TFifoHold& operator=(const TFifoHold&) = delete;

    const std::string& path() const { return path_; }

    // Lets the readers waiting now go on (they read an empty file), unless
    // heldOneRuns says that the process to hold runs. The FIFO they wait at
    // is first exchanged for a fresh one, in one step: a process that comes
    // later waits at the fresh one, and every reader of the old one existed,
    // as the program it runs, when heldOneRuns is asked. When the process to
    // hold runs, the old FIFO's readers are never let go. True when readers
    // were let go.
    //
    // Opening the FIFO for writing lets every waiting reader go, whether
    // the writer then stays or closes (ImageMagick takes the file's size,
    // 0, and reads nothing): a reader can only be held where it waits.
    template <class HeldOneRuns>
    bool releaseUnless(HeldOneRuns heldOneRuns) {
        const std::string aside = path_ + ".aside";
        if (::mkfifo(aside.c_str(), 0600) != 0 ||
            ::renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, path_.c_str(), RENAME_EXCHANGE) != 0)
            throw std::runtime_error("cannot exchange the FIFO " + path_);
        bool released = false;
        if (!heldOneRuns()) {
            const int fd = ::open(aside.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
                released = true;
            }
        }
        // Readers waiting at a FIFO wait at the file, not at its name.
        ::unlink(aside.c_str());
        return released;
    }

private:
    std::string path_;
};

// Every ImageMagick program reads the user's policy file, here a FIFO in
// the folder the started programs get as XDG_CONFIG_HOME: each one waits
// there until the test lets it go (with an empty policy: it changes
// nothing).
class TMagickHold {
public:
    explicit TMagickHold(const std::string& configFolder)
        : configFolder_(configFolder), fifo_(configFolder + "/ImageMagick/policy.xml") {}
    std::string environmentEntry() const { return "XDG_CONFIG_HOME=" + configFolder_; }
    template <class HeldOneRuns>
    bool releaseUnless(HeldOneRuns heldOneRuns) {
        return fifo_.releaseUnless(heldOneRuns);
    }

private:
    std::string configFolder_;
    TFifoHold fifo_;
};

// Kills what a run left behind (identified by its unique TMPDIR entry).
inline void killLeftovers(const std::vector<pid_t>& pids) {
    for (const pid_t pid : pids) ::kill(pid, SIGKILL);
}

inline std::string describe(const std::vector<pid_t>& pids) {
    std::string text;
    for (const pid_t pid : pids) {
        const auto entry = processEntry(pid);
        text += std::to_string(pid) + " " + (entry ? entry->program : std::string("?")) + "; ";
    }
    return text;
}

// The names in a folder, sorted.
inline std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Signals a program held in the middle of its work and checks that it
// ended as a stopped run must: with status 1 and `lastLine` as its last
// line, nothing left running that carries its private TMPDIR (whatever is
// left is found by that and ended before anything is judged), and that
// folder empty.
inline void expectStoppedCleanly(TBackgroundProgram& program, int signal, const std::string& tmp,
                                 const std::string& lastLine) {
    program.signal(signal);
    const std::optional<int> status = program.waitForEnd();
    const std::vector<pid_t> left = processesWithEnvironmentEntry("TMPDIR=" + tmp);
    const std::string leftText = describe(left);
    killLeftovers(left);

    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(*status)) << "ended by signal " << (WIFSIGNALED(*status) ? WTERMSIG(*status) : 0);
    if (WIFEXITED(*status)) {
        EXPECT_EQ(WEXITSTATUS(*status), 1);
    }
    EXPECT_EQ(program.lastLine(), lastLine) << program.output();
    EXPECT_TRUE(left.empty()) << "still running: " << leftText;
    EXPECT_EQ(namesIn(tmp), std::vector<std::string>{}) << "left in the temporary folder";
}

}  // namespace testsupport
