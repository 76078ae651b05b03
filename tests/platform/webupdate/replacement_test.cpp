#include "platform/webupdate/Replacement.h"

#include <gtest/gtest.h>

#include "platform/webupdate/WebUpdateError.h"
#include "support/UpdateRelease.h"

using namespace testsupport;
using webupdate::TReplacement;

namespace {

// An installed folder and a staged release beside it.
struct ReplaceArea {
    TempDir area{"replace"};
    std::string installed = area.file("bin");
    std::string staged = area.file("staged");
    ReplaceArea() {
        std::filesystem::create_directories(installed + "/magick");
        std::filesystem::create_directories(staged + "/magick");
        writeFile(installed + "/glimora", "old glimora");
        writeFile(installed + "/magick/policy.xml", "old policy");
        writeFile(installed + "/keep.txt", "untouched");
        writeFile(staged + "/glimora", "new glimora");
        writeFile(staged + "/magick/policy.xml", "new policy");
        std::filesystem::create_directories(staged + "/docs");
        writeFile(staged + "/docs/notes.txt", "new file");
    }
};

}  // namespace

TEST(Replacement, CommitLeavesTheNewFilesAndNoBackups) {
    ReplaceArea area;
    TReplacement replacement(area.staged, area.installed);
    replacement.apply();
    replacement.commit();
    EXPECT_EQ(replacement.replacedCount(), 3u);
    EXPECT_EQ(snapshot(area.installed).size(), 6u);  // 4 files, 2 folders: nothing left over
    EXPECT_EQ(readAll(area.installed + "/glimora"), "new glimora");
    EXPECT_EQ(readAll(area.installed + "/magick/policy.xml"), "new policy");
    EXPECT_EQ(readAll(area.installed + "/docs/notes.txt"), "new file");
    EXPECT_EQ(readAll(area.installed + "/keep.txt"), "untouched");
}

TEST(Replacement, RollbackRestoresTheFolderExactly) {
    ReplaceArea area;
    const auto before = snapshot(area.installed);
    TReplacement replacement(area.staged, area.installed);
    replacement.apply();
    replacement.rollback();
    EXPECT_EQ(snapshot(area.installed), before);
}

TEST(Replacement, AFailureHalfWayRollsBackWhatWasDone) {
    ReplaceArea area;
    // A folder where the release has a file: the last step fails.
    std::filesystem::create_directories(area.installed + "/zzz");
    writeFile(area.staged + "/zzz", "a file");
    const auto before = snapshot(area.installed);
    TReplacement replacement(area.staged, area.installed);
    EXPECT_THROW(replacement.apply(), webupdate::EWebUpdateError);
    EXPECT_EQ(snapshot(area.installed), before);
}

TEST(Replacement, DroppedWithoutCommitRollsBack) {
    ReplaceArea area;
    const auto before = snapshot(area.installed);
    {
        TReplacement replacement(area.staged, area.installed);
        replacement.apply();
    }
    EXPECT_EQ(snapshot(area.installed), before);
}

TEST(Replacement, ARunningProgramKeepsItsFileWhileItsNameGetsTheNewOne) {
    ReplaceArea area;
    const std::string program = installStandIn(area.installed, "glimora", "old");
    installStandIn(area.staged, "glimora", "new");
    TRunningProgram running(program);
    TReplacement replacement(area.staged, area.installed);
    replacement.apply();
    replacement.commit();
    EXPECT_TRUE(running.alive());
    EXPECT_TRUE(readAll(program).ends_with("new"));
}
