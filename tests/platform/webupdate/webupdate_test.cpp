// The update component against a release on a loopback server.
#include "platform/webupdate/WebUpdate.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "platform/webupdate/Journal.h"
#include "platform/webupdate/ProcessEnding.h"
#include "platform/webupdate/Recovery.h"
#include "platform/webupdate/WebUpdateError.h"
#include "support/EnvGuard.h"
#include "support/FileSystemStandIns.h"
#include "support/ProgramRun.h"
#include "support/UpdateRelease.h"

using namespace testsupport;
using webupdate::EWebUpdateError;
using webupdate::TWebUpdate;

namespace {

const std::vector<std::string> NotPartOfTheInstallation = {"WUPDATE.LOG"};

std::string newRelease() {
    return tarGz({fileEntry("glimora", readAll(GLIMORA_STANDIN) + "new", 0755), fileEntry("readme.txt", "new readme"),
                  fileEntry("magick/policy.xml", "new policy"), fileEntry("docs/added.txt", "added")});
}

void configure(TWebUpdate& component, const TUpdateSite& site, const TInstallation& installation) {
    component.URL = site.controlUrl();
    component.PublicKeyFile = "updateGlimora.pub";
    component.AppFolder = installation.bin;
    component.ConnectTimeoutSeconds = 5;
    component.LowSpeedTimeSeconds = 2;
}

bool hasStagingLeftovers(const std::string& folder) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name == UpdateLockFile && entry.path().parent_path() == folder) continue;  // the installation's own
        if (name.starts_with(".wupdate-") || name.ends_with(".wupdate-old")) return true;
    }
    return false;
}

}  // namespace

TEST(WebUpdateCheck, SameOrOlderReleaseIsNoUpdateAndTheRequestsCarryAgentAndPath) {
    TUpdateSite site;
    TInstallation installation(site.keys);
    for (const char* version : {"5.1", "5.1.0", "5.0.9"}) {
        site.publish(version, newRelease());
        TWebUpdate component;
        configure(component, site, installation);
        EXPECT_FALSE(component.NewVersionAvailable(false)) << version;
        EXPECT_THROW(component.DoUpdate(), EWebUpdateError) << version;  // nothing newer to install
    }
    EXPECT_FALSE(site.server.wasRequested(site.archivePath("5.1")));
    EXPECT_EQ(TWebUpdate::installedVersion(installation.bin), "5.1");
    ASSERT_FALSE(site.server.requests().empty());
    EXPECT_EQ(site.server.requests().front().path, "/update/Glimora/Glimora.INF");
    for (const THttpRequest& request : site.server.requests()) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.userAgent, "TWebUpdate");
    }
}

TEST(WebUpdateCheck, AFailedCheckThrowsInsteadOfReportingNoUpdate) {
    TUpdateSite site;
    TInstallation installation(site.keys);
    site.publish("5.2", newRelease());
    const auto stranger = makeKeyPair();

    struct Case {
        const char* what;
        std::function<void(TWebUpdate&)> spoil;
    };
    const Case cases[] = {
        {"no server", [](TWebUpdate& c) { c.URL = "http://127.0.0.1:1/update/Glimora/Glimora.INF"; }},
        {"no control file", [&](TWebUpdate&) { site.server.remove(ControlPath); }},
        {"signature by another key",
         [&](TWebUpdate&) {
             const auto control = site.publish("5.2", newRelease());
             site.server.serve(std::string(ControlPath) + ".sig",
                               webupdate::signEd25519(stranger.privatePem, webupdate::controlFileText(control)));
         }},
        {"control file changed after signing",
         [&](TWebUpdate&) {
             const auto control = site.publish("5.2", newRelease());
             site.server.serve(ControlPath, webupdate::controlFileText(control) + "\r\n");
         }},
        {"no trusted key", [&](TWebUpdate& c) { c.PublicKeyFile = "missing.pub"; }},
        {"not http or https", [&](TWebUpdate& c) { c.URL = "file://" + installation.bin + "/glimora.version"; }},
        {"unreadable control file",
         [&](TWebUpdate&) {
             const std::string text = "[update]\r\nnewversion=latest\r\n";
             site.server.serve(ControlPath, text);
             site.server.serve(std::string(ControlPath) + ".sig", webupdate::signEd25519(site.keys.privatePem, text));
         }},
    };
    for (const Case& c : cases) {
        site.publish("5.2", newRelease());
        TWebUpdate component;
        configure(component, site, installation);
        c.spoil(component);
        EXPECT_THROW(component.NewVersionAvailable(false), EWebUpdateError) << c.what;
    }
    EXPECT_NE(readAll(installation.bin + "/WUPDATE.LOG").find("Check failed: "), std::string::npos);
}

TEST(WebUpdateInstall, ASignedNewerReleaseReplacesTheFilesAndRestartsTheProgram) {
    TUpdateSite site;
    TInstallation installation(site.keys);
    site.publish("5.2", newRelease(), "Line one\r\nLine two\r\n");
    TRunningProgram running(installation.bin + "/glimora", {"GLIMORA_STANDIN_LOG=" + installation.standInLog});
    ASSERT_TRUE(eventually([&] { return installation.startsLogged() == 1; }));

    TWebUpdate component;
    configure(component, site, installation);
    ASSERT_TRUE(component.NewVersionAvailable(false));
    EXPECT_EQ(component.NewVersionInfo(), "5.2");
    EXPECT_EQ(component.NewWhatsNew(false), (std::vector<std::string>{"Line one", "Line two"}));

    std::vector<std::pair<int64_t, int64_t>> progress;
    std::string notesSeen;
    bool restartAsked = false;
    component.OnFileProgress = [&](const std::string& name, int64_t position, int64_t size) {
        EXPECT_EQ(name, "glimora-5.2.tar.gz");
        progress.emplace_back(position, size);
    };
    component.OnDownloadedWhatsNew = [&](const std::string& text, int& res) {
        notesSeen = text;
        EXPECT_EQ(res, 1);
    };
    component.OnAppRestart = [&](bool& allow) { restartAsked = allow; };
    EXPECT_TRUE(component.DoUpdate());

    EXPECT_FALSE(running.alive());
    EXPECT_TRUE(readAll(installation.bin + "/glimora").ends_with("new"));
    EXPECT_EQ(readAll(installation.bin + "/readme.txt"), "new readme");
    EXPECT_EQ(readAll(installation.bin + "/magick/policy.xml"), "new policy");
    EXPECT_EQ(readAll(installation.bin + "/docs/added.txt"), "added");
    EXPECT_EQ(readAll(installation.bin + "/glimora.version"), "5.2\n");
    EXPECT_EQ(TWebUpdate::installedVersion(installation.bin), "5.2");
    EXPECT_FALSE(hasStagingLeftovers(installation.bin));
    EXPECT_EQ(installation.rootEntries(), std::vector<std::string>{"bin"});
    EXPECT_EQ(notesSeen, "Line one\r\nLine two\r\n");
    EXPECT_TRUE(restartAsked);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().first, progress.back().second);
    EXPECT_TRUE(eventually([&] { return installation.startsLogged() == 2; }));  // the new program runs

    const std::string log = readAll(installation.bin + "/WUPDATE.LOG");
    for (const char* step : {"Checking http://127.0.0.1:", "Downloading glimora-5.2.tar.gz", "Release verified",
                             "Ended 1 running glimora", "version 5.2 recorded", "Started "})
        EXPECT_NE(log.find(step), std::string::npos) << step;
    // After the update the installed release is the newest.
    TWebUpdate again;
    configure(again, site, installation);
    EXPECT_FALSE(again.NewVersionAvailable(false));
}

namespace {

struct FailureCase {
    const char* what;
    std::function<void(TUpdateSite&)> publish;
};

// Publishes the release, then serves its archive half and stopped, or
// with extra bytes beyond its announced size.
std::function<void(TUpdateSite&)> servedWrongly(LoopbackHttpServer::Delivery delivery, std::size_t extraBytes) {
    return [=](TUpdateSite& site) {
        const std::string archive = newRelease();
        site.publish("5.2", archive);
        site.server.serve(site.archivePath("5.2"), archive + std::string(extraBytes, 'x'), delivery,
                          archive.size() / 2);
    };
}

const std::string Escapee = "/tmp/wupdate-escapee-" + std::to_string(::getpid());

}  // namespace

TEST(WebUpdateInstall, AFailureBeforeTheEndLeavesTheProgramRunningAndTheFolderAsItWas) {
    const FailureCase cases[] = {
        {"signature by another key",
         [](TUpdateSite& site) {
             const auto control = site.publish("5.2", newRelease());
             site.server.serve(std::string(ControlPath) + ".sig",
                               webupdate::signEd25519(makeKeyPair().privatePem, webupdate::controlFileText(control)));
         }},
        {"wrong SHA-256",
         [](TUpdateSite& site) {
             auto control = site.publish("5.2", newRelease());
             control.files[0].sha256 = webupdate::sha256Hex("something else");
             site.publishControl(control);
         }},
        {"truncated download", servedWrongly(LoopbackHttpServer::Delivery::ShortThenClose, 0)},
        {"server stops answering", servedWrongly(LoopbackHttpServer::Delivery::ShortThenSilence, 0)},
        {"larger than announced", servedWrongly(LoopbackHttpServer::Delivery::Whole, 4096)},
        {"archive holding ../evil",
         [](TUpdateSite& site) {
             site.publish("5.2", tarGz({fileEntry("readme.txt", "new"), fileEntry("../evil", "x")}));
         }},
        {"archive holding an absolute path",
         [](TUpdateSite& site) {
             site.publish("5.2", tarGz({fileEntry("readme.txt", "new"), fileEntry(Escapee, "x")}));
         }},
        {"archive holding a link out of the tree",
         [](TUpdateSite& site) {
             site.publish("5.2",
                          tarGz({linkEntry(TArchiveEntry::Symlink, "escape", ".."), fileEntry("escape/evil", "x")}));
         }},
        {"archive holding an absolute link",
         [](TUpdateSite& site) {
             site.publish("5.2", tarGz({fileEntry("readme.txt", "new"),
                                        linkEntry(TArchiveEntry::Symlink, "passwd", "/etc/passwd")}));
         }},
    };
    for (const FailureCase& c : cases) {
        TUpdateSite site;
        TInstallation installation(site.keys);
        c.publish(site);
        const auto before = snapshot(installation.bin, NotPartOfTheInstallation);
        TRunningProgram running(installation.bin + "/glimora");

        TWebUpdate component;
        configure(component, site, installation);
        EXPECT_THROW(component.DoUpdate(), EWebUpdateError) << c.what;  // checks first

        EXPECT_EQ(snapshot(installation.bin, NotPartOfTheInstallation), before) << c.what;
        EXPECT_EQ(installation.rootEntries(), std::vector<std::string>{"bin"}) << c.what;
        EXPECT_FALSE(std::filesystem::exists(Escapee)) << c.what;
        EXPECT_TRUE(running.alive()) << c.what;
        EXPECT_NE(readAll(installation.bin + "/WUPDATE.LOG").find(" failed: "), std::string::npos) << c.what;
    }
}

TEST(WebUpdateInstall, AFailureAfterTheEndRollsBackAndStartsTheProgramAgain) {
    TUpdateSite site;
    TInstallation installation(site.keys);
    // The release has a file where the installation has a folder: the
    // replacement fails after the program was ended.
    site.publish("5.2",
                 tarGz({fileEntry("glimora", readAll(GLIMORA_STANDIN) + "new", 0755), fileEntry("magick", "a file")}));
    const auto before = snapshot(installation.bin, NotPartOfTheInstallation);
    TRunningProgram running(installation.bin + "/glimora", {"GLIMORA_STANDIN_LOG=" + installation.standInLog});
    ASSERT_TRUE(eventually([&] { return installation.startsLogged() == 1; }));

    TWebUpdate component;
    configure(component, site, installation);
    ASSERT_TRUE(component.NewVersionAvailable(false));
    EXPECT_THROW(component.DoUpdate(), EWebUpdateError);

    EXPECT_FALSE(running.alive());
    EXPECT_EQ(snapshot(installation.bin, NotPartOfTheInstallation), before);
    EXPECT_TRUE(eventually([&] { return installation.startsLogged() == 2; }));  // the old program again
    EXPECT_EQ(TWebUpdate::installedVersion(installation.bin), "5.1");
}

namespace {

// Runs the update child as another user (root writes into any folder, so
// a folder root cannot write needs a process that is not root). A copy
// outside the build tree, which that user may not enter. Returns the
// child's exit status.
int runUpdateAsNobody(const TInstallation& installation, const std::string& controlUrl) {
    for (const std::string& folder : {installation.root.path(), installation.logs.path()})
        ::chmod(folder.c_str(), 0755);
    const std::string child = installation.logs.file("child");
    writeFile(child, readAll(WEBUPDATE_CHILD));
    ::chmod(child.c_str(), 0755);
    const std::string state = installation.logs.file("state");
    std::filesystem::create_directories(state);
    ::chown(state.c_str(), 65534, 65534);
    std::vector<std::string> env{"WEBUPDATE_UNWRITABLE_URL=" + controlUrl,
                                 "WEBUPDATE_UNWRITABLE_FOLDER=" + installation.bin, "HOME=/",
                                 "XDG_STATE_HOME=" + state};
    std::vector<std::string> args{child, "unwritable-folder"};
    std::vector<char*> envp, argv;
    for (std::string& e : env) envp.push_back(e.data());
    for (std::string& a : args) argv.push_back(a.data());
    envp.push_back(nullptr);
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const gid_t nogroup = 65534;
        if (::setgroups(1, &nogroup) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(126);
        ::execve(child.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(WebUpdateInstall, AnUnwritableProgramFolderFailsBeforeAnythingIsDownloaded) {
    TUpdateSite site;
    TInstallation installation(site.keys);
    site.publish("5.2", newRelease());
    TRunningProgram running(installation.bin + "/glimora");
    const auto before = snapshot(installation.bin, NotPartOfTheInstallation);
    if (::geteuid() == 0) {
        EXPECT_EQ(runUpdateAsNobody(installation, site.controlUrl()), 0);
    } else {
        ::chmod(installation.bin.c_str(), 0555);
        const EnvGuard url("WEBUPDATE_UNWRITABLE_URL", site.controlUrl());
        const EnvGuard folder("WEBUPDATE_UNWRITABLE_FOLDER", installation.bin);
        const EnvGuard state("XDG_STATE_HOME", installation.logs.file("state"));
        const auto run = runCapturing({WEBUPDATE_CHILD, "unwritable-folder"}, installation.logs.file("child.out"));
        ::chmod(installation.bin.c_str(), 0755);
        EXPECT_EQ(run.status, 0) << run.output;
    }
    EXPECT_TRUE(site.server.wasRequested(ControlPath));  // the child did check
    EXPECT_FALSE(site.server.wasRequested(site.archivePath("5.2")));
    EXPECT_FALSE(site.server.wasRequested("/update/Glimora/whatsnew.txt"));
    EXPECT_TRUE(running.alive());
    EXPECT_EQ(snapshot(installation.bin, NotPartOfTheInstallation), before);
    // The folder could not take the log either: the user's state folder did.
    const std::string log = readAll(installation.logs.file("state/vantorell/WUPDATE.LOG"));
    EXPECT_NE(log.find("The folder " + installation.bin + " cannot be written"), std::string::npos) << log;
}

TEST(WebUpdateInstall, AbortStopsAHangingDownload) {
    TUpdateSite site;
    TInstallation installation(site.keys);
    const std::string archive = newRelease();
    site.publish("5.2", archive);
    site.server.serve(site.archivePath("5.2"), archive, LoopbackHttpServer::Delivery::ShortThenSilence, 10);
    const auto before = snapshot(installation.bin, NotPartOfTheInstallation);

    TWebUpdate component;
    configure(component, site, installation);
    component.LowSpeedTimeSeconds = 600;
    ASSERT_TRUE(component.NewVersionAvailable(false));
    component.OnFileProgress = [&](const std::string&, int64_t, int64_t) { component.Abort(); };
    try {
        component.DoUpdate();
        ADD_FAILURE() << "the update went on";
    } catch (const EWebUpdateError& failure) {
        EXPECT_NE(std::string(failure.what()).find("aborted"), std::string::npos) << failure.what();
    }
    EXPECT_EQ(snapshot(installation.bin, NotPartOfTheInstallation), before);
}

// The updater's own running file is replaced like any other: the update
// child runs as "updateGlimora" in an installation whose release holds a
// new updateGlimora.
TEST(WebUpdateInstall, TheUpdaterReplacesItsOwnRunningFile) {
    TUpdateSite site;
    TInstallation installation(site.keys);
    const std::string self = installation.bin + "/updateGlimora";
    writeFile(self, readAll(WEBUPDATE_CHILD));
    ::chmod(self.c_str(), 0755);
    const std::string newUpdater = readAll(WEBUPDATE_CHILD) + "new updater";
    site.publish("5.2", tarGz({fileEntry("updateGlimora", newUpdater, 0755), fileEntry("readme.txt", "new readme")}));

    const EnvGuard release("WEBUPDATE_SELFTEST_URL", site.controlUrl());
    const auto run = runCapturing({self, "self-update"}, installation.logs.file("child.out"));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(readAll(self), newUpdater);
    EXPECT_EQ(readAll(installation.bin + "/readme.txt"), "new readme");
    EXPECT_EQ(TWebUpdate::installedVersion(installation.bin), "5.2");
}


// What the server sent instead of a control file or signature is logged as
// what it is, not as some other fault.
TEST(WebUpdateCheck, AMissingOrWrongKindOfFileIsLoggedAsWhatItIs) {
    const std::string signaturePath = std::string(ControlPath) + ".sig";
    const std::string page = "<!DOCTYPE html><html><body>" + std::string(200, '.') + "</body></html>";
    struct Case {
        const char* what;
        std::function<void(TUpdateSite&)> spoil;
        const char* logged;
    };
    const Case cases[] = {
        {"signature missing", [&](TUpdateSite& site) { site.server.remove(signaturePath); },
         "Glimora.INF.sig: HTTP status 404 (Not Found)"},
        {"control file missing", [&](TUpdateSite& site) { site.server.remove(ControlPath); },
         "Glimora.INF: HTTP status 404 (Not Found)"},
        {"a page instead of the signature",
         [&](TUpdateSite& site) {
             site.server.serve(signaturePath, page, LoopbackHttpServer::Delivery::Whole, 0, "text/html");
         },
         "Glimora.INF.sig is not a signature: 241 bytes of text/html, HTTP status 200 (OK)"},
        {"a page instead of the control file",
         [&](TUpdateSite& site) {
             site.server.serve(ControlPath, page, LoopbackHttpServer::Delivery::Whole, 0, "text/html");
         },
         "The control file's signature is not valid (241 bytes of text/html, HTTP status 200 (OK), from "},
    };
    for (const Case& c : cases) {
        TUpdateSite site;
        TInstallation installation(site.keys);
        site.publish("5.2", newRelease());
        c.spoil(site);
        TWebUpdate component;
        configure(component, site, installation);
        EXPECT_THROW(component.NewVersionAvailable(false), EWebUpdateError) << c.what;
        const std::string log = readAll(installation.bin + "/WUPDATE.LOG");
        EXPECT_NE(log.find(c.logged), std::string::npos) << c.what << ": " << log;
        EXPECT_EQ(log.find("larger than"), std::string::npos) << c.what << ": " << log;
    }
}

// A page the server sends with status 200 in place of the archive is
// logged as what it is, whatever its size, as the check does it.
TEST(WebUpdateInstall, APageInPlaceOfTheArchiveIsLoggedAsWhatItIs) {
    const std::string archive = newRelease();
    const std::string size = std::to_string(archive.size());
    const auto page = [](std::size_t bytes) {
        std::string text = "<!DOCTYPE html><html><body>Moved</body></html>";
        text.resize(bytes, ' ');
        return text;
    };
    const struct {
        const char* what;
        std::string body;
        std::string logged;
    } cases[] = {
        {"a smaller page", page(300),
         "Update failed: glimora-5.2.tar.gz is not complete: the control file gives " + size +
             " bytes, the server sent 300 bytes of text/html, HTTP status 200 (OK)\r\n"},
        {"a page of the archive's size", page(archive.size()),
         "Update failed: glimora-5.2.tar.gz does not match its SHA-256 sum (" + size +
             " bytes of text/html, HTTP status 200 (OK))\r\n"},
        {"a larger page", page(archive.size() + 4096),
         " is larger than the " + size + " bytes expected (text/html, HTTP status 200 (OK))\r\n"},
    };
    for (const auto& c : cases) {
        TUpdateSite site;
        TInstallation installation(site.keys);
        site.publish("5.2", archive);
        site.server.serve(site.archivePath("5.2"), c.body, LoopbackHttpServer::Delivery::Whole, 0, "text/html");
        const auto before = snapshot(installation.bin, NotPartOfTheInstallation);

        TWebUpdate component;
        configure(component, site, installation);
        EXPECT_THROW(component.DoUpdate(), EWebUpdateError) << c.what;

        EXPECT_EQ(snapshot(installation.bin, NotPartOfTheInstallation), before) << c.what;
        const std::string log = readAll(installation.bin + "/WUPDATE.LOG");
        EXPECT_NE(log.find(c.logged), std::string::npos) << c.what << ": " << log;
    }
}

// A server that sends more than the control file announced, with no length
// of its own: the download stops as the bytes arrive at the announced size
// or at the size cap, whichever is smaller, and the log names that limit.
// (A signed control file announcing 10^12 bytes once filled the disk.)
TEST(WebUpdateInstall, ADownloadStopsAtItsAnnouncedSizeOrTheCapWhileItRuns) {
    const std::string archive = newRelease();
    const int64_t cap = 256 * 1024;
    const std::string sent = archive + std::string(4 * 1024 * 1024, 'x');
    const struct {
        const char* what;
        int64_t announced;
        int64_t stopsAt;
        std::string logged;
    } cases[] = {
        {"announced below the cap", int64_t(archive.size()), int64_t(archive.size()),
         " is larger than the " + std::to_string(archive.size()) +
             " bytes expected (no content type, HTTP status 200 (OK))\r\n"},
        {"announced above the cap", 1000000000000, cap,
         " is larger than the size cap of 262144 bytes, below the 1000000000000 bytes the control file gives "
         "(no content type, HTTP status 200 (OK))\r\n"},
    };
    for (const auto& c : cases) {
        TUpdateSite site;
        TInstallation installation(site.keys);
        auto control = site.publish("5.2", archive);
        control.files[0].size = c.announced;
        site.publishControl(control);
        site.server.serve(site.archivePath("5.2"), sent, LoopbackHttpServer::Delivery::WithoutLength);
        const auto before = snapshot(installation.bin, NotPartOfTheInstallation);

        TWebUpdate component;
        configure(component, site, installation);
        component.MaxReleaseBytes = cap;
        int64_t furthest = 0;
        component.OnFileProgress = [&](const std::string&, int64_t position, int64_t) {
            furthest = std::max(furthest, position);
        };
        EXPECT_THROW(component.DoUpdate(), EWebUpdateError) << c.what;

        EXPECT_EQ(furthest, c.stopsAt) << c.what;  // no byte further, and stopped on the way
        EXPECT_EQ(snapshot(installation.bin, NotPartOfTheInstallation), before) << c.what;
        EXPECT_FALSE(hasStagingLeftovers(installation.bin)) << c.what;
        const std::string log = readAll(installation.bin + "/WUPDATE.LOG");
        EXPECT_NE(log.find("Update failed: Download of " + site.server.url(site.archivePath("5.2")) + c.logged),
                  std::string::npos)
            << c.what << ": " << log;
    }
}

// The release notes come into memory and are shown whole: 35 MB of signed
// notes took 10 s and 405 MB to show. They stop at a size that fits notes
// while they arrive, whatever the control file gives, and the log says why.
TEST(WebUpdateCheck, ReleaseNotesStopAtTheirSizeCapWhileTheyArrive) {
    const std::string longNotes(3 * 1024 * 1024, 'n');
    struct Case {
        const char* what;
        int64_t announced;
        const char* limit;
    };
    const Case cases[] = {
        {"announced as they are", int64_t(longNotes.size()),
         "the size cap of 1048576 bytes, below the 3145728 bytes the control file gives"},
        {"announced far larger", 1000000000000,
         "the size cap of 1048576 bytes, below the 1000000000000 bytes the control file gives"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TUpdateSite site;
        TInstallation installation(site.keys);
        auto control = site.publish("5.2", newRelease(), longNotes);
        control.whatsNew.size = c.announced;
        site.publishControl(control);
        site.server.serve("/update/Glimora/whatsnew.txt", longNotes, LoopbackHttpServer::Delivery::WithoutLength);

        TWebUpdate component;
        configure(component, site, installation);
        ASSERT_TRUE(component.NewVersionAvailable(false));
        const std::string reason = "Download of " + site.server.url("/update/Glimora/whatsnew.txt") +
                                   " is larger than " + c.limit + " (no content type, HTTP status 200 (OK))";
        try {
            component.NewWhatsNew(false);
            ADD_FAILURE() << "notes larger than the cap were taken";
        } catch (const EWebUpdateError& failure) {
            EXPECT_EQ(std::string(failure.what()), reason);
        }
        const std::string log = readAll(installation.bin + "/WUPDATE.LOG");
        EXPECT_NE(log.find("Release notes not shown: " + reason + "\r\n"), std::string::npos) << log;
    }
}

// Another update (another user's, say) is replacing the files: a second
// one must not take its journal and backups for leftovers of its own.
TEST(WebUpdateInstall, NoUpdateStartsWhileAnotherUpdatesJournalIsThere) {
    TUpdateSite site;
    TInstallation installation(site.keys);
    site.publish("5.2", newRelease());
    const webupdate::TStagingFolder running(installation.bin);  // held, as a running update holds it
    writeFile(installation.bin + "/readme.txt.wupdate-old", "old readme");
    writeFile(installation.bin + "/readme.txt", "other update's readme");
    webupdate::writeJournal(installation.bin, {webupdate::TJournal::State::Replacing, running.path(), "5.3",
                                               {{"readme.txt", false, true}}});
    const auto before = snapshot(installation.bin, NotPartOfTheInstallation);
    TRunningProgram program(installation.bin + "/glimora");

    TWebUpdate component;
    configure(component, site, installation);
    EXPECT_THROW(component.DoUpdate(), EWebUpdateError);

    EXPECT_EQ(snapshot(installation.bin, NotPartOfTheInstallation), before);
    EXPECT_FALSE(site.server.wasRequested(site.archivePath("5.2")));
    EXPECT_TRUE(program.alive());
    const std::string log = readAll(installation.bin + "/WUPDATE.LOG");
    EXPECT_NE(log.find("Update failed: Another update of " + installation.bin + " is in progress"), std::string::npos)
        << log;
}

// A server that announces the whole archive and closes half way: the log
// names what it had sent, as it does for the other download failures.
TEST(WebUpdateInstall, ADownloadCutShortIsLoggedWithWhatTheServerSent) {
    const std::string archive = newRelease();
    const std::size_t half = archive.size() / 2;
    const struct {
        const char* contentType;
        const char* named;
    } cases[] = {{"application/gzip", "application/gzip"}, {"", "no content type"}};
    for (const auto& c : cases) {
        TUpdateSite site;
        TInstallation installation(site.keys);
        site.publish("5.2", archive);
        site.server.serve(site.archivePath("5.2"), archive, LoopbackHttpServer::Delivery::ShortThenClose, half,
                          c.contentType);

        TWebUpdate component;
        configure(component, site, installation);
        EXPECT_THROW(component.DoUpdate(), EWebUpdateError) << c.named;

        const std::string log = readAll(installation.bin + "/WUPDATE.LOG");
        EXPECT_NE(log.find("Update failed: Download of " + site.server.url(site.archivePath("5.2")) +
                           " failed: transfer closed with " + std::to_string(archive.size() - half) +
                           " bytes remaining to read (the server sent " + std::to_string(half) + " bytes of " +
                           c.named + ", HTTP status 200 (OK))\r\n"),
                  std::string::npos)
            << log;
    }
}

TEST(WebUpdateInstall, ATricklingDownloadEndsAtItsDeadline) {
    TUpdateSite site;
    TInstallation installation(site.keys);
    const std::string archive = newRelease();
    site.publish("5.2", archive);
    // Two bytes a second pass any lowest speed: only the deadline ends it.
    site.server.serve(site.archivePath("5.2"), archive, LoopbackHttpServer::Delivery::Trickle);
    TRunningProgram running(installation.bin + "/glimora");
    const auto before = snapshot(installation.bin, NotPartOfTheInstallation);

    TWebUpdate component;
    configure(component, site, installation);
    component.DownloadLowSpeedBytesPerSecond = 1;
    component.LowSpeedTimeSeconds = 600;
    component.DownloadDeadlineBaseSeconds = 1;
    component.DownloadMinimumBytesPerSecond = 1 << 30;  // no time for the size itself
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(component.DoUpdate(), EWebUpdateError);
    // The archive would take hours at this pace: ending within a minute is
    // the deadline's doing, however busy the machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));

    EXPECT_TRUE(running.alive());
    EXPECT_EQ(snapshot(installation.bin, NotPartOfTheInstallation), before);
    const std::string log = readAll(installation.bin + "/WUPDATE.LOG");
    EXPECT_NE(log.find("Update failed: Download of " + site.server.url(site.archivePath("5.2")) + " failed: "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("timed out"), std::string::npos) << log;
}

namespace {

mode_t modeOf(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

class UmaskGuard {
public:
    explicit UmaskGuard(mode_t mask) : previous_(::umask(mask)) {}
    ~UmaskGuard() { ::umask(previous_); }
    UmaskGuard(const UmaskGuard&) = delete;
    UmaskGuard& operator=(const UmaskGuard&) = delete;

private:
    mode_t previous_;
};

}  // namespace

// An update run under "umask 077" gave the version file mode 0600 and the
// folders it made 0700 (the release's files had their own modes): every
// other user of the installation then read "Installed version 0" and could
// not look into a new folder. The installation after an update is the same
// file by file (bytes, owner, mode) whatever the umask, and what the
// release leaves alone is as it was. The journal, which any user's next
// start must read, is readable too.
TEST(WebUpdateInstall, AnUpdateUnderAnyUmaskGivesTheReleaseItsOwnModes) {
    const std::vector<std::string> releaseEntries = {"glimora",           "readme.txt", "magick/policy.xml",
                                                     "docs/added.txt",    "docs",       "glimora.version"};
    std::map<mode_t, std::map<std::string, std::string>> installed;
    for (const mode_t mask : {mode_t(022), mode_t(077)}) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        TUpdateSite site;
        TInstallation installation(site.keys);
        const std::string& bin = installation.bin;
        // A set-group-ID folder, as a shared installation's often is: its
        // new folders keep the bit.
        ::chmod(bin.c_str(), 02755);
        site.publish("5.2", newRelease());
        const auto before = snapshotWithOwners(bin, NotPartOfTheInstallation);

        TWebUpdate component;
        configure(component, site, installation);
        component.OnAppRestart = [](bool& allow) { allow = false; };
        mode_t journalMode = 0;
        component.OnReplacementStep = [&](int step) {
            if (step == 1) journalMode = modeOf(bin + "/" + webupdate::JournalName);
        };
        {
            const UmaskGuard umask(mask);
            EXPECT_NO_THROW(component.DoUpdate());
        }
        EXPECT_EQ(TWebUpdate::installedVersion(bin), "5.2");
        EXPECT_EQ(modeOf(bin + "/glimora.version"), 0644u);
        EXPECT_EQ(modeOf(bin + "/docs"), 02755u);
        EXPECT_EQ(modeOf(bin + "/docs/added.txt"), 0644u);
        EXPECT_EQ(modeOf(bin + "/glimora"), 0755u);
        EXPECT_EQ(journalMode, 0644u);
        const auto after = snapshotWithOwners(bin, NotPartOfTheInstallation);
        for (const auto& [path, value] : before) {
            ASSERT_TRUE(after.contains(path)) << path;
            const bool replaced = std::find(releaseEntries.begin(), releaseEntries.end(), path) != releaseEntries.end();
            if (replaced)
                EXPECT_EQ(after.at(path).substr(0, after.at(path).find(' ')), value.substr(0, value.find(' ')))
                    << path << ": owner";
            else
                EXPECT_EQ(after.at(path), value) << path;
        }
        installed[mask] = after;
    }
    // Compared entry by entry: a program's bytes make a poor failure text.
    for (const auto& [path, value] : installed[022]) {
        if (path == "updateGlimora.pub") continue;  // each test site has its own key
        EXPECT_TRUE(installed[077].contains(path) && installed[077].at(path) == value) << path;
    }
    EXPECT_EQ(installed[077].size(), installed[022].size());
}

// What an update makes in the program folder (the update lock, the log, a
// release folder) takes the group's write where the folder has it, as one
// rule. The lock alone also took the folder's write for others: in a
// folder every user may write, any user of the machine could hold it and
// keep every update out. Others' write is never passed on.
TEST(WebUpdateInstall, WhatAnUpdateMakesTakesTheFoldersGroupWriteAndNeverOthers) {
    struct Case {
        mode_t folder, lock, log, madeFolder;
    };
    const Case cases[] = {
        {0755, 0600, 0644, 0755},
        {02775, 0660, 0664, 02775},
        {0777, 0660, 0664, 0775},
        {0757, 0600, 0644, 0755},
    };
    for (const Case& c : cases) {
        std::ostringstream mode;
        mode << std::oct << c.folder;
        SCOPED_TRACE("folder mode " + mode.str());
        TUpdateSite site;
        TInstallation installation(site.keys);
        const std::string& bin = installation.bin;
        ::chmod(bin.c_str(), c.folder);
        site.publish("5.2", newRelease());
        TWebUpdate component;
        configure(component, site, installation);
        component.OnAppRestart = [](bool& allow) { allow = false; };
        EXPECT_NO_THROW(component.DoUpdate());
        EXPECT_EQ(modeOf(bin + "/" + UpdateLockFile), c.lock);
        EXPECT_EQ(modeOf(bin + "/WUPDATE.LOG"), c.log);
        EXPECT_EQ(modeOf(bin + "/docs"), c.madeFolder);
    }
}

// A user who may write the installation swaps one of its folders for a
// link to a folder of root's own outside it, between the planning of
// root's update and the placing of the file in that folder. The update
// replaced the file where the link led and said "files replaced". Every
// name is reached from the program folder without following a link: the
// update stops there, says why, and rolls back; nothing outside changes.
TEST(WebUpdateInstall, AFolderSwappedForALinkWhileFilesArePlacedStopsTheUpdate) {
    TUpdateSite site;
    TInstallation installation(site.keys);
    const std::string& bin = installation.bin;
    site.publish("5.2", newRelease());
    const std::string outside = installation.logs.file("root-only");
    std::filesystem::create_directories(outside);
    ::chmod(outside.c_str(), 0700);
    writeFile(outside + "/policy.xml", "root's own policy");
    const auto outsideBefore = snapshotWithOwners(outside);
    auto expected = snapshotWithOwners(bin, NotPartOfTheInstallation);

    TWebUpdate component;
    configure(component, site, installation);
    component.OnAppRestart = [](bool& allow) { allow = false; };
    // Once the version file is placed, magick/policy.xml comes next.
    bool swapped = false;
    component.OnReplacementStep = [&](int) {
        if (swapped || readAll(bin + "/glimora.version") != "5.2\n") return;
        std::filesystem::rename(bin + "/magick", bin + "/magick.real");
        std::filesystem::create_directory_symlink(outside, bin + "/magick");
        swapped = true;
    };
    EXPECT_THROW(component.DoUpdate(), EWebUpdateError);
    ASSERT_TRUE(swapped);

    EXPECT_EQ(snapshotWithOwners(outside), outsideBefore);
    // The installation is the old release, but for the swap.
    for (const std::string moved : {"magick", "magick/policy.xml"}) {
        const std::string value = expected.at(moved);
        expected.erase(moved);
        expected[moved == "magick" ? "magick.real" : "magick.real/policy.xml"] = value;
    }
    ASSERT_TRUE(std::filesystem::is_symlink(bin + "/magick"));
    std::filesystem::remove(bin + "/magick");
    EXPECT_EQ(snapshotWithOwners(bin, NotPartOfTheInstallation), expected);
    EXPECT_FALSE(hasStagingLeftovers(bin));
    const std::string log = readAll(bin + "/WUPDATE.LOG");
    EXPECT_NE(log.find("Update failed: Cannot reach " + bin + "/magick/policy.xml: " + bin + "/magick is a link\r\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("files replaced"), std::string::npos) << log;
}

namespace {

// The staging folder a running update made in the folder.
std::string stagingFolderIn(const std::string& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".wupdate-") && name != webupdate::JournalName && entry.is_directory()) return entry.path();
    }
    return "";
}

}  // namespace

// A user who may write the installation renames root's staging folder away
// and puts a link to a folder of root's own in its place, while root's
// update runs. The update then downloaded and unpacked the release where
// the link led. Everything in the staging folder is reached from its
// descriptor: nothing is written through the link, and the update stops
// with the reason before anything is installed.
TEST(WebUpdateInstall, AStagingFolderSwappedForALinkGetsNothingWrittenThroughIt) {
    struct Case {
        const char* when;
        // Sets the hook that makes the swap once; swap() does it.
        std::function<void(TWebUpdate&, const std::function<void()>& swap)> hook;
    };
    const Case cases[] = {
        {"before the download",
         [](TWebUpdate& component, const std::function<void()>& swap) {
             component.OnDownloadedWhatsNew = [swap](const std::string&, int&) { swap(); };
         }},
        {"during the download",
         [](TWebUpdate& component, const std::function<void()>& swap) {
             component.OnFileProgress = [swap](const std::string&, int64_t, int64_t) { swap(); };
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        TUpdateSite site;
        TInstallation installation(site.keys);
        const std::string& bin = installation.bin;
        site.publish("5.2", newRelease());
        const std::string rootOnly = installation.logs.file("root-only");
        std::filesystem::create_directories(rootOnly);
        ::chmod(rootOnly.c_str(), 0700);
        const auto before = snapshotWithOwners(bin, NotPartOfTheInstallation);

        TWebUpdate component;
        configure(component, site, installation);
        component.OnAppRestart = [](bool& allow) { allow = false; };
        std::string staging;
        const std::string movedAway = installation.root.file("moved-away");
        c.hook(component, [&] {
            if (!staging.empty()) return;
            staging = stagingFolderIn(bin);
            ASSERT_FALSE(staging.empty());
            std::filesystem::rename(staging, movedAway);
            std::filesystem::create_directory_symlink(rootOnly, staging);
        });
        try {
            component.DoUpdate();
            ADD_FAILURE() << "the update went on";
        } catch (const EWebUpdateError& failure) {
            EXPECT_EQ(std::string(failure.what()),
                      "The staging folder " + staging +
                          " is no longer the folder this update made (a link took its name): the update stops, and "
                          "nothing was installed");
        }
        ASSERT_FALSE(staging.empty());

        EXPECT_TRUE(std::filesystem::is_empty(rootOnly));
        // The link is not the update's to remove; the next start clears it.
        ASSERT_TRUE(std::filesystem::is_symlink(staging));
        std::filesystem::remove(staging);
        EXPECT_EQ(snapshotWithOwners(bin, NotPartOfTheInstallation), before);
        EXPECT_FALSE(hasStagingLeftovers(bin));
        // What the update had put in its folder went with it.
        EXPECT_TRUE(std::filesystem::is_empty(movedAway));
    }
}

// On a file system without hard links or without the exchange of two
// names (FAT; NFS or a bindfs mount, where the installed files are another
// member's), an update failed with "Cannot keep a copy of ..." or "Cannot
// exchange ...", and on FAT already at unpacking, where no file can be
// given a mode. There the old file is renamed aside and the new one put in
// its place, and the modes are what the file system gives.
TEST(WebUpdateInstall, AFileSystemWithoutHardLinksExchangeOrModesIsUpdatedAllTheSame) {
    for (const char* fileSystem : {"fat", "shared"}) {
        SCOPED_TRACE(fileSystem);
        TUpdateSite site;
        TInstallation installation(site.keys);
        const std::string& bin = installation.bin;
        site.publish("5.2", newRelease());

        TWebUpdate component;
        configure(component, site, installation);
        component.OnAppRestart = [](bool& allow) { allow = false; };
        {
            const FileSystemStandIn standIn(fileSystem);
            EXPECT_NO_THROW(component.DoUpdate());
        }
        EXPECT_EQ(TWebUpdate::installedVersion(bin), "5.2");
        EXPECT_TRUE(readAll(bin + "/glimora") == readAll(GLIMORA_STANDIN) + "new");  // bytes make a poor failure text
        EXPECT_EQ(readAll(bin + "/readme.txt"), "new readme");
        EXPECT_EQ(readAll(bin + "/magick/policy.xml"), "new policy");
        EXPECT_EQ(readAll(bin + "/docs/added.txt"), "added");
        EXPECT_FALSE(hasStagingLeftovers(bin));
        EXPECT_FALSE(std::filesystem::exists(bin + "/" + webupdate::JournalName));
        const std::string log = readAll(bin + "/WUPDATE.LOG");
        EXPECT_NE(log.find("files replaced, version 5.2 recorded"), std::string::npos) << log;
    }
}

// A step of the unpacking the system refuses for a reason of its own (here
// an I/O error giving a file its mode) stopped the update with "The
// archive entry ... cannot be written" and no reason. The message carries
// the operating system's reason, and the installation is as it was.
TEST(WebUpdateInstall, AFailedUnpackingStepNamesItsReason) {
    TUpdateSite site;
    TInstallation installation(site.keys);
    const std::string& bin = installation.bin;
    site.publish("5.2", newRelease());
    const auto before = snapshotWithOwners(bin, NotPartOfTheInstallation);

    TWebUpdate component;
    configure(component, site, installation);
    component.OnAppRestart = [](bool& allow) { allow = false; };
    {
        const FileSystemStandIn standIn("no-mode-io");
        try {
            component.DoUpdate();
            ADD_FAILURE() << "the update went on";
        } catch (const EWebUpdateError& failure) {
            EXPECT_EQ(std::string(failure.what()),
                      "The archive entry \"glimora\" cannot be given its mode: Input/output error");
        }
    }
    EXPECT_EQ(snapshotWithOwners(bin, NotPartOfTheInstallation), before);
    EXPECT_FALSE(hasStagingLeftovers(bin));
}
