#pragma once
// A step that might wait for ever (an open of a FIFO, say), run in a child
// process of its own with a generous hang guard: a step that hangs fails
// its test instead of holding the suite.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace testsupport {

// What step returned in the child; nothing when the child was still
// waiting once the guard ran out (it is killed) or died before it answered.
inline std::optional<std::string> runInBoundedChild(const std::function<std::string()>& step,
                                                    std::chrono::seconds guard = std::chrono::seconds(120)) {
    int answer[2];
    if (::pipe2(answer, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        ::close(answer[0]);
        std::string text;
        try {
            text = step();
        } catch (const std::exception& failure) {
            text = std::string("exception: ") + failure.what();
        }
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t count = ::write(answer[1], text.data() + done, text.size() - done);
            if (count <= 0) ::_exit(1);
            done += std::size_t(count);
        }
        ::_exit(0);
    }
    ::close(answer[1]);
    std::string text;
    bool ended = false;
    const auto end = std::chrono::steady_clock::now() + guard;
    while (!ended && std::chrono::steady_clock::now() < end) {
        pollfd reader{answer[0], POLLIN, 0};
        if (::poll(&reader, 1, 200) <= 0) continue;
        char buffer[4096];
        const ssize_t count = ::read(answer[0], buffer, sizeof buffer);
        if (count > 0) text.append(buffer, std::size_t(count));
        else ended = true;
    }
    ::close(answer[0]);
    if (!ended) ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return text;
}

}  // namespace testsupport
