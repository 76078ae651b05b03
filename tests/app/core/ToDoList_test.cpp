/*
 * Tests the photo to-do list and the free functions around it. Adding skips a path already listed,
 * with paths compared by exact text. Loading goes through an accept filter, selection moves stay
 * inside the list, and removal keeps the selection on its entry. Also covered: the after-save
 * choice of which entry to delete and which to open next, and the refusal of paths holding line
 * breaks or NUL. The FolderPaths tests build real files in a temporary folder to check how
 * command-line items and folders become an ordered, absolute list of files. Two tests change the
 * process's current folder and put it back before checking.
 */
#include "app/core/ToDoList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/rtl/FileNames.h"
#include "support/RemovedFolder.h"
#include "support/TempDir.h"

namespace glimora {
namespace {

using testsupport::TempDir;
using Paths = std::vector<std::string>;

// Adds each path in turn, so repeated paths collapse as addThumbnail decides, then sets the
// selection directly with no check against the count.
ToDoList listOf(const Paths& paths, int selected) {
    ToDoList list;
    for (const auto& path : paths) list.addThumbnail(path);
    list.selected = selected;
    return list;
}

// Reads the entries' paths back in list order, the form every comparison below uses.
Paths pathsOf(const ToDoList& list) {
    Paths paths;
    for (const auto& entry : list.entries()) paths.push_back(entry.path);
    return paths;
}

// A loadThumbnails filter that accepts every path.
const auto acceptAll = [](const std::string&) { return true; };

TEST(ToDoListAdd, APathIsNeverAddedTwice) {
    ToDoList list;
    // addThumbnail returns the entry's index; a path already listed returns its existing index and
    // adds nothing.
    EXPECT_EQ(list.addThumbnail("/p/a.jpg"), 0);
    EXPECT_EQ(list.addThumbnail("/p/b.jpg"), 1);
    EXPECT_EQ(list.addThumbnail("/p/a.jpg"), 0);
    EXPECT_EQ(pathsOf(list), (Paths{"/p/a.jpg", "/p/b.jpg"}));
    // The caption is the file name without its folder.
    EXPECT_EQ(list.entries()[0].caption, "a.jpg");
}

TEST(ToDoListAdd, LetterCaseMakesADifferentEntry) {
    ToDoList list;
    list.addThumbnail("/p/a.jpg");
    list.addThumbnail("/p/A.JPG");
    EXPECT_EQ(pathsOf(list), (Paths{"/p/a.jpg", "/p/A.JPG"}));
    EXPECT_EQ(list.entries()[1].caption, "A.JPG");
}

TEST(ToDoListLoad, AddsAcceptedFilesAndSelectsTheFirstWhenNothingWasSelected) {
    ToDoList list;
    // The rejected .txt and the repeated /p/a.jpg are both dropped; with no selection before, the
    // first accepted entry, index 0, becomes selected.
    list.loadThumbnails({"/p/a.jpg", "/p/notes.txt", "/p/b.jpg", "/p/a.jpg"},
                        [](const std::string& path) { return rtl::ExtractFileExt(path) == ".jpg"; });
    EXPECT_EQ(pathsOf(list), (Paths{"/p/a.jpg", "/p/b.jpg"}));
    EXPECT_EQ(list.selected, 0);
    EXPECT_EQ(list.countText(), "[2 photos]");
}

TEST(ToDoListLoad, KeepsAnExistingSelection) {
    ToDoList list = listOf({"/p/a.jpg", "/p/b.jpg"}, 1);
    // Loading appends after the existing entries, so the selection index 1 still points at
    // /p/b.jpg.
    list.loadThumbnails({"/p/c.jpg"}, acceptAll);
    EXPECT_EQ(list.selected, 1);
    EXPECT_EQ(list.count(), 3);
}

TEST(ToDoListLoad, NothingAcceptedLeavesAnEmptyListUnselected) {
    ToDoList list;
    list.loadThumbnails({"/p/notes.txt"}, [](const std::string&) { return false; });
    EXPECT_TRUE(list.empty());
    // -1 is the no-selection value, and an empty list gives an empty count text rather than "[0
    // photos]".
    EXPECT_EQ(list.selected, -1);
    EXPECT_EQ(list.countText(), "");
}

TEST(ToDoListCount, SaysPhotoOrPhotos) {
    EXPECT_EQ(listOf({}, -1).countText(), "");
    EXPECT_EQ(listOf({"/a"}, -1).countText(), "[1 photo]");
    EXPECT_EQ(listOf({"/a", "/b", "/c"}, -1).countText(), "[3 photos]");
}

TEST(ToDoListMove, NextAndPreviousFollowTheSelection) {
    // Each row gives the list size, the selection and the expected next and previous indexes, -1
    // meaning there is nowhere to go.
    const struct {
        int count, selected, next, previous;
    } cases[] = {
        {0, -1, -1, -1},
        {1, 0, 0, -1},   // one entry: next reopens it
        {1, -1, 0, -1},
        {3, -1, 0, -1},  // nothing selected: previous does nothing
        {3, 0, 1, -1},   // first entry: no previous
        {3, 1, 2, 0},
        {3, 2, -1, 1},   // last entry: no next
    };
    for (const auto& c : cases) {
        Paths paths;
        // Distinct names, so none collapse as duplicates.
        for (int i = 0; i < c.count; ++i) paths.push_back("/p/" + std::to_string(i) + ".jpg");
        const ToDoList list = listOf(paths, c.selected);
        EXPECT_EQ(list.nextIndex(), c.next) << c.count << " entries, selected " << c.selected;
        EXPECT_EQ(list.prevIndex(), c.previous) << c.count << " entries, selected " << c.selected;
    }
}

TEST(ToDoListRemove, TheSelectionStaysWithItsEntry) {
    // Removing index 0 while 2 is selected shifts the selection to 1, still on /c; removing the
    // selected entry clears it to -1.
    ToDoList list = listOf({"/a", "/b", "/c"}, 2);
    list.remove(0);
    EXPECT_EQ(pathsOf(list), (Paths{"/b", "/c"}));
    EXPECT_EQ(list.selected, 1);
    list.remove(1);
    EXPECT_EQ(list.selected, -1);
    list.remove(5);  // not there: nothing happens
    EXPECT_EQ(pathsOf(list), (Paths{"/b"}));
}

TEST(ToDoListKeepOnly, KeepsTheNamedEntriesInTheirOrderAndTheSelectionWithItsEntry) {
    ToDoList list = listOf({"/a", "/b", "/c", "/d"}, 2);
    // Kept entries follow the list's order, not the argument's, and an unlisted path is ignored;
    // /c, selected at 2, is now at 0.
    list.keepOnly({"/d", "/c", "/elsewhere"});
    EXPECT_EQ(pathsOf(list), (Paths{"/c", "/d"}));
    EXPECT_EQ(list.selected, 0);
    // /c is no longer kept, so the selection is cleared.
    list.keepOnly({"/d"});
    EXPECT_EQ(list.selected, -1);
    list.keepOnly({});
    EXPECT_TRUE(list.empty());
}

TEST(ToDoListDoor, PathsWithLineBreaksOrNulAreTakenOutAndNamedVisibly) {
    // The NUL path uses the length constructor, since a plain string literal would stop at the \0.
    Paths paths = {"/a.jpg", "/b\nc.jpg", "/d\r.jpg", std::string("/e\0f.jpg", 8), "/g h.jpg"};
    // takeUnlistablePaths removes the refused paths from its argument in place and returns them in
    // their original order; a space is allowed.
    const Paths refused = takeUnlistablePaths(paths);
    EXPECT_EQ(paths, (Paths{"/a.jpg", "/g h.jpg"}));
    ASSERT_EQ(refused.size(), 3u);
    // The notice escapes each control character as \n, \r or \0, one path per line, and uses
    // singular wording when only one path is refused.
    EXPECT_EQ(unlistablePathsNotice(refused),
              "These file names hold line breaks and cannot be added to the to-do list:\n"
              "/b\\nc.jpg\n/d\\r.jpg\n/e\\0f.jpg");
    EXPECT_EQ(unlistablePathsNotice({"/x\ny"}),
              "This file name holds a line break and cannot be added to the to-do list:\n/x\\ny");
}

TEST(ToDoListSelect, OnlyTheExactPathIsTheCurrentPhoto) {
    // The match is exact: a case difference is another photo, and an empty current path never
    // matches.
    EXPECT_TRUE(isCurrentPhoto("/p/a.jpg", "/p/a.jpg"));
    EXPECT_FALSE(isCurrentPhoto("/p/A.jpg", "/p/a.jpg"));
    EXPECT_FALSE(isCurrentPhoto("/p/a.jpg", ""));
}

// selectionIsCurrent says whether the selected entry is the saved photo; deleteIndex and loadIndex
// of -1 mean nothing to delete and nothing to load.
struct AfterSaveCase {
    const char* what;
    int count, selected;
    bool selectionIsCurrent, removeSaved, loadNext;
    int deleteIndex, loadIndex;
};

TEST(AfterSave, RemovesTheSavedPhotoAndPicksTheNext) {
    // The load index counts in the list after the deletion: saving index 2 of three deletes it and
    // wraps to 0, while saving the middle one deletes index 1 and loads 1, the entry that was at
    // 2.
    const AfterSaveCase cases[] = {
        {"last of three saved: the first follows", 3, 2, true, true, true, 2, 0},
        {"second of two saved: the remaining one follows", 2, 1, true, true, true, 1, 0},
        {"first of three saved: the one moving up follows", 3, 0, true, true, true, 0, 0},
        {"middle of three saved", 3, 1, true, true, true, 1, 1},
        {"the only photo saved: nothing left", 1, 0, true, true, true, 0, -1},
        {"remove without load-next", 3, 1, true, true, false, 1, -1},
        {"remove and load-next off: unchanged", 3, 1, true, false, false, -1, -1},
        {"kept, load-next: the entry after it", 3, 1, true, false, true, -1, 2},
        {"kept last, load-next: back to the first", 3, 2, true, false, true, -1, 0},
        {"kept only photo, load-next: reopened", 1, 0, true, false, true, -1, 0},
        {"selection is another photo: nothing removed", 3, 0, false, true, true, -1, 1},
        {"nothing selected: nothing removed", 3, -1, false, true, true, -1, 0},
        {"empty list", 0, -1, false, true, true, -1, -1},
    };
    for (const auto& c : cases) {
        const std::string current = "/p/current.jpg";
        // The selected entry's path is the saved photo only when selectionIsCurrent; otherwise it
        // is a different path, so nothing may be deleted.
        const TafterSave result =
            afterSave(c.selected, c.selectionIsCurrent ? current : "/p/other.jpg", current, c.count, c.removeSaved,
                      c.loadNext);
        EXPECT_EQ(result.deleteIndex, c.deleteIndex) << c.what;
        EXPECT_EQ(result.loadIndex, c.loadIndex) << c.what;
    }
}

TEST(AfterSave, AppliedToTheList) {
    ToDoList list = listOf({"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"}, 2);
    // Saving c with remove and load-next on deletes c, wraps to a, returns a's path to open and
    // selects index 0.
    EXPECT_EQ(list.applyAfterSave("/p/c.jpg", true, true), "/p/a.jpg");
    EXPECT_EQ(pathsOf(list), (Paths{"/p/a.jpg", "/p/b.jpg"}));
    EXPECT_EQ(list.selected, 0);

    // Removed without a next photo: the selection is cleared.
    EXPECT_EQ(list.applyAfterSave("/p/a.jpg", true, false), "");
    EXPECT_EQ(pathsOf(list), (Paths{"/p/b.jpg"}));
    EXPECT_EQ(list.selected, -1);

    // Kept: list and selection unchanged.
    list.selected = 0;
    // Neither removed nor moved on: the empty return means there is no photo to open.
    EXPECT_EQ(list.applyAfterSave("/p/b.jpg", false, false), "");
    EXPECT_EQ(pathsOf(list), (Paths{"/p/b.jpg"}));
    EXPECT_EQ(list.selected, 0);
}

// Photos are written out of name order beside a text file, a subfolder holding a photo, and a link
// to that subfolder.
class FolderPaths : public testing::Test {
protected:
    void SetUp() override {
        dir.write("b.jpg", "b");
        dir.write("a.jpg", "a");
        dir.write("notes.txt", "n");
        std::filesystem::create_directory(dir.file("sub"));
        dir.write("sub/c.jpg", "c");
        std::filesystem::create_directory_symlink(dir.file("sub"), dir.file("linked"));
    }
    TempDir dir{"todofolder"};
};

TEST_F(FolderPaths, AFolderGivesItsTopLevelFilesByName) {
    // Only top-level regular files come out, sorted by name rather than by write order, so neither
    // the subfolder, its photo nor the link appears; a trailing slash changes nothing.
    EXPECT_EQ(expandPaths({dir.path()}), (Paths{dir.file("a.jpg"), dir.file("b.jpg"), dir.file("notes.txt")}));
    EXPECT_EQ(expandPaths({dir.path() + "/"}), expandPaths({dir.path()}));
}

// A folder lists as a file manager shows it: the first photo opened is the
// first one the user sees there.
TEST(FolderOrder, LettersIgnoreCaseAndNumbersCountByValue) {
    struct Case {
        const char* before;
        const char* after;
    };
    // Runs of digits compare by value even when longer than a 64-bit integer can hold, and a name
    // that is a prefix of another comes first.
    for (const Case& c : std::initializer_list<Case>{
             {"a_baboon.jpg", "B_flower.jpg"},
             {"IMG_2.jpg", "IMG_10.jpg"},
             {"img_9.jpg", "IMG_10.jpg"},
             {"IMG_10.jpg", "img_11.jpg"},
             {"photo 2 b.jpg", "photo 10 a.jpg"},
             {"x99999999999999999999999.jpg", "x100000000000000000000000.jpg"},
             {"scan.jpg", "scan1.jpg"},
             {"\xc3\xa9t\xc3\xa9 1.jpg", "\xc3\x89T\xc3\x89 2.jpg"},  // été 1 before ÉTÉ 2
             // Equal but for case or leading zeros: still one fixed order.
             {"A.jpg", "a.jpg"},
             {"IMG_02.jpg", "IMG_2.jpg"},
         }) {
        // Both directions are checked, so each pair proves a strict order and not only that one is
        // not greater.
        EXPECT_TRUE(fileManagerLess(c.before, c.after)) << c.before << " before " << c.after;
        EXPECT_FALSE(fileManagerLess(c.after, c.before)) << c.after << " after " << c.before;
    }
    // A name is never less than itself, as a strict weak order needs.
    EXPECT_FALSE(fileManagerLess("same.jpg", "same.jpg"));
}

TEST(FolderOrder, AFolderOpensInThatOrder) {
    TempDir dir{"todoorder"};
    // Written in shuffled order, so the listing's order can only come from the sort.
    for (const char* name : {"IMG_10.jpg", "B_flower.jpg", "IMG_2.jpg", "a_baboon.jpg", "img_1.jpg"}) dir.write(name, "x");
    EXPECT_EQ(expandPaths({dir.path()}), (Paths{dir.file("a_baboon.jpg"), dir.file("B_flower.jpg"), dir.file("img_1.jpg"),
                                                dir.file("IMG_2.jpg"), dir.file("IMG_10.jpg")}));
}

TEST_F(FolderPaths, OtherItemsStayAsTheyAre) {
    // Files, missing paths and relative paths pass through unchanged and in place; only the folder
    // item is replaced by its files.
    const Paths items{dir.file("b.jpg"), "/no/such/file.jpg", "relative.jpg", dir.file("sub")};
    EXPECT_EQ(expandPaths(items), (Paths{dir.file("b.jpg"), "/no/such/file.jpg", "relative.jpg", dir.file("sub/c.jpg")}));
}

// What a save writes beside its photo until it renames it into place (or
// what a killed save left there) is no photo, nor is any hidden file of a
// folder: a half-written JPEG would open as one. Listing removes none of
// them: a name's shape tells nothing of who wrote the file (a user's own
// notes, another program's work file that it holds no lock on).
TEST_F(FolderPaths, HiddenFilesAndSaveWorkFilesAreNeverListedAsPhotos) {
    const std::string whole = "\xFF\xD8\xFF\xE0 a JPEG cut short";
    // write returns each file's path, so this list names the files whose survival is checked at
    // the end.
    const std::vector<std::string> unlisted{
        dir.write(".a_vt.jpg.0123456789ABCDEF0123456789ABCDEF.tmp", whole),
        dir.write(".b_vt.jpg.tmp-4242-0-77", whole),
        dir.write(".hidden.jpg", whole),
        dir.write(".notes.txt.0123456789ABCDEF0123456789ABCDEF.tmp", "the user's notes"),
    };
    // The folder lists only its visible files; none of the four hidden ones appears.
    EXPECT_EQ(expandPaths({dir.path()}), (Paths{dir.file("a.jpg"), dir.file("b.jpg"), dir.file("notes.txt")}));
    // Named on their own: a work file stays out, a hidden photo comes in.
    EXPECT_EQ(expandPaths({dir.file(".b_vt.jpg.tmp-4242-0-77"), dir.file(".hidden.jpg")}),
              (Paths{dir.file(".hidden.jpg")}));
    std::vector<std::string> refusals;
    // On the command line the named work file is refused too, and the folder expands without its
    // hidden files.
    EXPECT_EQ(commandLinePaths({dir.file(".b_vt.jpg.tmp-4242-0-77"), dir.path()}, refusals),
              (Paths{dir.file("a.jpg"), dir.file("b.jpg"), dir.file("notes.txt")}));
    // Listing deleted nothing: all four files still exist, and the user's notes keep their
    // content.
    for (const std::string& file : unlisted) EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;
    EXPECT_EQ(testsupport::readAll(unlisted.back()), "the user's notes");
}

TEST_F(FolderPaths, CommandLinePathsBecomeAbsolute) {
    // Saved so the current folder can be put back for the tests that follow.
    const std::string before = rtl::GetCurrentDir();
    rtl::SetCurrentDir(dir.path());
    Paths refusals;
    // Relative items resolve against the current folder; a missing file is still listed, made
    // absolute, and causes no refusal.
    const Paths paths = commandLinePaths({"b.jpg", "sub", "missing.jpg", dir.file("a.jpg")}, refusals);
    // Restored before any check, so a failing expectation cannot leave later tests in this
    // temporary folder.
    rtl::SetCurrentDir(before);
    EXPECT_EQ(paths, (Paths{dir.file("b.jpg"), dir.file("sub/c.jpg"), dir.file("missing.jpg"), dir.file("a.jpg")}));
    EXPECT_TRUE(refusals.empty());
}

// From a folder that was removed (a shell left standing in it), a relative
// argument names no file: it is left out with a message naming it, never
// taken from "/" instead. Absolute arguments are listed as ever.
TEST_F(FolderPaths, RelativeCommandLinePathsFromARemovedFolderAreRefused) {
    Paths refusals;
    Paths paths;
    {
        testsupport::InRemovedFolder gone;
        // The scope ends before the checks, so the normal current folder is back when they run.
        paths = commandLinePaths({"b.jpg", dir.file("a.jpg"), "./sub", dir.file("sub")}, refusals);
    }
    // Only the absolute items remain, the folder one expanded; the two refusals come in argument
    // order, each quoting its item.
    EXPECT_EQ(paths, (Paths{dir.file("a.jpg"), dir.file("sub/c.jpg")}));
    ASSERT_EQ(refusals.size(), 2u);
    EXPECT_NE(refusals[0].find("\"b.jpg\""), std::string::npos) << refusals[0];
    EXPECT_NE(refusals[1].find("\"./sub\""), std::string::npos) << refusals[1];
    for (const std::string& refusal : refusals)
        EXPECT_NE(refusal.find("current folder cannot be read"), std::string::npos) << refusal;
}

// A ".." after a linked folder stays for the kernel to follow: the photo
// opened is the one in the parent of the link's target, never the one the
// text shows before the link.
TEST_F(FolderPaths, CommandLinePathsKeepADotDotAfterALinkedFolder) {
    // dirlink points at sub/deep, so the kernel resolves dirlink/.. to sub, while removing the
    // ".." from the text would give the top folder.
    std::filesystem::create_directory(dir.file("sub/deep"));
    dir.write("sub/a.jpg", "sub a");
    std::filesystem::create_directory_symlink("sub/deep", dir.file("dirlink"));
    const std::string before = rtl::GetCurrentDir();
    rtl::SetCurrentDir(dir.path());
    Paths refusals;
    // The same path spelled relative and absolute.
    const Paths paths = commandLinePaths({"dirlink/../a.jpg", dir.file("dirlink/../a.jpg")}, refusals);
    rtl::SetCurrentDir(before);
    ASSERT_EQ(paths.size(), 2u);
    for (const std::string& path : paths) {
        EXPECT_EQ(path.front(), '/') << path;
        // Both read "sub a" from sub/a.jpg, not the top-level a.jpg, whose content is "a".
        EXPECT_EQ(testsupport::readAll(path), "sub a") << path;
    }
}

}  // namespace
}  // namespace glimora
