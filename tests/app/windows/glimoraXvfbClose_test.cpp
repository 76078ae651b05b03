// Closing the editor while its tool windows are open, on a real X server
// with a window manager: the main window closed as the window manager
// closes it (Alt+F4, its close button), or the program asked to end by
// SIGTERM or SIGINT. Whatever tool windows are shown, and in whatever order
// they were opened, the program must end with status 0 and no window left,
// its settings written. Which window Qt closes first when the program quits
// differs from one start to the next, so each case runs a few rounds, each
// round one start of the program.
#include <gtest/gtest.h>

#include <QJsonObject>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "SettingsAndPhotos.h"
#include "XProgram.h"
#include "support/TempDir.h"

namespace {

using glimoratest::Glimora;
using glimoratest::placeOf;
using glimoratest::Tplace;
using glimoratest::XServer;

enum class Tool { Loupe, Equaliser, Histogram, ColourPicker, TemplatesManager };
enum class Ending { AltF4, CloseButton, Sigterm, Sigint, AltF4ThenSigterm };

struct CloseCase {
    const char* name;
    // Opened in this order. The loupe comes after the windows opened by the
    // bottom bar's buttons, since it sits over them.
    std::vector<Tool> tools;
    Ending ending;
    int rounds;
};

void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

// The names of the program's windows on the screen.
std::string shownWindowNames(const XServer& x) {
    std::istringstream ids(x.shownWindows("^glimora$", "--class"));
    std::string names;
    for (std::string id; std::getline(ids, id);)
        names += " \"" + glimoratest::toolOutput({glimoratest::XdotoolPath, "getwindowname", id}, x.env()) + "\"";
    return names.empty() ? " none" : names;
}

class GlimoraCloseTest : public ::testing::TestWithParam<CloseCase> {
protected:
    // One start of the program: a photo, the tool windows, the ending.
    void runRound(const XServer& x, const CloseCase& c) {
        testsupport::TempDir dir{"glimora-xvfb-close"};
        glimoratest::makePhoto(dir.file("a.jpg"), "600x400");
        Glimora glimora(x, dir, {"a.jpg"});
        ASSERT_TRUE(glimora.waitForFirstPhoto()) << glimora.errors();
        const auto settled = [](const QJsonObject& s) { return !s["busy"].toBool(); };
        ASSERT_TRUE(glimora.waitForState(settled));
        ASSERT_TRUE(x.waitForShownWindows("^GLIMORA PRO$", 1));
        std::string window = x.shownWindows("^GLIMORA PRO$");
        window = window.substr(0, window.find('\n'));

        const auto clickOn = [&](const QString& name) {
            std::optional<Tplace> place;
            ASSERT_TRUE(glimora.waitForState([&](const QJsonObject& s) { return (place = placeOf(s, name)).has_value(); }))
                << name.toStdString() << " is not on the screen";
            ASSERT_TRUE(x.click(place->centreX(), place->y + std::min(place->height / 2, 14)));
        };
        for (const Tool tool : c.tools) {
            switch (tool) {
                case Tool::Loupe:
                    ASSERT_TRUE(x.keyTo(window, "ctrl+0"));
                    ASSERT_TRUE(x.waitForShownWindows("^Loupe", 1)) << "no loupe";
                    break;
                case Tool::Equaliser:
                    clickOn("section_color");
                    ASSERT_TRUE(glimora.waitForState(
                        [](const QJsonObject& s) { return placeOf(s, "showEQbutton").has_value(); }));
                    clickOn("showEQbutton");
                    ASSERT_TRUE(glimora.waitForState([](const QJsonObject& s) { return s["eqWindowVisible"].toBool(); }));
                    ASSERT_TRUE(x.waitForShownWindows("^ColorEQ", 1)) << "no equaliser window";
                    break;
                case Tool::Histogram:
                    clickOn("ToolButton4");
                    ASSERT_TRUE(x.waitForShownWindows("^Histogram", 1)) << "no histogram window";
                    break;
                case Tool::ColourPicker:
                    clickOn("ToolButton6");
                    ASSERT_TRUE(x.waitForShownWindows("^Color picker", 1)) << "no colour picker";
                    break;
                case Tool::TemplatesManager:
                    clickOn("templateButton9");
                    ASSERT_TRUE(glimora.waitForState(
                        [](const QJsonObject& s) { return s["templatesManagerVisible"].toBool(); }));
                    break;
            }
        }
        ASSERT_TRUE(glimora.waitForState(settled));

        switch (c.ending) {
            case Ending::AltF4:
                ASSERT_TRUE(x.keyTo(window, "alt+F4"));
                break;
            case Ending::CloseButton: {
                // The frame's last button on the right of the title bar.
                std::optional<Tplace> frame, client;
                ASSERT_TRUE(glimora.waitForState([&](const QJsonObject& s) {
                    frame = placeOf(s, "windowFrame");
                    client = placeOf(s, "window");
                    return frame && client && client->y > frame->y;
                })) << "the window has no title bar";
                ASSERT_TRUE(x.click(frame->x + frame->width - 10, frame->y + (client->y - frame->y) / 2));
                break;
            }
            case Ending::Sigterm:
                glimora.process().signal(SIGTERM);
                break;
            case Ending::Sigint:
                glimora.process().signal(SIGINT);
                break;
            case Ending::AltF4ThenSigterm:
                // The signal comes once the main window is gone (or the
                // program already ended).
                ASSERT_TRUE(x.keyTo(window, "alt+F4"));
                ASSERT_TRUE(glimoratest::waitUntil(
                    [&] { return !glimora.process().running() || x.shownWindowCount("^GLIMORA PRO$") == 0; }));
                glimora.process().signal(SIGTERM);
                break;
        }
        const auto status = glimora.process().wait(glimoratest::HangGuard);
        ASSERT_TRUE(status.has_value()) << "glimora is still running; its windows on the screen:" << shownWindowNames(x)
                                        << "\n" << glimora.errors();
        ASSERT_TRUE(WIFEXITED(*status)) << "glimora was killed by signal " << WTERMSIG(*status) << "\n"
                                        << glimora.errors();
        EXPECT_EQ(WEXITSTATUS(*status), 0) << glimora.errors();
        EXPECT_EQ(x.shownWindowCount("^glimora$", "--class"), 0) << "left on the screen:" << shownWindowNames(x);
        EXPECT_EQ(glimoratest::storedKeys(glimora.settingsDatabase()), glimoratest::defaultKeys());
    }
};

TEST_P(GlimoraCloseTest, TheProgramEndsWhateverToolWindowsAreOpen) {
    const CloseCase& c = GetParam();
    testsupport::TempDir home{"glimora-xvfb-close-wm"};
    XServer x(1920, 1080);
    glimoratest::WindowManager manager(x, home.path());
    for (int round = 1; round <= c.rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_NO_FATAL_FAILURE(runRound(x, c));
        ASSERT_TRUE(manager.running());
    }
}

using T = Tool;
INSTANTIATE_TEST_SUITE_P(
    ToolWindows, GlimoraCloseTest,
    ::testing::Values(CloseCase{"LoupeThenEqualiserAltF4", {T::Loupe, T::Equaliser}, Ending::AltF4, 2},
                      CloseCase{"LoupeThenEqualiserCloseButton", {T::Loupe, T::Equaliser}, Ending::CloseButton, 1},
                      CloseCase{"LoupeThenEqualiserSigterm", {T::Loupe, T::Equaliser}, Ending::Sigterm, 2},
                      CloseCase{"EqualiserThenLoupeSigint", {T::Equaliser, T::Loupe}, Ending::Sigint, 1},
                      CloseCase{"HistogramPickerEqualiserLoupeTemplatesAltF4",
                                {T::Histogram, T::ColourPicker, T::Equaliser, T::Loupe, T::TemplatesManager},
                                Ending::AltF4, 1},
                      CloseCase{"PickerHistogramLoupeEqualiserSigterm",
                                {T::ColourPicker, T::Histogram, T::Loupe, T::Equaliser}, Ending::Sigterm, 1},
                      CloseCase{"LoupeThenEqualiserAltF4ThenSigterm", {T::Loupe, T::Equaliser},
                                Ending::AltF4ThenSigterm, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
