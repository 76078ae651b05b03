// The watermark chooser on a real X server with a window manager, as a
// person meets it: it opens over the editor in an existing folder with
// nothing typed into its name box, as a dialog of the main window, and
// Escape closes it leaving the watermark off. The screenshot of it as it
// opens, in a folder with upper-case names, is for a person to look at.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "SettingsAndPhotos.h"
#include "XProgram.h"
#include "support/TempDir.h"

namespace {

using glimoratest::Glimora;
using glimoratest::XServer;
using glimoratest::screenshotFolder;

constexpr const char* XpropPath = "/usr/bin/xprop";

TEST(GlimoraWatermarkChooserTest, OpensInAFolderWithAnEmptyNameAndEscapeLeavesTheWatermarkOff) {
    testsupport::TempDir dir{"glimora-xvfb-chooser"};
    glimoratest::makeScenicPhoto(dir.file("a.jpg"), "1200x800");
    for (const char* name : {"LOGO.PNG", "mark.png", "PHOTO.JPG", "notes.txt"})
        testsupport::writeFile(dir.file(name), "x");
    XServer x(1920, 1080);
    glimoratest::WindowManager manager(x, dir.path());
    Glimora glimora(x, dir, {"a.jpg"});
    ASSERT_TRUE(glimora.waitForFirstPhoto()) << glimora.errors();
    const auto clickOn = [&](const QString& name) {
        QJsonArray place;
        ASSERT_TRUE(glimora.waitForState([&](const QJsonObject& s) {
            place = s["places"].toObject()[name].toArray();
            return place.size() == 4 && !s["busy"].toBool();
        })) << name.toStdString() << " is not on the screen";
        ASSERT_TRUE(x.click(place[0].toInt() + place[2].toInt() / 2, place[1].toInt() + place[3].toInt() / 2));
    };
    const auto chooserWindows = [&] { return x.findWindows("Choose a watermark image"); };

    clickOn("section_watermark");
    clickOn("Button10");
    bool shown = false;
    for (const auto end = std::chrono::steady_clock::now() + glimoratest::HangGuard;
         !shown && std::chrono::steady_clock::now() < end;) {
        shown = !chooserWindows().empty();
        if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(shown) << "no watermark chooser came\n" << glimora.errors();
    // The window manager keeps a dialog with the window X names as the one
    // it belongs to.
    std::string chooser = chooserWindows();
    chooser = chooser.substr(0, chooser.find('\n'));
    const std::string transientFor =
        glimoratest::toolOutput({XpropPath, "-id", chooser, "-notype", "WM_TRANSIENT_FOR"}, x.env());
    const std::string mainWindow = x.shownWindows("^GLIMORA PRO$");
    ASSERT_FALSE(mainWindow.empty());
    const auto hash = transientFor.find("# ");
    ASSERT_NE(hash, std::string::npos) << "the chooser belongs to no window: " << transientFor;
    EXPECT_EQ(std::stoul(transientFor.substr(hash + 2), nullptr, 16), std::stoul(mainWindow))
        << "the chooser belongs to another window than the main window";
    // Mapped is not yet painted: a moment for its first paint, which only
    // the screenshot a person looks at depends on.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const std::string shot = screenshotFolder() + "/watermark-chooser.png";
    ASSERT_TRUE(x.screenshot(shot));

    ASSERT_TRUE(x.key("Escape"));
    bool closed = false;
    for (const auto end = std::chrono::steady_clock::now() + glimoratest::HangGuard;
         !closed && std::chrono::steady_clock::now() < end;) {
        closed = chooserWindows().empty();
        if (!closed) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(closed) << "Escape left the chooser open";
    EXPECT_TRUE(glimora.process().running());
    EXPECT_FALSE(glimora.state()["adjustments"].toObject()["addwatermark"].toBool());
    std::printf("screenshot: %s\n", shot.c_str());
}

}  // namespace
