// The whole editor on a private X server: what the command line opens,
// the window's size rules on screens of different sizes, a graceful close
// on SIGTERM with the settings written, and screenshots of the start screen
// and the work view. The program reports its state in the JSON file named
// by GLIMORA_TEST_STATE after activation and after every road.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QJsonArray>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <chrono>
#include <map>
#include <sstream>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "SettingsAndPhotos.h"
#include "app/core/KilledRun.h"
#include "XProgram.h"
#include "support/GoneProcess.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

using glimoratest::makePhoto;

using glimoratest::Glimora;
using glimoratest::XServer;
using glimoratest::screenshotFolder;
using glimoratest::Tplace;
using glimoratest::placeOf;
using glimoratest::defaultKeys;
using glimoratest::storedKeys;
namespace fs = std::filesystem;

std::vector<std::string> entriesOf(const QJsonObject& state) {
    std::vector<std::string> entries;
    for (const auto& entry : state["entries"].toArray()) entries.push_back(entry.toString().toStdString());
    return entries;
}

// Asks the program to close as a service manager (SIGTERM) or a terminal
// (SIGINT) would; it must end on its own, successfully.
void terminate(Glimora& glimora, int signal = SIGTERM) {
    glimora.process().signal(signal);
    const auto status = glimora.process().wait(glimoratest::HangGuard);
    ASSERT_TRUE(status.has_value()) << "glimora did not end after signal " << signal;
    ASSERT_TRUE(WIFEXITED(*status)) << "glimora was killed by signal " << WTERMSIG(*status) << "\n" << glimora.errors();
    EXPECT_EQ(WEXITSTATUS(*status), 0) << glimora.errors();
}

class GlimoraXvfbTest : public ::testing::Test {
protected:
    testsupport::TempDir dir{"glimora-xvfb"};
};

TEST_F(GlimoraXvfbTest, NoArgumentShowsTheStartScreenUnderItsTitle) {
    XServer x(1920, 1080);
    Glimora glimora(x, dir, {});
    ASSERT_TRUE(glimora.waitForActivation()) << glimora.errors();
    const QJsonObject state = glimora.state();
    EXPECT_FALSE(state["isNormaSize"].toBool());
    EXPECT_TRUE(entriesOf(state).empty());
    EXPECT_EQ(state["width"].toInt(), 1536);
    EXPECT_EQ(state["height"].toInt(), 970);
    EXPECT_FALSE(x.findWindows("GLIMORA PRO").empty()) << "no window titled GLIMORA PRO";
    EXPECT_TRUE(glimora.process().running());
    terminate(glimora);
}

// What the command line opens. Arguments are relative to the program's
// working folder, which is the test's folder.
struct CommandLineCase {
    const char* name;
    std::vector<std::string> args;
    bool workView;
    std::vector<std::string> entries;  // relative to the folder
    const char* opened;                // relative, "" when nothing opens
};

void PrintTo(const CommandLineCase& c, std::ostream* out) { *out << c.name; }

class GlimoraCommandLineTest : public GlimoraXvfbTest, public ::testing::WithParamInterface<CommandLineCase> {
protected:
    void SetUp() override {
        makePhoto(dir.file("a.jpg"), "1200x800");
        // Made out of name order: the first by name must still come first.
        makePhoto(dir.file("photos/zeta.jpg"), "320x200");
        makePhoto(dir.file("photos/alpha.jpg"), "320x200");
        makePhoto(dir.file("photos/sub/c.jpg"), "320x200");
        testsupport::writeFile(dir.file("photos/notes.txt"), "not a photo\n");
        fs::create_directories(dir.file("texts"));
        testsupport::writeFile(dir.file("texts/notes.txt"), "not a photo\n");
    }
};

TEST_P(GlimoraCommandLineTest, OpensWhatTheArgumentsName) {
    const CommandLineCase& c = GetParam();
    XServer x(1920, 1080);
    Glimora glimora(x, dir, c.args);
    ASSERT_TRUE(glimora.waitForActivation()) << glimora.errors();
    if (c.workView) {
        ASSERT_TRUE(glimora.waitForFirstPhoto()) << glimora.errors();
    }
    const QJsonObject state = glimora.state();

    EXPECT_EQ(state["isNormaSize"].toBool(), c.workView);
    std::vector<std::string> expected;
    for (const auto& entry : c.entries) expected.push_back(dir.file(entry));
    EXPECT_EQ(entriesOf(state), expected);
    if (*c.opened) {
        EXPECT_EQ(state["currentPhoto"].toString().toStdString(), dir.file(c.opened)) << "opened by its absolute path";
        EXPECT_GE(state["processRuns"].toInt(), 1);
        EXPECT_TRUE(state["photoReady"].toBool());
        EXPECT_EQ(state["notice"].toString(), "");
    } else {
        EXPECT_EQ(state["processRuns"].toInt(), 0);
    }
    terminate(glimora);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, GlimoraCommandLineTest,
    ::testing::Values(CommandLineCase{"OnePhoto", {"a.jpg"}, true, {"a.jpg"}, "a.jpg"},
                      CommandLineCase{"Folder", {"photos"}, true, {"photos/alpha.jpg", "photos/zeta.jpg"}, "photos/alpha.jpg"},
                      CommandLineCase{"MissingFile", {"missing.jpg"}, false, {}, ""},
                      CommandLineCase{"FolderWithoutPhotos", {"texts"}, false, {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GlimoraXvfbTest, OpenedPhotoShowsItsInformation) {
    makePhoto(dir.file("a.jpg"), "1200x800");
    XServer x(1920, 1080);
    Glimora glimora(x, dir, {dir.file("a.jpg")});
    ASSERT_TRUE(glimora.waitForFirstPhoto()) << glimora.errors();
    const QString info = glimora.state()["info"].toString();
    // Name (extension replaced by a blank), format, pixel size, file size, then the EXIF values.
    const QStringList parts = info.split('|');
    ASSERT_GE(parts.size(), 4) << info.toStdString();
    EXPECT_EQ(parts[0], "a ");
    EXPECT_EQ(parts[1], "JPEG");
    EXPECT_EQ(parts[2], "1200 x 800");
    EXPECT_TRUE(parts[3].endsWith(" KB")) << info.toStdString();
    terminate(glimora);
}

TEST_F(GlimoraXvfbTest, TruncatedPhotoBesideAGoodOneDoesNotBringTheProgramDown) {
    makePhoto(dir.file("a.jpg"), "1200x800");
    const std::string whole = testsupport::readAll(dir.file("a.jpg"));
    testsupport::writeFile(dir.file("bad.jpg"), whole.substr(0, whole.size() / 3));
    XServer x(1920, 1080);
    Glimora glimora(x, dir, {"bad.jpg", "a.jpg"});
    ASSERT_TRUE(glimora.waitForFirstPhoto()) << glimora.errors();
    const QJsonObject state = glimora.state();
    EXPECT_TRUE(glimora.process().running());
    EXPECT_TRUE(state["isNormaSize"].toBool());
    const auto entries = entriesOf(state);
    EXPECT_NE(std::find(entries.begin(), entries.end(), dir.file("a.jpg")), entries.end());
    // Either the broken photo opened as far as it goes, or it failed with a
    // notice and nothing can be saved.
    if (!state["notice"].toString().isEmpty()) {
        EXPECT_FALSE(state["photoReady"].toBool());
    }
    std::printf("truncated photo: %zu entries, current %s, notice \"%s\"\n", entries.size(),
                state["currentPhoto"].toString().toStdString().c_str(), state["notice"].toString().toStdString().c_str());
    terminate(glimora);
}

// Closing on SIGTERM, SIGINT or SIGHUP (a closed terminal) writes the nine
// settings and leaves no work file, whether the program was idle or still
// opening the first photo. The opening is held (GLIMORA_TEST_HOLD_OPENING)
// until the program is asked to close, so the signal comes while the photo
// is being opened however fast the machine.
struct SigtermCase {
    const char* name;
    int signal;
    bool whileOpening;
};

void PrintTo(const SigtermCase& c, std::ostream* out) { *out << c.name; }

class GlimoraSigtermTest : public GlimoraXvfbTest, public ::testing::WithParamInterface<SigtermCase> {};

TEST_P(GlimoraSigtermTest, ClosesGracefullyAndStoresTheNineDefaults) {
    const SigtermCase& c = GetParam();
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    const std::string hold = dir.file("hold-the-opening");
    if (c.whileOpening) {
        makePhoto(dir.file("a.jpg"), "600x400");
        args.push_back("a.jpg");
        testsupport::writeFile(hold, "");
        env["GLIMORA_TEST_HOLD_OPENING"] = hold;
    }
    fs::create_directories(dir.file("tmp"));
    env["TMPDIR"] = dir.file("tmp");
    XServer x(1920, 1080);
    Glimora glimora(x, dir, args, env);
    ASSERT_TRUE(glimora.waitForActivation()) << glimora.errors();
    const QJsonObject before = glimora.state();
    // The state written at activation, once the opening has begun: while
    // held, the opening cannot end before the signal.
    EXPECT_EQ(before["opening"].toBool(), c.whileOpening);
    EXPECT_EQ(before["processRuns"].toInt(), 0);
    ASSERT_NO_FATAL_FAILURE(terminate(glimora, c.signal));
    // The last state the program wrote: the close waited for the opening,
    // and nothing was processed.
    const QJsonObject after = glimora.state();
    EXPECT_EQ(after["closeWaiting"].toBool(), c.whileOpening);
    EXPECT_EQ(after["processRuns"].toInt(), 0);
    EXPECT_EQ(storedKeys(glimora.settingsDatabase()), defaultKeys());
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("glimora-") || name.ends_with(".tmp") || name.find(".tmp-") != std::string::npos)
            ADD_FAILURE() << "left behind: " << entry.path();
    }
}

INSTANTIATE_TEST_SUITE_P(Moments, GlimoraSigtermTest,
                         ::testing::Values(SigtermCase{"Idle", SIGTERM, false}, SigtermCase{"WhileOpening", SIGTERM, true},
                                           SigtermCase{"InterruptWhileOpening", SIGINT, true},
                                           SigtermCase{"HangupWhileOpening", SIGHUP, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The signal's bit in one of the masks /proc shows ("SigIgn", "SigCgt").
bool inSignalMask(pid_t pid, const std::string& mask, int signal) {
    const std::string status = testsupport::readAll("/proc/" + std::to_string(pid) + "/status");
    const auto at = status.find("\n" + mask + ":\t");
    if (at == std::string::npos) return false;
    const unsigned long long bits = std::stoull(status.substr(at + mask.size() + 3, 16), nullptr, 16);
    return (bits >> (signal - 1)) & 1;
}

// Started by `nohup`: the hangup of its terminal leaves the editor open
// and working; SIGTERM still closes it gracefully.
TEST_F(GlimoraXvfbTest, AHangupIgnoredAtStartStaysIgnored) {
    makePhoto(dir.file("a.jpg"), "600x400");
    XServer x(1920, 1080);
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGHUP, &ignore, &previous);
    std::optional<Glimora> glimora;
    glimora.emplace(x, dir, std::vector<std::string>{"a.jpg"});
    ::sigaction(SIGHUP, &previous, nullptr);
    ASSERT_TRUE(glimora->waitForFirstPhoto()) << glimora->errors();
    const pid_t pid = glimora->process().pid();
    EXPECT_TRUE(inSignalMask(pid, "SigIgn", SIGHUP));
    EXPECT_TRUE(inSignalMask(pid, "SigCgt", SIGTERM));
    EXPECT_TRUE(inSignalMask(pid, "SigCgt", SIGINT));

    glimora->process().signal(SIGHUP);
    // Still answering after the hangup: the loupe opens on its key.
    ASSERT_TRUE(glimora->waitForActivation());
    ASSERT_TRUE(x.key("ctrl+0"));
    EXPECT_TRUE(x.waitForShownWindows("^Loupe", 1)) << "no loupe after the hangup";
    EXPECT_TRUE(glimora->process().running());
    ASSERT_NO_FATAL_FAILURE(terminate(*glimora));
    EXPECT_EQ(storedKeys(glimora->settingsDatabase()), defaultKeys());
}

using testsupport::goneProcess;

// What killed runs left: the work folder of an editor that ended abruptly
// while it saved, with the save work file it had made beside the photos (a
// JPEG cut in half, which would open as a photo), and the save work file of
// another whose work folder went with a cleared temporary folder (a reboot),
// whose records also name a photo. The next start lists only the photos,
// hidden ones left out, and clears the folder and both recorded work files;
// what a running editor's folder holds stays, and so does every file beside
// the photos that no run recorded as a save's work file, whatever its name:
// a photo, a user's own file, another program's unlocked work file.
TEST_F(GlimoraXvfbTest, AStartClearsWhatKilledRunsLeftAndListsOnlyPhotos) {
    const glimoratest::TstateFolder state;
    makePhoto(dir.file("photos/a.jpg"), "600x400");
    makePhoto(dir.file("photos/dark.jpg"), "600x400");
    const std::string whole = testsupport::readAll(dir.file("photos/a.jpg"));
    const std::string dark = testsupport::readAll(dir.file("photos/dark.jpg"));
    fs::create_directories(dir.file("tmp"));
    const glimoratest::TkilledRun killed =
        glimoratest::killedWhileSaving(dir.file("tmp"), {dir.file("photos/a_vt.jpg")});
    const glimoratest::TkilledRun beforeReboot = glimoratest::killedWhileSaving(
        dir.file("tmp"), {dir.file("photos/b_vt.jpg")}, {dir.file("photos/dark.jpg")});
    ASSERT_EQ(killed.workFiles.size(), 1u);
    ASSERT_EQ(beforeReboot.workFiles.size(), 1u);
    fs::remove_all(beforeReboot.workFolder);
    const std::string recordedSave = killed.workFiles[0];
    testsupport::writeFile(recordedSave, whole.substr(0, whole.size() / 2));
    const std::string unrecordedSave = dir.file("photos/.c_vt.jpg.0123456789ABCDEF0123456789ABCDEF.tmp");
    const std::string notes = dir.file("photos/.notes.txt.0123456789ABCDEF0123456789ABCDEF.tmp");
    testsupport::writeFile(unrecordedSave, whole.substr(0, whole.size() / 2));
    testsupport::writeFile(notes, "the user's notes");
    testsupport::writeFile(dir.file("photos/.hidden.jpg"), whole);
    const std::string staleWork = fs::path(killed.workFolder).parent_path().string();
    const std::string runningWork =
        dir.file("tmp/glimora-" + std::to_string(::getpid()) + "-0123456789ABCDEF0123456789ABCDEF");
    fs::create_directories(runningWork);
    testsupport::writeFile(runningWork + "/noise.ppm", "work");

    XServer x(1920, 1080);
    Glimora glimora(x, dir, {"photos"}, {{"TMPDIR", dir.file("tmp")}, {"XDG_STATE_HOME", state.path()}});
    ASSERT_TRUE(glimora.waitForFirstPhoto()) << glimora.errors();
    EXPECT_EQ(entriesOf(glimora.state()),
              (std::vector<std::string>{dir.file("photos/a.jpg"), dir.file("photos/dark.jpg")}));
    EXPECT_FALSE(fs::exists(recordedSave));
    EXPECT_FALSE(fs::exists(beforeReboot.workFiles[0]));
    EXPECT_EQ(testsupport::readAll(dir.file("photos/dark.jpg")), dark);
    EXPECT_FALSE(fs::exists(staleWork));
    EXPECT_FALSE(fs::exists(killed.recordFolder));
    EXPECT_FALSE(fs::exists(beforeReboot.recordFolder));
    EXPECT_TRUE(fs::exists(unrecordedSave));
    EXPECT_EQ(testsupport::readAll(notes), "the user's notes");
    EXPECT_TRUE(fs::exists(runningWork + "/noise.ppm"));
    terminate(glimora);
    // Its own work folder and record folder went with it.
    std::vector<std::string> workFolders;
    for (const auto& entry : fs::directory_iterator(dir.file("tmp")))
        if (entry.path().filename().string().starts_with("glimora-")) workFolders.push_back(entry.path().string());
    EXPECT_EQ(workFolders, std::vector<std::string>{runningWork});
    EXPECT_TRUE(fs::is_empty(fs::path(killed.recordFolder).parent_path().parent_path()));
    EXPECT_TRUE(fs::exists(unrecordedSave));
    EXPECT_EQ(testsupport::readAll(notes), "the user's notes");
}

// A start that cannot reach a display ends before its window: it fails,
// and leaves nothing of its own in the temporary or the state folder.
TEST_F(GlimoraXvfbTest, AStartWithoutADisplayLeavesNoWorkFolder) {
    fs::create_directories(dir.file("tmp"));
    glimoratest::ChildProcess::Options options;
    options.env = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", "xcb"},
                   {"TMPDIR", dir.file("tmp")}, {"XDG_CONFIG_HOME", dir.file("config")},
                   {"XDG_STATE_HOME", dir.file("state")}, {"HOME", dir.path()}};
    options.workingFolder = dir.path();
    options.stderrFile = dir.file("glimora.err");
    glimoratest::ChildProcess glimora({testsupport::programFolder() + "/glimora"}, options);
    const auto status = glimora.wait(glimoratest::HangGuard);
    ASSERT_TRUE(status.has_value()) << "glimora did not end without a display";
    EXPECT_FALSE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << testsupport::readAll(dir.file("glimora.err"));
    EXPECT_NE(testsupport::readAll(dir.file("glimora.err")).find("display"), std::string::npos)
        << testsupport::readAll(dir.file("glimora.err"));
    for (const auto& entry : fs::directory_iterator(dir.file("tmp")))
        if (entry.path().filename().string().starts_with("glimora-")) ADD_FAILURE() << "left behind: " << entry.path();
    EXPECT_FALSE(fs::exists(dir.file("state/Vantorell"))) << "records made without a window";
}

// The window's size and what the work view shows, by screen size.
struct ScreenCase {
    const char* name;
    int screenWidth, screenHeight;
    bool maximized;
    int width, height;  // checked when not maximised (no window manager resizes)
    bool toolColumn, exifGroup;
};

void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.name; }

class GlimoraScreenTest : public GlimoraXvfbTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(GlimoraScreenTest, WindowFitsTheScreen) {
    const ScreenCase& c = GetParam();
    makePhoto(dir.file("a.jpg"), "1200x800");
    XServer x(c.screenWidth, c.screenHeight);
    Glimora glimora(x, dir, {"a.jpg"});
    ASSERT_TRUE(glimora.waitForFirstPhoto()) << glimora.errors();
    const QJsonObject state = glimora.state();
    EXPECT_EQ(state["maximized"].toBool(), c.maximized);
    if (!c.maximized) {
        EXPECT_EQ(state["width"].toInt(), c.width);
        EXPECT_EQ(state["height"].toInt(), c.height);
        EXPECT_EQ(state["toolColumnVisible"].toBool(), c.toolColumn);
        EXPECT_EQ(state["exifGroupVisible"].toBool(), c.exifGroup);
    }
    terminate(glimora);
}

INSTANTIATE_TEST_SUITE_P(Screens, GlimoraScreenTest,
                         ::testing::Values(ScreenCase{"Screen1920x1080", 1920, 1080, false, 1536, 970, true, true},
                                           ScreenCase{"Screen1600x1000", 1600, 1000, false, 1280, 900, true, false},
                                           ScreenCase{"Screen1280x900", 1280, 900, true, 0, 0, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The screenshots a person looks at, with the one thing a program can see
// for itself: both views show the photo, not the background.
TEST_F(GlimoraXvfbTest, ScreenshotsOfTheStartScreenAndTheWorkView) {
    glimoratest::makeScenicPhoto(dir.file("a.jpg"), "1200x800");
    const std::string folder = screenshotFolder();
    {
        XServer x(1920, 1080);
        Glimora glimora(x, dir, {});
        ASSERT_TRUE(glimora.waitForActivation()) << glimora.errors();
        ASSERT_TRUE(x.screenshot(folder + "/start-screen.png"));
        terminate(glimora);
    }
    XServer x(1920, 1080);
    Glimora glimora(x, dir, {"a.jpg"});
    ASSERT_TRUE(glimora.waitForFirstPhoto()) << glimora.errors();
    const QJsonObject state = glimora.state();
    // The window is centred on the screen; its photo area lies between the
    // top bar (60) and the bottom panel (200), left of the tool column (380).
    const int width = state["width"].toInt(), height = state["height"].toInt();
    const QPoint origin((1919 - width + 1) / 2, (1079 - height + 1) / 2);
    const int photoAreaWidth = width - 380;
    const int y = origin.y() + 60 + (height - 260) / 2;
    const QColor background(0x1B, 0x1B, 0x1B);
    const auto showsBackground = [&](const QImage& image, int x) {
        const QColor seen = image.pixelColor(x, y);
        return std::abs(seen.red() - background.red()) + std::abs(seen.green() - background.green()) +
                   std::abs(seen.blue() - background.blue()) <= 60;
    };
    const std::vector<int> places{origin.x() + photoAreaWidth / 4, origin.x() + photoAreaWidth * 3 / 4};
    // The views paint after the run that the state reports has ended: the
    // screen is taken until they show the photo.
    const std::string shot = folder + "/work-view.png";
    QImage image;
    glimoratest::waitUntil([&] {
        if (!x.screenshot(shot) || !image.load(QString::fromStdString(shot))) return false;
        return std::none_of(places.begin(), places.end(), [&](int x) { return showsBackground(image, x); });
    });
    terminate(glimora);

    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(image.size(), QSize(1920, 1080));
    for (const int x : places)
        EXPECT_FALSE(showsBackground(image, x)) << "the view at (" << x << ", " << y << ") shows the background "
                                                << image.pixelColor(x, y).name().toStdString();
    std::printf("screenshots: %s/start-screen.png, %s\n", folder.c_str(), shot.c_str());
}

// The panel's screenshots, driven by real clicks at the places the program
// reports for its controls.
TEST_F(GlimoraXvfbTest, ScreenshotsOfTheToolColumnAndItsTools) {
    glimoratest::makeScenicPhoto(dir.file("a.jpg"), "1200x800");
    const std::string folder = screenshotFolder();
    XServer x(1920, 1080);
    Glimora glimora(x, dir, {"a.jpg"});
    ASSERT_TRUE(glimora.waitForFirstPhoto()) << glimora.errors();
    ASSERT_TRUE(x.screenshot(folder + "/tools-closed.png"));

    const auto clickAt = [&](const QString& name) {
        const auto place = placeOf(glimora.state(), name);
        ASSERT_TRUE(place.has_value()) << name.toStdString() << " is not on the screen";
        ASSERT_TRUE(x.click(place->centreX(), place->y + std::min(place->height / 2, 14)));
    };
    const auto sectionHeight = [&](const char* section) {
        const auto place = placeOf(glimora.state(), QString("section_") + section);
        return place ? place->height : -1;
    };
    for (const char* section : {"color", "rotate", "resize", "crop", "sharpen", "noise", "redeye", "bw", "watermark"}) {
        clickAt(QString("section_") + section);
        ASSERT_TRUE(glimora.waitForState([&](const QJsonObject&) { return sectionHeight(section) > 34; }))
            << section << " did not open";
        ASSERT_TRUE(x.screenshot(folder + "/tools-" + section + ".png"));
        clickAt(QString("section_") + section);
        ASSERT_TRUE(glimora.waitForState([&](const QJsonObject&) { return sectionHeight(section) <= 34; }));
    }

    // The equaliser window after the dark-blue preset.
    clickAt("section_color");
    ASSERT_TRUE(glimora.waitForState([&](const QJsonObject& s) { return placeOf(s, "showEQbutton").has_value(); }));
    clickAt("showEQbutton");
    ASSERT_TRUE(glimora.waitForState([](const QJsonObject& s) { return s["eqWindowVisible"].toBool(); }));
    const int runs = glimora.state()["processRuns"].toInt();
    clickAt("BitmapStateButton29");
    ASSERT_TRUE(glimora.waitForState([&](const QJsonObject& s) { return s["processRuns"].toInt() > runs; }));
    ASSERT_TRUE(x.screenshot(folder + "/equaliser-dark-blue.png"));
    clickAt("showEQbutton");
    ASSERT_TRUE(glimora.waitForState([](const QJsonObject& s) { return !s["eqWindowVisible"].toBool(); }));
    clickAt("section_color");
    // The sections below move up as it closes: the crop header's place is
    // read from the state written after that.
    ASSERT_TRUE(glimora.waitForState([&](const QJsonObject&) { return sectionHeight("color") <= 34; }));

    // Crop mode with a selection drawn on the edited photo.
    clickAt("section_crop");
    ASSERT_TRUE(glimora.waitForState([&](const QJsonObject& s) { return placeOf(s, "Button5").has_value(); }));
    clickAt("Button5");
    ASSERT_TRUE(glimora.waitForState([](const QJsonObject& s) { return s["selectionMode"].toInt() == 1; }));
    const auto view = placeOf(glimora.state(), "improvedView");
    ASSERT_TRUE(view.has_value());
    ASSERT_TRUE(x.drag(view->x + view->width / 4, view->y + view->height / 3, view->x + view->width * 3 / 4,
                       view->y + view->height * 2 / 3));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(x.screenshot(folder + "/crop-mode.png"));
    terminate(glimora);
    std::printf("screenshots: %s/tools-*.png, equaliser-dark-blue.png, crop-mode.png\n", folder.c_str());
}

// The keyboard, as a person uses it: real key presses to the active window.
TEST_F(GlimoraXvfbTest, KeyboardMovesRotatesAndSavesThroughTheToDoList) {
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) makePhoto(dir.file(name), "300x200");
    glimoratest::storeKeys(dir.file("config/Vantorell/Glimora/GlimoraSettings.db"), {{"nextPhoto", "LOAD"}});
    XServer x(1920, 1080);
    Glimora glimora(x, dir, {"a.jpg", "b.jpg", "c.jpg"});
    ASSERT_TRUE(glimora.waitForFirstPhoto()) << glimora.errors();
    const auto current = [](const QJsonObject& s) { return fs::path(s["currentPhoto"].toString().toStdString()).filename(); };
    const auto opened = [&](const char* name, int runs) {
        return glimora.waitForState([&](const QJsonObject& s) {
            return current(s) == name && s["processRuns"].toInt() >= runs;
        });
    };
    ASSERT_TRUE(x.key("alt+Right"));
    ASSERT_TRUE(opened("b.jpg", 2)) << glimora.errors();
    ASSERT_TRUE(x.key("alt+Left"));
    ASSERT_TRUE(opened("a.jpg", 3)) << glimora.errors();

    // Ctrl+R turns the photo; Ctrl+S saves it beside the input and the next
    // photo comes.
    ASSERT_TRUE(x.key("ctrl+r"));
    ASSERT_TRUE(glimora.waitForState([](const QJsonObject& s) {
        return s["adjustments"].toObject()["rotate"].toInt() == 90 && s["processRuns"].toInt() >= 4;
    }));
    ASSERT_TRUE(x.key("ctrl+s"));
    ASSERT_TRUE(glimora.waitForState([&](const QJsonObject& s) { return current(s) == "b.jpg"; })) << glimora.errors();
    ASSERT_TRUE(fs::exists(dir.file("a_vt.jpg")));
    EXPECT_EQ(testsupport::identifyFormat(dir.file("a_vt.jpg"), "%wx%h"), "200x300");
    terminate(glimora);
}

QRect windowGeometry(const XServer& x, const std::string& window) {
    const std::string text =
        glimoratest::toolOutput({glimoratest::XdotoolPath, "getwindowgeometry", "--shell", window}, x.env());
    std::map<std::string, int> values;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const auto equals = line.find('=');
        if (equals != std::string::npos) values[line.substr(0, equals)] = std::atoi(line.c_str() + equals + 1);
    }
    return {values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]};
}

// The one shown window of the name, and where it is.
std::optional<QRect> shownWindowPlace(const XServer& x, const std::string& name) {
    const std::string ids = x.shownWindows(name);
    if (ids.empty() || ids.find('\n') != std::string::npos) return std::nullopt;
    return windowGeometry(x, ids);
}

// The inspection windows, opened one after the other and left open, under
// a window manager: each on the screen, none covering another. Then the
// output folder chooser's message, the output format and help popups.
TEST_F(GlimoraXvfbTest, ScreenshotsOfTheInspectionWindowsAndTheOutputPopup) {
    glimoratest::makeScenicPhoto(dir.file("a.jpg"), "1200x800");
    const std::string folder = screenshotFolder();
    XServer x(1920, 1080);
    glimoratest::WindowManager manager(x, dir.path());
    Glimora glimora(x, dir, {"a.jpg"});
    ASSERT_TRUE(glimora.waitForFirstPhoto()) << glimora.errors();
    ASSERT_TRUE(manager.running()) << "no window manager";
    const auto clickAt = [&](const QString& name) {
        std::optional<Tplace> place;
        ASSERT_TRUE(glimora.waitForState([&](const QJsonObject& s) { return (place = placeOf(s, name)).has_value(); }))
            << name.toStdString() << " is not on the screen";
        ASSERT_TRUE(x.click(place->centreX(), place->centreY()));
    };
    // Each window is on the screen before it is taken and gone before the
    // next control is clicked. The popups have no name: they count among
    // the program's windows (the loupe stays, Escape leaves it open).
    const auto shown = [&](const char* name, int count) { return x.waitForShownWindows(name, count); };
    const auto popupShown = [&](bool open) {
        return x.waitForShownWindows("^glimora$", x.shownWindowCount("^Loupe") + 1 + (open ? 1 : 0), "--class");
    };
    const auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(700)); };
    clickAt("ToolButton4");  // histogram
    ASSERT_TRUE(shown("^Histogram", 1));
    settle();
    ASSERT_TRUE(x.screenshot(folder + "/histogram-window.png"));
    clickAt("ToolButton6");  // colour picker
    ASSERT_TRUE(shown("^Color picker", 1));
    // Before the pointer reaches a photo: every value 0, black swatches.
    settle();
    ASSERT_TRUE(x.screenshot(folder + "/colour-picker-first.png"));
    const auto view = placeOf(glimora.state(), "improvedView");
    ASSERT_TRUE(view.has_value());
    ASSERT_TRUE(x.click(view->centreX(), view->centreY()));
    settle();
    ASSERT_TRUE(x.screenshot(folder + "/colour-picker.png"));
    clickAt("loupebutton");
    ASSERT_TRUE(shown("^Loupe", 1));
    settle();
    ASSERT_TRUE(x.screenshot(folder + "/loupe.png"));
    const QRect screen(0, 0, 1920, 1080);
    std::vector<std::pair<std::string, QRect>> opened;
    for (const char* name : {"^Histogram", "^Color picker", "^Loupe"}) {
        const auto place = shownWindowPlace(x, name);
        ASSERT_TRUE(place.has_value()) << name;
        EXPECT_TRUE(screen.contains(*place)) << name << " reaches off the screen";
        for (const auto& [other, otherPlace] : opened)
            EXPECT_FALSE(place->intersects(otherPlace)) << name << " covers " << other;
        opened.emplace_back(name, *place);
    }
    clickAt("ToolButton4");
    ASSERT_TRUE(shown("^Histogram", 0));
    clickAt("ToolButton6");
    ASSERT_TRUE(shown("^Color picker", 0));

    // A folder typed into the output folder chooser that does not exist:
    // the chooser says so in a box of its own (of the same title).
    clickAt("Image2");
    ASSERT_TRUE(x.waitForFocus("^Choose the output folder$")) << "no folder chooser";
    ASSERT_TRUE(x.type("no-such-folder"));
    ASSERT_TRUE(x.key("Return"));
    ASSERT_TRUE(shown("^Choose the output folder$", 2)) << "no message";
    settle();
    ASSERT_TRUE(x.screenshot(folder + "/folder-not-found.png"));
    ASSERT_TRUE(x.key("Return"));
    ASSERT_TRUE(shown("^Choose the output folder$", 1));
    ASSERT_TRUE(x.key("Escape"));
    ASSERT_TRUE(shown("^Choose the output folder$", 0));

    clickAt("extensionLabel");
    ASSERT_TRUE(popupShown(true));
    settle();
    ASSERT_TRUE(x.screenshot(folder + "/output-popup.png"));
    ASSERT_TRUE(x.key("Escape"));
    ASSERT_TRUE(popupShown(false));
    clickAt("ToolButton5");
    ASSERT_TRUE(popupShown(true));
    settle();
    ASSERT_TRUE(x.screenshot(folder + "/help-popup.png"));
    terminate(glimora);
    std::printf("screenshots: %s/histogram-window.png, colour-picker-first.png, colour-picker.png, loupe.png, "
                "folder-not-found.png, output-popup.png, help-popup.png\n",
                folder.c_str());
}

TEST_F(GlimoraXvfbTest, SavingOverThePhotoAsksAndCtrlOOpensTheFileDialog) {
    makePhoto(dir.file("a.jpg"), "300x200");
    const std::string before = testsupport::readAll(dir.file("a.jpg"));
    XServer x(1920, 1080);
    Glimora glimora(x, dir, {"a.jpg"});
    ASSERT_TRUE(glimora.waitForFirstPhoto()) << glimora.errors();
    const char* const programName = "^GLIMORA PRO$";
    ASSERT_TRUE(x.waitForShownWindows(programName, 1));
    const std::string mainWindow = x.shownWindows(programName);
    // The name box holds "a_vt": a click selects "a", typing replaces it.
    std::optional<Tplace> nameBox;
    ASSERT_TRUE(glimora.waitForState([&](const QJsonObject& s) { return (nameBox = placeOf(s, "nameBox")).has_value(); }));
    ASSERT_TRUE(x.click(nameBox->centreX(), nameBox->centreY()));
    ASSERT_TRUE(x.key("ctrl+a"));
    ASSERT_TRUE(x.key("a"));
    ASSERT_TRUE(x.key("ctrl+s"));
    // The question comes, under the program's name as the main window; once
    // it has the keys, Escape answers No and it goes.
    ASSERT_TRUE(x.waitForShownWindows(programName, 2)) << "no question";
    ASSERT_TRUE(x.waitForFocus(programName, mainWindow));
    ASSERT_TRUE(x.key("Escape"));
    ASSERT_TRUE(x.waitForShownWindows(programName, 1)) << "Escape left the question open";
    EXPECT_EQ(testsupport::readAll(dir.file("a.jpg")), before) << "the photo was overwritten";
    EXPECT_FALSE(fs::exists(dir.file("a_vt.jpg")));

    ASSERT_TRUE(x.key("ctrl+o"));
    EXPECT_TRUE(x.waitForShownWindows("^Open photos", 1)) << "Ctrl+O opened no file dialog";
    ASSERT_TRUE(x.waitForFocus("^Open photos"));
    ASSERT_TRUE(x.key("Escape"));
    ASSERT_TRUE(x.waitForShownWindows("^Open photos", 0));
    terminate(glimora);
}

}  // namespace

namespace {

// The child of a process that runs the named program (the kernel keeps the
// first 15 characters of a program's name), or 0.
pid_t childRunning(pid_t parent, const std::string& program) {
    const std::string name = program.substr(0, 15);
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        // "pid (name) state parent ...": the name may hold blanks and brackets.
        const std::string stat = testsupport::readAll(entry.path().string() + "/stat");
        const auto open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        pid_t parentId = 0;
        rest >> state >> parentId;
        if (parentId == parent && stat.substr(open + 1, close - open - 1) == name) return pid_t(std::stol(pid));
    }
    return 0;
}

// A process held still (SIGSTOP) for as long as the object lives.
class Held {
public:
    explicit Held(pid_t pid) : pid_(pid) { ::kill(pid_, SIGSTOP); }
    ~Held() { ::kill(pid_, SIGCONT); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    pid_t pid_;
};

// The template windows and the batch dialog, driven by real clicks: the
// nine default templates of the first start, a template applied from the
// popup, and the whole to-do list corrected by the real batch driver.
TEST_F(GlimoraXvfbTest, TemplatesAndABatchOfTheWholeToDoList) {
    const int photoCount = 8;
    for (int i = 1; i <= photoCount; ++i)
        glimoratest::makeScenicPhoto(dir.file("photos/p" + std::to_string(i) + ".jpg"), "2000x1500");
    fs::create_directories(dir.file("tmp"));
    const std::string folder = screenshotFolder();
    XServer x(1920, 1080);
    Glimora glimora(x, dir, {"photos"}, {{"TMPDIR", dir.file("tmp")}});
    ASSERT_TRUE(glimora.waitForFirstPhoto()) << glimora.errors();
    const auto clickAt = [&](const QString& name) {
        const auto place = placeOf(glimora.state(), name);
        ASSERT_TRUE(place.has_value()) << name.toStdString() << " is not on the screen";
        ASSERT_TRUE(x.click(place->centreX(), place->centreY()));
    };
    const auto waitFor = [&](const char* key, const QJsonValue& value) {
        return glimora.waitForState([&](const QJsonObject& s) { return s[key] == value; });
    };

    // The manager lists the two built-in entries and the nine defaults.
    clickAt("templateButton9");
    ASSERT_TRUE(waitFor("templatesManagerVisible", true));
    EXPECT_EQ(glimora.state()["templatesManagerList"].toArray().size(), 11);
    ASSERT_TRUE(x.screenshot(folder + "/templates-manager.png"));
    clickAt("templateButton9");
    ASSERT_TRUE(waitFor("templatesManagerVisible", false));

    // A template chosen in the popup: the box names it, one more run.
    clickAt("currentWorkflowTemplate");
    ASSERT_TRUE(waitFor("templatePopupVisible", true));
    ASSERT_TRUE(x.screenshot(folder + "/templates-popup.png"));
    const int runs = glimora.state()["processRuns"].toInt();
    clickAt("templateEntry:Strong contrast");
    ASSERT_TRUE(glimora.waitForState([&](const QJsonObject& s) {
        return s["currentWorkflowTemplate"] == "Strong contrast" && s["processRuns"].toInt() == runs + 1;
    }));
    clickAt("templatePopupClose");
    ASSERT_TRUE(waitFor("templatePopupVisible", false));
    EXPECT_TRUE(glimora.state()["reloadEnabled"].toBool());

    // The batch: summary, running, done; then the saved photos leave the list.
    clickAt("batchSaveButton");
    ASSERT_TRUE(waitFor("batchState", "summary"));
    ASSERT_TRUE(x.screenshot(folder + "/batch-summary.png"));
    clickAt("batchStartButton");
    {
        // The batch is taken while it runs, however fast the machine: its
        // driver is held still from the moment it shows until the screen is
        // taken (it has corrected a photo or two by then, or none).
        pid_t driver = 0;
        const auto end = std::chrono::steady_clock::now() + glimoratest::HangGuard;
        while (!driver && glimora.process().running() && std::chrono::steady_clock::now() < end) {
            driver = childRunning(glimora.process().pid(), "glimorabatchprocessor");
            if (!driver) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_NE(driver, 0) << "the batch driver never started\n" << glimora.errors();
        const Held held(driver);
        ASSERT_TRUE(waitFor("batchState", "running"));
        ASSERT_TRUE(x.screenshot(folder + "/batch-running.png"));
    }
    ASSERT_TRUE(waitFor("batchState", "done"));
    ASSERT_TRUE(x.screenshot(folder + "/batch-done.png"));
    EXPECT_EQ(glimora.state()["batchDone"].toString(),
              QString("Done: %1 of %1 photos corrected.").arg(photoCount));
    clickAt("batchClosingButton");
    ASSERT_TRUE(glimora.waitForState([](const QJsonObject& s) {
        return !s.contains("batchState") && s["entries"].toArray().isEmpty();
    }));
    for (int i = 1; i <= photoCount; ++i)
        EXPECT_TRUE(fs::exists(dir.file("photos/p" + std::to_string(i) + "_vt.jpg"))) << "photo " << i;
    // Files only: Qt keeps its runtime folder there too.
    for (const auto& left : fs::directory_iterator(dir.file("tmp")))
        if (left.is_regular_file()) ADD_FAILURE() << "left behind in the temporary folder: " << left.path();
    ASSERT_TRUE(x.screenshot(folder + "/batch-after.png"));
    terminate(glimora);
    std::printf("screenshots: %s/templates-*.png, batch-*.png\n", folder.c_str());
}

// What a screenshot shows of a part of the screen.
struct TscreenArea {
    int pixels = 0;
    int black = 0;  // never painted: the window shows nothing there
    int darkest = 255 * 3;
    int brightest = 0;
};

TscreenArea lookAt(const QImage& shot, const QRect& area, int step = 4) {
    TscreenArea seen;
    const QRect inside = area.intersected(shot.rect());
    for (int y = inside.top(); y <= inside.bottom(); y += step)
        for (int x = inside.left(); x <= inside.right(); x += step) {
            const QColor c = shot.pixelColor(x, y);
            const int sum = c.red() + c.green() + c.blue();
            ++seen.pixels;
            seen.black += sum == 0 ? 1 : 0;
            seen.darkest = std::min(seen.darkest, sum);
            seen.brightest = std::max(seen.brightest, sum);
        }
    return seen;
}


// A long list of large photos on the command line. Their pictures are read
// behind a window that paints and answers: while they are still being read,
// a screenshot shows the window's frame and the list's status (not a black
// window), the window paints the room a wider size gives it, and a SIGTERM
// closes it gracefully. The reading is held until the program closes, so
// the window is seen in the middle of it however fast the machine reads.
TEST_F(GlimoraXvfbTest, ALongListOfLargePhotosKeepsTheWindowAnswering) {
    using clock = std::chrono::steady_clock;
    // One noisy photo, slow to decode as photos are, listed 24 times (hard
    // links: each name is read on its own).
    const auto made = testsupport::runProgram(
        "convert", {"-seed", "5", "-size", "300x200", "plasma:fractal", "-resize", "3000x2000!", "-attenuate", "0.5",
                    "+noise", "Gaussian", dir.file("p00.png")});
    ASSERT_EQ(made.status, 0);
    std::vector<std::string> args{"p00.png"};
    for (int i = 1; i < 24; ++i) {
        const std::string name = std::string("p") + char('0' + i / 10) + char('0' + i % 10) + ".png";
        fs::create_hard_link(dir.file("p00.png"), dir.file(name));
        args.push_back(name);
    }
    const std::string folder = screenshotFolder();
    const std::string hold = dir.file("hold-the-pictures");
    testsupport::writeFile(hold, "");
    XServer x(1920, 1080);
    Glimora glimora(x, dir, args, {{"GLIMORA_TEST_HOLD_THUMBNAILS", hold}});
    std::string window;
    const auto start = clock::now();
    while (window.empty()) {
        ASSERT_TRUE(glimora.process().running()) << glimora.errors();
        ASSERT_TRUE(clock::now() - start < glimoratest::HangGuard) << "no window";
        window = x.shownWindows("^GLIMORA PRO$");
        window = window.substr(0, window.find('\n'));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto appeared = clock::now();
    const auto guard = appeared + glimoratest::HangGuard;
    const auto msSince = [](clock::time_point from) {
        return long(std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - from).count());
    };

    // The list is in (activation has run) and a screenshot shows the frame
    // and the status box, its text standing out.
    bool framed = false;
    QImage shot;
    const std::string loading = folder + "/list-loading.png";
    while (!framed && clock::now() < guard) {
        const QJsonObject state = glimora.state();
        if (!state["activated"].toBool() || !state["places"].toObject().contains("statusBox")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        ASSERT_TRUE(x.screenshot(loading));
        shot.load(QString::fromStdString(loading));
        const QRect frame = windowGeometry(x, window);
        const QJsonArray box = state["places"].toObject()["statusBox"].toArray();
        const TscreenArea whole = lookAt(shot, frame, 16);
        const TscreenArea status = lookAt(shot, QRect(box[0].toInt(), box[1].toInt(), box[2].toInt(), box[3].toInt()), 1);
        framed = whole.pixels > 0 && whole.black * 20 < whole.pixels && status.black == 0 &&
                 status.brightest - status.darkest > 120;
    }
    const long framedAfter = msSince(appeared);
    ASSERT_TRUE(framed) << "the window never showed its frame and status\n" << glimora.errors();
    QJsonObject state = glimora.state();
    EXPECT_EQ(entriesOf(state).size(), 24u);
    EXPECT_TRUE(state["thumbnailsLoading"].toBool()) << "the frame came only once every picture was read";

    // Wider by 150 pixels: the new room is painted while the pictures are
    // still being read.
    const QRect before = windowGeometry(x, window);
    const auto resized = clock::now();
    glimoratest::toolOutput({glimoratest::XdotoolPath, "windowsize", window, std::to_string(before.width() + 150),
                             std::to_string(before.height())},
                            x.env());
    bool repainted = false;
    const std::string wider = folder + "/list-loading-wider.png";
    while (!repainted && clock::now() < resized + glimoratest::HangGuard) {
        ASSERT_TRUE(x.screenshot(wider));
        shot.load(QString::fromStdString(wider));
        const QRect room(before.right() + 1, before.top(), 150, before.height());
        const TscreenArea added = lookAt(shot, room, 8);
        repainted = windowGeometry(x, window).width() == before.width() + 150 && added.pixels > 0 &&
                    added.black * 20 < added.pixels;
    }
    const long repaintedAfter = msSince(resized);
    EXPECT_TRUE(repainted) << "the wider window was never painted";
    EXPECT_TRUE(glimora.state()["thumbnailsLoading"].toBool()) << "painted only once every picture was read";

    // Closing while the pictures are read ends the program cleanly (the
    // held readings go on and end first).
    terminate(glimora);
    std::printf("frame and status %ld ms after the window appeared, wider window painted %ld ms after the resize\n"
                "screenshots: %s, %s\n",
                framedAfter, repaintedAfter, loading.c_str(), wider.c_str());
}

}  // namespace
