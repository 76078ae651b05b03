/*
 * Tests webupdate::expandArchiveSafely, which expands a tar.gz read from an open file into an open
 * folder, under a limit on total size. Each test builds an archive from support entries with tarGz
 * and writes it beside an empty staging folder. It then checks the result: modes are masked and
 * links stay inside staging. Hostile entries, oversize archives and non-archives must throw
 * EWebUpdateError and leave nothing outside staging.
 */
#include "platform/webupdate/SafeExpand.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/webupdate/WebUpdateError.h"
#include "support/UpdateRelease.h"

using namespace testsupport;
using webupdate::EWebUpdateError;

namespace {

// 1 << 20 is 1048576 bytes, well above the roughly 100000 bytes of the largest test content.
constexpr int64_t Plenty = 1 << 20;

// The expansion of the archive file into the folder, both opened here.
void expandArchiveSafely(const std::string& archive, const std::string& folder, int64_t limit) {
    // ASSERT_GE in a void function returns early when either open fails.
    const int archiveFile = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(archiveFile, 0);
    ASSERT_GE(folderFd, 0);
    // Both descriptors are closed before rethrowing, so EXPECT_THROW in the caller still sees the
    // original exception.
    try {
        webupdate::expandArchiveSafely(archiveFile, folderFd, limit);
    } catch (...) {
        ::close(archiveFile);
        ::close(folderFd);
        throw;
    }
    ::close(archiveFile);
    ::close(folderFd);
}

// A work area: the archive beside an empty "staging" folder, so whatever
// escapes would land in the area.
struct ExpandArea {
    TempDir area{"expand"};
    std::string staging = area.file("staging");
    ExpandArea() { std::filesystem::create_directory(staging); }
    // The archive lands in the area itself, one level above staging, so the hard link case
    // "../release.tar.gz" has a real target.
    void expand(const std::vector<TArchiveEntry>& entries, int64_t limit = Plenty) {
        expandArchiveSafely(area.write("release.tar.gz", tarGz(entries)), staging, limit);
    }
    // Every entry of the area besides the archive and the staging folder.
    std::vector<std::string> strays() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(area.path())) {
            const std::string name = entry.path().filename().string();
            if (name != "release.tar.gz" && name != "staging") names.push_back(name);
        }
        return names;
    }
};

// lstat reports on a link itself, not on its target. The mask keeps setuid, setgid, sticky and
// permission bits, and a failed lstat leaves the zeroed struct, giving 0.
int modeOf(const std::string& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return int(info.st_mode & 07777);
}

struct HostileCase {
    const char* what;
    std::vector<TArchiveEntry> entries;
};

}  // namespace

// The expected modes show masking: 04777 becomes 0755, losing setuid and group and other write.
// 0666 becomes 0644, and a folder given 0700 ends up 0755.
TEST(SafeExpand, ExpandsFilesFoldersAndInnerLinksWithMaskedModes) {
    ExpandArea area;
    area.expand({fileEntry("./glimora", "program", 04777),
                 fileEntry("magick/policy.xml", "<policy/>", 0666),
                 {TArchiveEntry::Folder, "empty/", "", 0700, ""},
                 linkEntry(TArchiveEntry::Symlink, "current", "magick/policy.xml"),
                 linkEntry(TArchiveEntry::Hardlink, "magick/copy.xml", "magick/policy.xml")});
    const std::string s = area.staging;
    EXPECT_EQ(readAll(s + "/glimora"), "program");
    EXPECT_EQ(modeOf(s + "/glimora"), 0755);
    EXPECT_EQ(modeOf(s + "/magick/policy.xml"), 0644);
    EXPECT_EQ(modeOf(s + "/empty"), 0755);
    EXPECT_EQ(std::filesystem::read_symlink(s + "/current"), "magick/policy.xml");
    EXPECT_EQ(readAll(s + "/magick/copy.xml"), "<policy/>");
}

TEST(SafeExpand, RefusesEntriesThatWouldLeaveTheFolder) {
    // The pid in the name keeps parallel runs from sharing the outside path.
    const std::string outside = "/tmp/wupdate-escape-" + std::to_string(::getpid());
    const HostileCase cases[] = {
        {"dot-dot path", {fileEntry("../evil", "x")}},
        {"dot-dot inside", {fileEntry("magick/../../evil", "x")}},
        {"absolute path", {fileEntry(outside, "x")}},
        {"absolute link", {linkEntry(TArchiveEntry::Symlink, "evil", "/etc/passwd")}},
        {"link up", {linkEntry(TArchiveEntry::Symlink, "evil", "../evil")}},
        {"link up from inside", {linkEntry(TArchiveEntry::Symlink, "a/evil", "b/../../x")}},
        {"write through a link", {linkEntry(TArchiveEntry::Symlink, "up", "."), fileEntry("up/../evil", "x")}},
        {"folder link then file",
         {linkEntry(TArchiveEntry::Symlink, "sub", "inner"),
          {TArchiveEntry::Folder, "inner", "", 0755, ""},
          fileEntry("sub/evil", "x")}},
        {"hard link out", {linkEntry(TArchiveEntry::Hardlink, "evil", "../release.tar.gz")}},
        {"hard link absolute", {linkEntry(TArchiveEntry::Hardlink, "evil", "/etc/passwd")}},
        {"hard link to nothing", {linkEntry(TArchiveEntry::Hardlink, "evil", "missing")}},
        {"fifo", {{TArchiveEntry::Fifo, "pipe", "", 0644, ""}}},
        {"name twice", {fileEntry("glimora", "a"), fileEntry("glimora", "b")}},
    };
    // Each case gets a fresh area, so strays from one case cannot hide another's.
    for (const HostileCase& c : cases) {
        ExpandArea area;
        EXPECT_THROW(area.expand(c.entries), EWebUpdateError) << c.what;
        EXPECT_TRUE(area.strays().empty()) << c.what;
        EXPECT_FALSE(std::filesystem::exists(outside)) << c.what;
    }
}

// With a limit of 1000, 600 + 600 = 1200 is refused, while 500 + 500 = 1000 is accepted: a total
// equal to the limit fits.
TEST(SafeExpand, CapsTheTotalSize) {
    ExpandArea area;
    EXPECT_THROW(area.expand({fileEntry("a", std::string(600, 'a')), fileEntry("b", std::string(600, 'b'))}, 1000),
                 EWebUpdateError);
    ExpandArea fits;
    EXPECT_NO_THROW(fits.expand({fileEntry("a", std::string(500, 'a')), fileEntry("b", std::string(500, 'b'))}, 1000));
}

TEST(SafeExpand, RefusesWhatIsNoArchive) {
    ExpandArea area;
    EXPECT_THROW(expandArchiveSafely(area.area.write("release.tar.gz", "not an archive at all"), area.staging, Plenty),
                 EWebUpdateError);
    // Cutting this archive to half its size makes a stream that ends early, which must also be
    // refused.
    std::string archive = tarGz({fileEntry("glimora", std::string(100000, 'g'))});
    archive.resize(archive.size() / 2);
    EXPECT_THROW(expandArchiveSafely(area.area.write("release.tar.gz", archive), area.staging, Plenty),
                 EWebUpdateError);
}
