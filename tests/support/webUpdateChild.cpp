// The update component in a process of its own, started by the update
// tests where the update must run under conditions the test program itself
// cannot have (another user, or its own running file being replaced):
//
//   webUpdateChild unwritable-folder   as a user who cannot write the
//       installation (WEBUPDATE_UNWRITABLE_URL, WEBUPDATE_UNWRITABLE_FOLDER):
//       the update must fail, saying the folder cannot be written.
//   webUpdateChild self-update         copied into an installation as
//       "updateGlimora" (WEBUPDATE_SELFTEST_URL): installs the release over
//       its own folder, itself included, without restarting anything.
//   webUpdateChild interrupted-update   installs the release at
//       WEBUPDATE_KILL_URL into WEBUPDATE_KILL_FOLDER and ends itself with
//       SIGKILL after the replacement's step WEBUPDATE_KILL_STEP (a number),
//       after the first step once its journal records the commit
//       ("committed"), or half way through writing its journal
//       ("journal"); a step the update never reaches lets it finish. With
//       WEBUPDATE_HOLD_FILE set it first makes that file at the step and
//       waits until the file is removed: the update is held there,
//       running, for as long as the test needs; with WEBUPDATE_GO_ON set
//       as well it then goes on instead of ending, and prints "installed"
//       or the failure as "update" does.
//   webUpdateChild update   installs the release at WEBUPDATE_URL into
//       WEBUPDATE_FOLDER without restarting anything, and prints
//       "installed" or the failure's class and message (run as another
//       user by tests).
//   webUpdateChild recover   does what a program of the installation
//       WEBUPDATE_RECOVER_FOLDER does first when it starts: finishes what
//       an interrupted update left there (run as another user by tests).
//
// With WEBUPDATE_FILE_SYSTEM set (support/FileSystemStandIns.h: "fat",
// "one-owner", "shared"), every mode runs on a stand-in for a file system
// that lacks hard links, the exchange of two names, modes, or owners.
//
// Exit status 0 when the update behaved as the test expects; otherwise 1
// with the reason on the standard output, which the tests capture.
#include <csignal>
#include <cstdlib>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/webupdate/Journal.h"
#include "platform/webupdate/WebUpdate.h"
#include "platform/webupdate/WebUpdateError.h"
#include "support/FileSystemStandIns.h"

using webupdate::EWebUpdateError;
using webupdate::TWebUpdate;

namespace {

std::string requiredEnv(const char* name) {
    const char* value = std::getenv(name);
    if (!value) throw std::runtime_error(std::string(name) + " is not set");
    return value;
}

int fail(const std::string& reason) {
    std::cout << reason << '\n';
    return 1;
}

int updateAnUnwritableFolder() {
    TWebUpdate component;
    component.URL = requiredEnv("WEBUPDATE_UNWRITABLE_URL");
    component.PublicKeyFile = "updateGlimora.pub";
    component.AppFolder = requiredEnv("WEBUPDATE_UNWRITABLE_FOLDER");
    if (!component.NewVersionAvailable(false)) return fail("no new version was found");
    try {
        component.DoUpdate();
    } catch (const EWebUpdateError& failure) {
        const std::string reason = failure.what();
        if (reason.find("cannot be written") == std::string::npos) return fail("failed for another reason: " + reason);
        return 0;
    }
    return fail("the update went on");
}

int updateOwnFolder() {
    TWebUpdate component;
    component.URL = requiredEnv("WEBUPDATE_SELFTEST_URL");
    component.PublicKeyFile = "updateGlimora.pub";
    component.AppFolder = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    component.OnAppRestart = [](bool& allow) { allow = false; };
    if (!component.NewVersionAvailable(false)) return fail("no new version was found");
    if (component.DoUpdate()) return fail("the update asked for a restart");
    return 0;
}

int updateAndDieAtAStep() {
    TWebUpdate component;
    component.URL = requiredEnv("WEBUPDATE_KILL_URL");
    component.PublicKeyFile = "updateGlimora.pub";
    component.AppFolder = requiredEnv("WEBUPDATE_KILL_FOLDER");
    component.OnAppRestart = [](bool& allow) { allow = false; };
    const std::string step = requiredEnv("WEBUPDATE_KILL_STEP");
    const bool goOn = std::getenv("WEBUPDATE_GO_ON") != nullptr;
    const std::string folder = component.AppFolder;
    // Whether the step just done is the one to stop at.
    auto reached = [step, folder, once = false](int done) mutable {
        if (once) return false;
        if (step == "committed") {
            const auto journal = webupdate::readJournal(folder);
            once = journal && journal->state == webupdate::TJournal::State::Committed;
        } else {
            once = done == std::stoi(step);
        }
        return once;
    };
    if (step == "journal")
        component.OnJournalHalfWritten = [] { ::raise(SIGKILL); };
    else
        component.OnReplacementStep = [reached, goOn, hold = std::getenv("WEBUPDATE_HOLD_FILE")](int done) mutable {
            if (!reached(done)) return;
            if (hold) {
                std::ofstream(hold).put('h');
                while (::access(hold, F_OK) == 0) ::usleep(10000);
            }
            if (!goOn) ::raise(SIGKILL);
        };
    if (!component.NewVersionAvailable(false)) return fail("no new version was found");
    try {
        component.DoUpdate();
        if (goOn) std::cout << "installed\n";
    } catch (const EWebUpdateError& failure) {
        if (!goOn) throw;
        std::cout << failure.className() << ": " << failure.what() << '\n';
    }
    return 0;
}

int update() {
    TWebUpdate component;
    component.URL = requiredEnv("WEBUPDATE_URL");
    component.PublicKeyFile = "updateGlimora.pub";
    component.AppFolder = requiredEnv("WEBUPDATE_FOLDER");
    component.OnAppRestart = [](bool& allow) { allow = false; };
    try {
        component.DoUpdate();
        std::cout << "installed\n";
    } catch (const EWebUpdateError& failure) {
        std::cout << failure.className() << ": " << failure.what() << '\n';
    }
    return 0;
}

int recover(char** argv) {
    TWebUpdate::FinishInterruptedUpdate(requiredEnv("WEBUPDATE_RECOVER_FOLDER"), argv);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc == 2 ? argv[1] : "";
    try {
        if (const char* fileSystem = std::getenv("WEBUPDATE_FILE_SYSTEM")) testsupport::standInFileSystem(fileSystem);
        if (mode == "unwritable-folder") return updateAnUnwritableFolder();
        if (mode == "self-update") return updateOwnFolder();
        if (mode == "interrupted-update") return updateAndDieAtAStep();
        if (mode == "update") return update();
        if (mode == "recover") return recover(argv);
        return fail("usage: webUpdateChild unwritable-folder|self-update|interrupted-update|update|recover");
    } catch (const std::exception& failure) {
        return fail(failure.what());
    }
}
