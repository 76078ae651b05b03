// Screenshots of the editor's controls in their states, under a window
// manager as a person sees them, driven by real clicks and keys: the colour
// section with a switch off and its lock on, the work view during a run,
// the colour management section switched off, the about box, the open
// dialog and the window at its smallest size. The program can check a few
// things for itself; the rest is for a person to look at.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "SettingsAndPhotos.h"
#include "XProgram.h"
#include "support/TempDir.h"

namespace {

using glimoratest::Glimora;
using glimoratest::WindowManager;
using glimoratest::XServer;
using glimoratest::screenshotFolder;
using glimoratest::Tplace;
using glimoratest::placeOf;

class GlimoraLooksTest : public ::testing::Test {
protected:
    testsupport::TempDir dir{"glimora-looks"};
};

TEST_F(GlimoraLooksTest, ScreenshotsOfTheControlsInTheirStates) {
    // Large enough for a run to last while the screen is taken.
    glimoratest::makeScenicPhoto(dir.file("a.jpg"), "4000x3000");
    const std::string folder = screenshotFolder();
    XServer x(1920, 1080);
    WindowManager manager(x, dir.path());
    Glimora glimora(x, dir, {"a.jpg"});
    ASSERT_TRUE(glimora.waitForFirstPhoto()) << glimora.errors();
    ASSERT_TRUE(manager.running()) << "no window manager";

    const auto placeNow = [&](const QString& name) {
        std::optional<Tplace> place;
        glimora.waitForState([&](const QJsonObject& s) { return (place = placeOf(s, name)).has_value(); });
        return place;
    };
    const auto clickAt = [&](const QString& name) {
        const auto place = placeNow(name);
        ASSERT_TRUE(place.has_value()) << name.toStdString() << " is not on the screen";
        ASSERT_TRUE(x.click(place->x + place->width / 2, place->y + std::min(place->height / 2, 14)));
    };
    const auto runs = [&] { return glimora.state()["processRuns"].toInt(); };
    const auto waitForRuns = [&](int count) {
        return glimora.waitForState([&](const QJsonObject& s) { return s["processRuns"].toInt() >= count; });
    };
    const auto pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    // A section opens or closes, and the sections below it move: a place is
    // read only from the state written after that.
    const auto sectionOpen = [&](const char* section, bool open) {
        return glimora.waitForState([&](const QJsonObject& s) {
            const auto place = placeOf(s, QString("section_") + section);
            return place && (place->height > 34) == open;
        });
    };

    // Colour off (shown pressed) and the colour lock on.
    clickAt("section_color");
    ASSERT_TRUE(sectionOpen("color", true));
    int before = runs();
    clickAt("BitmapStateButton27");
    ASSERT_TRUE(waitForRuns(before + 1));
    clickAt("lock_color");
    pause(700);
    ASSERT_TRUE(x.screenshot(folder + "/looks-colour-off-lock-on.png"));

    // During a run: the status box, the column and Save disabled.
    before = runs();
    clickAt("BitmapStateButton27");
    ASSERT_TRUE(x.screenshot(folder + "/looks-work-view-during-a-run.png"));
    ASSERT_TRUE(waitForRuns(before + 1));
    EXPECT_TRUE(glimora.state()["saveEnabled"].toBool());
    clickAt("section_color");
    ASSERT_TRUE(sectionOpen("color", false));

    // Conversion to the output profile off: its choices greyed.
    clickAt("section_colormanagement");
    ASSERT_TRUE(sectionOpen("colormanagement", true));
    pause(700);
    ASSERT_TRUE(x.screenshot(folder + "/looks-colour-management-off.png"));
    clickAt("section_colormanagement");
    ASSERT_TRUE(sectionOpen("colormanagement", false));

    // The about box, from the help menu; keys go to it once it has the focus.
    clickAt("ToolButton5");
    clickAt("about");
    ASSERT_TRUE(x.waitForFocus("^About Glimora")) << "no about box";
    pause(700);
    ASSERT_TRUE(x.screenshot(folder + "/looks-about-box.png"));
    ASSERT_TRUE(x.key("Escape"));
    ASSERT_TRUE(x.waitForShownWindows("^About Glimora", 0));

    // The open dialog.
    ASSERT_TRUE(x.waitForFocus("^GLIMORA PRO$"));
    ASSERT_TRUE(x.key("ctrl+o"));
    ASSERT_TRUE(x.waitForFocus("^Open photos")) << "Ctrl+O opened no file dialog";
    pause(700);
    ASSERT_TRUE(x.screenshot(folder + "/looks-open-dialog.png"));
    ASSERT_TRUE(x.key("Escape"));
    ASSERT_TRUE(x.waitForShownWindows("^Open photos", 0));

    // The smallest window the program allows: the tool column gives way
    // and its toggle says it can be shown.
    const std::string windows = glimoratest::toolOutput(
        {glimoratest::XdotoolPath, "search", "--onlyvisible", "--name", "GLIMORA PRO"}, x.env());
    const std::string window = windows.substr(0, windows.find('\n'));
    ASSERT_FALSE(window.empty());
    glimoratest::toolOutput({glimoratest::XdotoolPath, "windowsize", window, "1015", "680"}, x.env());
    ASSERT_TRUE(glimora.waitForState([](const QJsonObject& s) { return s["width"].toInt() == 1015; }));
    pause(700);
    ASSERT_TRUE(x.screenshot(folder + "/looks-smallest-window.png"));
    const QJsonObject state = glimora.state();
    EXPECT_EQ(state["height"].toInt(), 680);
    EXPECT_FALSE(state["toolColumnVisible"].toBool());
    EXPECT_EQ(state["toolsToggleText"].toString().toStdString(), "Show photo editing tools");

    glimora.process().signal(SIGTERM);
    const auto status = glimora.process().wait(glimoratest::HangGuard);
    ASSERT_TRUE(status.has_value() && WIFEXITED(*status)) << glimora.errors();
    std::printf("screenshots: %s/looks-*.png\n", folder.c_str());
}

}  // namespace
