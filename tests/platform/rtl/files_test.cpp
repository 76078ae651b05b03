#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/TextFiles.h"
#include "support/TempDir.h"

using namespace rtl;

namespace {

struct NameCase {
    const char* path;
    const char* filePath;
    const char* fileDir;
    const char* fileName;
    const char* fileExt;
    const char* changedToTif;
};

TEST(FileNames, SplitOnTheLastDelimiter) {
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
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/tmp//"), "/tmp");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "/");
}

TEST(FileNames, ExpandFileNameResolvesAgainstTheCurrentFolder) {
    const std::string cwd = GetCurrentDir();
    EXPECT_EQ(ExpandFileName("sub/../o.jpg"), cwd + "/o.jpg");
    EXPECT_EQ(ExpandFileName("/x/./y/../z.jpg"), "/x/z.jpg");
}

TEST(FileNames, FileExistsMeansFilesNotFolders) {
    testsupport::TempDir dir;
    const std::string file = dir.write("f.txt", "x");
    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(FileExists(dir.path()));
    EXPECT_TRUE(DirectoryExists(dir.path()));
    EXPECT_FALSE(FileExists(dir.file("missing")));
    EXPECT_TRUE(ForceDirectories(dir.file("a/b/c")));
    EXPECT_TRUE(DirectoryExists(dir.file("a/b/c")));
}

TEST(TextFiles, SplitLinesAtEveryKindOfBreak) {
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
    SaveLinesCRLF(path, {"a", " ", ""});
    EXPECT_EQ(testsupport::readAll(path), "a\r\n \r\n\r\n");
}

TEST(TextFiles, AtomicWriteReplacesWholeFileAndKeepsItsMode) {
    testsupport::TempDir dir;
    const std::string path = dir.write("t.txt", "old contents");
    ::chmod(path.c_str(), 0640);
    WriteFileAtomically(path, "new");
    EXPECT_EQ(ReadFileBytes(path), "new");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(TextFiles, AtomicFileWithoutCommitLeavesNothing) {
    testsupport::TempDir dir;
    const std::string target = dir.write("keep.jpg", "previous");
    {
        TAtomicFile file(target);
        std::FILE* f = std::fopen(file.tempPath().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("half", f);
        std::fclose(f);
        EXPECT_EQ(ExtractFilePath(file.tempPath()), ExtractFilePath(target));
    }
    EXPECT_EQ(ReadFileBytes(target), "previous");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(TextFiles, Failures) {
    testsupport::TempDir dir;
    EXPECT_THROW(ReadFileBytes(dir.file("missing")), EFOpenError);
    EXPECT_THROW(ReadFileBytes(dir.path()), EFOpenError);
    EXPECT_THROW(WriteFileAtomically(dir.file("no/such/folder/x"), "x"), EFCreateError);
}

}  // namespace
