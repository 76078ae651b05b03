// A stand-in for glimora as the parent of the suite's programs: it holds a
// lifeline and starts one child from a thread of its own, the two ways
// glimora does.
//
//   lifelineParent wait REPORT PROGRAM ARGS...
//     A thread runs the program through the suite's launcher and waits
//     for it (as the engine in glimora starts the noise reducer); then
//     "exit N" goes to REPORT and the stand-in ends.
//   lifelineParent forget REPORT OUTPUT PROGRAM ARGS...
//     A thread forks and execs the program as QProcess does for the batch
//     dialog (standard output into OUTPUT, the lifeline handed over as to
//     a forked child), writes "started PID TID" to REPORT and ends. The
//     stand-in then waits for the child, adds "exit N", and stays until it
//     is killed.
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "helpers/CommandLine.h"
#include "helpers/Lifeline.h"
#include "helpers/WinExecAndWaitU.h"

extern char** environ;

namespace {

void report(const std::string& file, const std::string& line) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t written = ::write(fd, text.data(), text.size());
    ::close(fd);
}

int exitStatusOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

int main(int argc, char** argv) {
    helpers::holdLifeline();
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 3 && args[0] == "wait") {
        const std::string reportFile = args[1];
        const std::vector<std::string> command(args.begin() + 2, args.end());
        std::thread worker([&] {
            const auto result = helpers::runAndWait(helpers::makeCommandLine(command));
            report(reportFile, "exit " + std::to_string(result.started ? result.exitStatus : -1));
        });
        worker.join();
        return 0;
    }
    if (args.size() >= 4 && args[0] == "forget") {
        const std::string reportFile = args[1];
        const std::string output = args[2];
        std::vector<std::string> command(args.begin() + 3, args.end());
        std::vector<std::string> inherited;
        for (char** entry = environ; *entry; ++entry) inherited.emplace_back(*entry);
        std::vector<std::string> environment =
            helpers::environmentForChild(std::move(inherited), helpers::ChildStart::Forked);
        pid_t child = -1;
        std::thread starter([&] {
            std::vector<char*> argp = pointersTo(command);
            std::vector<char*> envp = pointersTo(environment);
            child = ::fork();
            if (child == 0) {
                const int in = ::open("/dev/null", O_RDONLY);
                const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                if (in < 0 || out < 0) ::_exit(127);
                ::dup2(in, 0);
                ::dup2(out, 1);
                ::dup2(in, 2);
                ::setpgid(0, 0);
                helpers::closeOnExecAllButLifeline();
                ::execve(argp[0], argp.data(), envp.data());
                ::_exit(127);
            }
            report(reportFile, "started " + std::to_string(child) + " " + std::to_string(::syscall(SYS_gettid)));
        });
        starter.join();
        if (child < 0) return 1;
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        report(reportFile, "exit " + std::to_string(exitStatusOf(status)));
        for (;;) ::pause();
    }
    return 2;
}
