#include "app/core/fileVersion.h"

#include <gtest/gtest.h>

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

TEST(GetFileVersionText, TheProgramCarriesTheBuildVersion) {
    EXPECT_FALSE(buildVersionText().empty());
    EXPECT_EQ(getFileVersionText(testsupport::programFolder() + "/glimora"), buildVersionText());
    EXPECT_EQ(getFileVersionText("/proc/self/exe"), buildVersionText());
}

}  // namespace
}  // namespace glimora
