#include "app/core/fileVersion.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/BoundedChild.h"
#include "support/TempDir.h"

namespace glimora {
namespace {

// Bytes around the block, as a program file has them.
std::string filler(std::size_t size, char seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = char(seed + i * 7);
    return bytes;
}

TEST(GetFileVersionText, ReadsTheEmbeddedVersionTrimmed) {
    testsupport::TempDir dir("fileversion");
    const std::string file =
        dir.write("program", filler(5000, 3) + versionBlockFor("  12.3.4.5 ") + filler(300, 9));
    EXPECT_EQ(getFileVersionText(file), "12.3.4.5");
}

TEST(GetFileVersionText, FindsABlockAcrossTheReadingChunks) {
    testsupport::TempDir dir("fileversion");
    // The block starts a few bytes before the first megabyte ends.
    const std::string file = dir.write("program", filler((1 << 20) - 10, 1) + versionBlockFor("7.0.1") + "tail");
    EXPECT_EQ(getFileVersionText(file), "7.0.1");
}

TEST(GetFileVersionText, EmptyWithoutABlock) {
    testsupport::TempDir dir("fileversion");
    EXPECT_EQ(getFileVersionText(dir.write("plain", filler(4000, 5) + "GLIMORA-FILE-VERSION 1.2")), "");
    EXPECT_EQ(getFileVersionText(dir.write("empty", "")), "");
    EXPECT_EQ(getFileVersionText(dir.file("missing")), "");
    EXPECT_EQ(getFileVersionText(dir.path()), "");
}

// Whoever may write a shared program folder can put a FIFO in the
// program file's place; the about box asks for its version and must not
// wait for a writer. Asked in a child process, so a wait fails the test.
TEST(GetFileVersionText, EmptyForAFifoWithoutWaiting) {
    testsupport::TempDir dir("fileversion");
    const std::string fifo = dir.file("program");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_EQ(testsupport::runInBoundedChild([&] { return "version: " + getFileVersionText(fifo); }), "version: ");
}

// A huge file in the program's place is not read to its end: a block is
// found up to the search limit and not past it. The files are sparse.
TEST(GetFileVersionText, LooksNoFurtherThanTheSearchLimit) {
    testsupport::TempDir dir("fileversion");
    const std::string block = versionBlockFor("9.9");
    const struct {
        std::size_t blockAt;
        const char* version;
    } cases[] = {{maximumVersionSearchBytes - block.size(), "9.9"}, {maximumVersionSearchBytes, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blockAt);
        const std::string file = dir.file("program");
        std::filesystem::resize_file(dir.write("program", ""), c.blockAt);
        std::ofstream(file, std::ios::binary | std::ios::app) << block << std::string(4096, 'x');
        EXPECT_EQ(getFileVersionText(file), c.version);
    }
}

TEST(GetFileVersionText, TheProgramCarriesTheBuildVersion) {
    EXPECT_FALSE(buildVersionText().empty());
    EXPECT_EQ(getFileVersionText(testsupport::programFolder() + "/glimora"), buildVersionText());
    EXPECT_EQ(getFileVersionText("/proc/self/exe"), buildVersionText());
}

}  // namespace
}  // namespace glimora
