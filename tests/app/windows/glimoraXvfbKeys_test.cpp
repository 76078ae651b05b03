// Keys on a real X server. With auto-repeat on, the server turns one held
// key into a stream of releases and presses; the program must see one
// gesture in it, so the photo is processed once, after the key comes up,
// however many steps the key made and however busy the machine is. Home and
// End take the straightening track to its ends, and the photo is
// straightened there. Every check acts on a state the program reported
// after it settled.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "SettingsAndPhotos.h"
#include "XProgram.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

using glimoratest::Glimora;
using glimoratest::XServer;
using glimoratest::Tplace;
using glimoratest::placeOf;

constexpr const char* XsetPath = "/usr/bin/xset";

// The Qt key code of Shift, the last key a test sends to know that the
// program has handled every key before it.
constexpr int ShiftKey = 0x01000020;

struct HeldKeyCase {
    const char* name;
    const char* control;  // component name
    bool inEqualiser;     // the band boxes live in the equaliser window
    const char* recordField;
};

void PrintTo(const HeldKeyCase& c, std::ostream* out) { *out << c.name; }

class GlimoraHeldKeyTest : public ::testing::TestWithParam<HeldKeyCase> {
protected:
    testsupport::TempDir dir{"glimora-xvfb-keys"};
};

TEST_P(GlimoraHeldKeyTest, AHeldUpKeyIsOneRunAfterItsRelease) {
    const HeldKeyCase& c = GetParam();
    glimoratest::makeScenicPhoto(dir.file("a.jpg"), "1200x800");
    XServer x(1920, 1080);
    glimoratest::WindowManager manager(x, dir.path());
    int code = -1;
    // The server repeats a held key after half a second, 25 times a second.
    glimoratest::toolOutput({XsetPath, "r", "on"}, x.env(), &code);
    ASSERT_EQ(code, 0) << "xset failed";
    glimoratest::toolOutput({XsetPath, "r", "rate", "500", "25"}, x.env(), &code);
    ASSERT_EQ(code, 0);

    Glimora glimora(x, dir, {"a.jpg"});
    ASSERT_TRUE(glimora.waitForFirstPhoto()) << glimora.errors();
    const auto clickOn = [&](const QString& name, double across = 0.5) {
        std::optional<Tplace> place;
        ASSERT_TRUE(glimora.waitForState([&](const QJsonObject& s) { return (place = placeOf(s, name)).has_value(); }))
            << name.toStdString() << " is not on the screen";
        ASSERT_TRUE(x.click(place->x + int(place->width * across), place->y + std::min(place->height / 2, 14)));
    };
    const auto settled = [](const QJsonObject& s) { return !s["busy"].toBool(); };

    const auto sectionOpen = [](const QJsonObject& s) {
        const auto section = placeOf(s, "section_color");
        return section && section->height > 34;
    };
    clickOn("section_color");
    ASSERT_TRUE(glimora.waitForState(sectionOpen)) << "the colour section did not open";
    if (c.inEqualiser) {
        clickOn("showEQbutton");
        ASSERT_TRUE(glimora.waitForState([](const QJsonObject& s) { return s["eqWindowVisible"].toBool(); }));
    }
    // Into the box's number, clear of its arrows; on the track, at its
    // thumb (0 lies in the middle). The window manager may still move a
    // window it has just shown, and the program writes the places again
    // after such a move: a click that did not give the control the focus is
    // made again at the place read then (one more click on the control
    // changes nothing).
    const QString control = c.control;
    const auto focused = [&](const QJsonObject& s) { return s["focus"] == control && settled(s); };
    bool tookTheKeys = false;
    for (int attempt = 0; attempt < 20 && !tookTheKeys; ++attempt) {
        clickOn(control, control.startsWith("SpinBox") ? 0.25 : 0.5);
        tookTheKeys = glimora.waitForState(focused, std::chrono::seconds(10));
    }
    ASSERT_TRUE(tookTheKeys || glimora.waitForState(focused))
        << c.control << " never took the keys; the focus is on \""
        << glimora.state()["focus"].toString().toStdString() << "\"\n"
        << glimora.errors();
    const QJsonObject before = glimora.state();
    const int runs = before["processRuns"].toInt();
    const int value = before["adjustments"].toObject()[c.recordField].toInt();

    // A few seconds of a held key: two dozen repeats or more.
    const auto keys = [&](const std::vector<std::string>& args) {
        std::vector<std::string> argv{glimoratest::XdotoolPath};
        argv.insert(argv.end(), args.begin(), args.end());
        int status = -1;
        glimoratest::toolOutput(argv, x.env(), &status);
        return status == 0;
    };
    ASSERT_TRUE(keys({"keydown", "Up"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    ASSERT_TRUE(keys({"keyup", "Up"}));
    ASSERT_TRUE(keys({"key", "shift"}));

    // Every key handled and the run of the release (and any that waited
    // for it) over.
    ASSERT_TRUE(glimora.waitForState([&](const QJsonObject& s) {
        return s["lastKeyReleased"].toInt() == ShiftKey && settled(s) && s["processRuns"].toInt() > runs;
    })) << "no run after the release\n"
        << glimora.errors();
    const QJsonObject after = glimora.state();
    const int stepped = after["adjustments"].toObject()[c.recordField].toInt();
    EXPECT_GT(stepped, value) << "the held key made no step";
    EXPECT_EQ(after["processRuns"].toInt(), runs + 1) << "one hold from " << value << " to " << stepped;
    std::printf("%s: held Up from %d to %d, %d run(s)\n", c.name, value, stepped,
                after["processRuns"].toInt() - runs);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, GlimoraHeldKeyTest,
    ::testing::Values(HeldKeyCase{"ContrastBox", "SpinBox13", false, "contrast"},
                      HeldKeyCase{"ContrastTrack", "TrackBar13", false, "contrast"},
                      HeldKeyCase{"EqualiserBandBox", "SpinBox3", true, "eq3"}),
    [](const auto& info) { return std::string(info.param.name); });

struct StraightenEndCase {
    const char* name;
    const char* key;  // xdotool's name
    int angle;        // what the panel then holds
};

void PrintTo(const StraightenEndCase& c, std::ostream* out) { *out << c.name; }

class GlimoraStraightenEndTest : public ::testing::TestWithParam<StraightenEndCase> {
protected:
    testsupport::TempDir dir{"glimora-xvfb-straighten"};
};

TEST_P(GlimoraStraightenEndTest, TheKeyTakesTheTrackToItsEndAndTheSavedPhotoIsStraightened) {
    const StraightenEndCase& c = GetParam();
    glimoratest::makeScenicPhoto(dir.file("a.jpg"), "600x400");
    XServer x(1920, 1080);
    glimoratest::WindowManager manager(x, dir.path());
    Glimora glimora(x, dir, {"a.jpg"});
    ASSERT_TRUE(glimora.waitForFirstPhoto()) << glimora.errors();
    const auto clickOn = [&](const QString& name) {
        std::optional<Tplace> place;
        ASSERT_TRUE(glimora.waitForState([&](const QJsonObject& s) { return (place = placeOf(s, name)).has_value(); }))
            << name.toStdString() << " is not on the screen";
        ASSERT_TRUE(x.click(place->centreX(), place->y + std::min(place->height / 2, 14)));
    };
    const auto settled = [](const QJsonObject& s) { return !s["busy"].toBool(); };
    clickOn("section_rotate");
    ASSERT_TRUE(glimora.waitForState([](const QJsonObject& s) {
        const auto section = placeOf(s, "section_rotate");
        return section && section->height > 34;
    })) << "the rotate section did not open";
    // At the thumb, in the middle: the click leaves the angle at 0. A click
    // the window manager's late move made miss is made again.
    const auto focused = [&](const QJsonObject& s) { return s["focus"] == "TrackBar14" && settled(s); };
    bool tookTheKeys = false;
    for (int attempt = 0; attempt < 20 && !tookTheKeys; ++attempt) {
        clickOn("TrackBar14");
        tookTheKeys = glimora.waitForState(focused, std::chrono::seconds(10));
    }
    ASSERT_TRUE(tookTheKeys || glimora.waitForState(focused)) << "the straightening track never took the keys\n"
                                                             << glimora.errors();
    const QJsonObject before = glimora.state();
    ASSERT_EQ(before["adjustments"].toObject()["straigthen"].toInt(), 0);
    const int runs = before["processRuns"].toInt();

    ASSERT_TRUE(x.key(c.key));
    ASSERT_TRUE(glimora.waitForState([&](const QJsonObject& s) {
        return settled(s) && s["processRuns"].toInt() > runs;
    })) << "no run after the key\n"
        << glimora.errors();
    const QJsonObject after = glimora.state()["adjustments"].toObject();
    EXPECT_EQ(after["straigthen"].toInt(), c.angle);
    const std::string shown =
        std::to_string(after["currentWidth"].toInt()) + "x" + std::to_string(after["currentHeight"].toInt());
    EXPECT_NE(shown, "600x400") << "the edited photo was not straightened";

    ASSERT_TRUE(x.key("ctrl+s"));
    const std::string saved = dir.file("a_vt.jpg");
    ASSERT_TRUE(glimora.waitForState([&](const QJsonObject& s) { return settled(s) && std::filesystem::exists(saved); }))
        << "nothing was saved\n"
        << glimora.errors();
    const std::string savedSize = testsupport::identifyFormat(saved, "%wx%h");
    EXPECT_NE(savedSize, "600x400") << "the saved photo was not straightened";
    EXPECT_EQ(savedSize, shown);
    std::printf("%s: angle %d, edited %s, saved %s\n", c.name, after["straigthen"].toInt(), shown.c_str(),
                savedSize.c_str());
}

INSTANTIATE_TEST_SUITE_P(Keys, GlimoraStraightenEndTest,
                         ::testing::Values(StraightenEndCase{"Home", "Home", -19}, StraightenEndCase{"End", "End", 19}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
