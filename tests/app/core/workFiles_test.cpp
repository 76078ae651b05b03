#include "app/core/workFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "KilledRun.h"
#include "platform/rtl/TextFiles.h"
#include "support/GoneProcess.h"
#include "support/TempDir.h"

namespace {

using namespace glimora;
using testsupport::TempDir;
namespace fs = std::filesystem;

constexpr const char* Guid = "0123456789ABCDEF0123456789ABCDEF";

using testsupport::goneProcess;

// An flock as a running writer or editor holds it, on its own open file.
class HeldLock {
public:
    explicit HeldLock(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        EXPECT_GE(fd_, 0) << path;
        EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0) << path;
    }
    ~HeldLock() { ::close(fd_); }

private:
    int fd_;
};

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WorkFileNames, SaveWorkFilesAreToldByTheirWritersPatterns) {
    struct Case {
        std::string name;
        bool saveWorkFile;
    };
    const std::string guid = Guid;
    for (const Case& c : std::initializer_list<Case>{
             {".p_vt.jpg." + guid + ".tmp", true},
             {".a." + guid + ".tmp", true},
             {".p_vt.jpg.tmp-12-0-345", true},
             {"p_vt.jpg." + guid + ".tmp", false},                       // not hidden
             {".p.jpg.0123456789abcdef0123456789abcdef.tmp", false},    // the writers write upper case
             {".p.jpg.0123456789ABCDEF.tmp", false},                    // too short for a GUID
             {".p.jpg" + guid + ".tmp", false},                         // no dot before the GUID
             {"." + guid + ".tmp", false},                              // no target name
             {".p.jpg." + guid + ".tmp.jpg", false},
             {".p.jpg.tmp-12-0", false},
             {".p.jpg.tmp-12-0-x", false},
             {".p.jpg.tmp-12--3", false},
             {".hidden.jpg", false},
             {"photo.jpg", false},
         })
        EXPECT_EQ(isSaveWorkFileName(c.name), c.saveWorkFile) << c.name;
    EXPECT_TRUE(isHiddenName(".a.jpg"));
    EXPECT_FALSE(isHiddenName("a.jpg"));
}

TEST(WorkFileNames, AWorkFolderNamesItsOwner) {
    const std::string guid = Guid;
    EXPECT_EQ(workFolderName(4321, guid), "glimora-4321-" + guid);
    EXPECT_EQ(workFolderOwner(workFolderName(4321, guid)), 4321);
    for (const std::string& other : std::vector<std::string>{"glimora-4321-0123456789ABCDEF", "glimora-x-" + guid, "glimora-" + guid,
                                     "glimora--" + guid, "hueleveller-4321-" + guid, "glimora-4321-" + guid + "x",
                                     "{" + guid + "}", guid})
        EXPECT_EQ(workFolderOwner(other), 0) << other;
}

// Replaces path with a new file (a new inode: the old one still exists
// while the new one is made).
void replaceWithAnotherFile(const std::string& path, const std::string& bytes) {
    testsupport::writeFile(path + ".new", bytes);
    fs::rename(path + ".new", path);
}

// What the next start removes beside the photos: only the work files that
// the killed run recorded and that still are those files. A file that took
// a recorded name (another file, a link), one of another user, one a
// running writer holds, one reached through a link that took its folder's
// name, and every file nothing recorded stay, whatever their names.
TEST(StaleWorkFiles, OnlyTheRecordedWorkFilesOfAKilledRunGo) {
    TempDir base{"stale-records"};
    TempDir photos{"stale-records-photos"};
    const std::string photo = photos.write("a.jpg", "a photo");
    const std::vector<std::string> targets{photos.file("a_vt.jpg"),  photos.file("b_vt.jpg"),
                                           photos.file("c_vt.jpg"),  photos.file("d_vt.jpg"),
                                           photos.file("e_vt.jpg"),  photos.file("f_vt.jpg"),
                                           photos.file("sub/g_vt.jpg")};
    fs::create_directory(photos.file("sub"));
    const glimoratest::TkilledRun run = glimoratest::killedWhileSaving(base.path(), targets);
    ASSERT_EQ(run.workFiles.size(), targets.size());
    ASSERT_TRUE(fs::exists(run.workFolder + "saves"));
    for (const std::string& work : run.workFiles) ASSERT_TRUE(fs::is_regular_file(work)) << work;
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

    EXPECT_EQ(clearStaleWorkFolders(base.path() + "/"),
              std::vector<std::string>{fs::path(run.workFolder).parent_path().string()});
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
    EXPECT_FALSE(fs::exists(run.workFolder));
}

// A record names its file for as long as the writer works on it: a save
// that ended (renamed into place or given up) leaves no record, and the
// editor's own work files inside its folder are never recorded.
TEST(StaleWorkFiles, ARecordLastsAsLongAsItsWorkFile) {
    TempDir base{"records"};
    TempDir photos{"records-photos"};
    TworkFolder folder(base.path());
    folder.recordWorkFiles();
    const auto records = [&] {
        return fs::exists(folder.path() + "saves") ? namesIn(folder.path() + "saves") : std::vector<std::string>{};
    };
    {
        rtl::TAtomicFile saved(photos.file("a_vt.jpg"));
        rtl::TAtomicFile givenUp(photos.file("b_vt.jpg"));
        rtl::TAtomicFile own(folder.path() + "work.bmp");
        EXPECT_EQ(records().size(), 2u);
        saved.commit();
        EXPECT_EQ(records().size(), 1u);
    }
    EXPECT_TRUE(records().empty());
    EXPECT_EQ(namesIn(photos.path()), std::vector<std::string>{"a_vt.jpg"});
}

// An editor killed (or cut off from its X server) leaves its work folder;
// the next start clears it once its owner is gone and nobody holds it.
TEST(StaleWorkFiles, OnlyWorkFoldersOfEndedEditorsThatNobodyHoldsGo) {
    TempDir base{"stale-work"};
    const std::string guid = Guid;
    const long gone = goneProcess();
    const auto folderOf = [&](long pid, const std::string& id) {
        const std::string path = base.file(workFolderName(pid, id));
        fs::create_directories(path + "/sub");
        testsupport::writeFile(path + "/sub/noise.ppm", "72 MB of work");
        return path;
    };
    const std::string left = folderOf(gone, guid);
    // This process runs: its folder stays, locked or not.
    const std::string ofARunningOne = folderOf(long(::getpid()), guid);
    // The owner's number is gone, but someone holds the folder (an editor
    // in another process namespace).
    const std::string held = folderOf(gone, "FEDCBA9876543210FEDCBA9876543210");
    const HeldLock holder(held);
    fs::create_directory(base.file("glimora-" + std::to_string(gone) + "-notours"));
    fs::create_directory(base.file("elsewhere"));
    fs::create_directory_symlink(base.file("elsewhere"),
                                 base.file(workFolderName(gone, "00000000000000000000000000000000")));

    EXPECT_EQ(clearStaleWorkFolders(base.path() + "/"), std::vector<std::string>{left});
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(ofARunningOne + "/sub/noise.ppm"));
    EXPECT_TRUE(fs::exists(held + "/sub/noise.ppm"));
    EXPECT_TRUE(fs::is_symlink(base.file(workFolderName(gone, "00000000000000000000000000000000"))));
    EXPECT_TRUE(fs::exists(base.file("elsewhere")));
    EXPECT_TRUE(fs::exists(base.file("glimora-" + std::to_string(gone) + "-notours")));
}

// The editor's own folder: private, held while it lives (so that no other
// start clears it), and gone with what it holds afterwards.
TEST(StaleWorkFiles, TheEditorsWorkFolderIsHeldWhileItLives) {
    TempDir base{"own-work"};
    std::string path;
    {
        const TworkFolder folder(base.path());
        path = folder.path();
        ASSERT_EQ(path.back(), '/');
        EXPECT_EQ(workFolderOwner(fs::path(path).parent_path().filename().string()), long(::getpid()));
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_all);
        testsupport::writeFile(path + "work.bmp", "work");
        // Held: even under a gone owner's name it would stay.
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
        ::close(fd);
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::is_empty(base.path()));
}

}  // namespace
