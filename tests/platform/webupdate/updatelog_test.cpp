#include "platform/webupdate/UpdateLog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "support/TempDir.h"

using namespace webupdate;

TEST(UpdateLog, StampsFollowTheDateAndTimeForms) {
    std::tm when{};
    when.tm_year = 2026 - 1900;
    when.tm_mon = 1;
    when.tm_mday = 3;
    when.tm_hour = 7;
    when.tm_min = 5;
    EXPECT_EQ(formatStamp(when, {}), "03/02/2026 07:05");
    EXPECT_EQ(formatStamp(when, {"yyyy/mm/dd", "-", "hh:nn", "."}), "2026-02-03 07.05");
}

TEST(UpdateLog, AppendsDatedLinesWithCrLf) {
    testsupport::TempDir folder;
    const std::string path = folder.write("WUPDATE.LOG", "earlier line\r\n");
    const TUpdateLog log(path, {});
    log.add("Checking");
    log.add("Done");
    const std::string text = testsupport::readAll(path);
    EXPECT_TRUE(std::regex_match(text, std::regex("earlier line\r\n"
                                                  "\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d Checking\r\n"
                                                  "\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d Done\r\n")))
        << text;
}

TEST(UpdateLog, AnUnwritableLogIsNoFailure) {
    const TUpdateLog log("/nonexistent-folder/WUPDATE.LOG", {});
    EXPECT_NO_THROW(log.add("lost"));
}

// The log beside the program is every user's of the installation: in a
// folder the group may write, the first member's log was made 0644 and
// every other member's lines went to their own state folders. It is made
// as the update makes its files there, whatever the umask: readable by
// all, and writable by the group where the folder is. A log an earlier
// release made 0644 there is opened to the group by its owner's next line.
TEST(UpdateLog, TheLogInAFolderTheGroupMayWriteIsTheGroupsToWrite) {
    struct Case {
        const char* what;
        mode_t folderMode;
        const char* earlier;  // an earlier log's mode, or nullptr for none
        mode_t logMode;
    };
    const Case cases[] = {
        {"a shared folder", 02775, nullptr, 0664},
        {"a private folder", 0755, nullptr, 0644},
        {"a shared folder with a log made 0644 before", 02775, "0644", 0664},
        {"a private folder with a log made 0600 before", 0755, "0600", 0600},
    };
    const mode_t umask = ::umask(077);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir folder;
        ::chmod(folder.path().c_str(), c.folderMode);
        const std::string path = folder.file("WUPDATE.LOG");
        if (c.earlier) {
            testsupport::writeFile(path, "earlier line\r\n");
            ::chmod(path.c_str(), mode_t(std::stoi(c.earlier, nullptr, 8)));
        }
        EXPECT_EQ(TUpdateLog(path, {}).add("Checking"), path);
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.logMode);
    }
    ::umask(umask);
}
