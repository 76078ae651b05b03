// An update killed at every step of its replacement, then the updater (or
// glimora) started again: the installation is exactly the old release or
// exactly the new one, with nothing of the update left behind.
#include <gtest/gtest.h>

#include "platform/webupdate/WebUpdate.h"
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

bool hasUpdateLeftovers(const std::string& folder) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".wupdate-") || name.ends_with(".wupdate-old")) return true;
    }
    return false;
}

std::string differences(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
    std::string text;
    for (const auto& [name, value] : a)
        if (!b.contains(name) || b.at(name) != value) text += " " + name;
    for (const auto& [name, value] : b)
        if (!a.contains(name)) text += " -" + name;
    return text;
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
    // Starts updateGlimora and ends it once it has checked the server:
    // by then it has dealt with what the killed update left.
    void startUpdaterAgain() {
        const int checksBefore = site.controlFileRequests();
        TRunningProgram updater(installation.bin + "/updateGlimora",
                                {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + runtime.path()});
        ASSERT_TRUE(eventually([&] { return site.controlFileRequests() > checksBefore; }));
    }
    bool glimoraStarts() {
        TRunningProgram glimora(installation.bin + "/glimora");
        return eventually([&] { return installation.startsLogged() > 0; });
    }
};

}  // namespace

TEST(InterruptedUpdate, AKillAtAnyStepEndsInExactlyTheOldOrTheNewRelease) {
    // The release without interruption, for comparison.
    KilledUpdate whole;
    ASSERT_EQ(whole.updateKilledAt("1000"), 0);
    const auto newReleaseInstalled = snapshot(whole.installation.bin, NotPartOfAnyRelease);

    std::vector<std::string> steps{"journal"};
    for (int k = 1; k <= 20; ++k) steps.push_back(std::to_string(k));
    bool sawOld = false, sawNew = false, finishedUnkilled = false;
    for (const std::string& step : steps) {
        KilledUpdate update;
        const auto oldRelease = snapshot(update.installation.bin, NotPartOfTheRelease);
        const int status = update.updateKilledAt(step);
        if (WIFEXITED(status)) {
            ASSERT_EQ(WEXITSTATUS(status), 0) << step;
            finishedUnkilled = true;  // past the last step: done
            break;
        }
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << step;
        ASSERT_TRUE(std::filesystem::exists(update.installation.bin + "/glimora")) << step;

        update.startUpdaterAgain();
        const auto after = snapshot(update.installation.bin, NotPartOfTheRelease);
        const bool isOld = after == oldRelease;
        const bool isNew = snapshot(update.installation.bin, NotPartOfAnyRelease) == newReleaseInstalled;
        EXPECT_TRUE(isOld || isNew) << "killed at step " << step << ": differs from the old release in"
                                    << differences(after, oldRelease);
        // Once the replacement has committed, it stays committed.
        EXPECT_FALSE(isOld && sawNew) << step;
        sawOld |= isOld;
        sawNew |= isNew;
        EXPECT_FALSE(hasUpdateLeftovers(update.installation.bin)) << step;
        EXPECT_EQ(webupdate::TWebUpdate::installedVersion(update.installation.bin), isNew ? "5.2" : "5.1") << step;
        EXPECT_TRUE(update.glimoraStarts()) << step;
        // What was done is logged: the journal finished, or (killed before
        // the journal counted or after it went) the staging folder removed.
        const std::string log = readAll(update.installation.bin + "/WUPDATE.LOG");
        const bool journalFinished = log.find(isNew ? "was completed" : "was rolled back") != std::string::npos;
        EXPECT_TRUE(journalFinished || log.find("Removed the leftover staging folder") != std::string::npos)
            << step << ": " << log;
    }
    EXPECT_TRUE(sawOld && sawNew && finishedUnkilled);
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
                                     "XDG_CONFIG_HOME=" + home.path(), "XDG_RUNTIME_DIR=" + update.runtime.path()});
    EXPECT_TRUE(eventually([&] { return !hasUpdateLeftovers(update.installation.bin); }));
    EXPECT_EQ(snapshot(update.installation.bin, NotPartOfTheRelease), before);
    EXPECT_NE(readAll(update.installation.bin + "/WUPDATE.LOG").find("was rolled back"), std::string::npos);
}
