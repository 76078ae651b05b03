#pragma once
// Whole-program runs of the editor on a private X server: the server
// (Xvfb, which picks a free display itself), the program with its own
// settings folder and state file, and the X tools that look at the screen.
// Every tool is started by its absolute path.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"

extern char** environ;

namespace glimoratest {

inline constexpr const char* XvfbPath = "/usr/bin/Xvfb";
inline constexpr const char* XdotoolPath = "/usr/bin/xdotool";
inline constexpr const char* ImportPath = "/usr/bin/import-im6.q16";
inline constexpr const char* OpenboxPath = "/usr/bin/openbox";

// Hang guard for every wait for something that must happen: a start takes
// about a second, a sanitizer build on a busy machine 10 to 30 times longer
// than a plain build on a quiet one, and a guard that runs out is a failure.
inline constexpr std::chrono::seconds HangGuard{240};

// Polls until the condition holds; false when the guard ran out first.
inline bool waitUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + HangGuard;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// A child process started by its absolute path, with the parent's
// environment plus overrides, its output going to files. It is killed (by
// its own id) if still running when the object goes.
class ChildProcess {
public:
    struct Options {
        std::map<std::string, std::string> env;
        std::string workingFolder;
        std::string stdoutFile = "/dev/null";
        std::string stderrFile = "/dev/null";
        int passFd = -1;  // kept open in the child as descriptor 3
    };

    ChildProcess(const std::vector<std::string>& argv, const Options& options) {
        std::map<std::string, std::string> merged;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const auto equals = entry.find('=');
            if (equals != std::string::npos) merged[entry.substr(0, equals)] = entry.substr(equals + 1);
        }
        for (const auto& [name, value] : options.env) merged[name] = value;
        std::vector<std::string> envText;
        for (const auto& [name, value] : merged) envText.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (auto& entry : envText) envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::vector<std::string> args = argv;
        std::vector<char*> argp;
        for (auto& arg : args) argp.push_back(arg.data());
        argp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, options.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, options.stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (options.passFd >= 0) posix_spawn_file_actions_adddup2(&actions, options.passFd, 3);
        if (!options.workingFolder.empty())
            posix_spawn_file_actions_addchdir_np(&actions, options.workingFolder.c_str());
        const int failed = posix_spawn(&pid_, argp[0], &actions, nullptr, argp.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (failed) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(failed));
    }
    ~ChildProcess() {
        if (running()) {
            ::kill(pid_, SIGKILL);
            wait(HangGuard);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool running() {
        if (status_) return false;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
        return !status_;
    }
    void signal(int number) {
        if (running()) ::kill(pid_, number);
    }
    // The raw wait status, or nothing when it is still running after the wait.
    std::optional<int> wait(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (running() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return status_;
    }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Runs a tool to its end and returns its standard output ("" when it failed).
inline std::string toolOutput(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                              int* exitCode = nullptr) {
    char pattern[] = "/tmp/glimora-tool-XXXXXX";
    const int fd = ::mkstemp(pattern);
    if (fd >= 0) ::close(fd);
    ChildProcess::Options options;
    options.env = env;
    options.stdoutFile = pattern;
    std::optional<int> status;
    {
        ChildProcess tool(argv, options);
        status = tool.wait(HangGuard);
    }
    std::string text = testsupport::readAll(pattern);
    std::remove(pattern);
    const int code = status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    if (exitCode) *exitCode = code;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// A private X server of the given screen size, on a display it chose.
class XServer {
public:
    XServer(int width, int height) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        ChildProcess::Options options;
        options.passFd = fds[1];
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        server_.emplace(std::vector<std::string>{XvfbPath, "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp",
                                                 "-dpi", "96"},
                        options);
        ::close(fds[1]);
        // The server writes its display number once it accepts clients.
        std::string number;
        pollfd reader{fds[0], POLLIN, 0};
        const auto end = std::chrono::steady_clock::now() + HangGuard;
        while (std::chrono::steady_clock::now() < end) {
            if (::poll(&reader, 1, 200) <= 0) continue;
            char c;
            if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        ::close(fds[0]);
        if (number.empty()) throw std::runtime_error("Xvfb reported no display");
        display_ = ":" + number;
    }
    ~XServer() {
        server_->signal(SIGTERM);
        if (!server_->wait(std::chrono::seconds(10))) server_->signal(SIGKILL);
    }

    const std::string& display() const { return display_; }
    std::map<std::string, std::string> env() const { return {{"DISPLAY", display_}}; }

    // Window ids whose name matches.
    std::string findWindows(const std::string& name) const {
        return toolOutput({XdotoolPath, "search", "--name", name}, env());
    }
    // The same among the windows mapped on the screen: a window the program
    // has made but not yet shown, or has hidden, is not among them. Popups
    // have no name: they are found by their class ("--class", "^glimora$").
    std::string shownWindows(const std::string& name, const char* field = "--name") const {
        return toolOutput({XdotoolPath, "search", "--onlyvisible", field, name}, env());
    }
    int shownWindowCount(const std::string& name, const char* field = "--name") const {
        const std::string ids = shownWindows(name, field);
        return int(std::count(ids.begin(), ids.end(), '\n')) + (ids.empty() ? 0 : 1);
    }
    // Waits until that many windows of the name are on the screen.
    bool waitForShownWindows(const std::string& name, int count, const char* field = "--name") const {
        return waitUntil([&] { return shownWindowCount(name, field) == count; });
    }
    // Waits until the window with the keyboard focus is one of the shown
    // windows of the name, other than the one left out: keys pressed after
    // that reach it.
    bool waitForFocus(const std::string& name, const std::string& leftOut = "") const {
        return waitUntil([&] {
            const std::string focused = toolOutput({XdotoolPath, "getwindowfocus"}, env());
            std::istringstream ids(shownWindows(name));
            for (std::string id; std::getline(ids, id);)
                if (!focused.empty() && id == focused && id != leftOut) return true;
            return false;
        });
    }
    // Real pointer gestures: a left click, and a drag with the left button.
    bool click(int x, int y) const {
        int code = -1;
        toolOutput({XdotoolPath, "mousemove", std::to_string(x), std::to_string(y), "click", "1"}, env(), &code);
        return code == 0;
    }
    bool drag(int x1, int y1, int x2, int y2) const {
        int code = -1;
        toolOutput({XdotoolPath, "mousemove", std::to_string(x1), std::to_string(y1), "mousedown", "1", "mousemove",
                    std::to_string((x1 + x2) / 2), std::to_string((y1 + y2) / 2), "mousemove", std::to_string(x2),
                    std::to_string(y2), "mouseup", "1"},
                   env(), &code);
        return code == 0;
    }
    // Real key presses to the focused window, in xdotool's names
    // ("ctrl+r", "alt+Right").
    bool key(const std::string& keys) const {
        int code = -1;
        toolOutput({XdotoolPath, "key", "--delay", "60", keys}, env(), &code);
        return code == 0;
    }
    // Text typed into the focused window, a key press per character.
    bool type(const std::string& text) const {
        int code = -1;
        toolOutput({XdotoolPath, "type", "--delay", "60", text}, env(), &code);
        return code == 0;
    }
    // The same to the given window, made the active one first, as a person
    // clicks into a window before typing ("alt+F4" then reaches the window
    // manager, which closes that window).
    bool keyTo(const std::string& window, const std::string& keys) const {
        int code = -1;
        toolOutput({XdotoolPath, "windowactivate", "--sync", window, "key", "--delay", "60", keys}, env(), &code);
        return code == 0;
    }
    bool screenshot(const std::string& pngFile) const {
        int code = -1;
        toolOutput({ImportPath, "-window", "root", pngFile}, env(), &code);
        return code == 0;
    }

private:
    std::optional<ChildProcess> server_;
    std::string display_;
};

// A small window manager on the server, so windows get frames, focus and
// the sizes a desktop gives them, as in the screenshots a person takes.
class WindowManager {
public:
    WindowManager(const XServer& x, const std::string& homeFolder) {
        ChildProcess::Options options;
        options.env = x.env();
        options.env["HOME"] = homeFolder;
        manager_.emplace(std::vector<std::string>{OpenboxPath, "--sm-disable"}, options);
        // Windows mapped before it is ready are taken over all the same;
        // the pause only spares them a visible jump.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    ~WindowManager() {
        manager_->signal(SIGTERM);
        if (!manager_->wait(std::chrono::seconds(10))) manager_->signal(SIGKILL);
    }
    bool running() { return manager_->running(); }

private:
    std::optional<ChildProcess> manager_;
};

// The editor on an X server, in a folder of its own: its settings under
// <folder>/config, its state (the records of its saves) under
// <folder>/state, its state file <folder>/state.json.
class Glimora {
public:
    Glimora(const XServer& x, const testsupport::TempDir& folder, const std::vector<std::string>& args,
            const std::map<std::string, std::string>& moreEnv = {})
        : stateFile_(folder.file("state.json")), settingsFolder_(folder.file("config")) {
        std::vector<std::string> argv{testsupport::programFolder() + "/glimora"};
        argv.insert(argv.end(), args.begin(), args.end());
        ChildProcess::Options options;
        options.env = x.env();
        options.env["QT_QPA_PLATFORM"] = "xcb";
        options.env["XDG_CONFIG_HOME"] = settingsFolder_;
        options.env["XDG_STATE_HOME"] = folder.file("state");
        options.env["HOME"] = folder.path();
        options.env["GLIMORA_TEST_STATE"] = stateFile_;
        for (const auto& [name, value] : moreEnv) options.env[name] = value;
        options.workingFolder = folder.path();
        options.stdoutFile = folder.file("glimora.out");
        options.stderrFile = folder.file("glimora.err");
        errFile_ = options.stderrFile;
        process_.emplace(argv, options);
    }

    ChildProcess& process() { return *process_; }
    std::string settingsDatabase() const { return settingsFolder_ + "/Vantorell/Glimora/GlimoraSettings.db"; }
    std::string errors() const { return testsupport::readAll(errFile_); }

    // The last state written, or an empty object.
    QJsonObject state() const {
        const std::string text = testsupport::readAll(stateFile_);
        return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
    }
    // Waits until a written state satisfies the condition; false when the
    // program ended or the guard ran out first.
    // A shorter limit only for a wait that may give up and act again.
    bool waitForState(const std::function<bool(const QJsonObject&)>& done,
                      std::chrono::steady_clock::duration limit = HangGuard) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            const QJsonObject now = state();
            if (!now.isEmpty() && done(now)) return true;
            if (!process_->running()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    bool waitForActivation() {
        return waitForState([](const QJsonObject& s) { return s["activated"].toBool(); });
    }
    // Opened and processed, or failed with a notice.
    bool waitForFirstPhoto() {
        return waitForState([](const QJsonObject& s) {
            return s["processRuns"].toInt() >= 1 || !s["notice"].toString().isEmpty();
        });
    }

private:
    std::string stateFile_;
    std::string settingsFolder_;
    std::string errFile_;
    std::optional<ChildProcess> process_;
};

// Where the state says a control is on the screen, in screen pixels.
struct Tplace {
    int x = 0, y = 0, width = 0, height = 0;
    int centreX() const { return x + width / 2; }
    int centreY() const { return y + height / 2; }
};

inline std::optional<Tplace> placeOf(const QJsonObject& state, const QString& name) {
    const QJsonArray rect = state["places"].toObject()[name].toArray();
    if (rect.size() != 4) return std::nullopt;
    return Tplace{rect[0].toInt(), rect[1].toInt(), rect[2].toInt(), rect[3].toInt()};
}

// Screenshots for a person go to the folder GLIMORA_SCREENSHOTS names, else
// to the build folder.
inline std::string screenshotFolder() {
    const char* folder = std::getenv("GLIMORA_SCREENSHOTS");
    return folder && *folder ? folder : SCREENSHOT_FOLDER;
}

}  // namespace glimoratest
