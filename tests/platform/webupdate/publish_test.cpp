// The release tool's output, served as it is, installed by the component.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/webupdate/ProcessEnding.h"
#include "platform/webupdate/WebUpdate.h"
#include "platform/webupdate/publish/ReleasePublisher.h"
#include "support/ProgramRun.h"
#include "support/UpdateRelease.h"

using namespace testsupport;
using webupdate::TWebUpdate;

namespace {

// Serves every file below webRoot under its path.
void serveFolder(LoopbackHttpServer& server, const std::string& webRoot) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(webRoot))
        if (entry.is_regular_file())
            server.serve("/" + std::filesystem::relative(entry.path(), webRoot).generic_string(),
                         readAll(entry.path().string()));
}

}  // namespace

TEST(ReleaseTool, ItsReleaseIsAcceptedAndInstalledByTheComponent) {
    TempDir work("publish");
    const TKeyPair keys = makeKeyPair();
    const std::string privateKey = work.write("release-key.pem", keys.privatePem);
    const std::string notes = work.write("notes.txt", "Faster saving\nNew loupe\n");

    // The built program folder of the new release.
    const std::string built = work.file("built");
    std::filesystem::create_directories(built + "/magick");
    installStandIn(built, "glimora", "5.2");
    writeFile(built + "/updateGlimora", "new updater");
    ::chmod((built + "/updateGlimora").c_str(), 0755);
    writeFile(built + "/magick/policy.xml", "new policy");
    writeFile(built + "/glimora.version", "0.0.1\n");
    writeFile(built + "/updateGlimora.ini", "[WebUpdate]\nURL=http://builder/\n");
    std::filesystem::create_symlink("/usr/bin/true", built + "/convert");

    const auto run = runCapturing({PUBLISH_TOOL, privateKey, "5.2", built, notes, work.file("www")}, work.file("out"));
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string serverFolder = work.file("www/update/Glimora");
    for (const char* name : {"Glimora.INF", "Glimora.INF.sig", "whatsnew.txt", "glimora-5.2.tar.gz"})
        EXPECT_TRUE(std::filesystem::exists(serverFolder + "/" + name)) << name;

    // An installation of 5.1 with its own settings and the public key.
    const std::string bin = work.file("install/bin");
    std::filesystem::create_directories(bin + "/magick");
    installStandIn(bin, "glimora", "5.1");
    writeFile(bin + "/glimora.version", "5.1\n");
    writeFile(bin + "/updateGlimora.ini", "[WebUpdate]\nURL=local\n");
    writeFile(bin + "/updateGlimora.pub", keys.publicPem);
    std::filesystem::create_symlink("/usr/bin/convert-im6.q16", bin + "/convert");

    LoopbackHttpServer server;
    serveFolder(server, work.file("www"));
    TWebUpdate component;
    component.URL = server.url("/update/Glimora/Glimora.INF");
    component.PublicKeyFile = "updateGlimora.pub";
    component.AppFolder = bin;
    component.OnAppRestart = [](bool& allow) { allow = false; };
    ASSERT_TRUE(component.NewVersionAvailable(false));
    EXPECT_EQ(component.NewVersionInfo(), "5.2");
    EXPECT_EQ(component.NewWhatsNew(false), (std::vector<std::string>{"Faster saving", "New loupe"}));
    component.DoUpdate();

    EXPECT_EQ(readAll(bin + "/glimora"), readAll(built + "/glimora"));
    EXPECT_EQ(readAll(bin + "/updateGlimora"), "new updater");
    EXPECT_EQ(readAll(bin + "/magick/policy.xml"), "new policy");
    EXPECT_EQ(TWebUpdate::installedVersion(bin), "5.2");
    // The installation's own settings and links stay its own.
    EXPECT_EQ(readAll(bin + "/updateGlimora.ini"), "[WebUpdate]\nURL=local\n");
    EXPECT_EQ(std::filesystem::read_symlink(bin + "/convert"), "/usr/bin/convert-im6.q16");
}

TEST(ReleaseTool, RefusesABadVersionOrKeyAndSaysHowToCallIt) {
    TempDir work("publish");
    const std::string notes = work.write("notes.txt", "n");
    const std::string built = work.file("built");
    std::filesystem::create_directories(built);
    const std::string publicKey = work.write("public.pem", makeKeyPair().publicPem);
    const std::string privateKey = work.write("private.pem", makeKeyPair().privatePem);

    EXPECT_NE(
        runCapturing({PUBLISH_TOOL, privateKey, "5.2-beta", built, notes, work.file("www")}, work.file("o")).status, 0);
    EXPECT_NE(runCapturing({PUBLISH_TOOL, publicKey, "5.2", built, notes, work.file("www")}, work.file("o")).status, 0);
    EXPECT_FALSE(std::filesystem::exists(work.file("www/update/Glimora/Glimora.INF")));
    const auto usage = runCapturing({PUBLISH_TOOL, privateKey}, work.file("o"));
    EXPECT_NE(usage.status, 0);
    EXPECT_NE(usage.output.find("Usage: publishGlimoraRelease"), std::string::npos);
}
