#include "BatchDriverHarness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/rtl/SysUtils.h"

// Declared here because environmentWith walks it to copy this process's environment for the
// driver.
extern char** environ;

namespace fs = std::filesystem;

namespace batchdriver_test {
namespace {

// Each call is logged as "run N" followed by N argument lines, so engineRuns can recover empty
// arguments too. Behaviour depends on the base name of the first argument, and the output written
// to the second argument is "corrected\n", the text the tests compare against. The hold loops also
// end once the folder is gone, so a test that never creates "go" does not leave the script polling
// after its temporary folder is removed.
const char* const StandInEngine = R"(#!/bin/sh
dir=$(dirname "$0")
{
  echo "run $#"
  for a in "$@"; do printf '%s\n' "$a"; done
} >> "$dir/engine.log"
echo "engine chatter on standard output"
echo "engine chatter on standard error" >&2
name=${1##*/}
case "$name" in
  *hold*) while [ ! -e "$dir/go" ] && [ -d "$dir" ]; do sleep 0.01; done ;;
  *later*) while [ ! -e "$dir/go-later" ] && [ -d "$dir" ]; do sleep 0.01; done ;;
esac
case "$name" in
  "") exit 1 ;;
  *broken*) exit 2 ;;
  *silent*) exit 0 ;;
esac
[ "$STANDIN_WRITE" = no ] && exit 0
printf 'corrected\n' > "$2" || exit 1
exit 0
)";

// Mirrors the shell's convention: a normal exit gives its code, and death by signal n gives 128 +
// n (SIGKILL, 9, gives 137). Any other status gives -1.
int exitStatusOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// An entry without '=' makes find return npos, so the whole entry counts as the name.
std::string variableName(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// This process's environment with the extra "NAME=value" entries in place
// of any of the same name.
std::vector<std::string> environmentWith(const std::vector<std::string>& extraEnv) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        // Only names are compared, so an extra "PATH=x" drops the inherited PATH whatever its
        // value. Once replaced is true, it stays true for the remaining extras.
        for (const auto& extra : extraEnv) replaced = replaced || variableName(extra) == variableName(entry);
        if (!replaced) env.push_back(entry);
    }
    // Extras are appended in the order given. If two extras share a name, both are passed on.
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    return env;
}

// Owns what posix_spawn needs; the driver starts in the folder with the
// given descriptors as its standard output and error.
pid_t spawnDriver(const std::string& program, const std::string& folder,
                  const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
                  int outFd, int errFd) {
    // argv[0] is the program path itself.
    std::vector<std::string> argvText{program};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<std::string> envText = environmentWith(extraEnv);
    // The pointers point into the strings' own buffers, so argvText and envText must stay alive
    // until posix_spawn returns. Taking the vector by reference avoids copying the strings.
    auto pointers = [](std::vector<std::string>& texts) {
        std::vector<char*> p;
        for (auto& t : texts) p.push_back(t.data());
        p.push_back(nullptr);
        return p;
    };
    auto argvPtr = pointers(argvText);
    auto envPtr = pointers(envText);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is /dev/null, so the driver can never wait on the test's input.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    // A negative errFd, as LiveDriver passes, sends the driver's standard error to /dev/null.
    if (errFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Spawn file actions run in order, so the dup2 calls above have already placed the pipes on 1
    // and 2 before descriptors 3 and up are closed in the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // The driver starts as from a terminal, whatever this process ignores
    // (a job started in the background ignores SIGINT).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // The default-signal set above only takes effect with this flag set.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, argvText[0].c_str(), &actions, &attributes, argvPtr.data(),
                                 envPtr.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns an error number rather than setting errno, so only a nonzero rc is
    // checked.
    if (rc != 0) throw std::runtime_error("cannot start the driver");
    return pid;
}

void makePipe(int fds[2]) {
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
}

// Runs the driver to its end, its standard output and error captured.
DriverRun runDriver(const std::string& program, const std::string& folder,
                    const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
    int outPipe[2], errPipe[2];
    makePipe(outPipe);
    makePipe(errPipe);
    // The parent's write ends are closed right after the spawn, so each read end reports end of
    // file once the driver's copies are gone.
    const pid_t pid = spawnDriver(program, folder, args, extraEnv, outPipe[1], errPipe[1]);
    ::close(outPipe[1]);
    ::close(errPipe[1]);

    DriverRun result;
    // Both pipes are polled together, so a driver that fills one pipe's buffer while the harness
    // waits on the other cannot stall.
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    // Reading stops once both streams have closed. A poll failure other than EINTR stops it early,
    // keeping whatever was gathered so far.
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // A closed entry has fd -1, which poll skips. A hang-up also sets revents, and the
            // read that follows returns 0 and closes the entry.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            // A read that returns n < 0 with EINTR keeps the entry open for the next round. End of
            // file or any other error closes it.
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    // The driver is reaped only after its output has ended, and waitpid is retried if a signal
    // interrupts it.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitStatus = exitStatusOf(status);
    return result;
}

}  // namespace

// An empty value is treated like an unset one. canonical throws if the folder does not exist.
std::string builtProgramFolder() {
    const char* bin = std::getenv("VANTORELL_BIN");
    if (!bin || !*bin) throw std::runtime_error("VANTORELL_BIN is not set");
    // As the driver sees its own folder: links resolved.
    return fs::canonical(bin).string();
}

DriverRun runBuiltDriver(const std::vector<std::string>& args, const std::string& currentFolder,
                         const std::vector<std::string>& extraEnv) {
    // Runs the driver from the build folder, with currentFolder as its working folder.
    return runDriver(builtProgramFolder() + "/glimorabatchprocessor", currentFolder, args, extraEnv);
}

// Any quotes inside the text are left as they are.
std::string q(const std::string& text) { return "\"" + text + "\""; }

// dir_ is declared before path_, so the temporary folder exists before canonical resolves it.
// Paths built by file() then match what the driver prints about its own folder.
BatchFolder::BatchFolder(bool withEngine) : path_(fs::canonical(dir_.path()).string()) {
    // A copy, not a link: the driver finds its folder through /proc/self/exe.
    fs::copy_file(builtProgramFolder() + "/glimorabatchprocessor", file("glimorabatchprocessor"));
    // Sets exactly read, write and execute for the owner, so the copy can be run.
    fs::permissions(file("glimorabatchprocessor"), fs::perms::owner_all);
    if (withEngine) {
        // With withEngine false, no engine is written, which lets tests run the driver without
        // one.
        writeFile("vantorellEngine", StandInEngine);
        fs::permissions(enginePath(), fs::perms::owner_all);
    }
}

void BatchFolder::writeFile(const std::string& name, const std::string& bytes) const {
    testsupport::writeFile(file(name), bytes);
}

bool BatchFolder::exists(const std::string& name) const { return fs::exists(file(name)); }

// Returns the list's full path. Every line, the last included, ends in CR LF.
std::string BatchFolder::writeList(const std::vector<std::string>& lines,
                                   const std::string& name) const {
    std::string bytes;
    for (const auto& line : lines) bytes += line + "\r\n";
    writeFile(name, bytes);
    return file(name);
}

DriverRun BatchFolder::run(const std::vector<std::string>& args,
                           const std::vector<std::string>& extraEnv) const {
    return runDriver(file("glimorabatchprocessor"), path_, args, extraEnv);
}

// A missing log leaves the stream failed, giving no runs. A line that does not start with "run "
// throws. A run whose arguments are not all logged yet keeps only the lines present. Example: "run
// 2\n/f/a.jpg\n/f/a_vt.jpg\n" gives one run with those two arguments.
std::vector<EngineRun> BatchFolder::engineRuns() const {
    std::vector<EngineRun> runs;
    std::ifstream log(file("engine.log"), std::ios::binary);
    std::string line;
    while (std::getline(log, line)) {
        if (line.rfind("run ", 0) != 0) throw std::runtime_error("bad engine log: " + line);
        const int count = rtl::StrToInt(line.substr(4));
        EngineRun run;
        for (int i = 0; i < count && std::getline(log, line); ++i) run.args.push_back(line);
        runs.push_back(run);
    }
    return runs;
}

LiveDriver::LiveDriver(const BatchFolder& folder, const std::vector<std::string>& args) {
    int outPipe[2];
    makePipe(outPipe);
    // No extra environment is passed, and standard error is discarded.
    pid_ = spawnDriver(folder.file("glimorabatchprocessor"), folder.path(), args, {}, outPipe[1], -1);
    ::close(outPipe[1]);
    fd_ = outPipe[0];
}

LiveDriver::~LiveDriver() {
    if (fd_ >= 0) ::close(fd_);
    // A driver never waited for is killed and then reaped, so no process outlives the test.
    if (!reaped_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        wait();
    }
}

// Bytes after a returned line stay in pending_ for the next call, and one deadline covers the
// whole call. Text after the last line break is never returned: at end of output the call returns
// false.
bool LiveDriver::readLine(std::string& line, int deadlineSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(deadlineSeconds);
    for (;;) {
        const auto end = pending_.find('\n');
        if (end != std::string::npos) {
            line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd fd{fd_, POLLIN, 0};
        // Waits only for the time left before the deadline, in milliseconds.
        const int ready = ::poll(&fd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        char buffer[4096];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        pending_.append(buffer, static_cast<size_t>(n));
    }
}

int LiveDriver::wait() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // Marks the driver as reaped, so the destructor does not signal it.
    reaped_ = true;
    return exitStatusOf(status);
}

bool waitForFile(const std::string& path, int deadlineSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(deadlineSeconds);
    // The file is checked before the deadline is, so a file that already exists succeeds even with
    // a deadline of 0. The check repeats every 10 ms.
    while (!fs::exists(path)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool waitForEngineRuns(const BatchFolder& folder, std::size_t runs, int deadlineSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(deadlineSeconds);
    // Each check parses the whole log again and throws, as engineRuns does, on a malformed line.
    while (folder.engineRuns().size() < runs) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace batchdriver_test
