/*
 * Tests for planning and applying the swap of an installed folder for a staged release.
 * planReplacement builds an ordered plan from the staged and installed folders. TReplacement
 * applies that plan and then either commits it or rolls it back; destroying it without a commit
 * also rolls it back. Most tests compare a snapshot of the installed folder taken before with one
 * taken afterwards, so any leftover or missing entry shows up. restoreEntries, dropBackups,
 * besideName and openFolder are also called directly, to check link handling and a swap that was
 * killed half way.
 */
#include "platform/webupdate/Replacement.h"

#include <gtest/gtest.h>

#include "platform/webupdate/WebUpdateError.h"
#include "support/UpdateRelease.h"

using namespace testsupport;
using webupdate::TReplacement;
using webupdate::planReplacement;

namespace {

// An installed folder and a staged release beside it.
struct ReplaceArea {
    // installed and staged are sibling folders inside the same temporary area.
    TempDir area{"replace"};
    std::string installed = area.file("bin");
    std::string staged = area.file("staged");
    // Staged replaces glimora and magick/policy.xml and adds docs/notes.txt. keep.txt exists only
    // in the installed folder and must survive every outcome untouched.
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

// The count of 3 matches the three staged files: glimora, policy.xml and notes.txt.
TEST(Replacement, CommitLeavesTheNewFilesAndNoBackups) {
    ReplaceArea area;
    TReplacement replacement(area.staged, area.installed, planReplacement(area.staged, area.installed, "glimora"));
    replacement.apply();
    replacement.commit();
    EXPECT_EQ(replacement.replacedCount(), 3u);
    EXPECT_EQ(snapshot(area.installed).size(), 6u);  // 4 files, 2 folders: nothing left over
    EXPECT_EQ(readAll(area.installed + "/glimora"), "new glimora");
    EXPECT_EQ(readAll(area.installed + "/magick/policy.xml"), "new policy");
    EXPECT_EQ(readAll(area.installed + "/docs/notes.txt"), "new file");
    EXPECT_EQ(readAll(area.installed + "/keep.txt"), "untouched");
}

// The snapshot is taken before apply, so rollback must remove the new docs folder and its file and
// bring back the old contents.
TEST(Replacement, RollbackRestoresTheFolderExactly) {
    ReplaceArea area;
    const auto before = snapshot(area.installed);
    TReplacement replacement(area.staged, area.installed, planReplacement(area.staged, area.installed, "glimora"));
    replacement.apply();
    replacement.rollback();
    EXPECT_EQ(snapshot(area.installed), before);
}

// The staged file zzz would replace the installed folder zzz. The refusal comes from
// planReplacement itself, so no TReplacement is ever built and the snapshot stays equal.
TEST(Replacement, AFileWhereAFolderIsRefusedBeforeAnythingMoves) {
    ReplaceArea area;
    std::filesystem::create_directories(area.installed + "/zzz");
    writeFile(area.staged + "/zzz", "a file");
    const auto before = snapshot(area.installed);
    EXPECT_THROW(planReplacement(area.staged, area.installed, "glimora"), webupdate::EWebUpdateError);
    EXPECT_EQ(snapshot(area.installed), before);
}

// The plan is made while every staged file exists, and only then is glimora removed. Since glimora
// is planned last, the earlier entries have already moved when its rename fails, and apply must
// undo them before it throws.
TEST(Replacement, AFailureHalfWayRollsBackWhatWasDone) {
    ReplaceArea area;
    const auto before = snapshot(area.installed);
    auto plan = planReplacement(area.staged, area.installed, "glimora");
    // The staged file of the last planned entry goes missing: its rename fails.
    std::filesystem::remove(area.staged + "/glimora");
    TReplacement replacement(area.staged, area.installed, plan);
    EXPECT_THROW(replacement.apply(), webupdate::EWebUpdateError);
    EXPECT_EQ(snapshot(area.installed), before);
}

// The fourth constructor argument is called with an int during apply, and each call records what
// the name glimora holds. Every record but the last must be the old program and the last the new
// one, so the name always holds a file and swaps only at the final step.
TEST(Replacement, TheProgramIsPlacedLastAndItsNameIsNeverMissing) {
    ReplaceArea area;
    const auto plan = planReplacement(area.staged, area.installed, "glimora");
    ASSERT_FALSE(plan.empty());
    EXPECT_EQ(plan.back().path, "glimora");
    EXPECT_TRUE(plan.back().hadOld);
    // Folders come before what they hold.
    const auto docs = std::find_if(plan.begin(), plan.end(), [](const auto& e) { return e.path == "docs"; });
    const auto notes = std::find_if(plan.begin(), plan.end(), [](const auto& e) { return e.path == "docs/notes.txt"; });
    ASSERT_TRUE(docs != plan.end() && notes != plan.end());
    EXPECT_TRUE(docs->folder);
    EXPECT_LT(docs - plan.begin(), notes - plan.begin());

    std::vector<std::string> programSeen;
    TReplacement replacement(area.staged, area.installed, plan,
                             [&](int) { programSeen.push_back(readAll(area.installed + "/glimora")); });
    replacement.apply();
    replacement.commit();
    ASSERT_GE(programSeen.size(), 2u);
    for (std::size_t i = 0; i + 1 < programSeen.size(); ++i) EXPECT_EQ(programSeen[i], "old glimora") << i;
    EXPECT_EQ(programSeen.back(), "new glimora");  // the very last step
}

// The scope ends right after apply, so only the destructor can have restored the folder.
TEST(Replacement, DroppedWithoutCommitRollsBack) {
    ReplaceArea area;
    const auto before = snapshot(area.installed);
    {
        TReplacement replacement(area.staged, area.installed, planReplacement(area.staged, area.installed, "glimora"));
        replacement.apply();
    }
    EXPECT_EQ(snapshot(area.installed), before);
}

// installStandIn puts a program into the folder, and TRunningProgram starts it from there. After
// commit the process still runs, while reading the same path yields the new file.
TEST(Replacement, ARunningProgramKeepsItsFileWhileItsNameGetsTheNewOne) {
    ReplaceArea area;
    const std::string program = installStandIn(area.installed, "glimora", "old");
    installStandIn(area.staged, "glimora", "new");
    TRunningProgram running(program);
    TReplacement replacement(area.staged, area.installed, planReplacement(area.staged, area.installed, "glimora"));
    replacement.apply();
    replacement.commit();
    EXPECT_TRUE(running.alive());
    EXPECT_TRUE(readAll(program).ends_with("new"));
}

// Someone put a file of their own into a folder the replacement made: the
// rollback leaves that folder with the file, says so, and counts it as done.
TEST(Replacement, RollbackLeavesAMadeFolderThatHoldsAnotherFile) {
    // Expected is the original snapshot, except docs and docs/mine.txt, which take their values as
    // they stand after apply, because rollback leaves that folder in place.
    ReplaceArea area;
    auto expected = snapshot(area.installed);
    TReplacement replacement(area.staged, area.installed, planReplacement(area.staged, area.installed, "glimora"));
    replacement.apply();
    writeFile(area.installed + "/docs/mine.txt", "someone else's");
    for (const auto& [path, value] : snapshot(area.installed))
        if (path == "docs" || path == "docs/mine.txt") expected[path] = value;

    // Rollback passes each note to the callback. Its empty failure list shows that the kept folder
    // counts as a finished step.
    std::vector<std::string> noted;
    EXPECT_EQ(replacement.rollback([&](const std::string& line) { noted.push_back(line); }),
              webupdate::TStepFailures{});
    EXPECT_EQ(snapshot(area.installed), expected);
    EXPECT_EQ(noted, std::vector<std::string>{"The folder " + area.installed +
                                              "/docs is left in place: it holds files the update did not put there"});
}

// Undoing and cleaning up reach each entry inside the folder only: a
// folder of it swapped for a link to somewhere else is a failed step, and
// nothing where the link leads changes.
TEST(Replacement, UndoingNeverGoesThroughALinkOutOfTheFolder) {
    // sub inside the installed folder is a directory link to outside, which holds x, y and a
    // y.wupdate-old backup.
    ReplaceArea area;
    const std::string outside = area.area.file("outside");
    std::filesystem::create_directories(outside);
    writeFile(outside + "/x", "outside x");
    writeFile(outside + "/y", "outside y");
    writeFile(outside + "/y.wupdate-old", "outside old y");
    std::filesystem::create_directory_symlink(outside, area.installed + "/sub");
    const auto before = snapshot(outside);
    // Only sub/y is marked with the true flag, and only for it does dropBackups look for a backup.
    const std::vector<webupdate::TJournalEntry> entries{{"sub/x", false, false}, {"sub/y", false, true}};
    const std::string link = area.installed + "/sub is a link";

    // Failures come in reverse journal order, sub/y before sub/x, and each names the link that
    // blocked it.
    EXPECT_EQ(webupdate::restoreEntries(area.installed, entries),
              (webupdate::TStepFailures{"Cannot reach " + area.installed + "/sub/y: " + link,
                                        "Cannot reach " + area.installed + "/sub/x: " + link}));
    EXPECT_EQ(webupdate::dropBackups(area.installed, entries),
              webupdate::TStepFailures{"Cannot reach " + area.installed + "/sub/y.wupdate-old: " + link});
    EXPECT_EQ(snapshot(outside), before);
}

// Killed once the new file was linked in beside the old one, before or
// after the two names were exchanged: the name alone cannot say which
// file "<name>.wupdate-new" is. The staged file tells, also in a copy of
// the folder that lost its links (by the bytes); without it nothing is
// changed and the step fails with the reason.
TEST(Replacement, TheFileBesideTheOldOneIsToldApartByTheStagedFile) {
    // The five cases combine whether the names were exchanged, whether hard links were lost, and
    // whether the staged file is gone.
    struct Case {
        const char* what;
        bool exchanged;
        bool linksLost;   // the folder was copied without its hard links
        bool stagedGone;  // the staging folder was removed
    };
    const Case cases[] = {
        {"linked in beside", false, false, false},
        {"exchanged", true, false, false},
        {"linked in beside, in a copy", false, true, false},
        {"exchanged, in a copy", true, true, false},
        {"exchanged, no staged file", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReplaceArea area;
        // besideName gives the name the new file takes next to the old one.
        const std::string name = area.installed + "/glimora", beside = webupdate::besideName(name);
        const auto before = snapshot(area.installed);
        // Without hard links the beside file is a separate copy with the same bytes, so only
        // content can match it to the staged file.
        if (c.linksLost)
            writeFile(beside, readAll(area.staged + "/glimora"));
        else
            std::filesystem::create_hard_link(area.staged + "/glimora", beside);
        // RENAME_EXCHANGE swaps both names atomically, like a kill just after that step.
        if (c.exchanged) {
            ASSERT_EQ(::renameat2(AT_FDCWD, beside.c_str(), AT_FDCWD, name.c_str(), RENAME_EXCHANGE), 0);
        }
        if (c.stagedGone) std::filesystem::remove(area.staged + "/glimora");
        const auto killed = snapshot(area.installed);

        // The open staging folder is the last argument, so restoreEntries can compare the beside
        // file with the staged glimora.
        const webupdate::TFd staged = webupdate::openFolder(area.staged);
        const auto failures = webupdate::restoreEntries(area.installed, {{"glimora", false, true}}, {}, {}, staged.get());
        // Without the staged file, restoreEntries changes nothing: the folder must equal the state
        // at the kill.
        if (c.stagedGone) {
            EXPECT_EQ(failures, webupdate::TStepFailures{"Cannot put back " + name +
                                                         ": without the staged file it cannot be told whether " +
                                                         beside + " is the old or the new file"});
            EXPECT_EQ(snapshot(area.installed), killed);
        } else {
            EXPECT_EQ(failures, webupdate::TStepFailures{});
            EXPECT_EQ(snapshot(area.installed), before);
        }
    }
}
