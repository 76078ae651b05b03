// A FIFO, a socket or a device that a user who may write a shared program
// folder put in the place of a file the update component opens: no start
// of any user waits on it, and it stays as it is.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

#include "platform/webupdate/Journal.h"
#include "platform/webupdate/Recovery.h"
#include "platform/webupdate/UpdateLog.h"
#include "platform/webupdate/WebUpdate.h"
#include "platform/webupdate/WebUpdateError.h"
#include "support/BoundedChild.h"
#include "support/UpdateRelease.h"

using namespace testsupport;

namespace {

enum class Kind { Fifo, Socket, Device };

const char* nameOf(Kind kind) {
    switch (kind) {
        case Kind::Fifo:
            return "a FIFO";
        case Kind::Socket:
            return "a socket";
        case Kind::Device:
            return "a device";
    }
    return "";
}

// Puts the odd file at path; false when this user cannot make that kind.
bool makeOddFile(Kind kind, const std::string& path) {
    switch (kind) {
        case Kind::Fifo:
            return ::mkfifo(path.c_str(), 0666) == 0;
        case Kind::Socket: {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            path.copy(address.sun_path, sizeof address.sun_path - 1);
            const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
            ::close(fd);  // the socket file stays
            return bound;
        }
        case Kind::Device:  // as /dev/null: every line written to it would be lost
            return ::geteuid() == 0 && ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
    }
    return false;
}

// Kind and inode: the file that stays is the very one put there.
std::string identity(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return "gone";
    return std::to_string(info.st_mode & S_IFMT) + ":" + std::to_string(info.st_ino);
}

struct Place {
    const char* what;
    const char* name;  // in the program folder
    // What the step gives, run in a child; and what it must give.
    std::function<std::string(const TUpdateSite&, const TInstallation&, const std::string& stateLog)> step;
    std::function<std::string(const TInstallation&, const std::string& stateLog)> expected;
};

}  // namespace

// A member's `mkfifo WUPDATE.LOG` held every start that logs, of every
// user, in its open of the log; a device there swallowed every line.
// Each step runs in a child of its own with a hang guard.
TEST(OddFilesInTheFolder, NothingWaitsOnAFifoSocketOrDeviceInAFilesPlaceAndItStays) {
    const Place places[] = {
        {"the log", "WUPDATE.LOG",
         [](const TUpdateSite&, const TInstallation& installation, const std::string& stateLog) {
             const std::string went = webupdate::TUpdateLog(installation.bin + "/WUPDATE.LOG", {}, stateLog).add("Checking");
             return went + "\n" + (readAll(stateLog).ends_with(" Checking\r\n") ? "line kept" : "line lost");
         },
         [](const TInstallation&, const std::string& stateLog) { return stateLog + "\nline kept"; }},
        {"the journal", webupdate::JournalName,
         [](const TUpdateSite&, const TInstallation& installation, const std::string&) {
             std::string inTheWay;
             const auto outcome = webupdate::finishInterruptedUpdate(
                 installation.bin, [](const std::string&) {}, {}, &inTheWay);
             return std::string(outcome == webupdate::TRecoveryOutcome::JournalRefused ? "refused" : "followed") +
                    "\n" + inTheWay.substr(0, inTheWay.find(". "));
         },
         [](const TInstallation& installation, const std::string&) {
             return "refused\nThe update journal " + installation.bin + "/.wupdate-journal is not a regular file";
         }},
        {"the version file", "glimora.version",
         [](const TUpdateSite& site, const TInstallation& installation, const std::string&) {
             webupdate::TWebUpdate component;
             component.URL = site.controlUrl();
             component.PublicKeyFile = "updateGlimora.pub";
             component.AppFolder = installation.bin;
             try {
                 return std::string(component.NewVersionAvailable(false) ? "update offered" : "up to date");
             } catch (const webupdate::EWebUpdateError& failure) {
                 return std::string(failure.what());
             }
         },
         [](const TInstallation& installation, const std::string&) {
             return "The installed version cannot be known: " + installation.bin +
                    "/glimora.version is not a regular file";
         }},
        {"the update lock", ".wupdate-lock",
         [](const TUpdateSite&, const TInstallation& installation, const std::string&) {
             const webupdate::TUpdateLock lock(installation.bin, true);
             return std::string(lock.state() == webupdate::TUpdateLock::State::Untestable ? "untestable" : "taken");
         },
         [](const TInstallation&, const std::string&) { return std::string("untestable"); }},
    };
    for (const Kind kind : {Kind::Fifo, Kind::Socket, Kind::Device}) {
        for (const Place& place : places) {
            SCOPED_TRACE(std::string(nameOf(kind)) + " as " + place.what);
            TUpdateSite site;
            TInstallation installation(site.keys);
            site.publish("5.2", tarGz({fileEntry("readme.txt", "new readme")}));
            const std::string path = installation.bin + "/" + place.name;
            std::filesystem::remove(path);
            if (!makeOddFile(kind, path)) {
                std::cout << "[ SKIPPED  ] " << nameOf(kind) << " cannot be made here by this user\n";
                break;
            }
            const std::string before = identity(path);
            TempDir state("state");
            const std::string stateLog = state.path() + "/vantorell/WUPDATE.LOG";

            const std::optional<std::string> result =
                runInBoundedChild([&] { return place.step(site, installation, stateLog); });
            if (!result) ADD_FAILURE() << "it waited on the file (or died)";
            else EXPECT_EQ(*result, place.expected(installation, stateLog));
            EXPECT_EQ(identity(path), before);
        }
    }
}
