/*
 * Checks the file-name helpers, text-file readers and writers and exception text of the rtl layer,
 * using real files made in a fresh temporary folder for each test. Name tests are pure string
 * checks. Resolution and identity tests build folders, symbolic links and hard links so that the
 * file the kernel reaches can differ from what the text of a path suggests. Writer tests record a
 * node's type and the folder's entry count before a call and compare them after. That shows a
 * refused or abandoned write leaves neither a changed target nor a stray temporary file.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/TextFiles.h"
#include "support/RemovedFolder.h"
#include "support/TempDir.h"

using namespace rtl;

namespace {

// One row per path: the expected result of each name function, with changedToTif being what
// ChangeFileExt gives for ".tif"; an empty string means that part is absent.
struct NameCase {
    const char* path;
    const char* filePath;
    const char* fileDir;
    const char* fileName;
    const char* fileExt;
    const char* changedToTif;
};

TEST(FileNames, SplitOnTheLastDelimiter) {
    // Each split is on the last '/' and the last '.' after it. "/photos.v2/readme" has no
    // extension because its only dot lies in the folder, and "/a" keeps "/" as its folder. "name."
    // has "." as its extension, which ChangeFileExt replaces to give "name.tif", and "" gives just
    // ".tif".
    const NameCase cases[] = {
        {"/photos/a.b.jpg", "/photos/", "/photos", "a.b.jpg", ".jpg", "/photos/a.b.tif"},
        {"a.jpg", "", "", "a.jpg", ".jpg", "a.tif"},
        {"/photos/.jpg", "/photos/", "/photos", ".jpg", ".jpg", "/photos/.tif"},
        {"/photos.v2/readme", "/photos.v2/", "/photos.v2", "readme", "", "/photos.v2/readme.tif"},
        {"/a", "/", "/", "a", "", "/a.tif"},
        {"/photos/", "/photos/", "/photos", "", "", "/photos/.tif"},
        {"name.", "", "", "name.", ".", "name.tif"},
        {"", "", "", "", "", ".tif"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ExtractFilePath(c.path), c.filePath);
        EXPECT_EQ(ExtractFileDir(c.path), c.fileDir);
        EXPECT_EQ(ExtractFileName(c.path), c.fileName);
        EXPECT_EQ(ExtractFileExt(c.path), c.fileExt);
        EXPECT_EQ(ChangeFileExt(c.path, ".tif"), c.changedToTif);
    }
}

TEST(FileNames, TrailingDelimiters) {
    EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp"), "/tmp/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp/"), "/tmp/");
    // Every trailing delimiter is removed, not only the last, yet the root "/" is kept since
    // removing it would leave no name.
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/tmp//"), "/tmp");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "/");
}

// Making a name absolute puts the current folder in front and changes
// nothing else: a ".." collapsed as text would name another file wherever
// the folder before it is a link.
TEST(FileNames, ExpandFileNameOnlyPutsTheCurrentFolderInFront) {
    const std::string cwd = GetCurrentDir();
    // The ".." stays in the text; only ResolvedFileName asks the kernel where it leads.
    EXPECT_EQ(ExpandFileName("sub/../o.jpg"), cwd + "/sub/../o.jpg");
    EXPECT_EQ(ExpandFileName("/x/./y/../z.jpg"), "/x/./y/../z.jpg");
    EXPECT_EQ(ExpandFileName("o.jpg"), cwd + "/o.jpg");
    // An empty name stays empty instead of becoming the current folder.
    EXPECT_EQ(ExpandFileName(""), "");
}

// A folder that was removed (a shell still standing in it) has no path: a
// relative name then names no file, and is refused with a message naming
// it rather than taken from "/". Absolute names need no current folder.
TEST(FileNames, ARelativePathFromARemovedCurrentFolderIsRefused) {
    testsupport::TempDir dir;
    const std::string photo = dir.write("p.jpg", "photo");
    // From here the process stands in a folder that no longer exists, so every relative name below
    // must fail; photo was made absolute before this line.
    testsupport::InRemovedFolder gone;
    for (const std::string path : {"p.jpg", "./out.jpg", "sub/../p.jpg", "."}) {
        SCOPED_TRACE(path);
        try {
            const std::string made = ExpandFileName(path);
            // Reaching this line means a name was built where none exists, and the built name is
            // printed to show what it came from.
            ADD_FAILURE() << "made " << made;
        } catch (const EInOutError& e) {
            const std::string message = e.what();
            // The path is looked for in double quotes so the message must name the exact argument
            // given.
            EXPECT_NE(message.find("\"" + path + "\""), std::string::npos) << message;
            EXPECT_NE(message.find("current folder cannot be read"), std::string::npos) << message;
        }
        EXPECT_THROW(ResolvedFileName(path), EInOutError);
    }
    // GetCurrentDir throws too rather than returning an empty or stale folder.
    EXPECT_THROW(GetCurrentDir(), EInOutError);
    // Absolute names still work: ExpandFileName, ResolvedFileName and SameFile need no current
    // folder for them.
    EXPECT_EQ(ExpandFileName(photo), photo);
    EXPECT_EQ(ExpandFileName("/x/./y/../z.jpg"), "/x/./y/../z.jpg");
    EXPECT_EQ(ExpandFileName(""), "");
    EXPECT_EQ(ResolvedFileName(photo), std::filesystem::canonical(photo).string());
    EXPECT_TRUE(SameFile(photo, photo));
}

// The file a name stands for is the one the kernel opens or creates for
// it. In c/: dirlink -> sub/deep, alias.jpg -> sub/p.jpg, dangling.jpg ->
// sub/new.jpg (missing), and the photos p.jpg and sub/p.jpg.
TEST(FileNames, ResolvedFileNameIsTheFileTheKernelFinds) {
    testsupport::TempDir dir;
    // The temporary folder's own path is made canonical first, because ResolvedFileName follows
    // every link in a path and the expected strings must start with the same resolved prefix.
    const std::string c = std::filesystem::canonical(dir.path()).string() + "/c";
    std::filesystem::create_directories(c + "/sub/deep");
    dir.write("c/p.jpg", "top");
    dir.write("c/sub/p.jpg", "sub");
    std::filesystem::create_directory_symlink("sub/deep", c + "/dirlink");
    std::filesystem::create_symlink("sub/p.jpg", c + "/alias.jpg");
    std::filesystem::create_symlink("sub/new.jpg", c + "/dangling.jpg");
    // For c/dirlink/../p.jpg the kernel follows dirlink to c/sub/deep, climbs to c/sub and finds
    // p.jpg there, giving c/sub/p.jpg where text collapsing would give c/p.jpg. A name under a
    // missing folder cannot be walked and comes back unchanged.
    const struct {
        std::string path, resolved;
    } cases[] = {
        {c + "/dirlink/../p.jpg", c + "/sub/p.jpg"},              // an existing photo
        {c + "/dirlink/../p_vt.jpg", c + "/sub/p_vt.jpg"},        // an output yet to be made
        {c + "/dirlink/../../p.jpg", c + "/p.jpg"},
        {c + "/sub/deep/../p.jpg", c + "/sub/p.jpg"},
        {c + "/./sub//p.jpg", c + "/sub/p.jpg"},
        {c + "/alias.jpg", c + "/sub/p.jpg"},
        {c + "/dangling.jpg", c + "/sub/new.jpg"},               // made where the link leads
        {c + "/missing/../p.jpg", c + "/missing/../p.jpg"},      // no such folder: left as written
        {c + "/missing/x.jpg", c + "/missing/x.jpg"},
        {"", ""},
    };
    for (const auto& k : cases) EXPECT_EQ(ResolvedFileName(k.path), k.resolved) << k.path;

    const std::string start = GetCurrentDir();
    // The same resolution from relative names; the current folder is set back afterwards so later
    // tests start from where they began.
    SetCurrentDir(c);
    EXPECT_EQ(ResolvedFileName("dirlink/../p_vt.jpg"), c + "/sub/p_vt.jpg");
    EXPECT_EQ(ResolvedFileName("p.jpg"), c + "/p.jpg");
    SetCurrentDir(start);
}

TEST(FileNames, SameFileComparesTheFilesTheKernelFinds) {
    testsupport::TempDir dir;
    const std::string c = std::filesystem::canonical(dir.path()).string() + "/c";
    std::filesystem::create_directories(c + "/sub/deep");
    dir.write("c/p.jpg", "top");
    dir.write("c/sub/p.jpg", "sub");
    std::filesystem::create_directory_symlink("sub/deep", c + "/dirlink");
    // hard.jpg is a second directory entry for the same file as p.jpg, with no link to follow, so
    // only comparing the files themselves finds them equal.
    std::filesystem::create_hard_link(c + "/p.jpg", c + "/hard.jpg");
    // Two names of a file yet to be made are the same when they resolve to one path. P.jpg does
    // not exist, so it differs from p.jpg, and two empty names name no file and are never the
    // same.
    const struct {
        std::string a, b;
        bool same;
    } cases[] = {
        {c + "/dirlink/../p.jpg", c + "/sub/p.jpg", true},
        {c + "/dirlink/../p.jpg", c + "/p.jpg", false},
        {c + "/dirlink/../p_vt.jpg", c + "/sub/p_vt.jpg", true},
        {c + "/dirlink/../p_vt.jpg", c + "/p_vt.jpg", false},
        {c + "/hard.jpg", c + "/p.jpg", true},
        {c + "/p.jpg", c + "/P.jpg", false},
        {"", "", false},
    };
    // Each pair is checked both ways round, so SameFile must give one answer regardless of order.
    for (const auto& k : cases) {
        EXPECT_EQ(SameFile(k.a, k.b), k.same) << k.a << " " << k.b;
        EXPECT_EQ(SameFile(k.b, k.a), k.same) << k.b << " " << k.a;
    }
}

TEST(FileNames, FileExistsMeansFilesNotFolders) {
    testsupport::TempDir dir;
    const std::string file = dir.write("f.txt", "x");
    EXPECT_TRUE(FileExists(file));
    // A folder is not a file for FileExists, though DirectoryExists accepts it.
    EXPECT_FALSE(FileExists(dir.path()));
    EXPECT_TRUE(DirectoryExists(dir.path()));
    EXPECT_FALSE(FileExists(dir.file("missing")));
    // ForceDirectories makes every missing level of a/b/c in one call and reports true.
    EXPECT_TRUE(ForceDirectories(dir.file("a/b/c")));
    EXPECT_TRUE(DirectoryExists(dir.file("a/b/c")));
}

TEST(TextFiles, SplitLinesAtEveryKindOfBreak) {
    // A break is CR LF, a lone CR or a lone LF, and a final break adds no empty line. So "a\n\r"
    // is a line, an LF, then a lone CR ending one empty line; blanks inside a line are kept.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"\n", {""}},
        {"a\n\nb\n", {"a", "", "b"}},
        {"a\n\r", {"a", ""}},
        {" a \r\n", {" a "}},
    };
    for (const auto& [text, lines] : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(text)));
        EXPECT_EQ(SplitLines(text), lines);
    }
}

TEST(TextFiles, SaveLinesEndsEveryLineWithCRLF) {
    testsupport::TempDir dir;
    const std::string path = dir.file("t.ini");
    // The last line and the empty one get CR LF as well, so three lines give three breaks.
    SaveLinesCRLF(path, {"a", " ", ""});
    EXPECT_EQ(testsupport::readAll(path), "a\r\n \r\n\r\n");
}

TEST(TextFiles, AtomicWriteReplacesWholeFileAndKeepsItsMode) {
    testsupport::TempDir dir;
    const std::string path = dir.write("t.txt", "old contents");
    ::chmod(path.c_str(), 0640);
    // The 0640 set above must still be on the file after its whole contents are replaced.
    WriteFileAtomically(path, "new");
    EXPECT_EQ(ReadFileBytes(path), "new");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // Only t.txt is in the folder afterwards, so no temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(TextFiles, AtomicFileWithoutCommitLeavesNothing) {
    testsupport::TempDir dir;
    const std::string target = dir.write("keep.jpg", "previous");
    {
        // TAtomicFile hands out a temporary path to write to; leaving this block without
        // committing must discard it.
        TAtomicFile file(target);
        std::FILE* f = std::fopen(file.tempPath().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("half", f);
        std::fclose(f);
        // The temporary file lies in the target's own folder.
        EXPECT_EQ(ExtractFilePath(file.tempPath()), ExtractFilePath(target));
    }
    // The target keeps its previous contents and the half-written temporary file is gone.
    EXPECT_EQ(ReadFileBytes(target), "previous");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(TextFiles, Failures) {
    testsupport::TempDir dir;
    EXPECT_THROW(ReadFileBytes(dir.file("missing")), EFOpenError);
    EXPECT_THROW(ReadFileBytes(dir.path()), EFOpenError);
    // A missing folder is not made for the write; it fails with EFCreateError.
    EXPECT_THROW(WriteFileAtomically(dir.file("no/such/folder/x"), "x"), EFCreateError);
}

// A reader that meets a FIFO or a device must refuse it at once: reading a
// FIFO blocks until a writer comes, a device can be read without end.
TEST(TextFiles, OnlyRegularFilesAreRead) {
    testsupport::TempDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string linkToFifo = dir.file("link");
    // The link is followed, so a link to a FIFO counts as special just like the FIFO.
    std::filesystem::create_symlink(fifo, linkToFifo);
    const std::string regular = dir.write("regular.txt", "text");
    const std::string linkToRegular = dir.file("link.txt");
    std::filesystem::create_symlink(regular, linkToRegular);

    for (const std::string& special : {fifo, linkToFifo, std::string("/dev/zero"), std::string("/dev/null")}) {
        SCOPED_TRACE(special);
        EXPECT_TRUE(IsSpecialFile(special));
        try {
            // The special file is refused before any read, so the FIFO never blocks waiting for a
            // writer and /dev/zero is never read up to the bound.
            ReadFileBytes(special, MaxTextFileBytes);
            ADD_FAILURE() << "read";
        } catch (const EFOpenError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + special + "\". It is not a regular file.");
        }
        EXPECT_THROW(CheckInputFile(special), EFOpenError);
    }
    EXPECT_EQ(ReadFileBytes(linkToRegular), "text");
    // Regular files, links to them, folders and missing names are all not special and pass
    // CheckInputFile; a folder or missing name fails only when read, as the Failures test shows.
    for (const std::string& ordinary : {regular, linkToRegular, dir.path(), dir.file("missing")}) {
        SCOPED_TRACE(ordinary);
        EXPECT_FALSE(IsSpecialFile(ordinary));
        EXPECT_NO_THROW(CheckInputFile(ordinary));
    }
}

TEST(TextFiles, ATextFileOverItsBoundIsRefusedNotReadWhole) {
    testsupport::TempDir dir;
    const std::string path = dir.write("big.txt", std::string(1000, 'x'));
    const std::size_t oneMegabyte = std::size_t(1) << 20;
    // A file exactly at its bound is read whole: the bound is inclusive.
    EXPECT_EQ(ReadFileBytes(path, 1000).size(), 1000u);
    // A sparse file: large on paper, nothing written.
    std::filesystem::resize_file(path, 3 * oneMegabyte + 1);
    try {
        // The size is checked before reading, so the sparse file one byte over 3 MB is refused
        // without being read; the message gives the bound in whole megabytes.
        ReadFileBytes(path, 3 * oneMegabyte);
        ADD_FAILURE() << "read";
    } catch (const EInOutError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot read file \"" + path + "\". It is larger than 3 MB.");
    }
    // CheckInputFile applies the same bound: refused at 3 MB, passed at 4 MB.
    EXPECT_THROW(CheckInputFile(path, 3 * oneMegabyte), EInOutError);
    EXPECT_NO_THROW(CheckInputFile(path, 4 * oneMegabyte));
    EXPECT_EQ(MaxTextFileBytes, 64 * oneMegabyte);
}

// A kind of node to put at the target path: what names it in failure traces, and make creates it.
struct TargetCase {
    const char* what;
    std::function<void(const std::string& target)> make;
};

// A write must never turn a device, FIFO, socket or folder into a plain
// file: it fails and the node stays as it was.
TEST(TextFiles, WritingNeverReplacesASpecialFile) {
    const std::vector<TargetCase> cases = {
        {"FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"folder", [](const std::string& p) { std::filesystem::create_directory(p); }},
        {"link to a FIFO",
         [](const std::string& p) {
             // The FIFO sits beside the target as target.fifo, so it is part of the entry count
             // taken before the write.
             ASSERT_EQ(::mkfifo((p + ".fifo").c_str(), 0600), 0);
             std::filesystem::create_symlink(p + ".fifo", p);
         }},
        {"link to a device", [](const std::string& p) { std::filesystem::create_symlink("/dev/null", p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const std::string target = dir.file("target");
        c.make(target);
        // symlink_status does not follow links, so a link is recorded as a link and must still be
        // one afterwards.
        const auto before = std::filesystem::symlink_status(target).type();
        const auto entries = std::distance(std::filesystem::directory_iterator(dir.path()), {});

        // All three ways in refuse the node: the one-call write, the TAtomicFile constructor
        // itself, and WritableTarget.
        EXPECT_THROW(WriteFileAtomically(target, "text"), EFCreateError);
        EXPECT_THROW(TAtomicFile{target}, EFCreateError);
        EXPECT_THROW(WritableTarget(target), EFCreateError);

        // Neither the node's type nor the folder's entry count changed, so no temporary file was
        // left either.
        EXPECT_EQ(std::filesystem::symlink_status(target).type(), before);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), entries);
    }
}

TEST(TextFiles, WritingThroughALinkReplacesTheFileItNames) {
    testsupport::TempDir dir;
    std::filesystem::create_directory(dir.file("real"));
    std::filesystem::create_directory(dir.file("links"));
    struct Case {
        const char* what;
        std::string linkText;  // as written in the link
        std::string named;     // the file it names
    };
    // The link lives in links/, so relative link text is read from there, not from the current
    // folder. The missing b.txt is created, and "second" is itself a link to ../real/a.txt, so a
    // chain is followed to its end.
    const std::vector<Case> cases = {
        {"relative link to an existing file", "../real/a.txt", dir.file("real/a.txt")},
        {"absolute link to a missing file", dir.file("real/b.txt"), dir.file("real/b.txt")},
        {"link to a link", "second", dir.file("real/a.txt")},
    };
    testsupport::writeFile(dir.file("real/a.txt"), "old");
    std::filesystem::create_symlink("../real/a.txt", dir.file("links/second"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string link = dir.file("links/link");
        std::filesystem::create_symlink(c.linkText, link);

        WriteFileAtomically(link, c.what);

        // The link stays a link with its text unchanged; only the file it names got the new
        // contents.
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(std::filesystem::read_symlink(link).string(), c.linkText);
        EXPECT_EQ(testsupport::readAll(c.named), c.what);
        EXPECT_TRUE(std::filesystem::equivalent(WritableTarget(link), c.named));
        // Removed so the next case can make its own link under the same name.
        std::filesystem::remove(link);
    }
    // The temporary file was made beside the named file and renamed away.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("real")), {}), 2);
    // links/ holds only second; real/ holds a.txt and the newly made b.txt.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("links")), {}), 1);
}

TEST(TextFiles, TextAsUtf8FollowsTheByteOrderMark) {
    // Without a byte-order mark the bytes come back unchanged, even when they are not valid UTF-8.
    // A UTF-8 mark is dropped, and text behind a UTF-16 mark in either byte order is converted to
    // UTF-8.
    const std::pair<std::string, std::string> cases[] = {
        {"plain \xE9", "plain \xE9"},
        {"\xEF\xBB\xBFk=\xC3\xA9", "k=\xC3\xA9"},
        {std::string("\xFF\xFEk\0=\0\xE9\0", 8), "k=\xC3\xA9"},
        {std::string("\xFE\xFF\0k\0=\x6C\x34", 8), "k=\xE6\xB0\xB4"},
        {std::string("\xFF\xFE\0\xD8x", 5), "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(TextAsUtf8(bytes), text);
}

TEST(Exceptions, ANulByteDoesNotCutTheMessageShort) {
    // The message is 34 bytes with a NUL inside; what() shows the NUL as a visible backslash-zero
    // instead of stopping there.
    const EConvertError error(std::string("'5\0x' is not a valid integer value", 34));
    EXPECT_EQ(std::string(error.what()), "'5\\0x' is not a valid integer value");
}

}  // namespace
