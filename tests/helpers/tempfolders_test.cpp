/*
 * Exercises CreateTempFolder and DeleteFolderRecursive on real folders inside a ScratchFolder.
 * Each CreateTempFolder case points TMPDIR, through an EnvGuard, at a chosen parent. It then
 * checks the name, emptiness and 0700 mode of what is made, that missing parents are created, and
 * that a regular file as the parent throws rtl::EInOutError. The DeleteFolderRecursive cases build
 * trees with dot files, a fifo and links. They check that links are removed without being
 * followed, that a missing path, an empty path or a file is left without an exception, and that an
 * entry in a read-only folder stays while the rest goes.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "helpers/HelperFunctions.h"
#include "platform/rtl/Exceptions.h"

namespace fs = std::filesystem;
using helpers::CreateTempFolder;
using helpers::DeleteFolderRecursive;
using testsupport::EnvGuard;
using testsupport::ScratchFolder;
using testsupport::writeFile;

TEST(CreateTempFolder, TwoCallsGiveTwoEmptyPrivateFoldersNamedByRegistryGuids) {
    ScratchFolder scratch;
    EnvGuard tmpdir("TMPDIR", scratch.path());
    const std::string first = CreateTempFolder();
    const std::string second = CreateTempFolder();
    EXPECT_NE(first, second);
    const std::string_view name = "{HHHHHHHH-HHHH-HHHH-HHHH-HHHHHHHHHHHH}";
    for (const std::string& folder : {first, second}) {
        SCOPED_TRACE(folder);
        ASSERT_TRUE(folder.starts_with(scratch.path() + "/"));
        EXPECT_TRUE(folder.ends_with("}"));
        // The substring after the parent path and its slash is the folder's own name, matched
        // against the pattern.
        EXPECT_TRUE(testsupport::matchesGuidPattern(folder.substr(scratch.path().size() + 1), name));
        ASSERT_TRUE(fs::is_directory(folder));
        EXPECT_TRUE(fs::is_empty(folder));
        struct stat info;
        ASSERT_EQ(::stat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
}

TEST(CreateTempFolder, MakesMissingParentsOfTheTemporaryFolder) {
    ScratchFolder scratch;
    // Neither "not" nor "yet" exists yet, so the folder landing inside them shows CreateTempFolder
    // creates both.
    EnvGuard tmpdir("TMPDIR", scratch / "not/yet");
    const std::string folder = CreateTempFolder();
    EXPECT_TRUE(folder.starts_with(scratch / "not/yet/{"));
    EXPECT_TRUE(fs::is_directory(folder));
}

// A regular file as TMPDIR cannot hold folders, so the call throws rather than returning a path.
TEST(CreateTempFolder, APathThatCanNeverBeAFolderThrows) {
    ScratchFolder scratch;
    writeFile(scratch / "file", "x");
    EnvGuard tmpdir("TMPDIR", scratch / "file");
    EXPECT_THROW(CreateTempFolder(), rtl::EInOutError);
}

TEST(DeleteFolderRecursive, RemovesANestedTreeWithDotFiles) {
    ScratchFolder scratch;
    const std::string root = scratch / "tree";
    fs::create_directories(root + "/a/b/c/d");
    fs::create_directories(root + "/.hidden-folder/empty");
    for (const char* file : {"/top.txt", "/.dotfile", "/a/one", "/a/b/.two", "/a/b/c/three", "/a/b/c/d/.four",
                             "/.hidden-folder/five"})
        writeFile(root + file, "x");
    // A fifo and a dangling link sit in the tree beside files and folders, and all must go.
    ASSERT_EQ(::mkfifo((root + "/a/fifo").c_str(), 0600), 0);
    fs::create_symlink("dangling-target", root + "/a/b/dangling");

    DeleteFolderRecursive(root);
    // symlink_status does not follow links, so even a leftover link at root would count as
    // existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root)));
    EXPECT_TRUE(fs::is_empty(scratch.path()));
}

// Three links lead out of the tree: two to a folder, one of them nested, and one to a file. The
// outside files staying shows each link was removed without being followed.
TEST(DeleteFolderRecursive, ALinkIsRemovedAsALinkAndItsTargetStays) {
    ScratchFolder scratch;
    const std::string outside = scratch / "outside";
    fs::create_directories(outside + "/inner");
    writeFile(outside + "/keep.txt", "keep");
    writeFile(outside + "/inner/keep-too.txt", "keep");
    const std::string root = scratch / "tree";
    fs::create_directories(root + "/sub");
    fs::create_directory_symlink(outside, root + "/link-to-folder");
    fs::create_directory_symlink(outside, root + "/sub/link-to-folder");
    fs::create_symlink(outside + "/keep.txt", root + "/link-to-file");

    DeleteFolderRecursive(root);
    EXPECT_FALSE(fs::exists(fs::symlink_status(root)));
    EXPECT_EQ(testsupport::readFile(outside + "/keep.txt"), "keep");
    EXPECT_EQ(testsupport::readFile(outside + "/inner/keep-too.txt"), "keep");
}

TEST(DeleteFolderRecursive, AFolderNamedThroughALinkIsNotEntered) {
    ScratchFolder scratch;
    const std::string outside = scratch / "outside";
    fs::create_directories(outside);
    writeFile(outside + "/keep.txt", "keep");
    fs::create_directory_symlink(outside, scratch / "link");

    // Neither the link named plainly nor with a trailing slash, which the system resolves through
    // the link, gets keep.txt deleted.
    DeleteFolderRecursive(scratch / "link");
    DeleteFolderRecursive(scratch / "link/");
    EXPECT_EQ(testsupport::readFile(outside + "/keep.txt"), "keep");
}

// A missing path, an empty path and a regular file each return without an exception, and the file
// is not removed.
TEST(DeleteFolderRecursive, MissingFolderOrAFileIsLeftQuietly) {
    ScratchFolder scratch;
    writeFile(scratch / "file", "x");
    EXPECT_NO_THROW(DeleteFolderRecursive(scratch / "missing"));
    EXPECT_NO_THROW(DeleteFolderRecursive(""));
    EXPECT_NO_THROW(DeleteFolderRecursive(scratch / "file"));
    EXPECT_TRUE(fs::exists(scratch / "file"));
}

TEST(DeleteFolderRecursive, WhatCannotBeDeletedStaysAndTheRestGoes) {
    if (::geteuid() == 0) GTEST_SKIP() << "root deletes from a read-only folder";
    ScratchFolder scratch;
    const std::string root = scratch / "tree";
    fs::create_directories(root + "/locked");
    fs::create_directories(root + "/free/deeper");
    writeFile(root + "/locked/stuck.txt", "x");
    writeFile(root + "/free/deeper/gone.txt", "x");
    writeFile(root + "/gone.txt", "x");
    // Owner read and execute without write means stuck.txt cannot be unlinked from locked. The
    // call still removes free with its subfolder and gone.txt, and throws nothing.
    fs::permissions(root + "/locked", fs::perms::owner_read | fs::perms::owner_exec);

    EXPECT_NO_THROW(DeleteFolderRecursive(root));
    EXPECT_TRUE(fs::exists(root + "/locked/stuck.txt"));
    EXPECT_FALSE(fs::exists(root + "/free"));
    EXPECT_FALSE(fs::exists(root + "/gone.txt"));
}
