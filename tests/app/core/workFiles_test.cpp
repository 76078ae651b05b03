#include "app/core/workFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "KilledRun.h"
#include "support/GoneProcess.h"
#include "support/TempDir.h"

namespace {

using namespace glimora;
using testsupport::TempDir;
namespace fs = std::filesystem;

constexpr const char* Guid = "0123456789ABCDEF0123456789ABCDEF";

using glimoratest::HeldLock;
using testsupport::goneProcess;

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
