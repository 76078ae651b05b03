/*
 * Tests for TInstanceControl, a lock per key that tells whether this process is the first holder.
 * Environment variables are swapped for one scope by EnvGuard. The lock lives in XDG_RUNTIME_DIR
 * when that folder is private (mode 0700), otherwise in HOME/.cache/vantorell-locks, which must
 * end up 0700. Any lock that cannot be made gives State::Failed with a message naming the folder,
 * not "another instance".
 */
#include "platform/instancecontrol/InstanceControl.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "support/EnvGuard.h"
#include "support/TempDir.h"

using instancecontrol::TInstanceControl;

TEST(InstanceControl, OneInstancePerKeyUntilItEnds) {
    testsupport::TempDir runtime("instances");
    const testsupport::EnvGuard folder("XDG_RUNTIME_DIR", runtime.path());
    auto first = std::make_unique<TInstanceControl>("updateGlimora:/opt/a");
    EXPECT_TRUE(first->isFirstInstance());
    // A second object with the same key, made while the first is alive, is not first. A different
    // key is independent.
    EXPECT_FALSE(TInstanceControl("updateGlimora:/opt/a").isFirstInstance());
    EXPECT_TRUE(TInstanceControl("updateGlimora:/opt/b").isFirstInstance());  // another installation

    // Destroying the holder releases the lock and removes its file. The key can then be taken
    // again by the next object.
    first.reset();
    EXPECT_TRUE(std::filesystem::is_empty(runtime.path()));  // the last one leaves nothing behind
    TInstanceControl next("updateGlimora:/opt/a");
    EXPECT_TRUE(next.isFirstInstance());
    EXPECT_FALSE(TInstanceControl("updateGlimora:/opt/a").isFirstInstance());
}

namespace {

// The lock folder's environment: a runtime folder made as the case says,
// and a home of the test's own.
struct LockPlace {
    // Members initialise in declaration order, so root must stay first: runtime and home are
    // derived from root.file.
    testsupport::TempDir root{"lockplace"};
    std::string runtime = root.file("runtime");
    std::string home = root.file("home");
    LockPlace() {
        std::filesystem::create_directories(home);
        std::filesystem::create_directories(runtime);
    }
};

}  // namespace

TEST(InstanceControl, TheLockLivesOnlyInAFolderNoOneElseCanWrite) {
    struct Case {
        const char* what;
        mode_t runtimeMode;
        bool runtimeUsed;
    };
    // Both non-private runtime modes must fall back to the home cache. The expected folder is 0700
    // either way.
    const Case cases[] = {
        {"private runtime folder", 0700, true},
        {"runtime folder others may read", 0755, false},
        {"world-writable runtime folder", 01777, false},
    };
    for (const Case& c : cases) {
        LockPlace place;
        ::chmod(place.runtime.c_str(), c.runtimeMode);
        const testsupport::EnvGuard runtime("XDG_RUNTIME_DIR", place.runtime);
        const testsupport::EnvGuard home("HOME", place.home);
        TInstanceControl lock("updateGlimora:/opt/a");
        ASSERT_TRUE(lock.isFirstInstance()) << c.what << ": " << lock.failure();
        const std::string folder = c.runtimeUsed ? place.runtime : place.home + "/.cache/vantorell-locks";
        EXPECT_EQ(std::filesystem::path(lock.path()).parent_path().string(), folder) << c.what;
        struct stat info {};
        ASSERT_EQ(::stat(folder.c_str(), &info), 0) << c.what;
        EXPECT_EQ(info.st_mode & 0777, 0700u) << c.what;
    }
}

TEST(InstanceControl, ALockThatCannotBeMadeIsAFailureNotAnotherInstance) {
    struct Case {
        const char* what;
        std::function<void(const LockPlace&, const std::string& lockPath)> spoil;
    };
    const Case cases[] = {
        {"lock folder name taken by a file",
         [](const LockPlace& p, const std::string&) {
             // A plain file now occupies the name the lock folder needs.
             std::filesystem::remove_all(p.home + "/.cache/vantorell-locks");
             testsupport::writeFile(p.home + "/.cache/vantorell-locks", "");
         }},
        {"lock folder not private",
         [](const LockPlace& p, const std::string&) {
             std::filesystem::create_directories(p.home + "/.cache/vantorell-locks");
             ::chmod((p.home + "/.cache/vantorell-locks").c_str(), 0777);
         }},
        {"lock file that cannot be opened",
         [](const LockPlace&, const std::string& lockPath) { std::filesystem::create_directories(lockPath); }},
        {"lock file that is a link", [](const LockPlace& p, const std::string& lockPath) {
             std::filesystem::create_symlink(p.home + "/elsewhere", lockPath);
         }},
    };
    for (const Case& c : cases) {
        LockPlace place;
        ::chmod(place.runtime.c_str(), 0755);  // not private: the home's cache is used
        const testsupport::EnvGuard runtime("XDG_RUNTIME_DIR", place.runtime);
        const testsupport::EnvGuard home("HOME", place.home);
        std::string lockPath;
        {
            TInstanceControl probe("updateGlimora:/opt/a");
            lockPath = probe.path();
        }
        c.spoil(place, lockPath);
        TInstanceControl lock("updateGlimora:/opt/a");
        // Each spoiled setup must yield Failed, with neither isFirstInstance nor
        // anotherInstanceRuns true. The failure text must name the fallback folder.
        EXPECT_EQ(lock.state(), TInstanceControl::State::Failed) << c.what;
        EXPECT_FALSE(lock.isFirstInstance()) << c.what;
        EXPECT_FALSE(lock.anotherInstanceRuns()) << c.what;
        EXPECT_NE(lock.failure().find(place.home + "/.cache/vantorell-locks"), std::string::npos)
            << c.what << ": " << lock.failure();
    }
}
