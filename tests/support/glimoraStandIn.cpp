// Stands in for the interactive editor in tests of the updater: it notes
// its start and waits to be ended. Copied under the name "glimora" (or any
// other) so that the kernel names its executable by that name.
//
//   GLIMORA_STANDIN_LOG          appends "started <pid> <executable>" and "ready"
//   GLIMORA_STANDIN_IGNORE_TERM  "1": SIGTERM is ignored
// It ends by itself after two minutes, so no test leaves it behind.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

static void note(const std::string& line) {
    const char* log = std::getenv("GLIMORA_STANDIN_LOG");
    if (!log) return;
    const int fd = ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) return;
    const std::string text = line + "\n";
    [[maybe_unused]] ssize_t ignored = ::write(fd, text.data(), text.size());
    ::close(fd);
}

int main() {
    const char* ignoreTerm = std::getenv("GLIMORA_STANDIN_IGNORE_TERM");
    if (ignoreTerm && std::string(ignoreTerm) == "1") ::signal(SIGTERM, SIG_IGN);
    char exe[PATH_MAX] = {};
    [[maybe_unused]] ssize_t length = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    note("started " + std::to_string(::getpid()) + " " + exe);
    note("ready");
    for (int second = 0; second < 120; ++second) ::sleep(1);
    return 0;
}
