#include "platform/webupdate/UpdateLog.h"

#include <gtest/gtest.h>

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
