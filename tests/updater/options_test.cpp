/*
 * Checks that the restart switch is recognised only as one leading "-" or "/" before the exact
 * name, in any letter case, at any position after the program name. Also checks that the update
 * URL and key file are read from the settings file in the given folder.
 */
#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "updater/UpdaterOptions.h"

TEST(UpdaterCommandLine, RestartAppIsASwitchBehindDashOrSlashInAnyCaseAnywhere) {
    // A double dash or a longer name does not count as the switch.
    const std::pair<std::vector<std::string>, bool> cases[] = {
        {{"updateGlimora"}, false},
        {{"updateGlimora", "/RESTARTAPP"}, true},
        {{"updateGlimora", "-restartapp"}, true},
        {{"updateGlimora", "x", "-ReStArTaPp", "y"}, true},
        {{"updateGlimora", "restartapp"}, false},
        {{"updateGlimora", "--restartapp"}, false},
        {{"updateGlimora", "/restartapp2"}, false},
        {{"/restartapp"}, false},  // the program's own name is no switch
    };
    // The first argument after the program name labels a failing case.
    for (const auto& [arguments, expected] : cases)
        EXPECT_EQ(hasRestartAppSwitch(arguments), expected) << (arguments.size() > 1 ? arguments[1] : arguments[0]);
}

TEST(UpdaterSettings, ReadFromTheFileBesideTheProgram) {
    testsupport::TempDir folder;
    folder.write("updateGlimora.ini",
                 "[WebUpdate]\r\nURL=http://127.0.0.1:8080/update/Glimora/Glimora.INF\r\n"
                 "PublicKeyFile=/etc/vantorell/release.pub\r\n");
    const TUpdaterOptions options = readUpdaterOptions(folder.path(), {"updateGlimora", "/restartapp"});
    EXPECT_EQ(options.programFolder, folder.path());
    EXPECT_EQ(options.controlFileUrl, "http://127.0.0.1:8080/update/Glimora/Glimora.INF");
    EXPECT_EQ(options.publicKeyFile, "/etc/vantorell/release.pub");
    EXPECT_TRUE(options.restartApp);

    testsupport::TempDir empty;
    // With no settings file, the key file falls back to "updateGlimora.pub".
    EXPECT_EQ(readUpdaterOptions(empty.path(), {"updateGlimora"}).publicKeyFile, "updateGlimora.pub");
}
