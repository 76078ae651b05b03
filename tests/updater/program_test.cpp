// updateGlimora as a program: a copy in a test installation beside the
// stand-in glimora, on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

#include "platform/instancecontrol/InstanceControl.h"
#include "support/UpdateRelease.h"

using namespace testsupport;

namespace {

class UpdaterProgram : public ::testing::TestWithParam<const char*> {
protected:
    UpdaterProgram() {
        const std::string updater = installation.bin + "/updateGlimora";
        writeFile(updater, readAll(programFolder() + "/updateGlimora"));
        ::chmod(updater.c_str(), 0755);
        writeFile(installation.bin + "/updateGlimora.ini",
                  "[WebUpdate]\r\nURL=" + site.controlUrl() + "\r\nPublicKeyFile=updateGlimora.pub\r\n");
        site.publish("5.1", tarGz({fileEntry("readme.txt", "same release")}));
    }
    std::unique_ptr<TRunningProgram> startUpdater(const std::vector<std::string>& args,
                                                  std::vector<std::string> env = {}, const std::string& errors = "") {
        env.push_back("QT_QPA_PLATFORM=offscreen");
        if (std::none_of(env.begin(), env.end(), [](const std::string& e) { return e.starts_with("XDG_RUNTIME_DIR="); }))
            env.push_back("XDG_RUNTIME_DIR=" + runtime.path());
        return std::make_unique<TRunningProgram>(installation.bin + "/updateGlimora", env, args, errors);
    }
    std::string lockFileName() const {
        return instancecontrol::TInstanceControl::lockFileName("updateGlimora:" + installation.bin);
    }
    bool checkLogged(const std::string& outcome) const {
        return eventually(
            [&] { return readAll(installation.bin + "/WUPDATE.LOG").find(outcome) != std::string::npos; });
    }

    TUpdateSite site;
    TInstallation installation{site.keys, GetParam()};
    TempDir runtime{"runtime"};  // the updater's private lock folder
};

}  // namespace

TEST_P(UpdaterProgram, RestartAppStartsGlimoraWhenNoNewerReleaseExists) {
    auto updater = startUpdater({"/RESTARTAPP"});
    ASSERT_TRUE(eventually([&] { return installation.startsLogged() == 1; }));
    // The stand-in notes its start and its readiness in two writes.
    EXPECT_TRUE(eventually([&] { return fileHasLine(installation.standInLog, "ready"); }));
    EXPECT_TRUE(updater->alive());  // it did not wait for glimora, and its window stays
    const auto requests = site.server.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().path, "/update/Glimora/Glimora.INF");
    EXPECT_EQ(requests.front().userAgent, "TWebUpdate");
}

TEST_P(UpdaterProgram, RestartAppStartsGlimoraWhenTheCheckFails) {
    site.server.serve(std::string(ControlPath) + ".sig", "forged");
    auto updater = startUpdater({"first", "-restartapp"});
    ASSERT_TRUE(checkLogged("Check failed: "));
    EXPECT_TRUE(eventually([&] { return installation.startsLogged() == 1; }));
}

TEST_P(UpdaterProgram, WithoutTheSwitchNothingIsStarted) {
    auto updater = startUpdater({"restartapp"});  // not a switch without "-" or "/"
    ASSERT_TRUE(checkLogged("up to date"));
    EXPECT_FALSE(eventually([&] { return installation.startsLogged() > 0; }, std::chrono::seconds(2)));
}

TEST_P(UpdaterProgram, ASecondInstanceIsRefused) {
    site.server.serve(ControlPath, std::string(64, 'x'), LoopbackHttpServer::Delivery::ShortThenSilence, 0);  // the first one waits
    auto first = startUpdater({});
    ASSERT_TRUE(eventually([&] { return site.controlFileRequests() == 1; }));
    auto second = startUpdater({"/restartapp"});
    EXPECT_TRUE(eventually([&] { return !second->alive(); }));
    EXPECT_TRUE(first->alive());
    EXPECT_EQ(site.controlFileRequests(), 1);
    EXPECT_EQ(installation.startsLogged(), 0);
}

TEST_P(UpdaterProgram, SigtermEndsItWithoutLeavingItsLockFile) {
    auto updater = startUpdater({});
    ASSERT_TRUE(checkLogged("up to date"));
    ASSERT_TRUE(std::filesystem::exists(runtime.file(lockFileName())));
    ::kill(updater->pid(), SIGTERM);
    const int status = updater->waitStatus();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(std::filesystem::is_empty(runtime.path()));
}

// A member's `mkfifo WUPDATE.LOG` in a shared installation held glimora's
// start (its recovery logs what it clears) and the updater's first log
// line, for every user, for ever. Both go on, their lines go to the
// user's own state log, and the FIFO stays. Each start is a child of the
// test's: one that waits on the FIFO fails the wait for its line.
TEST_P(UpdaterProgram, AFifoInTheLogsPlaceHoldsNeitherGlimorasStartNorTheUpdater) {
    const std::string log = installation.bin + "/WUPDATE.LOG";
    ASSERT_EQ(::mkfifo(log.c_str(), 0666), 0);
    TempDir state("state");
    const std::string stateLog = state.path() + "/vantorell/WUPDATE.LOG";
    const auto logged = [&](const std::string& line) {
        return eventually([&] { return readAll(stateLog).find(line) != std::string::npos; });
    };

    const std::string glimora = installation.bin + "/glimora";
    writeFile(glimora, readAll(GLIMORA_PROGRAM));
    ::chmod(glimora.c_str(), 0755);
    const std::string leftover = installation.bin + "/.wupdate-Left01";  // what glimora's start clears
    std::filesystem::create_directory(leftover);
    TempDir home("home");
    TRunningProgram editor(glimora, {"QT_QPA_PLATFORM=offscreen", "HOME=" + home.path(),
                                     "XDG_CONFIG_HOME=" + home.path(), "XDG_STATE_HOME=" + state.path(),
                                     "XDG_RUNTIME_DIR=" + runtime.path()});
    EXPECT_TRUE(logged("Removed the leftover staging folder " + leftover)) << readAll(stateLog);

    auto updater = startUpdater({}, {"XDG_STATE_HOME=" + state.path()});
    EXPECT_TRUE(logged("Checking " + site.controlUrl())) << readAll(stateLog);
    EXPECT_TRUE(logged("up to date")) << readAll(stateLog);
    EXPECT_TRUE(updater->alive());
    EXPECT_TRUE(std::filesystem::is_fifo(log));
}

namespace {

// The signal's bit in one of the masks /proc shows ("SigIgn", "SigCgt").
bool inSignalMask(pid_t pid, const std::string& mask, int signal) {
    const std::string status = readAll("/proc/" + std::to_string(pid) + "/status");
    const auto at = status.find("\n" + mask + ":\t");
    if (at == std::string::npos) return false;
    const unsigned long long bits = std::stoull(status.substr(at + mask.size() + 3, 16), nullptr, 16);
    return (bits >> (signal - 1)) & 1;
}

}  // namespace

// Started by `nohup`: the hangup of its terminal leaves it running, and
// SIGTERM still closes it.
TEST_P(UpdaterProgram, AHangupIgnoredAtStartStaysIgnored) {
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGHUP, &ignore, &previous);
    auto updater = startUpdater({});
    ::sigaction(SIGHUP, &previous, nullptr);
    ASSERT_TRUE(checkLogged("up to date"));
    EXPECT_TRUE(inSignalMask(updater->pid(), "SigIgn", SIGHUP));
    EXPECT_TRUE(inSignalMask(updater->pid(), "SigCgt", SIGTERM));
    ::kill(updater->pid(), SIGHUP);
    EXPECT_TRUE(updater->alive());
    ::kill(updater->pid(), SIGTERM);
    const int status = updater->waitStatus();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(std::filesystem::is_empty(runtime.path()));
}

namespace {

bool canRunAsAnotherUser() { return ::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) == 0; }

}  // namespace

// Another user's file where the lock must go, or a lock that cannot be
// opened, once silenced the updater: now it says why and fails.
TEST_P(UpdaterProgram, ALockThatCannotBeMadeIsShownAndFails) {
    struct Case {
        const char* what;
        bool asAnotherUser;
    };
    for (const Case& c : {Case{"lock path taken by a folder", false}, Case{"lock file of another user", true}}) {
        if (c.asAnotherUser && !canRunAsAnotherUser()) continue;
        TempDir lockFolder("locks");
        const std::string lock = lockFolder.file(lockFileName());
        std::vector<std::string> command{"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + lockFolder.path(),
                                         "HOME=" + lockFolder.path()};
        std::string program = installation.bin + "/updateGlimora";
        std::vector<std::string> args;
        if (c.asAnotherUser) {
            // The updater runs as "nobody" in its own private folder, where
            // root has put a lock file that nobody may open.
            writeFile(lock, "");
            ::chmod(lock.c_str(), 0600);
            ::chown(lockFolder.path().c_str(), 65534, 65534);
            for (const std::string& folder : {installation.root.path(), installation.bin})
                ::chmod(folder.c_str(), 0755);
            args = {"--reuid=65534", "--regid=65534", "--clear-groups", program};
            program = "/usr/bin/setpriv";
        } else {
            std::filesystem::create_directories(lock);
        }
        const std::string errors = installation.logs.file("errors");
        TRunningProgram updater(program, command, args, errors);
        ASSERT_TRUE(eventually([&] { return readAll(errors).find(lock) != std::string::npos; })) << c.what;
        EXPECT_NE(readAll(errors).find("cannot be made"), std::string::npos) << c.what << ": " << readAll(errors);
        EXPECT_TRUE(updater.alive()) << c.what;  // its window shows the message until closed
        ::kill(updater.pid(), SIGTERM);
        const int status = updater.waitStatus();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << c.what << ": " << status;
        EXPECT_EQ(site.controlFileRequests(), 0) << c.what;
    }
}

// A folder name with a blank changes nothing: programs start from argument vectors.
INSTANTIATE_TEST_SUITE_P(ProgramFolders, UpdaterProgram, ::testing::Values("bin", "my programs"),
                         [](const auto& info) { return info.index == 0 ? "Plain" : "WithABlank"; });
