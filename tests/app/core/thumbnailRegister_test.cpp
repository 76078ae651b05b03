/*
 * Tests for TthumbnailRegister and fileStamp. request hands out a ticket for a path and stamp, or
 * nothing when that stamp is already being read or was the last one finished. finished reports
 * whether a ticket's reading is still the newest for its path. busy and pending track the readings
 * still open. fileStamp reads a file's size and nanosecond modification time, with size -1 once
 * the file is gone.
 */
#include "app/core/thumbnailRegister.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/TempDir.h"

namespace glimora {
namespace {

// The reference stamp: size 1000 and a modification time in nanoseconds; each change case alters
// one field of it, or replaces it with an empty stamp.
const TfileStamp Saved{1000, 5'000'000'123};

struct ChangeCase {
    const char* name;
    TfileStamp now;
    // Whether the second request, made after the first reading finished, must hand out a new
    // ticket.
    bool readAgain;
};

void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.name; }

class ThumbnailRegisterChange : public ::testing::TestWithParam<ChangeCase> {};

// The second request sees the file as it is then.
TEST_P(ThumbnailRegisterChange, ReadsAgainOnlyWhenTheFileChanged) {
    TthumbnailRegister reg;
    const auto first = reg.request("/p/a.jpg", Saved);
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(reg.finished("/p/a.jpg", *first));
    // Only the exact stamp finished before is refused. A default-constructed stamp, as for a
    // vanished file, differs from Saved and so is read again.
    EXPECT_EQ(reg.request("/p/a.jpg", GetParam().now).has_value(), GetParam().readAgain);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ThumbnailRegisterChange,
    ::testing::Values(ChangeCase{"Unchanged", Saved, false},
                      ChangeCase{"OtherSize", {1001, Saved.modifiedNs}, true},
                      ChangeCase{"OtherTimeSameSize", {Saved.size, Saved.modifiedNs + 1}, true},
                      ChangeCase{"Gone", TfileStamp{}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ThumbnailRegister, AFileAskedForTwiceWhileItIsReadIsReadOnce) {
    TthumbnailRegister reg;
    const auto ticket = reg.request("/p/a.jpg", Saved);
    // The same stamp asked for while its reading is still open gets no ticket, so the count of
    // open readings stays at one.
    EXPECT_FALSE(reg.request("/p/a.jpg", Saved).has_value());
    EXPECT_EQ(reg.pending(), 1);
    EXPECT_TRUE(reg.finished("/p/a.jpg", *ticket));
    EXPECT_FALSE(reg.busy());
}

// Two readings of one file end in the wrong order: the older picture must
// not replace the newer one, and the register is idle after both.
TEST(ThumbnailRegister, ALateOlderReadingIsDropped) {
    TthumbnailRegister reg;
    const auto older = reg.request("/p/a.jpg", Saved);
    // Another stamp gets its own ticket even while the first reading is open, so two tickets for
    // one path are outstanding here.
    const auto newer = reg.request("/p/a.jpg", {2000, Saved.modifiedNs + 7});
    ASSERT_TRUE(older && newer);
    EXPECT_TRUE(reg.busy());
    EXPECT_TRUE(reg.finished("/p/a.jpg", *newer));
    // The older ticket is refused after the newer one finished, yet it still closes its reading:
    // busy falls to false only after both calls.
    EXPECT_FALSE(reg.finished("/p/a.jpg", *older));
    EXPECT_FALSE(reg.busy());
}

TEST(ThumbnailRegister, FilesAreCountedApart) {
    TthumbnailRegister reg;
    const auto a = reg.request("/p/a.jpg", Saved);
    const auto b = reg.request("/p/b.jpg", Saved);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(reg.pending(), 2);
    EXPECT_TRUE(reg.finished("/p/b.jpg", *b));
    EXPECT_TRUE(reg.busy());
    EXPECT_TRUE(reg.finished("/p/a.jpg", *a));
    EXPECT_FALSE(reg.busy());
}

TEST(FileStamp, FollowsTheSizeAndTheModificationTime) {
    testsupport::TempDir dir;
    const std::string path = dir.write("a.jpg", "12345");
    const TfileStamp first = fileStamp(path);
    EXPECT_EQ(first.size, 5);
    EXPECT_EQ(fileStamp(path), first);

    // Same size, other content, written at another moment.
    dir.write("a.jpg", "54321");
    // UTIME_OMIT leaves the access time alone. The modification time becomes 1234567 s plus 890
    // ns, so the stamp differs from the first only in time.
    const timespec times[2] = {{0, UTIME_OMIT}, {1234567, 890}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    const TfileStamp second = fileStamp(path);
    EXPECT_EQ(second.size, 5);
    EXPECT_EQ(second.modifiedNs, 1234567LL * 1000000000 + 890);

    std::filesystem::remove(path);
    EXPECT_EQ(fileStamp(path).size, -1);
}

}  // namespace
}  // namespace glimora
