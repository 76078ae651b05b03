#include "app/core/saveRecords.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "KilledRun.h"
#include "platform/rtl/TextFiles.h"
#include "support/TempDir.h"

namespace {

using namespace glimora;
using glimoratest::HeldLock;
using glimoratest::TstateFolder;
using testsupport::TempDir;
namespace fs = std::filesystem;

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string withoutSlash(const std::string& folder) { return fs::path(folder).parent_path().string(); }

// Replaces path with a new file (a new inode: the old one still exists
// while the new one is made).
void replaceWithAnotherFile(const std::string& path, const std::string& bytes) {
    testsupport::writeFile(path + ".new", bytes);
    fs::rename(path + ".new", path);
}

// What the next start removes beside the photos, even with the temporary
// folder emptied since (a reboot, an aged or cleared /tmp): only the work
// files that the killed run recorded and that still are those files. A file
// that took a recorded name (another file, a link), one of another user,
// one a running writer holds, one reached through a link that took its
// folder's name, and every file nothing recorded stay, whatever their names.
TEST(StaleWorkFiles, OnlyTheRecordedWorkFilesOfAKilledRunGoEvenWithTheTemporaryFolderEmptied) {
    const TstateFolder state;
    TempDir tmp{"stale-records"};
    TempDir photos{"stale-records-photos"};
    const std::string photo = photos.write("a.jpg", "a photo");
    const std::vector<std::string> targets{photos.file("a_vt.jpg"),  photos.file("b_vt.jpg"),
                                           photos.file("c_vt.jpg"),  photos.file("d_vt.jpg"),
                                           photos.file("e_vt.jpg"),  photos.file("f_vt.jpg"),
                                           photos.file("sub/g_vt.jpg")};
    fs::create_directory(photos.file("sub"));
    const glimoratest::TkilledRun run = glimoratest::killedWhileSaving(tmp.path(), targets);
    ASSERT_EQ(run.workFiles.size(), targets.size());
    ASSERT_EQ(namesIn(run.recordFolder).size(), targets.size() + 1) << "a record per work file, and the lock";
    for (const std::string& work : run.workFiles) ASSERT_TRUE(fs::is_regular_file(work)) << work;
    glimoratest::emptyFolder(tmp.path());
    const auto& left = run.workFiles;
    // Left as the run left them: both go.
    const std::string image = left[0], atomic = left[1];
    // Another file under a recorded name, a link to a photo under another.
    replaceWithAnotherFile(left[2], "the user's own");
    fs::remove(left[3]);
    fs::create_symlink(photo, left[3]);
    // Recorded, but a writer holds it now (the same file opened by another
    // process that got hold of it).
    const HeldLock running(left[4]);
    // Recorded, but no longer this user's.
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        ASSERT_EQ(::chown(left[5].c_str(), 65534, 65534), 0);
    }
    // Recorded, still the same file, but its folder was moved and a link
    // took the folder's name.
    fs::rename(photos.file("sub"), photos.file("moved"));
    fs::create_directory_symlink(photos.file("moved"), photos.file("sub"));
    // Nothing recorded these: a user's own file and the work file of a
    // writer that records nothing and takes no lock (an older engine).
    const std::string notes = photos.write(".notes.txt.0123456789ABCDEF0123456789ABCDEF.tmp", "notes");
    const std::string older = photos.write(".out2.png.FEDCBA9876543210FEDCBA9876543210.tmp", "half a PNG");

    const TsaveRecords next(saveRecordsFolder());
    EXPECT_EQ(next.clearDeadRuns(), std::vector<std::string>{withoutSlash(run.recordFolder)});
    EXPECT_FALSE(fs::exists(image));
    EXPECT_FALSE(fs::exists(atomic));
    EXPECT_EQ(testsupport::readAll(left[2]), "the user's own");
    EXPECT_TRUE(fs::is_symlink(left[3]));
    EXPECT_EQ(testsupport::readAll(photo), "a photo");
    EXPECT_TRUE(fs::is_regular_file(left[4]));
    // Not root: the file stays this user's, and goes like the first two.
    EXPECT_EQ(fs::is_regular_file(left[5]), asRoot);
    EXPECT_TRUE(fs::is_regular_file(left[6]));
    EXPECT_EQ(testsupport::readAll(notes), "notes");
    EXPECT_EQ(testsupport::readAll(older), "half a PNG");
    EXPECT_FALSE(fs::exists(run.recordFolder));
}

// A record is followed only for the name of a save's work file: a record
// naming a photo or another file of the user's, with its real device and
// inode, is dropped with its run's records and the file stays.
TEST(StaleWorkFiles, ARecordNamingAnythingButASaveWorkFileIsDropped) {
    const TstateFolder state;
    TempDir tmp{"planted-records"};
    TempDir photos{"planted-records-photos"};
    std::vector<std::string> planted;
    for (const char* name : {"dark.jpg", ".notes.txt", ".dark.jpg.tmp", "dark.jpg.0123456789ABCDEF0123456789ABCDEF.tmp"})
        planted.push_back(photos.write(name, std::string("the user's ") + name));
    const glimoratest::TkilledRun run = glimoratest::killedWhileSaving(tmp.path(), {}, planted);
    ASSERT_EQ(namesIn(run.recordFolder).size(), planted.size() + 1) << "a record per file, and the lock";

    const TsaveRecords next(saveRecordsFolder());
    EXPECT_EQ(next.clearDeadRuns(), std::vector<std::string>{withoutSlash(run.recordFolder)});
    for (const std::string& path : planted)
        EXPECT_EQ(testsupport::readAll(path), "the user's " + fs::path(path).filename().string()) << path;
    EXPECT_FALSE(fs::exists(run.recordFolder));
}

// Two editors of one user at once: each start leaves the records of a
// running one alone (its lock held), and never follows a link that took
// the name of a record folder.
TEST(StaleWorkFiles, TheRecordsOfARunningEditorStay) {
    const TstateFolder state;
    TempDir tmp{"running-records"};
    TempDir photos{"running-records-photos"};
    TsaveRecords running(saveRecordsFolder());
    running.recordWorkFiles(tmp.path());
    const rtl::TAtomicFile saving(photos.file("a_vt.jpg"));
    const std::vector<std::string> records = namesIn(running.path());
    ASSERT_EQ(records.size(), 2u) << "the record and the lock";
    // A dead run's records, reached only through a link under a run's name.
    const glimoratest::TkilledRun dead = glimoratest::killedWhileSaving(tmp.path(), {photos.file("b_vt.jpg")});
    const std::string elsewhere = state.path() + "/elsewhere";
    fs::rename(dead.recordFolder, elsewhere);
    fs::create_directory_symlink(elsewhere, withoutSlash(dead.recordFolder));

    const TsaveRecords next(saveRecordsFolder());
    EXPECT_EQ(next.clearDeadRuns(), std::vector<std::string>{});
    EXPECT_EQ(namesIn(running.path()), records);
    EXPECT_TRUE(fs::is_regular_file(saving.tempPath()));
    EXPECT_TRUE(fs::is_regular_file(dead.workFiles[0]));
    EXPECT_EQ(namesIn(elsewhere).size(), 2u);
}

// A record names its file for as long as the writer works on it: a save
// that ended (renamed into place or given up) leaves no record, and the
// editor's own work files inside its work folder are never recorded. The
// run's record folder is private, held while it lives and gone afterwards.
TEST(StaleWorkFiles, ARecordLastsAsLongAsItsWorkFile) {
    const TstateFolder state;
    TempDir work{"records-work"};
    TempDir photos{"records-photos"};
    std::string path;
    {
        TsaveRecords records(saveRecordsFolder());
        records.recordWorkFiles(work.path());
        path = records.path();
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_all);
        const auto recorded = [&] { return namesIn(path).size() - 1; };
        {
            rtl::TAtomicFile saved(photos.file("a_vt.jpg"));
            rtl::TAtomicFile givenUp(photos.file("b_vt.jpg"));
            rtl::TAtomicFile own(work.file("work.bmp"));
            EXPECT_EQ(recorded(), 2u);
            saved.commit();
            EXPECT_EQ(recorded(), 1u);
        }
        EXPECT_EQ(recorded(), 0u);
        EXPECT_EQ(namesIn(photos.path()), std::vector<std::string>{"a_vt.jpg"});
        // Held: no other start takes it for a dead run's.
        const int lock = ::open((path + "lock").c_str(), O_RDWR | O_CLOEXEC);
        EXPECT_NE(::flock(lock, LOCK_EX | LOCK_NB), 0);
        ::close(lock);
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::is_empty(saveRecordsFolder()));
}

}  // namespace
