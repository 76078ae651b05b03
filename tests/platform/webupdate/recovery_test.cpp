// The replacement journal and what the next start does with it.
#include "platform/webupdate/Recovery.h"

#include <gtest/gtest.h>

#include "platform/webupdate/Journal.h"
#include "support/UpdateRelease.h"

using namespace testsupport;
using webupdate::TJournal;

TEST(Journal, ReadsBackWhatItWroteAndNothingHalfWritten) {
    const TJournal journal{TJournal::State::Committed,
                           "/opt/glimora/.wupdate-AbC123",
                           "5.2",
                           {{"docs", true, false}, {"100%\nsure.txt", false, false}, {"glimora", false, true}}};
    const std::string text = webupdate::journalText(journal);
    EXPECT_EQ(webupdate::parseJournal(text), journal);
    EXPECT_EQ(webupdate::parseJournal(text.substr(0, text.size() / 2)), std::nullopt);
    EXPECT_EQ(webupdate::parseJournal(text.substr(0, text.rfind("end"))), std::nullopt);
    EXPECT_EQ(webupdate::parseJournal(""), std::nullopt);
}

namespace {

struct Folder {
    TempDir root{"recovery"};
    std::string bin = root.file("bin");
    std::vector<std::string> logged;
    Folder() {
        std::filesystem::create_directories(bin);
        writeFile(bin + "/glimora", "old");
    }
    void recover() {
        webupdate::finishInterruptedUpdate(bin, [&](const std::string& line) { logged.push_back(line); });
    }
};

}  // namespace

TEST(Recovery, ARunningUpdateIsLeftAlone) {
    Folder folder;
    const webupdate::TStagingFolder staging(folder.bin);  // held, as a running update holds it
    writeFile(staging.path() + "/download-1", "half");
    writeFile(folder.bin + "/glimora.wupdate-old", "old");
    writeFile(folder.bin + "/glimora", "new");
    webupdate::writeJournal(folder.bin, {TJournal::State::Replacing, staging.path(), "5.2", {{"glimora", false, true}}});
    const auto before = snapshot(folder.bin);
    folder.recover();
    EXPECT_EQ(snapshot(folder.bin), before);
    EXPECT_TRUE(folder.logged.empty());
}

TEST(Recovery, LeftoversOfADeadUpdateGoAndAJournalNamingOutsideIsNotFollowed) {
    Folder folder;
    std::filesystem::create_directories(folder.bin + "/.wupdate-Dead01/tree");
    writeFile(folder.bin + "/.wupdate-Dead01/tree/glimora", "never placed");
    writeFile(folder.bin + "/.wupdate-journal.new", "wupdate-journal 1\nstate=repl");
    folder.recover();
    const auto left = snapshot(folder.bin);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.begin()->first, "glimora");
    ASSERT_EQ(folder.logged.size(), 1u);
    EXPECT_NE(folder.logged[0].find(".wupdate-Dead01"), std::string::npos);

    // A journal naming a path outside the folder is not followed.
    writeFile(folder.bin + "/.wupdate-journal",
              webupdate::journalText({TJournal::State::Replacing, "", "5.2", {{"../outside", false, false}}}));
    writeFile(folder.root.file("outside"), "not ours");
    folder.recover();
    EXPECT_EQ(readAll(folder.root.file("outside")), "not ours");
    EXPECT_TRUE(std::filesystem::exists(folder.bin + "/.wupdate-journal"));
}
