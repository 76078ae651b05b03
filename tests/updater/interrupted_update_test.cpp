// An update killed at every step of its replacement, then the updater (or
// glimora) started again: the installation is exactly the old release or
// exactly the new one, with nothing of the update left behind.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>

#include "platform/webupdate/Journal.h"
#include "platform/webupdate/WebUpdate.h"
#include "support/AnotherUser.h"
#include "support/UpdateRelease.h"

using namespace testsupport;

namespace {

const std::vector<std::string> NotPartOfTheRelease = {"WUPDATE.LOG"};
// Each test site has its own address and key: the release leaves these alone.
const std::vector<std::string> NotPartOfAnyRelease = {"WUPDATE.LOG", "updateGlimora.ini", "updateGlimora.pub"};

std::string newRelease() {
    return tarGz({fileEntry("glimora", readAll(GLIMORA_STANDIN) + "new", 0755), fileEntry("readme.txt", "new readme"),
                  fileEntry("magick/policy.xml", "new policy"), fileEntry("docs/added.txt", "added")});
}

// An installed 5.1 with its updater, and a signed 5.2 on the server.
struct KilledUpdate {
    TUpdateSite site;
    TInstallation installation{site.keys};
    TempDir runtime{"runtime"};  // the updater's private lock folder

    KilledUpdate() {
        const std::string updater = installation.bin + "/updateGlimora";
        writeFile(updater, readAll(programFolder() + "/updateGlimora"));
        ::chmod(updater.c_str(), 0755);
        writeFile(installation.bin + "/updateGlimora.ini",
                  "[WebUpdate]\r\nURL=" + site.controlUrl() + "\r\nPublicKeyFile=updateGlimora.pub\r\n");
        site.publish("5.2", newRelease());
    }
    // The update in a child that kills itself at the step; the wait status.
    int updateKilledAt(const std::string& step) {
        TRunningProgram child(WEBUPDATE_CHILD,
                              {"WEBUPDATE_KILL_URL=" + site.controlUrl(), "WEBUPDATE_KILL_FOLDER=" + installation.bin,
                               "WEBUPDATE_KILL_STEP=" + step},
                              {"interrupted-update"});
        return child.waitStatus();
    }
    // Starts updateGlimora; once it has checked the server it has dealt
    // with what the killed update left.
    std::unique_ptr<TRunningProgram> startUpdater() {
        checksBefore = site.controlFileRequests();
        return std::make_unique<TRunningProgram>(
            installation.bin + "/updateGlimora",
            std::vector<std::string>{"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + runtime.path()});
    }
    bool updaterChecked() const { return site.controlFileRequests() > checksBefore; }
    std::unique_ptr<TRunningProgram> startGlimora() const {
        return std::make_unique<TRunningProgram>(installation.bin + "/glimora",
                                                 std::vector<std::string>{"GLIMORA_STANDIN_LOG=" + installation.standInLog});
    }
    int checksBefore = 0;
};

}  // namespace

TEST(InterruptedUpdate, AKillAtAnyStepEndsInExactlyTheOldOrTheNewRelease) {
    // The release without interruption, for comparison.
    KilledUpdate whole;
    ASSERT_EQ(whole.updateKilledAt("1000"), 0);
    const auto newReleaseInstalled = snapshot(whole.installation.bin, NotPartOfAnyRelease);

    // Killed half way through the journal, then after each step in turn,
    // until an update runs through.
    std::vector<std::string> steps{"journal"};
    std::vector<std::unique_ptr<KilledUpdate>> updates;
    std::vector<std::map<std::string, std::string>> oldReleases;
    for (int k = 0;; ++k) {
        const std::string step = k == 0 ? "journal" : std::to_string(k);
        auto update = std::make_unique<KilledUpdate>();
        const auto oldRelease = snapshot(update->installation.bin, NotPartOfTheRelease);
        const int status = update->updateKilledAt(step);
        if (WIFEXITED(status)) {
            ASSERT_EQ(WEXITSTATUS(status), 0) << step;
            break;
        }
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << step;
        ASSERT_TRUE(std::filesystem::exists(update->installation.bin + "/glimora")) << step;
        ASSERT_LT(k, 40) << "the update never ran through";
        if (k > 0) steps.push_back(step);
        updates.push_back(std::move(update));
        oldReleases.push_back(oldRelease);
    }

    // The updaters start together (each in its own installation): their
    // start-up is most of the time taken.
    {
        std::vector<std::unique_ptr<TRunningProgram>> updaters;
        for (auto& update : updates) updaters.push_back(update->startUpdater());
        for (std::size_t i = 0; i < updates.size(); ++i)
            ASSERT_TRUE(eventually([&] { return updates[i]->updaterChecked(); }, std::chrono::seconds(120))) << steps[i];
    }

    bool sawOld = false, sawNew = false;
    std::vector<std::unique_ptr<TRunningProgram>> programs;
    for (std::size_t i = 0; i < updates.size(); ++i) {
        const std::string& step = steps[i];
        const KilledUpdate& update = *updates[i];
        const auto after = snapshot(update.installation.bin, NotPartOfTheRelease);
        const bool isOld = after == oldReleases[i];
        const bool isNew = snapshot(update.installation.bin, NotPartOfAnyRelease) == newReleaseInstalled;
        EXPECT_TRUE(isOld || isNew) << "killed at step " << step << ": differs from the old release in"
                                    << differences(after, oldReleases[i]);
        // Once the replacement has committed, it stays committed.
        EXPECT_FALSE(isOld && sawNew) << step;
        sawOld |= isOld;
        sawNew |= isNew;
        EXPECT_FALSE(hasUpdateLeftovers(update.installation.bin)) << step;
        EXPECT_EQ(webupdate::TWebUpdate::installedVersion(update.installation.bin), isNew ? "5.2" : "5.1") << step;
        // What was done is logged: the journal finished, or (killed before
        // the journal counted or after it went) the staging folder removed.
        const std::string log = readAll(update.installation.bin + "/WUPDATE.LOG");
        const bool journalFinished = log.find(isNew ? "was completed" : "was rolled back") != std::string::npos;
        EXPECT_TRUE(journalFinished || log.find("Removed the leftover staging folder") != std::string::npos)
            << step << ": " << log;
        programs.push_back(update.startGlimora());
    }
    EXPECT_TRUE(sawOld && sawNew);
    for (std::size_t i = 0; i < updates.size(); ++i)
        EXPECT_TRUE(eventually([&] { return updates[i]->installation.startsLogged() == 1; })) << steps[i];
    programs.clear();
    while (!updates.empty()) updates.pop_back();  // the environment guards go in reverse
}

namespace {

// The program file a process runs, as the kernel names it: "... (deleted)"
// once another file took its place.
std::string executableLink(pid_t pid) {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).string();
}

// A release that replaces both programs of the installation.
std::string releaseOfBothPrograms(const std::string& glimora, const std::string& updater) {
    return tarGz({fileEntry("updateGlimora", updater, 0755), fileEntry("readme.txt", "new readme"),
                  fileEntry("glimora", glimora, 0755)});
}

}  // namespace

// Killed after the new glimora is in place but before the commit: the
// program started next rolls the folder back under itself, and then runs
// the restored file of the old release, not the new one it was started
// from. Both programs do so; the restarted updater takes its lock afresh.
TEST(InterruptedUpdate, TheProgramThatRollsTheUpdateBackRunsTheRestoredFile) {
    // The step that puts glimora in place (the last file of the plan),
    // found with small stand-ins for the two programs: the steps depend on
    // the names alone.
    const std::string smallNew = readAll(GLIMORA_STANDIN) + "new";
    int glimoraPlaced = 0;
    for (int k = 1; glimoraPlaced == 0; ++k) {
        ASSERT_LT(k, 40) << "glimora was never put in place";
        KilledUpdate probe;
        probe.site.publish("5.2", releaseOfBothPrograms(smallNew, smallNew));
        ASSERT_TRUE(WIFSIGNALED(probe.updateKilledAt(std::to_string(k)))) << k;
        if (readAll(probe.installation.bin + "/glimora") == smallNew) glimoraPlaced = k;
    }

    // Each program is started from its new file; only that one needs to be
    // the real program, the other one is a small stand-in.
    const std::string realGlimora = readAll(GLIMORA_PROGRAM);
    const std::string realUpdater = readAll(programFolder() + "/updateGlimora");
    for (const std::string program : {"glimora", "updateGlimora"}) {
        SCOPED_TRACE(program);
        const bool isGlimora = program == "glimora";
        KilledUpdate update;
        const std::string path = update.installation.bin + "/" + program;
        if (isGlimora) {
            writeFile(path, realGlimora);
            ::chmod(path.c_str(), 0755);
        }
        const std::string oldProgram = isGlimora ? realGlimora : realUpdater;
        // Bytes after an ELF image do not matter: the new release runs as well.
        const std::string newProgram = oldProgram + "new";
        update.site.publish("5.2", isGlimora ? releaseOfBothPrograms(newProgram, smallNew)
                                             : releaseOfBothPrograms(smallNew, newProgram));
        const auto before = snapshot(update.installation.bin, NotPartOfTheRelease);
        ASSERT_TRUE(WIFSIGNALED(update.updateKilledAt(std::to_string(glimoraPlaced))));
        ASSERT_TRUE(readAll(path) == newProgram);
        const int checksBefore = update.site.controlFileRequests();

        TempDir home("home");
        TRunningProgram started(path, {"QT_QPA_PLATFORM=offscreen", "HOME=" + home.path(),
                                       "XDG_CONFIG_HOME=" + home.path(), "XDG_STATE_HOME=" + home.path(),
                                       "XDG_RUNTIME_DIR=" + update.runtime.path(),
                                       "GLIMORA_STANDIN_LOG=" + update.installation.standInLog});
        // Generous limits: a sanitizer build under load starts slowly.
        const auto limit = std::chrono::seconds(120);
        ASSERT_TRUE(eventually([&] { return !hasUpdateLeftovers(update.installation.bin); }, limit));
        const auto after = snapshot(update.installation.bin, NotPartOfTheRelease);
        EXPECT_TRUE(after == before) << "differs from the old release in" << differences(after, before);
        // The same process, now running the old release's file.
        EXPECT_TRUE(eventually([&] { return executableLink(started.pid()) == path; }, limit))
            << executableLink(started.pid());
        EXPECT_TRUE(readAll("/proc/" + std::to_string(started.pid()) + "/exe") == oldProgram);
        if (!isGlimora) {
            // It went on to its check: its own lock did not stand in its way.
            EXPECT_TRUE(eventually([&] { return update.site.controlFileRequests() > checksBefore; }, limit));
        }
        EXPECT_TRUE(started.alive());
        const std::string log = readAll(update.installation.bin + "/WUPDATE.LOG");
        EXPECT_NE(log.find("was rolled back"), std::string::npos) << log;
        EXPECT_NE(log.find("Starting " + path + " again from the restored file"), std::string::npos) << log;
    }
}

TEST(InterruptedUpdate, GlimoraStartedFirstRollsTheUpdateBack) {
    KilledUpdate update;
    // The real editor as the installed one: the release puts it in place last.
    const std::string glimora = update.installation.bin + "/glimora";
    writeFile(glimora, readAll(GLIMORA_PROGRAM));
    ::chmod(glimora.c_str(), 0755);
    const auto before = snapshot(update.installation.bin, NotPartOfTheRelease);
    const int status = update.updateKilledAt("5");
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(hasUpdateLeftovers(update.installation.bin));

    TempDir home("home");
    TRunningProgram editor(glimora, {"QT_QPA_PLATFORM=offscreen", "HOME=" + home.path(),
                                     "XDG_CONFIG_HOME=" + home.path(), "XDG_STATE_HOME=" + home.path(),
                                     "XDG_RUNTIME_DIR=" + update.runtime.path()});
    EXPECT_TRUE(eventually([&] { return !hasUpdateLeftovers(update.installation.bin); }));
    EXPECT_EQ(snapshot(update.installation.bin, NotPartOfTheRelease), before);
    EXPECT_NE(readAll(update.installation.bin + "/WUPDATE.LOG").find("was rolled back"), std::string::npos);
}

namespace {

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

// After an interrupted update, a user who cannot write the program folder
// starts the updater: its rollback fails. The log says what failed and
// why, the journal and the backups stay, and the window says that the
// interrupted update waits for someone who can write the folder, neither
// offering nor denying an update. The owner's next start rolls it back.
TEST(InterruptedUpdate, AUserWhoCannotWriteTheFolderIsToldThatTheUpdateWaits) {
    if (!canRunAsNobody()) GTEST_SKIP() << "starting the updater as another user needs root and setpriv (CI runs as root)";
    KilledUpdate update;
    const std::string& bin = update.installation.bin;
    ::chmod(update.installation.root.path().c_str(), 0755);
    const auto oldRelease = snapshot(bin, NotPartOfTheRelease);
    ASSERT_TRUE(WIFSIGNALED(update.updateKilledAt("6")));
    const auto journal = webupdate::readJournal(bin);
    ASSERT_TRUE(journal && journal->state == webupdate::TJournal::State::Replacing);
    ASSERT_TRUE(hasUpdateLeftovers(bin));
    // Its staging folder gone: nothing says that the update still runs.
    std::filesystem::remove_all(journal->staging);
    const auto killed = snapshot(bin, NotPartOfTheRelease);

    TempDir nobodys("nobody");
    const std::string state = nobodys.file("state");
    std::filesystem::create_directories(state);
    ::chown(state.c_str(), NobodyId, NobodyId);
    const int checksBefore = update.site.controlFileRequests();
    const EnvGuard folder("UPDATER_WINDOW_FOLDER", bin);
    const EnvGuard stateHome("XDG_STATE_HOME", state);
    const EnvGuard home("HOME", state);
    const TProgramRun run = runAsNobody(UPDATER_WINDOW_CHILD, {}, nobodys);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> window = linesOf(run.output);
    ASSERT_EQ(window.size(), 3u) << run.output;
    EXPECT_EQ(window[0], "Vantorell Glimora Software Update");
    EXPECT_EQ(window[1], "An interrupted update waits for someone who can write the folder " + bin +
                             ". The log is in " + state + "/vantorell");
    EXPECT_EQ(window[2], "disabled");
    EXPECT_EQ(update.site.controlFileRequests(), checksBefore);  // nothing offered or denied

    EXPECT_EQ(snapshot(bin, NotPartOfTheRelease), killed);  // the journal and the backups too
    const std::string log = readAll(state + "/vantorell/WUPDATE.LOG");
    EXPECT_NE(log.find("Cannot put back " + bin + "/"), std::string::npos) << log;
    EXPECT_NE(log.find(": Permission denied\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("An interrupted update to version 5.2 could not be rolled back: the update journal " + bin +
                       "/.wupdate-journal and the backups stay for someone who can write the folder " + bin + "\r\n"),
              std::string::npos)
        << log;
    for (const char* claim : {"was rolled back", "changes undone", "Removed"})
        EXPECT_EQ(log.find(claim), std::string::npos) << claim << ": " << log;

    // The owner's next start rolls the update back.
    const auto updater = update.startUpdater();
    ASSERT_TRUE(eventually([&] { return update.updaterChecked(); }, std::chrono::seconds(120)));
    EXPECT_EQ(snapshot(bin, NotPartOfTheRelease), oldRelease);
    EXPECT_FALSE(hasUpdateLeftovers(bin));
}

// A folder the killed update made now holds a file the update did not put
// there. The updater started next rolls the update back around it: the
// folder stays with that file, and the update is offered again instead of
// waiting for someone who can write the folder.
TEST(InterruptedUpdate, AFolderHoldingAnotherFileIsLeftAndTheUpdateIsOfferedAgain) {
    KilledUpdate update;
    const std::string& bin = update.installation.bin;
    auto expected = snapshot(bin, NotPartOfTheRelease);
    ASSERT_TRUE(WIFSIGNALED(update.updateKilledAt("6")));
    const auto journal = webupdate::readJournal(bin);
    ASSERT_TRUE(journal && journal->state == webupdate::TJournal::State::Replacing);
    ASSERT_TRUE(std::filesystem::exists(bin + "/docs/added.txt"));
    writeFile(bin + "/docs/mine.txt", "not the update's");
    for (const auto& [path, value] : snapshot(bin))
        if (path == "docs" || path == "docs/mine.txt") expected[path] = value;

    TempDir scratch("window");
    const EnvGuard folder("UPDATER_WINDOW_FOLDER", bin);
    const TProgramRun run = runCapturing({UPDATER_WINDOW_CHILD}, scratch.file("window.out"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(linesOf(run.output), (std::vector<std::string>{"Vantorell Glimora Software Update Available",
                                                             "A version 5.2 of Vantorell Glimora is available!",
                                                             "enabled"}));
    EXPECT_EQ(snapshot(bin, NotPartOfTheRelease), expected);
    EXPECT_FALSE(hasUpdateLeftovers(bin));
    const std::string log = readAll(bin + "/WUPDATE.LOG");
    EXPECT_NE(log.find("The folder " + bin + "/docs is left in place: it holds files the update did not put there\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("An interrupted update to version 5.2 was rolled back ("), std::string::npos) << log;
}

// After an interrupted update whose staging folder is still there, a user
// who can neither look into that folder nor write the program folder was
// offered the release with the button enabled, and then told only that
// "The update could not be installed". No update can be installed while
// that folder is there: the window offers none, and says what stands in
// the way (the folder, its owner, and whose next start clears a dead one),
// with the button off. The owner's next start clears it.
TEST(InterruptedUpdate, AStagingFolderTheUserCannotOpenIsShownInsteadOfAnOffer) {
    if (!canRunAsNobody()) GTEST_SKIP() << "starting the updater as another user needs root and setpriv (CI runs as root)";
    struct Case {
        const char* what;
        std::function<std::string(KilledUpdate&)> interrupt;  // the staging folder it leaves
    };
    const Case cases[] = {
        {"killed during the download",
         [](KilledUpdate& update) {
             const std::string staging = update.installation.bin + "/.wupdate-Dl0Kil";
             std::filesystem::create_directories(staging + "/tree");
             writeFile(staging + "/download-1", "half an archive");
             ::chmod(staging.c_str(), 0700);
             return staging;
         }},
        {"killed during the replacement",
         [](KilledUpdate& update) {
             EXPECT_TRUE(WIFSIGNALED(update.updateKilledAt("6")));
             const auto journal = webupdate::readJournal(update.installation.bin);
             return journal ? journal->staging : std::string();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KilledUpdate update;
        const std::string& bin = update.installation.bin;
        ::chmod(update.installation.root.path().c_str(), 0755);
        const auto oldRelease = snapshotWithOwners(bin, NotPartOfTheRelease);
        const std::string staging = c.interrupt(update);
        ASSERT_TRUE(std::filesystem::is_directory(staging));
        const auto interrupted = snapshotWithOwners(bin, NotPartOfTheRelease);

        TempDir nobodys("nobody");
        const std::string state = nobodys.file("state");
        std::filesystem::create_directories(state);
        ::chown(state.c_str(), NobodyId, NobodyId);
        const int checksBefore = update.site.controlFileRequests();
        const EnvGuard folder("UPDATER_WINDOW_FOLDER", bin);
        const EnvGuard stateHome("XDG_STATE_HOME", state);
        const EnvGuard home("HOME", state);
        const TProgramRun run = runAsNobody(UPDATER_WINDOW_CHILD, {}, nobodys);
        ASSERT_EQ(run.status, 0) << run.output;
        const std::vector<std::string> window = linesOf(run.output);
        ASSERT_EQ(window.size(), 3u) << run.output;
        EXPECT_EQ(window[0], "Vantorell Glimora Software Update");
        EXPECT_EQ(window[1], "The staging folder " + staging +
                                 " cannot be opened: Permission denied. It belongs to root: an update by root may "
                                 "still be working in it, or one that was ended left it there, and then root's or an "
                                 "administrator's next start of updateGlimora or glimora clears it. The log is in " +
                                 state + "/vantorell");
        EXPECT_EQ(window[2], "disabled");
        EXPECT_EQ(update.site.controlFileRequests(), checksBefore);  // nothing offered
        EXPECT_EQ(snapshotWithOwners(bin, NotPartOfTheRelease), interrupted);

        // The owner's next start.
        const auto updater = update.startUpdater();
        ASSERT_TRUE(eventually([&] { return update.updaterChecked(); }, std::chrono::seconds(120)));
        EXPECT_EQ(snapshotWithOwners(bin, NotPartOfTheRelease), oldRelease);
        EXPECT_FALSE(hasUpdateLeftovers(bin));
    }
}

// An update killed half way, and the installation then moved (renamed, or
// mounted at another path): its journal holds the staging folder's path
// of the time it was written. The start took the journal for a foreign one
// and left it, so glimora ran on files of two releases, and once the
// version file had been placed the window said "You are using the latest
// version". Killed before and after the version file was placed, the
// moved installation is rolled back where it is now, file by file with
// owners and modes, and the release is offered again.
TEST(InterruptedUpdate, AnUpdateKilledBeforeTheInstallationMovedIsRolledBackWhereItIsNow) {
    bool before = false, after = false;
    for (int step = 2; !(before && after); ++step) {
        ASSERT_LT(step, 40) << "the version file was never placed";
        KilledUpdate update;
        const auto oldRelease = snapshotWithOwners(update.installation.bin, NotPartOfTheRelease);
        ASSERT_TRUE(WIFSIGNALED(update.updateKilledAt(std::to_string(step)))) << step;
        const auto journal = webupdate::readJournal(update.installation.bin);
        ASSERT_TRUE(journal && journal->state == webupdate::TJournal::State::Replacing) << step;
        const bool versionPlaced = readAll(update.installation.bin + "/glimora.version") == "5.2\n";
        if (versionPlaced ? after : before) continue;
        (versionPlaced ? after : before) = true;
        SCOPED_TRACE(versionPlaced ? "killed after the version file was placed" : "killed before it was placed");

        const std::string moved = update.installation.root.file("moved");
        std::filesystem::rename(update.installation.bin, moved);
        TempDir scratch("window");
        const EnvGuard folder("UPDATER_WINDOW_FOLDER", moved);
        const TProgramRun run = runCapturing({UPDATER_WINDOW_CHILD}, scratch.file("window.out"));
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(linesOf(run.output), (std::vector<std::string>{"Vantorell Glimora Software Update Available",
                                                                 "A version 5.2 of Vantorell Glimora is available!",
                                                                 "enabled"}));
        const auto now = snapshotWithOwners(moved, NotPartOfTheRelease);
        EXPECT_TRUE(now == oldRelease) << "differs from the old release in" << differences(now, oldRelease);
        EXPECT_FALSE(hasUpdateLeftovers(moved));
        const std::string log = readAll(moved + "/WUPDATE.LOG");
        EXPECT_NE(log.find("The update journal " + moved + "/.wupdate-journal was written for the staging folder " +
                           journal->staging + "; the program folder's own " + moved + "/" +
                           std::filesystem::path(journal->staging).filename().string() + " is taken for it"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("An interrupted update to version 5.2 was rolled back ("), std::string::npos) << log;
    }
}

// A journal that is not followed (here its staging folder was swapped for
// a link) still names the only whole copy of the old release, its
// backups. The update was offered all the same, and its run dropped those
// backups and wrote its own journal over the refused one. While such a
// journal stands, the window says why and offers nothing, and an update
// started all the same installs nothing: the installation stays as it is.
TEST(InterruptedUpdate, NoUpdateIsInstalledOverAJournalThatIsNotFollowed) {
    KilledUpdate update;
    const std::string& bin = update.installation.bin;
    // Killed once the version file had its backup, before it was replaced.
    ASSERT_TRUE(WIFSIGNALED(update.updateKilledAt("3")));
    ASSERT_TRUE(std::filesystem::exists(bin + "/glimora.version.wupdate-old"));
    ASSERT_EQ(webupdate::TWebUpdate::installedVersion(bin), "5.1");
    const auto journal = webupdate::readJournal(bin);
    ASSERT_TRUE(journal && journal->state == webupdate::TJournal::State::Replacing);
    const auto downloads = [&] {
        int count = 0;
        for (const THttpRequest& request : update.site.server.requests())
            count += request.path == update.site.archivePath("5.2");
        return count;
    };
    const int downloadsBefore = downloads();
    TempDir elsewhere("elsewhere");
    std::filesystem::rename(journal->staging, elsewhere.file("staging"));
    std::filesystem::create_directory_symlink(elsewhere.file("staging"), journal->staging);
    const auto refused = snapshotWithOwners(bin, NotPartOfTheRelease);
    // What to do about it, and who can: the window is all a user sees.
    struct stat folderInfo {};
    ASSERT_EQ(::stat(bin.c_str(), &folderInfo), 0);
    const passwd* owner = ::getpwuid(folderInfo.st_uid);
    ASSERT_TRUE(owner);
    const std::string why = "The update journal " + bin + "/.wupdate-journal names the staging folder " +
                            journal->staging +
                            ", which is a link. It is left as it is, and no update is installed over it until the "
                            "owner of the folder " + bin + " (" + owner->pw_name +
                            ") or an administrator has examined the file " + bin + "/.wupdate-journal and removed it";

    TempDir scratch("window");
    const int checksBefore = update.site.controlFileRequests();
    {
        const EnvGuard folder("UPDATER_WINDOW_FOLDER", bin);
        const TProgramRun run = runCapturing({UPDATER_WINDOW_CHILD}, scratch.file("window.out"));
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(linesOf(run.output), (std::vector<std::string>{"Vantorell Glimora Software Update", why, "disabled"}));
    }
    EXPECT_EQ(update.site.controlFileRequests(), checksBefore);  // nothing offered

    const EnvGuard url("WEBUPDATE_URL", update.site.controlUrl());
    const EnvGuard folder("WEBUPDATE_FOLDER", bin);
    const TProgramRun run = runCapturing({WEBUPDATE_CHILD, "update"}, scratch.file("update.out"));
    EXPECT_EQ(run.output, "EUpdateInTheWay: " + why + "\n");
    EXPECT_EQ(downloads(), downloadsBefore);
    const auto after = snapshotWithOwners(bin, NotPartOfTheRelease);
    EXPECT_TRUE(after == refused) << "changed:" << differences(after, refused);
}

// A journal a member of the group wrote names a file that is not the
// member's: the start leaves it and keeps the journal for its writer or an
// administrator to examine. The window said that the update waited for
// someone who can write the folder, which the user who started it can. It
// says what is true: whose journal is kept and for whom, and where the
// log names what was left; it offers nothing.
TEST(InterruptedUpdate, AJournalKeptForItsWriterIsShownAsSuch) {
    if (::geteuid() != 0) GTEST_SKIP() << "a journal written by another user needs root (CI runs as root)";
    KilledUpdate update;
    const std::string& bin = update.installation.bin;
    ::chmod(update.installation.root.path().c_str(), 0755);
    shareWithNogroup(bin);
    const std::string staging = bin + "/.wupdate-Member";
    std::filesystem::create_directories(staging);
    ::chown(staging.c_str(), NobodyId, NobodyId);
    const std::string journal = bin + "/.wupdate-journal";
    writeFile(journal, webupdate::journalText({webupdate::TJournal::State::Replacing, staging, "5.2",
                                               {{"readme.txt", false, false}}}));
    ::chown(journal.c_str(), NobodyId, NobodyId);
    const auto before = snapshotWithOwners(bin, NotPartOfTheRelease);
    const int checksBefore = update.site.controlFileRequests();

    TempDir scratch("window");
    const EnvGuard folder("UPDATER_WINDOW_FOLDER", bin);
    const TProgramRun run = runCapturing({UPDATER_WINDOW_CHILD}, scratch.file("window.out"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(linesOf(run.output),
              (std::vector<std::string>{
                  "Vantorell Glimora Software Update",
                  "The update journal " + journal +
                      " of an interrupted update is kept for nobody, who wrote the journal, or an administrator to "
                      "examine: files it names are not proven to be the update's, and they stay as they are. No "
                      "update is installed over it until then. The log is in " + bin,
                  "disabled"}));
    EXPECT_EQ(update.site.controlFileRequests(), checksBefore);  // nothing offered
    EXPECT_EQ(snapshotWithOwners(bin, NotPartOfTheRelease), before);
    const std::string log = readAll(bin + "/WUPDATE.LOG");
    EXPECT_NE(log.find("The entry add=readme.txt of the update journal " + journal + " is left: " + bin +
                       "/readme.txt belongs to root, not to nobody, who wrote the journal\r\n"),
              std::string::npos)
        << log;
}
