// updateGlimora as a program: a copy in a test installation beside the
// stand-in glimora, on Qt's offscreen platform.
#include <gtest/gtest.h>

#include "support/UpdateRelease.h"

using namespace testsupport;

namespace {

class UpdaterProgram : public ::testing::TestWithParam<const char*> {
protected:
    UpdaterProgram() {
        const std::string updater = installation.bin + "/updateGlimora";
        writeFile(updater, readAll(programFolder() + "/updateGlimora"));
        ::chmod(updater.c_str(), 0755);
        writeFile(installation.bin + "/updateGlimora.ini",
                  "[WebUpdate]\r\nURL=" + site.controlUrl() + "\r\nPublicKeyFile=updateGlimora.pub\r\n");
        site.publish("5.1", tarGz({fileEntry("readme.txt", "same release")}));
    }
    std::unique_ptr<TRunningProgram> startUpdater(const std::vector<std::string>& args) {
        return std::make_unique<TRunningProgram>(installation.bin + "/updateGlimora",
                                                 std::vector<std::string>{"QT_QPA_PLATFORM=offscreen"}, args);
    }
    bool checkLogged(const std::string& outcome) const {
        return eventually(
            [&] { return readAll(installation.bin + "/WUPDATE.LOG").find(outcome) != std::string::npos; });
    }

    TUpdateSite site;
    TInstallation installation{site.keys, GetParam()};
};

}  // namespace

TEST_P(UpdaterProgram, RestartAppStartsGlimoraWhenNoNewerReleaseExists) {
    auto updater = startUpdater({"/RESTARTAPP"});
    ASSERT_TRUE(eventually([&] { return installation.startsLogged() == 1; }));
    EXPECT_TRUE(fileHasLine(installation.standInLog, "ready"));
    EXPECT_TRUE(updater->alive());  // it did not wait for glimora, and its window stays
    const auto requests = site.server.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().path, "/update/Glimora/Glimora.INF");
    EXPECT_EQ(requests.front().userAgent, "TWebUpdate");
}

TEST_P(UpdaterProgram, RestartAppStartsGlimoraWhenTheCheckFails) {
    site.server.serve(std::string(ControlPath) + ".sig", "forged");
    auto updater = startUpdater({"first", "-restartapp"});
    ASSERT_TRUE(checkLogged("Check failed: "));
    EXPECT_TRUE(eventually([&] { return installation.startsLogged() == 1; }));
}

TEST_P(UpdaterProgram, WithoutTheSwitchNothingIsStarted) {
    auto updater = startUpdater({"restartapp"});  // not a switch without "-" or "/"
    ASSERT_TRUE(checkLogged("up to date"));
    EXPECT_FALSE(eventually([&] { return installation.startsLogged() > 0; }, std::chrono::seconds(2)));
}

TEST_P(UpdaterProgram, ASecondInstanceIsRefused) {
    site.server.serve(ControlPath, std::string(64, 'x'), LoopbackHttpServer::Delivery::ShortThenSilence, 0);  // the first one waits
    auto first = startUpdater({});
    ASSERT_TRUE(eventually([&] { return site.controlFileRequests() == 1; }));
    auto second = startUpdater({"/restartapp"});
    EXPECT_TRUE(eventually([&] { return !second->alive(); }));
    EXPECT_TRUE(first->alive());
    EXPECT_EQ(site.controlFileRequests(), 1);
    EXPECT_EQ(installation.startsLogged(), 0);
}

// A folder name with a blank changes nothing: programs start from argument vectors.
INSTANTIATE_TEST_SUITE_P(ProgramFolders, UpdaterProgram, ::testing::Values("bin", "my programs"),
                         [](const auto& info) { return info.index == 0 ? "Plain" : "WithABlank"; });
