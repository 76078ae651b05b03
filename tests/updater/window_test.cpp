// The update window on Qt's offscreen platform, against a release on a
// loopback server.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <fcntl.h>
#include <sys/stat.h>

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <memory>

#include "platform/rtl/SysUtils.h"
#include "support/EnvGuard.h"
#include "support/TempDir.h"
#include "support/UpdateRelease.h"
#include "updater/Unit1.h"
#include "updater/UpdaterTestSupport.h"

using namespace testsupport;

namespace {

const char* const Caption = "Vantorell Glimora Software Update";

// A gzip tar release of two files. The program file is the bytes at GLIMORA_STANDIN with "new"
// appended, mode 0755 so it stays executable. The readme holds "new readme", which tests compare
// with the installed file to see whether an update landed.
std::string newRelease() {
    return tarGz({fileEntry("glimora", readAll(GLIMORA_STANDIN) + "new", 0755), fileEntry("readme.txt", "new readme")});
}

// Members are built in declaration order, so site exists and site.keys is ready when installation
// is constructed from it. Each test gets its own site and installation.
class UpdateWindow : public ::testing::Test {
protected:
    // A QApplication must exist before any widget is made, so the fixture sets it up here, before
    // any test body opens a window.
    UpdateWindow() { offscreenApplication(); }

    // Makes and shows a window for the fixture's installation and the site's control URL.
    // restartApp fills the fourth option field, and lowSpeedTimeSeconds goes to WebUpdate1 before
    // show(), so it is in place for the check that follows. The other option fields stay empty or
    // false.
    std::unique_ptr<TGlimoraUpdate> openWindow(bool restartApp = false, int lowSpeedTimeSeconds = 2) {
        auto window = std::make_unique<TGlimoraUpdate>(
            TUpdaterOptions{installation.bin, site.controlUrl(), "updateGlimora.pub", restartApp, "", false, "", "",
                            ""});
        window->WebUpdate1.LowSpeedTimeSeconds = lowSpeedTimeSeconds;
        window->show();
        return window;
    }
    // Pumps events until the window sets appstarted, the sign the tests use that the check or the
    // startup step has ended. It returns false if waitWithEvents gives up first.
    static bool checked(const TGlimoraUpdate& window) {
        return waitWithEvents([&] { return window.appstarted; });
    }
    // Presses "Update and Restart": whether the update was installed, once
    // it has ended.
    static std::optional<bool> update(TGlimoraUpdate& window) {
        // This stays empty unless updateFinished fires, so an empty result means the wait ran out
        // before the update ended.
        std::optional<bool> installed;
        // A context object for the connection. The connection dies with it at return, so a later
        // updateFinished cannot write into the installed variable after it is gone.
        const QObject watching;
        QObject::connect(&window, &TGlimoraUpdate::updateFinished, &watching, [&](bool ok) { installed = ok; });
        window.spSkinXFormButton2->click();
        waitWithEvents([&] { return installed.has_value(); });
        return installed;
    }
    // The window of an update that failed at once: staging in a folder that
    // does not exist fails as an unwritable one does, even for root.
    std::unique_ptr<TGlimoraUpdate> failedUpdateWindow() {
        site.publish("5.2", newRelease());
        auto window = openWindow();
        // Set after the check but before the click. The relative name is taken under
        // installation.bin, as the failure text in unwritableFailure shows.
        window->WebUpdate1.TempDirectory = "missing";
        EXPECT_TRUE(checked(*window));
        EXPECT_EQ(update(*window), false);
        return window;
    }
    // The text expected for the failure above. logFolder is the program folder normally, and the
    // state folder when the program folder cannot take the log.
    std::string unwritableFailure(const std::string& logFolder) const {
        return "The update could not be installed: the folder " + installation.bin +
               "/missing cannot be written. The log is in " + logFolder;
    }
    // The button must be both disabled and drawn at half opacity. Rounding opacity × 255 lets the
    // float value match: opacity 0.5 gives 127.5, which qRound turns into 128.
    static bool buttonLooksDisabled(const TGlimoraUpdate& window) {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(window.spSkinXFormButton2->graphicsEffect());
        return !window.spSkinXFormButton2->isEnabled() && effect && qRound(effect->opacity() * 255) == 128;
    }

    TUpdateSite site;
    TInstallation installation{site.keys};
};

}  // namespace

TEST_F(UpdateWindow, ChecksWithTheBusySignAndStopsTheCheckWhenClosed) {
    site.publish("5.2", newRelease());
    site.server.serve(ControlPath, std::string(64, 'x'), LoopbackHttpServer::Delivery::ShortThenSilence, 0);  // never answers
    // The download would wait ten minutes on its own: only the close ends it.
    auto window = openWindow(false, 600);
    EXPECT_EQ(window->windowTitle(), Caption);
    EXPECT_EQ(window->spSkinShadowLabel10->text(), "Checking fo new software...");
    // The short window is 518 by 65 while the check runs.
    EXPECT_EQ(window->height(), 65);
    EXPECT_EQ(window->width(), 518);
    EXPECT_TRUE(window->JvGIFAnimator1->isVisible());
    EXPECT_FALSE(window->spSkinShadowLabel11->isVisible());
    EXPECT_FALSE(window->Image1->isVisible());
    EXPECT_FALSE(window->spSkinGauge1->isVisible());
    EXPECT_EQ(window->spSkinGauge1->format(), "Downloading");
    EXPECT_TRUE(buttonLooksDisabled(*window));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    const QRect screen = window->screen()->geometry();
    // Centred horizontally with integer division: on a 1920-wide screen, x is (1920 − 518) / 2 =
    // 701.
    EXPECT_EQ(window->x(), (screen.width() - 518) / 2);

    // Waits until the request has reached the server, so the close below happens while the check
    // is really under way.
    ASSERT_TRUE(waitWithEvents([&] { return site.controlFileRequests() == 1; }));
    QElapsedTimer closing;
    closing.start();
    window.reset();  // returns only once the check thread is gone
    // 30 s is far below the 600 s low-speed time. Passing means the close ended the check, not a
    // timeout.
    EXPECT_LT(closing.elapsed(), 30000) << "closing did not stop the check";
    // Still one request: closing the window did not make the check retry.
    EXPECT_EQ(site.controlFileRequests(), 1);
}

TEST_F(UpdateWindow, NoNewerReleaseShowsTheLatestVersionText) {
    // Publishing 5.1 counts as nothing newer here, as the expected status text shows.
    site.publish("5.1", newRelease());
    auto window = openWindow();
    ASSERT_TRUE(checked(*window));
    EXPECT_EQ(window->windowTitle(), Caption);
    EXPECT_EQ(window->spSkinShadowLabel10->text(), "You are using the latest version of Vantorell Glimora");
    EXPECT_EQ(window->height(), 65);
    EXPECT_FALSE(window->JvGIFAnimator1->isVisible());
    EXPECT_FALSE(window->spSkinShadowLabel11->isVisible());
    EXPECT_FALSE(window->Image1->isVisible());
    EXPECT_TRUE(buttonLooksDisabled(*window));
    EXPECT_EQ(installation.startsLogged(), 0);  // no restartapp: nothing started
}

TEST_F(UpdateWindow, AFailedCheckSaysSoInsteadOfClaimingTheLatestVersion) {
    site.publish("5.2", newRelease());
    // Junk served at the signature's path makes the check fail, though a newer release is
    // published.
    site.server.serve(std::string(ControlPath) + ".sig", std::string(64, 'x'));
    auto window = openWindow();
    ASSERT_TRUE(checked(*window));
    EXPECT_EQ(window->windowTitle(), Caption);
    EXPECT_EQ(window->spSkinShadowLabel10->text(), "Could not check for new software");
    EXPECT_EQ(window->height(), 65);
    EXPECT_TRUE(buttonLooksDisabled(*window));
}

// The short window once showed a frame open at the bottom, a bare left
// side and a status line off the window's middle.
TEST_F(UpdateWindow, TheShortWindowIsFramedAllRoundWithItsPictureAndACentredStatusLine) {
    site.publish("5.2", newRelease());
    site.server.serve(std::string(ControlPath) + ".sig", std::string(64, 'x'));
    auto window = openWindow();
    ASSERT_TRUE(checked(*window));
    ASSERT_EQ(window->height(), 65);
    // grab() renders the window into a pixmap, whose pixels are compared with the window's
    // background colour.
    const QImage shown = window->grab().toImage();
    const QColor background = window->palette().color(QPalette::Window);
    // QRect's bottom() and right() are inclusive, hence the <= in both loops. The lambda is true
    // as soon as one pixel in the area is not background.
    auto drawnIn = [&](const QRect& area) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (shown.pixelColor(x, y) != background) return true;
        return false;
    };
    const int middle = shown.width() / 2;
    // Thin strips across each edge: 1 by 4 at the middle column for the top and bottom, and 4 by 1
    // at row 32 (about half of 65) for the sides.
    EXPECT_TRUE(drawnIn(QRect(middle, shown.height() - 4, 1, 4))) << "bottom edge";
    EXPECT_TRUE(drawnIn(QRect(middle, 0, 1, 4))) << "top edge";
    EXPECT_TRUE(drawnIn(QRect(0, 32, 4, 1))) << "left edge";
    EXPECT_TRUE(drawnIn(QRect(shown.width() - 4, 32, 4, 1))) << "right edge";
    // A 48-pixel square from (8, 8) spans rows 8 to 55 of the 65-row window.
    EXPECT_TRUE(drawnIn(QRect(8, 8, 48, 48))) << "picture at the left";
    const QRect status = window->spSkinShadowLabel10->geometry();
    // The status line, the button and the busy sign share one centre column.
    EXPECT_EQ(status.center().x(), window->spSkinXFormButton2->geometry().center().x());
    EXPECT_EQ(status.center().x(), window->JvGIFAnimator1->geometry().center().x());
    // The margin of 1 allows for the odd height: 65 / 2 is 32 by integer division, while a centred
    // label's centre may fall on row 32 or 33.
    EXPECT_NEAR(status.center().y(), window->height() / 2, 1);
}

TEST_F(UpdateWindow, ANewerReleaseShowsItsNotesAsPlainTextAndEnablesTheButton) {
    // The notes carry markup, CRLF line ends, a bell character and a tab, to show how the memo
    // cleans them.
    site.publish("5.2", newRelease(), "<b>Faster</b> saving\r\nbell\x07 and\ttab\r\n");
    auto window = openWindow();
    ASSERT_TRUE(checked(*window));
    EXPECT_EQ(window->windowTitle(), "Vantorell Glimora Software Update Available");
    EXPECT_EQ(window->spSkinShadowLabel10->text(), "A version 5.2 of Vantorell Glimora is available!");
    // Plain text, so markup in a version string is shown and not rendered.
    EXPECT_EQ(window->spSkinShadowLabel10->textFormat(), Qt::PlainText);
    // CRLF becomes "\n", the trailing line end goes, the bell is dropped, the tab becomes a space,
    // and the markup stays literal.
    EXPECT_EQ(window->JvMemo1->toPlainText(), "<b>Faster</b> saving\nbell and tab");
    EXPECT_TRUE(window->JvMemo1->isReadOnly());
    EXPECT_TRUE(window->spSkinShadowLabel11->isVisible());
    EXPECT_EQ(window->spSkinShadowLabel11->text(), "Release Notes:");
    EXPECT_TRUE(window->Image1->isVisible());
    EXPECT_TRUE(window->spSkinXFormButton2->isEnabled());
    EXPECT_EQ(window->spSkinXFormButton2->graphicsEffect(), nullptr);
    EXPECT_EQ(window->spSkinXFormButton2->text(), "Update and Restart");
    // The window grows from 65 to 532 pixels to hold the notes.
    EXPECT_EQ(window->height(), 532);
    const double screenHeight = window->screen()->geometry().height();
    // Vertically centred on the new height, half of which is 266. On a 1081-high screen, 540.5 −
    // 266 = 274.5 rounds half-even to 274.
    EXPECT_EQ(window->y(), rtl::roundHalfEven(screenHeight / 2 - 266));
}

TEST_F(UpdateWindow, ALaterActivationStartsNoSecondCheck) {
    site.publish("5.1", newRelease());
    auto window = openWindow();
    ASSERT_TRUE(checked(*window));
    // FormActivate is called directly as well as through a real activation, so both ways of
    // activating are covered.
    window->FormActivate();
    window->activateWindow();
    // The condition is never true, so this just pumps events for 300 ms.
    waitWithEvents([] { return false; }, 300);
    EXPECT_EQ(site.controlFileRequests(), 1);
}

TEST_F(UpdateWindow, TheButtonInstallsTheReleaseRestartsGlimoraAndCloses) {
    site.publish("5.2", newRelease());
    // The program runs from the installation with the environment variable that makes it log its
    // starts to installation.standInLog.
    TRunningProgram running(installation.bin + "/glimora", {"GLIMORA_STANDIN_LOG=" + installation.standInLog});
    ASSERT_TRUE(eventually([&] { return installation.startsLogged() == 1; }));
    auto window = openWindow();
    ASSERT_TRUE(checked(*window));
    std::optional<bool> installed;
    QObject::connect(window.get(), &TGlimoraUpdate::updateFinished, [&](bool ok) { installed = ok; });

    window->spSkinXFormButton2->click();
    // Checked right after the click, before the update ends: the button is off and the gauge is
    // shown.
    EXPECT_TRUE(buttonLooksDisabled(*window));
    EXPECT_TRUE(window->spSkinGauge1->isVisible());
    ASSERT_TRUE(waitWithEvents([&] { return installed.has_value(); }));
    EXPECT_TRUE(*installed);
    // A successful update hides the window and ends the running program before the files are
    // replaced.
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(running.alive());
    EXPECT_EQ(readAll(installation.bin + "/readme.txt"), "new readme");
    EXPECT_EQ(webupdate::TWebUpdate::installedVersion(installation.bin), "5.2");
    // The second start is the restart with the new files.
    EXPECT_TRUE(eventually([&] { return installation.startsLogged() == 2; }));
    EXPECT_EQ(window->spSkinGauge1->value(), window->spSkinGauge1->maximum());
}

// The window once said only "The update could not be installed": it gives
// the reason the log gives, and where the log is.
TEST_F(UpdateWindow, AFailedUpdateShowsItsReasonAndTheLogAndGlimoraKeepsRunning) {
    // publish returns the control data. Giving its first file another SHA-256 and republishing
    // makes the archive fail its checksum.
    auto control = site.publish("5.2", newRelease());
    control.files[0].sha256 = webupdate::sha256Hex("other bytes");
    site.publishControl(control);
    TRunningProgram running(installation.bin + "/glimora");
    auto window = openWindow();
    ASSERT_TRUE(checked(*window));
    ASSERT_EQ(update(*window), false);
    const std::string log = readAll(installation.bin + "/WUPDATE.LOG");
    const std::string::size_type failed = log.find("Update failed: ");
    ASSERT_NE(failed, std::string::npos) << log;
    // 15 is the length of "Update failed: ", and the reason runs up to the next CRLF. So "Update
    // failed: X\r\n" yields "X".
    const std::string reason = log.substr(failed + 15, log.find("\r\n", failed) - failed - 15);
    EXPECT_TRUE(reason.starts_with("glimora-5.2.tar.gz does not match its SHA-256 sum")) << reason;
    EXPECT_EQ(window->spSkinShadowLabel10->text().toStdString(),
              "The update could not be installed: " + reason + ". The log is in " + installation.bin);
    const QString path = QString(SCREENSHOT_FOLDER) + "/updater-update-failed.png";  // kept for a look
    EXPECT_TRUE(window->grab().save(path)) << path.toStdString();
    // A failed update leaves the window open, hides the gauge, keeps the program running and
    // leaves the old files in place.
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->spSkinGauge1->isVisible());
    EXPECT_TRUE(running.alive());
    EXPECT_EQ(readAll(installation.bin + "/readme.txt"), "old readme");
}

TEST_F(UpdateWindow, ATricklingServerEndsTheCheckAtItsDeadline) {
    site.publish("5.2", newRelease());
    // One byte every half second: fast enough for any lowest speed, never done.
    site.server.serve(ControlPath, std::string(200, 'x'), LoopbackHttpServer::Delivery::Trickle);
    // Built by hand, not with openWindow, so CheckDeadlineSeconds is set before show() and the
    // timer starts just before the check.
    auto window = std::make_unique<TGlimoraUpdate>(
        TUpdaterOptions{installation.bin, site.controlUrl(), "updateGlimora.pub", false, "", false, "", "", ""});
    // The trickle passes any low-speed test, so only this 2 s deadline can end the check.
    window->WebUpdate1.CheckDeadlineSeconds = 2;
    QElapsedTimer checking;
    checking.start();
    window->show();
    ASSERT_TRUE(checked(*window));
    // The whole body would take 100 s: ending long before that is the
    // deadline's doing, however slowly a busy machine gets there.
    EXPECT_LT(checking.elapsed(), 30000);
    EXPECT_EQ(window->spSkinShadowLabel10->text(), "Could not check for new software");
    const std::string log = readAll(installation.bin + "/WUPDATE.LOG");
    EXPECT_NE(log.find("Check failed: "), std::string::npos) << log;
    // The log records both that the check failed and that it timed out.
    EXPECT_NE(log.find("timed out"), std::string::npos) << log;
}

TEST_F(UpdateWindow, TheGaugeSaysDownloadingBeforeTheFirstByteComes) {
    const std::string archive = newRelease();
    site.publish("5.2", archive);
    // The archive request is answered and then left silent. With a 600 s low-speed time, the
    // download stays open until the window goes.
    site.server.serve(site.archivePath("5.2"), archive, LoopbackHttpServer::Delivery::ShortThenSilence, 0);
    auto window = openWindow(false, 600);
    ASSERT_TRUE(checked(*window));
    window->spSkinXFormButton2->click();
    // Waits until the archive has been requested, so the gauge is read before any of its bytes
    // arrive.
    ASSERT_TRUE(waitWithEvents([&] { return site.server.wasRequested(site.archivePath("5.2")); }));
    EXPECT_TRUE(window->spSkinGauge1->isVisible());
    EXPECT_EQ(window->spSkinGauge1->text(), "Downloading");
    window.reset();  // stops the download
}

TEST_F(UpdateWindow, AnUnwritableFolderIsNamedInTheFailure) {
    const auto window = failedUpdateWindow();
    // Here the log stays in the program folder, so that folder is named as the log's place.
    EXPECT_EQ(window->spSkinShadowLabel10->text().toStdString(), unwritableFailure(installation.bin));
    EXPECT_EQ(readAll(installation.bin + "/readme.txt"), "old readme");
}

// Another update that started since the window's check (another user's,
// say) is named in the failure, not hidden behind a bare "could not be
// installed"; the button stays off.
TEST_F(UpdateWindow, AnotherUpdateStartedSinceTheCheckIsNamedInTheFailure) {
    site.publish("5.2", newRelease());
    auto window = openWindow();
    ASSERT_TRUE(checked(*window));
    ASSERT_TRUE(window->spSkinXFormButton2->isEnabled());
    // Holding the staging folder while the window waits makes the click find the folder taken,
    // after a check that saw it free.
    const webupdate::TStagingFolder running(installation.bin);  // held, as a running update holds it
    std::optional<bool> installed;
    QObject::connect(window.get(), &TGlimoraUpdate::updateFinished, [&](bool ok) { installed = ok; });
    window->spSkinXFormButton2->click();
    ASSERT_TRUE(waitWithEvents([&] { return installed.has_value(); }));
    EXPECT_FALSE(*installed);
    EXPECT_EQ(window->spSkinShadowLabel10->text().toStdString(),
              "The update could not be installed. Another update of " + installation.bin +
                  " is in progress. The log is in " + installation.bin);
    EXPECT_TRUE(buttonLooksDisabled(*window));
    const QString path = QString(SCREENSHOT_FOLDER) + "/updater-another-update.png";  // kept for a look
    EXPECT_TRUE(window->grab().save(path)) << path.toStdString();
    // The archive was never requested: the held folder stopped the update before any download.
    EXPECT_FALSE(site.server.wasRequested(site.archivePath("5.2")));
    EXPECT_EQ(readAll(installation.bin + "/readme.txt"), "old readme");
}

// Where the program folder cannot take the log, the log goes to the
// user's state folder, and a failure shown in the window says so. A FIFO a
// member put in the log's place held every start that logs; here the test
// holds its reading end open, so that the old open could not wait on it
// but wrote the lines into it: nothing is written to it now, and it stays.
TEST_F(UpdateWindow, AFailureNamesTheStateFolderWhereTheLogWent) {
    const std::string logPath = installation.bin + "/WUPDATE.LOG";
    // Each case puts something other than a regular file at the log's path, which sends the log to
    // the state folder.
    struct Case {
        const char* what;
        std::function<void()> put;
    };
    const Case cases[] = {
        // No log line can go to a folder, even for root.
        {"a folder", [&] { std::filesystem::create_directory(logPath); }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(logPath.c_str(), 0666), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case left at the log's path.
        std::filesystem::remove_all(logPath);
        c.put();
        const bool fifo = std::filesystem::is_fifo(logPath);
        // A non-blocking open of the read end returns at once with no writer. Once it is open, a
        // writer's open would not block, so any line written would be readable below.
        const int reader = fifo ? ::open(logPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        // A fresh state folder for each case, named through XDG_STATE_HOME for the rest of the
        // iteration. The log then goes under its "vantorell" subfolder.
        TempDir state("state");
        const EnvGuard stateHome("XDG_STATE_HOME", state.path());
        const std::string logFolder = state.path() + "/vantorell";
        // Without a control file, the first window's check fails.
        site.server.remove(ControlPath);
        {  // the check, with nothing published yet
            auto window = openWindow();
            ASSERT_TRUE(checked(*window));
            EXPECT_EQ(window->spSkinShadowLabel10->text().toStdString(),
                      "Could not check for new software. The log is in " + logFolder);
        }
        {  // the update
            // failedUpdateWindow publishes 5.2 again, so this check finds a newer release.
            const auto window = failedUpdateWindow();
            EXPECT_EQ(window->spSkinShadowLabel10->text().toStdString(), unwritableFailure(logFolder));
            const QString path = QString(SCREENSHOT_FOLDER) + "/updater-update-failed-log-elsewhere.png";
            EXPECT_TRUE(window->grab().save(path)) << path.toStdString();  // kept for a look
        }
        // Both failures are logged in the state folder.
        const std::string log = readAll(logFolder + "/WUPDATE.LOG");
        EXPECT_NE(log.find("Check failed: "), std::string::npos) << log;
        EXPECT_NE(log.find("Update failed: The folder " + installation.bin + "/missing cannot be written"),
                  std::string::npos)
            << log;
        if (reader >= 0) {
            char byte;
            // With O_NONBLOCK, read returns 0 only when no writer holds the FIFO and no bytes are
            // waiting. Data would return 1, and a writer still open would give -1.
            EXPECT_EQ(::read(reader, &byte, 1), 0) << "a line went into the FIFO";
            ::close(reader);
        }
        struct stat info {};
        // lstat, so a link is not followed: what sits at the log's path is still what the case put
        // there.
        ASSERT_EQ(::lstat(logPath.c_str(), &info), 0);
        EXPECT_EQ(fifo, S_ISFIFO(info.st_mode));
    }
}

TEST_F(UpdateWindow, AStartupFailureIsShownInsteadOfACheck) {
    site.publish("5.2", newRelease());
    // Passed as the fifth option field, so it is shown instead of any check. The fourth field,
    // true, still asks for a restart.
    const std::string failure = "The lock file /home/u/.cache/vantorell-locks/x.lock cannot be made: Permission denied";
    auto window = std::make_unique<TGlimoraUpdate>(
        TUpdaterOptions{installation.bin, site.controlUrl(), "updateGlimora.pub", true, failure, false, "", "", ""});
    window->show();
    waitWithEvents([] { return false; }, 300);
    // appstarted is set even though no check ran.
    EXPECT_TRUE(window->appstarted);
    EXPECT_EQ(window->spSkinShadowLabel10->text().toStdString(), failure);
    EXPECT_FALSE(window->JvGIFAnimator1->isVisible());
    EXPECT_TRUE(buttonLooksDisabled(*window));
    // No request for the control file: the startup failure replaced the check.
    EXPECT_EQ(site.controlFileRequests(), 0);
    // Asked to give glimora back, it does so even though it cannot update.
    EXPECT_TRUE(eventually([&] { return installation.startsLogged() == 1; }));
}

namespace {

// What a person sees of the status line: the window's picture, kept for a
// look, and whether any text runs to an edge of the line (cut there).
bool textReachesAnEdge(QLabel& status) {
    // Checks the outer rows and columns of the label's picture. A pixel that differs from the
    // background there means text runs to that edge.
    const QImage shown = status.grab().toImage();
    const QColor background = status.palette().color(QPalette::Window);
    const auto ink = [&](int x, int y) { return shown.pixelColor(x, y) != background; };
    for (int x = 0; x < shown.width(); ++x)
        if (ink(x, 0) || ink(x, shown.height() - 1)) return true;
    for (int y = 0; y < shown.height(); ++y)
        if (ink(0, y) || ink(shown.width() - 1, y)) return true;
    return false;
}

// Any non-background pixel at all. This keeps the edge test from passing on a label that drew
// nothing.
bool hasText(QLabel& status) {
    const QImage shown = status.grab().toImage();
    const QColor background = status.palette().color(QPalette::Window);
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixelColor(x, y) != background) return true;
    return false;
}

}  // namespace

// The longest texts, with a long program folder and a log in a user's state
// folder, once lost their first and last lines (and the end of the log
// folder's name) to a status line of fixed height. Every text is shown
// whole: the status line takes the lines its text needs, breaks a path
// wider than a line inside it, and overlaps nothing else.
TEST_F(UpdateWindow, EveryStatusTextIsShownWholeWithLongPaths) {
    // A long folder under the installation makes every path in the texts wider than the status
    // line.
    TInstallation longInstallation(site.keys,
                                   "opt/vantorell-glimora-photo-correction-suite-for-every-user-of-this-workstation/bin");
    TempDir state("state");
    const std::string stateHome = state.path() + "/home/first.last/.local/state";
    const EnvGuard stateHomeGuard("XDG_STATE_HOME", stateHome);
    const std::string logFolder = stateHome + "/vantorell";
    const std::string& bin = longInstallation.bin;
    // A folder in the log's place: the log goes to the state folder.
    std::filesystem::create_directory(bin + "/WUPDATE.LOG");

    const auto open = [&](bool interruptedUpdateWaits, const std::string& updateInTheWay = "",
                          const std::string& journalKept = "") {
        // The nine leading fields are the usual ones. The three situations and the recovery log,
        // in the state folder, are set by name below.
        TUpdaterOptions options{bin, site.controlUrl(), "updateGlimora.pub", false, "", false, "", "", ""};
        options.interruptedUpdateWaits = interruptedUpdateWaits;
        options.updateInTheWay = updateInTheWay;
        options.journalKept = journalKept;
        options.recoveryLogFile = logFolder + "/WUPDATE.LOG";
        auto window = std::make_unique<TGlimoraUpdate>(options);
        window->WebUpdate1.LowSpeedTimeSeconds = 2;
        window->show();
        return window;
    };
    // A staging folder that cannot be opened, given as the text of an update in the way. It holds
    // the long path mid-sentence.
    const std::string inTheWay = "The staging folder " + bin +
                                 "/.wupdate-Dl0Kil cannot be opened: Permission denied. It belongs to first.last: an "
                                 "update by first.last may still be working in it, or one that was ended left it "
                                 "there, and then first.last's or an administrator's next start of updateGlimora or "
                                 "glimora clears it";
    const std::string journalKept = "The update journal " + bin +
                                    "/.wupdate-journal of an interrupted update is kept for first.last, who wrote the "
                                    "journal, or an administrator to examine: files it names are not proven to be "
                                    "the update's, and they stay as they are. No update is installed over it until "
                                    "then";
    struct Case {
        const char* name;
        std::function<std::unique_ptr<TGlimoraUpdate>()> show;
        std::string text;
    };
    // Each case returns a shown window, and its status text must equal the case's text exactly.
    const Case cases[] = {
        {"update-failed",
         [&] {
             site.publish("5.2", newRelease());
             // The same steps as failedUpdateWindow, against the long installation and its
             // state-folder log.
             auto window = open(false);
             window->WebUpdate1.TempDirectory = "missing";
             EXPECT_TRUE(checked(*window));
             std::optional<bool> installed;
             QObject::connect(window.get(), &TGlimoraUpdate::updateFinished, [&](bool ok) { installed = ok; });
             window->spSkinXFormButton2->click();
             EXPECT_TRUE(waitWithEvents([&] { return installed.has_value(); }));
             return window;
         },
         "The update could not be installed: the folder " + bin + "/missing cannot be written. The log is in " +
             logFolder},
        {"check-failed",
         [&] {
             // Removing the control file makes the check fail.
             site.server.remove(ControlPath);
             auto window = open(false);
             EXPECT_TRUE(checked(*window));
             return window;
         },
         "Could not check for new software. The log is in " + logFolder},
        {"interrupted-update",
         [&] {
             // The flag for a waiting interrupted update. Its text is shown after 300 ms of
             // events, with no check awaited.
             auto window = open(true);
             waitWithEvents([] { return false; }, 300);
             return window;
         },
         "An interrupted update waits for someone who can write the folder " + bin + ". The log is in " + logFolder},
        {"update-in-the-way",
         [&] {
             auto window = open(false, inTheWay);
             waitWithEvents([] { return false; }, 300);
             return window;
         },
         inTheWay + ". The log is in " + logFolder},
        {"journal-kept",
         [&] {
             auto window = open(false, "", journalKept);
             waitWithEvents([] { return false; }, 300);
             return window;
         },
         journalKept + ". The log is in " + logFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto window = c.show();
        QLabel& status = *window->spSkinShadowLabel10;
        // ASSERT ends the whole test at the first case whose text differs, so later cases are not
        // judged against a wrong text.
        ASSERT_EQ(status.text().toStdString(), c.text);
        const QString path = QString(SCREENSHOT_FOLDER) + "/updater-long-" + c.name + ".png";
        EXPECT_TRUE(window->grab().save(path)) << path.toStdString();

        EXPECT_TRUE(hasText(status));
        EXPECT_FALSE(textReachesAnEdge(status));
        // At least as many lines as the text is wide, each of them whole.
        const QFontMetrics metrics(status.font());
        // Ceiling division of the text's single-line width by the label width. 1250 pixels of text
        // in a 500-pixel label gives (1250 + 499) / 500 = 3 lines.
        const int lines = (metrics.horizontalAdvance(status.text()) + status.width() - 1) / status.width();
        // The label must be at least that many font lines tall: 3 lines of 17 pixels need 51.
        EXPECT_GE(status.height(), lines * metrics.height()) << lines << " lines";
        // The label lies wholly inside the window, so no line is cut off by the window's edge.
        EXPECT_TRUE(window->rect().contains(status.geometry()));
        const std::pair<const char*, const QWidget*> others[] = {
            {"notes caption", window->spSkinShadowLabel11}, {"notes", window->JvMemo1},
            {"picture", window->Image1},                     {"button", window->spSkinXFormButton2},
            {"gauge", window->spSkinGauge1},                 {"busy sign", window->JvGIFAnimator1}};
        for (const auto& [name, other] : others) {
            // A widget counts only if it is visible and inside the window. A hidden one, or one
            // placed outside, can overlap the status line without being seen.
            const bool shown = other->isVisible() && window->rect().intersects(other->geometry());
            EXPECT_FALSE(shown && other->geometry().intersects(status.geometry())) << name;
        }
    }
}
