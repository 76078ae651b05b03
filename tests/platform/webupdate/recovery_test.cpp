// The replacement journal and what the next start does with it.
#include "platform/webupdate/Recovery.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "platform/webupdate/Journal.h"
#include "platform/webupdate/WebUpdate.h"
#include "platform/webupdate/WebUpdateError.h"
#include "support/AnotherUser.h"
#include "support/FileSystemStandIns.h"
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

// The inodes of the folder made, the staged file and the backup are read
// back with their entries; a journal without them (an update of the
// previous release wrote it) still reads, and an inode of a kind its entry
// cannot have makes the journal unreadable.
TEST(Journal, ReadsBackTheInodesOfItsEntries) {
    const TJournal journal{TJournal::State::Replacing,
                           "/opt/glimora/.wupdate-AbC123",
                           "5.2",
                           {{"docs", true, false, 11},
                            {"docs/a.txt", false, false, 12},
                            {"glimora", false, true, 13, 14}}};
    const std::string text = webupdate::journalText(journal);
    EXPECT_NE(text.find("folder=docs\nmade=11\nadd=docs/a.txt\nstaged=12\nreplace=glimora\nstaged=13\nbackup=14\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(webupdate::parseJournal(text), journal);
    const std::string previous =
        "wupdate-journal 1\nstate=committed\nstaging=/opt/glimora/.wupdate-AbC123\nversion=5.2\nlock=7\n"
        "replace=glimora\nstaged=13\nend\n";
    const TJournal previousRead{
        TJournal::State::Committed, "/opt/glimora/.wupdate-AbC123", "5.2", {{"glimora", false, true, 13}}, 7};
    EXPECT_EQ(webupdate::parseJournal(previous), previousRead);
    for (const char* misplaced : {"folder=docs\nstaged=11\n", "add=a.txt\nbackup=11\n", "add=a.txt\nmade=11\n",
                                  "replace=glimora\nbackup=11\nbackup=12\n"})
        EXPECT_EQ(webupdate::parseJournal("wupdate-journal 1\nstate=replacing\n" + std::string(misplaced) + "end\n"),
                  std::nullopt)
            << misplaced;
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

namespace {

// Everything under a folder, links not followed: per relative path the
// owner, the group, the kind and mode, and the bytes (a link's target).
std::map<std::string, std::string> ownedSnapshot(const std::string& folder) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat info {};
        ::lstat(entry.path().c_str(), &info);
        std::string value = std::to_string(info.st_uid) + ":" + std::to_string(info.st_gid) + ":" +
                            std::to_string(info.st_mode) + ":";
        if (S_ISLNK(info.st_mode))
            value += fs::read_symlink(entry.path()).string();
        else if (S_ISREG(info.st_mode))
            value += readAll(entry.path().string());
        entries[entry.path().lexically_relative(folder).generic_string()] = value;
    }
    return entries;
}

// The name of the user a file belongs to.
std::string ownerName(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    const passwd* user = ::getpwuid(info.st_uid);
    return user ? user->pw_name : "user " + std::to_string(info.st_uid);
}

// An installation whose journal a member of its group may have written,
// and a folder outside it with files of their own.
struct ForeignJournal {
    Folder folder;
    std::string outside = folder.root.file("outside");
    std::string journalPath = folder.bin + "/.wupdate-journal";
    ForeignJournal() {
        std::filesystem::create_directories(outside);
        writeFile(outside + "/x", "outside x");
        writeFile(outside + "/y", "outside y");
        writeFile(outside + "/y.wupdate-old", "outside old y");
        std::filesystem::create_directories(outside + "/.wupdate-zzz/tree");
        writeFile(outside + "/.wupdate-zzz/tree/keep", "outside keep");
        std::filesystem::create_directories(folder.bin + "/docs");
        writeFile(folder.bin + "/docs/added.txt", "added");
        writeFile(folder.bin + "/glimora.wupdate-old", "older");
    }
    void writeJournal(TJournal::State state, const std::string& staging, std::vector<webupdate::TJournalEntry> entries) {
        writeFile(journalPath, webupdate::journalText({state, staging, "5.2", std::move(entries)}));
        if (canRunAsNobody()) {
            // Written by a member of the installation's group.
            shareWithNogroup(folder.bin);
            ::chown(journalPath.c_str(), NobodyId, NobodyId);
        }
    }
};

}  // namespace

// A journal is followed only inside its program folder: one that names no
// staging folder, or entries reached through a link, is left as it is and
// logged, neither the folder nor anything outside changes, and what
// stands in the way of an update says why.
TEST(Recovery, AJournalThatReachesOutsideTheFolderChangesNothing) {
    using State = TJournal::State;
    struct Case {
        const char* what;
        State state;
        // Prepares the folder and writes the journal; the reason logged.
        std::function<std::string(ForeignJournal&)> prepare;
    };
    const Case cases[] = {
        {"a staging folder of another name", State::Replacing,
         [](ForeignJournal& f) {
             f.writeJournal(State::Replacing, f.outside + "/zzz", {{"docs/added.txt", false, false}});
             return "names the staging folder " + f.outside + "/zzz, which is not a staging folder of " + f.folder.bin;
         }},
        {"a committed update's staging folder named as the journal", State::Committed,
         [](ForeignJournal& f) {
             f.writeJournal(State::Committed, f.folder.bin + "/.wupdate-journal", {{"glimora", false, true}});
             return "names the staging folder " + f.folder.bin +
                    "/.wupdate-journal, which is not a staging folder of " + f.folder.bin;
         }},
        {"a staging folder that is a link", State::Replacing,
         [](ForeignJournal& f) {
             std::filesystem::create_directory_symlink(f.outside + "/.wupdate-zzz", f.folder.bin + "/.wupdate-zzz");
             f.writeJournal(State::Replacing, f.folder.bin + "/.wupdate-zzz", {{"docs/added.txt", false, false}});
             return "names the staging folder " + f.folder.bin + "/.wupdate-zzz, which is a link";
         }},
        {"entries in a linked folder", State::Replacing,
         [](ForeignJournal& f) {
             std::filesystem::create_directories(f.folder.bin + "/.wupdate-zzz");
             std::filesystem::create_directory_symlink(f.outside, f.folder.bin + "/sub");
             f.writeJournal(State::Replacing, f.folder.bin + "/.wupdate-zzz",
                            {{"docs/added.txt", false, false}, {"sub/x", false, false}, {"sub/y", false, true}});
             return "names sub/x, which is reached through the link " + f.folder.bin + "/sub";
         }},
        {"a committed update's entry in a linked folder", State::Committed,
         [](ForeignJournal& f) {
             std::filesystem::create_directory_symlink(f.outside, f.folder.bin + "/sub");
             f.writeJournal(State::Committed, f.folder.bin + "/.wupdate-zzz", {{"sub/y", false, true}});
             return "names sub/y, which is reached through the link " + f.folder.bin + "/sub";
         }},
        {"an absolute entry", State::Replacing,
         [](ForeignJournal& f) {
             f.writeJournal(State::Replacing, f.folder.bin + "/.wupdate-zzz", {{f.outside + "/x", false, false}});
             return "names " + f.outside + "/x, which is outside the program folder " + f.folder.bin;
         }},
        {"an entry that climbs out", State::Replacing,
         [](ForeignJournal& f) {
             f.writeJournal(State::Replacing, f.folder.bin + "/.wupdate-zzz", {{"docs/../../outside/x", false, false}});
             return "names docs/../../outside/x, which is outside the program folder " + f.folder.bin;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ForeignJournal f;
        const std::string reason = c.prepare(f);
        const auto outsideBefore = ownedSnapshot(f.outside);
        const auto folderBefore = ownedSnapshot(f.folder.bin);

        std::string inTheWay;
        EXPECT_EQ(webupdate::finishInterruptedUpdate(
                      f.folder.bin, [&](const std::string& line) { f.folder.logged.push_back(line); }, {}, &inTheWay),
                  webupdate::TRecoveryOutcome::JournalRefused);
        EXPECT_EQ(ownedSnapshot(f.outside), outsideBefore);
        EXPECT_EQ(ownedSnapshot(f.folder.bin), folderBefore);  // the journal too
        ASSERT_EQ(f.folder.logged.size(), 1u);
        EXPECT_EQ(f.folder.logged[0], "The update journal " + f.journalPath + " " + reason + "; it is left as it is");
        EXPECT_EQ(inTheWay, "The update journal " + f.journalPath + " " + reason +
                                ". It is left as it is, and no update is installed over it until the owner of the "
                                "folder " + f.folder.bin + " (" + ownerName(f.folder.bin) +
                                ") or an administrator has examined the file " + f.journalPath + " and removed it");
    }
}

// The journal records the staging folder's path as it was when it was
// written; the installation may have been moved or mounted elsewhere
// since. Only the staging folder's name counts, as a child of the program
// folder: the journal is finished inside the folder, and the recorded
// path, which now leads elsewhere, is never followed.
TEST(Recovery, AJournalWrittenUnderAnotherPathIsFinishedInTheFolderItIsIn) {
    ForeignJournal f;
    const std::string staging = f.folder.bin + "/.wupdate-zzz";
    std::filesystem::create_directories(staging + "/tree");
    writeFile(f.folder.bin + "/glimora", "new");
    f.writeJournal(TJournal::State::Replacing, f.outside + "/.wupdate-zzz",
                   {{"docs/added.txt", false, false}, {"glimora", false, true}});
    // What the journal's writer put in place is the writer's.
    if (canRunAsNobody())
        for (const char* placed : {"docs/added.txt", "glimora"})
            ::chown((f.folder.bin + "/" + placed).c_str(), NobodyId, NobodyId);
    const auto outsideBefore = ownedSnapshot(f.outside);

    EXPECT_EQ(webupdate::finishInterruptedUpdate(f.folder.bin,
                                                 [&](const std::string& line) { f.folder.logged.push_back(line); }),
              webupdate::TRecoveryOutcome::Clean);
    EXPECT_EQ(ownedSnapshot(f.outside), outsideBefore);
    EXPECT_EQ(readAll(f.folder.bin + "/glimora"), "older");
    for (const char* gone : {"docs/added.txt", "glimora.wupdate-old", ".wupdate-journal", ".wupdate-zzz"})
        EXPECT_FALSE(std::filesystem::exists(f.folder.bin + "/" + gone)) << gone;
    ASSERT_EQ(f.folder.logged.size(), 2u);
    EXPECT_EQ(f.folder.logged[0], "The update journal " + f.journalPath + " was written for the staging folder " +
                                      f.outside + "/.wupdate-zzz; the program folder's own " + staging +
                                      " is taken for it");
    EXPECT_EQ(f.folder.logged[1], "An interrupted update to version 5.2 was rolled back (2 changes undone)");
}

namespace {

const std::vector<std::string> NotPartOfTheRelease = {"WUPDATE.LOG"};

// An installed 5.1 whose update to a signed 5.2 was killed after a step of
// its replacement by the owner of the installation (root, here).
struct KilledUpdate {
    TUpdateSite site;
    TInstallation installation{site.keys};
    TempDir nobodys{"nobody"};  // the other user's program copy and state folder
    std::string state = nobodys.file("state");
    std::map<std::string, std::string> oldRelease, oldReleaseWithOwners;
    std::map<std::string, std::string> ownedOldRelease;  // with owners, and without the log

    // shared: the folders are the group's to write, as a shared installation's are.
    explicit KilledUpdate(bool shared) {
        ::chmod(installation.root.path().c_str(), 0755);
        if (shared) shareWithNogroup(installation.bin);
        std::filesystem::create_directories(state);
        ::chown(state.c_str(), NobodyId, NobodyId);
        site.publish("5.2", tarGz({fileEntry("glimora", readAll(GLIMORA_STANDIN) + "new", 0755),
                                   fileEntry("readme.txt", "new readme"), fileEntry("magick/policy.xml", "new policy"),
                                   fileEntry("docs/added.txt", "added")}));
        oldRelease = snapshot(installation.bin, NotPartOfTheRelease);
        ownedOldRelease = ownedSnapshot(installation.bin);
        ownedOldRelease.erase("WUPDATE.LOG");
        oldReleaseWithOwners = snapshotWithOwners(installation.bin, NotPartOfTheRelease);
    }
    // False when the update ran through before the step.
    bool killAt(int step) {
        TRunningProgram child(WEBUPDATE_CHILD,
                              {"WEBUPDATE_KILL_URL=" + site.controlUrl(), "WEBUPDATE_KILL_FOLDER=" + installation.bin,
                               "WEBUPDATE_KILL_STEP=" + std::to_string(step)},
                              {"interrupted-update"});
        const int status = child.waitStatus();
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }
    std::optional<TJournal> journal() const { return webupdate::readJournal(installation.bin); }
    // What a program of the installation does first when nobody starts it:
    // what it printed.
    std::string recoverAsNobody() const {
        const EnvGuard folder("WEBUPDATE_RECOVER_FOLDER", installation.bin);
        const EnvGuard stateHome("XDG_STATE_HOME", state);
        const TProgramRun run = runAsNobody(WEBUPDATE_CHILD, {"recover"}, nobodys);
        EXPECT_EQ(run.status, 0) << run.output;
        return run.output;
    }
    // The log lines of nobody's start: the program folder's log is root's.
    std::string nobodysLog() const { return readAll(state + "/vantorell/WUPDATE.LOG"); }
    bool hasLeftovers() const {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(installation.bin)) {
            const std::string name = entry.path().filename().string();
            // The installation's own lock is no leftover.
            if (name == UpdateLockFile && entry.path().parent_path() == installation.bin) continue;
            if (name.starts_with(".wupdate-") || name.ends_with(".wupdate-old")) return true;
        }
        return false;
    }
};

// Killed half way through its replacement, or once it had committed.
std::unique_ptr<KilledUpdate> killedUpdate(TJournal::State state, bool shared) {
    for (int step = 1; step < 40; ++step) {
        auto update = std::make_unique<KilledUpdate>(shared);
        if (!update->killAt(step)) break;
        const auto journal = update->journal();
        // Half way: a file already replaced, so its backup is there.
        const bool wanted = state == TJournal::State::Committed
                                ? journal && journal->state == state
                                : journal && journal->state == state && step >= 4;
        if (wanted) return update;
    }
    ADD_FAILURE() << "the update was never killed in that state";
    return nullptr;
}

}  // namespace

// An installation two users may write: one user's start once took the
// other's running update, whose staging folder it could not open, for a
// dead one and undid it under the update's feet. Where the update lock
// cannot tell (a journal written by an update of an earlier release, which
// held no lock, or an installation without the lock file) it must leave
// such an update alone; the owner's next start still finishes it.
TEST(Recovery, AnotherUsersStartLeavesAnUpdateWhoseStagingFolderItCannotOpen) {
    if (!canRunAsNobody()) GTEST_SKIP() << "starting the recovery as another user needs root and setpriv (CI runs as root)";
    for (const TJournal::State state : {TJournal::State::Replacing, TJournal::State::Committed}) {
        const bool committed = state == TJournal::State::Committed;
        SCOPED_TRACE(committed ? "committed, no lock file" : "replacing, a journal that records no lock");
        const auto update = killedUpdate(state, true);
        ASSERT_TRUE(update);
        const std::string& bin = update->installation.bin;
        const std::string staging = update->journal()->staging;
        if (committed) {
            ASSERT_TRUE(std::filesystem::remove(bin + "/" + UpdateLockFile));
        } else {
            TJournal older = *update->journal();
            ASSERT_NE(older.lockInode, 0u);
            older.lockInode = 0;
            writeFile(bin + "/.wupdate-journal", webupdate::journalText(older));
        }
        struct stat info {};
        ASSERT_EQ(::stat(staging.c_str(), &info), 0);
        ASSERT_EQ(info.st_mode & 0777, 0700u);
        const auto killed = snapshot(bin, NotPartOfTheRelease);

        update->recoverAsNobody();
        EXPECT_EQ(snapshot(bin, NotPartOfTheRelease), killed);  // journal, backups, staging, every file
        const std::string log = update->nobodysLog();
        EXPECT_NE(log.find("The staging folder " + staging + " cannot be opened: Permission denied"), std::string::npos)
            << log;
        EXPECT_EQ(log.find("was rolled back"), std::string::npos) << log;
        EXPECT_EQ(log.find("was completed"), std::string::npos) << log;

        // The owner's next start.
        std::vector<std::string> logged;
        webupdate::finishInterruptedUpdate(bin, [&](const std::string& line) { logged.push_back(line); });
        EXPECT_FALSE(update->hasLeftovers());
        if (committed) {
            EXPECT_EQ(webupdate::TWebUpdate::installedVersion(bin), "5.2");
            EXPECT_EQ(readAll(bin + "/readme.txt"), "new readme");
        } else {
            EXPECT_EQ(snapshot(bin, NotPartOfTheRelease), update->oldRelease);
        }
        ASSERT_FALSE(logged.empty());
        EXPECT_NE(logged[0].find(committed ? "was completed" : "was rolled back"), std::string::npos) << logged[0];
    }
}

// A start by a user who cannot write the program folder: the rollback's
// steps fail, and the log says which and why, claims nothing that did not
// happen, and keeps the journal and the backups for a user who can.
TEST(Recovery, ARecoveryThatCannotWriteTheFolderKeepsTheJournalAndSaysWhy) {
    if (!canRunAsNobody()) GTEST_SKIP() << "starting the recovery as another user needs root and setpriv (CI runs as root)";
    struct Case {
        const char* what;
        std::function<void(const std::string& staging)> prepare;
    };
    const Case cases[] = {
        {"the staging folder is its own",  // as when the folder was made read-only since
         [](const std::string& staging) {
             for (const auto& entry : std::filesystem::recursive_directory_iterator(staging))
                 ::lchown(entry.path().c_str(), NobodyId, NobodyId);
             ::chown(staging.c_str(), NobodyId, NobodyId);
         }},
        {"the staging folder is gone", [](const std::string& staging) { std::filesystem::remove_all(staging); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto update = killedUpdate(TJournal::State::Replacing, false);
        ASSERT_TRUE(update);
        const std::string& bin = update->installation.bin;
        c.prepare(update->journal()->staging);
        const auto killed = snapshot(bin, NotPartOfTheRelease);

        update->recoverAsNobody();
        EXPECT_EQ(snapshot(bin, NotPartOfTheRelease), killed);
        const std::string log = update->nobodysLog();
        EXPECT_NE(log.find("Cannot put back " + bin + "/"), std::string::npos) << log;
        EXPECT_NE(log.find(".wupdate-old: Permission denied\r\n"), std::string::npos) << log;
        EXPECT_NE(log.find("An interrupted update to version 5.2 could not be rolled back: the update journal " + bin +
                           "/.wupdate-journal and the backups stay for someone who can write the folder " + bin),
                  std::string::npos)
            << log;
        for (const char* claim : {"was rolled back", "changes undone", "Removed"})
            EXPECT_EQ(log.find(claim), std::string::npos) << claim << ": " << log;

        // The owner's next start.
        webupdate::finishInterruptedUpdate(bin, [](const std::string&) {});
        EXPECT_EQ(snapshot(bin, NotPartOfTheRelease), update->oldRelease);
        EXPECT_FALSE(update->hasLeftovers());
    }
}

// A folder the interrupted update made holds a file the update did not put
// there: the roll-back leaves the folder with that file, says so, and
// finishes, so that later starts and updates are not held up by it.
TEST(Recovery, AFolderTheUpdateMadeThatHoldsAnotherFileStaysAndTheRollBackFinishes) {
    const auto update = killedUpdate(TJournal::State::Replacing, false);
    ASSERT_TRUE(update);
    const std::string& bin = update->installation.bin;
    ASSERT_TRUE(std::filesystem::exists(bin + "/docs/added.txt"));
    writeFile(bin + "/docs/mine.txt", "not the update's");
    if (canRunAsNobody()) ::chown((bin + "/docs/mine.txt").c_str(), NobodyId, NobodyId);
    auto expected = update->ownedOldRelease;
    for (const auto& [path, value] : ownedSnapshot(bin))
        if (path == "docs" || path == "docs/mine.txt") expected[path] = value;

    std::vector<std::string> logged;
    const auto recover = [&] {
        return webupdate::finishInterruptedUpdate(bin, [&](const std::string& line) { logged.push_back(line); });
    };
    EXPECT_EQ(recover(), webupdate::TRecoveryOutcome::Clean);
    auto after = ownedSnapshot(bin);
    after.erase("WUPDATE.LOG");
    after.erase(UpdateLockFile);
    EXPECT_EQ(after, expected);
    EXPECT_FALSE(update->hasLeftovers());  // the journal, the backups and the staging folder
    EXPECT_EQ(webupdate::TWebUpdate::installedVersion(bin), "5.1");
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0], "The folder " + bin + "/docs is left in place: it holds files the update did not put there");
    EXPECT_TRUE(logged[1].starts_with("An interrupted update to version 5.2 was rolled back (")) << logged[1];

    // The next start finds nothing left to do.
    logged.clear();
    EXPECT_EQ(recover(), webupdate::TRecoveryOutcome::Clean);
    EXPECT_TRUE(logged.empty());
}

// In an installation the group may write, a member's update killed during
// its download leaves its staging folder (mode 0700) and no journal. Every
// other user's update was then refused as "in progress" for good, though
// nothing may run. It is refused with what is known: the folder, that it
// cannot be opened, its owner, and whose next start clears a dead one.
// The owner's next start does, and the others' updates go through again.
TEST(Recovery, AStagingFolderAnotherUserCannotOpenIsNamedWithItsOwner) {
    if (!canRunAsNobody()) GTEST_SKIP() << "starting the update as another user needs root and setpriv (CI runs as root)";
    KilledUpdate update(true);
    const std::string& bin = update.installation.bin;
    // What the download leaves: root's staging folder with part of the archive.
    const std::string staging = bin + "/.wupdate-Dl0Kil";
    std::filesystem::create_directories(staging + "/tree");
    writeFile(staging + "/download-1", "half an archive");
    ::chmod(staging.c_str(), 0700);
    const auto before = snapshotWithOwners(bin, NotPartOfTheRelease);
    const auto updateAsNobody = [&] {
        const EnvGuard url("WEBUPDATE_URL", update.site.controlUrl());
        const EnvGuard folder("WEBUPDATE_FOLDER", bin);
        const EnvGuard stateHome("XDG_STATE_HOME", update.state);
        const TProgramRun run = runAsNobody(WEBUPDATE_CHILD, {"update"}, update.nobodys);
        EXPECT_EQ(run.status, 0) << run.output;
        return run.output;
    };

    const std::string inTheWay = "The staging folder " + staging +
                                 " cannot be opened: Permission denied. It belongs to root: an update by root may "
                                 "still be working in it, or one that was ended left it there, and then root's or an "
                                 "administrator's next start of updateGlimora or glimora clears it";
    EXPECT_EQ(updateAsNobody(), "EUpdateInTheWay: " + inTheWay + "\n");
    EXPECT_FALSE(update.site.server.wasRequested(update.site.archivePath("5.2")));
    EXPECT_EQ(snapshotWithOwners(bin, NotPartOfTheRelease), before);
    // The group may write the folder: the log is there.
    const std::string log = readAll(bin + "/WUPDATE.LOG");
    EXPECT_NE(log.find(inTheWay + ". Until then it stays\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("in progress"), std::string::npos) << log;

    // The owner's next start.
    std::vector<std::string> logged;
    webupdate::finishInterruptedUpdate(bin, [&](const std::string& line) { logged.push_back(line); });
    EXPECT_EQ(logged, std::vector<std::string>{"Removed the leftover staging folder " + staging});
    EXPECT_EQ(snapshotWithOwners(bin, NotPartOfTheRelease), update.oldReleaseWithOwners);
    EXPECT_EQ(updateAsNobody(), "installed\n");
    EXPECT_EQ(webupdate::TWebUpdate::installedVersion(bin), "5.2");
    EXPECT_FALSE(update.hasLeftovers());
}

namespace {

bool protectedHardLinks() { return readAll("/proc/sys/fs/protected_hardlinks").starts_with("1"); }

// Each test site has its own key: the release leaves it alone.
const std::vector<std::string> NotPartOfAnyRelease = {"WUPDATE.LOG", "updateGlimora.pub"};

// A root-owned installation with both programs that the group nogroup
// shares (its folders 2775, its files root's own), and members of the
// group who update it.
struct SharedInstallation {
    TUpdateSite site;
    TInstallation installation{site.keys};
    const std::string& bin = installation.bin;
    TempDir users{"members"};  // the members' program copies and state folders

    explicit SharedInstallation(const std::string& version, const std::string& archive) {
        ::chmod(installation.root.path().c_str(), 0755);
        installStandIn(bin, "updateGlimora", "old updater");
        shareWithNogroup(bin, true);
        site.publish(version, archive);
    }
    // The update component run as the user, with settings; what it printed
    // and its exit status.
    TProgramRun runAs(unsigned user, const std::vector<std::pair<std::string, std::string>>& settings,
                      const std::string& mode) const {
        const std::string state = users.file("state-" + std::to_string(user));
        std::filesystem::create_directories(state);
        ::chown(state.c_str(), user, NobodyId);
        const EnvGuard stateHome("XDG_STATE_HOME", state);
        std::vector<std::unique_ptr<EnvGuard>> guards;
        for (const auto& [name, value] : settings) guards.push_back(std::make_unique<EnvGuard>(name, value));
        return runAsUser(user, WEBUPDATE_CHILD, {mode}, users);
    }
    // Installs the published release as the user: "installed", or the failure.
    std::string updateAs(unsigned user) const {
        const TProgramRun run = runAs(user, {{"WEBUPDATE_URL", site.controlUrl()}, {"WEBUPDATE_FOLDER", bin}}, "update");
        EXPECT_EQ(run.status, 0) << run.output;
        return run.output;
    }
    // Installs it as the user, killed after the step; the exit status.
    int updateKilledAs(unsigned user, int step) const {
        return runAs(user,
                     {{"WEBUPDATE_KILL_URL", site.controlUrl()},
                      {"WEBUPDATE_KILL_FOLDER", bin},
                      {"WEBUPDATE_KILL_STEP", std::to_string(step)}},
                     "interrupted-update")
            .status;
    }
    // The same killed after the step (a number, or "committed"), but first
    // held there until the file hold is removed; it runs on in the
    // background. With goOn it is not killed but goes on. folder: the
    // installation as the update reaches it ("" for bin).
    std::unique_ptr<TRunningProgram> startHeldUpdateAs(unsigned user, const std::string& step, const std::string& hold,
                                                       bool goOn = false, const std::string& folder = "") const {
        const std::string state = users.file("state-" + std::to_string(user));
        std::filesystem::create_directories(state);
        ::chown(state.c_str(), user, NobodyId);
        ::chmod(users.path().c_str(), 0755);
        const std::string copy = users.file("webUpdateChild");
        if (!std::filesystem::exists(copy)) {
            writeFile(copy, readAll(WEBUPDATE_CHILD));
            ::chmod(copy.c_str(), 0755);
        }
        std::vector<std::string> environment{"XDG_STATE_HOME=" + state, "WEBUPDATE_KILL_URL=" + site.controlUrl(),
                                             "WEBUPDATE_KILL_FOLDER=" + (folder.empty() ? bin : folder),
                                             "WEBUPDATE_KILL_STEP=" + step, "WEBUPDATE_HOLD_FILE=" + hold};
        if (goOn) environment.push_back("WEBUPDATE_GO_ON=1");
        return std::make_unique<TRunningProgram>(
            "/usr/bin/setpriv", environment,
            std::vector<std::string>{"--reuid=" + std::to_string(user), "--regid=" + std::to_string(NobodyId),
                                     "--clear-groups", copy, "interrupted-update"});
    }
    // Where the user's lines go when the installation's log cannot take them.
    std::string stateLog(unsigned user) const {
        return users.file("state-" + std::to_string(user)) + "/vantorell/WUPDATE.LOG";
    }
    // What a program of the installation does first, started by the user.
    void recoverAs(unsigned user) const {
        const TProgramRun run = runAs(user, {{"WEBUPDATE_RECOVER_FOLDER", bin}}, "recover");
        EXPECT_EQ(run.status, 0) << run.output;
    }
};

std::string bothProgramsRelease() {
    return tarGz({fileEntry("glimora", readAll(GLIMORA_STANDIN) + "new", 0755),
                  fileEntry("updateGlimora", readAll(GLIMORA_STANDIN) + "new updater", 0755),
                  fileEntry("readme.txt", "new readme"), fileEntry("magick/policy.xml", "new policy"),
                  fileEntry("docs/added.txt", "added")});
}

}  // namespace

// A member of the group updates a root-owned shared installation. The
// kernel's protected hard links refuse the member a link to any of its
// files, and the old file was then renamed aside: killed there, the
// installation had no glimora. Killed after every step in turn, both
// programs are there, and the member's next start leaves exactly the old
// release or exactly the new one, file by file with owners and modes.
TEST(SharedInstallation, AGroupMembersUpdateKeepsBothProgramNamesAtEveryStep) {
    if (!canRunAsNobody()) GTEST_SKIP() << "updating as a group member needs root and setpriv (CI runs as root)";
    if (!protectedHardLinks()) GTEST_SKIP() << "needs fs.protected_hardlinks=1 (Debian's default)";
    const std::string release = bothProgramsRelease();
    std::map<std::string, std::string> newRelease;
    {
        const SharedInstallation whole("5.2", release);
        ASSERT_EQ(whole.updateAs(NobodyId), "installed\n");
        newRelease = snapshotWithOwners(whole.bin, NotPartOfAnyRelease);
    }
    bool sawOld = false, sawNew = false, exchanged = false;
    for (int step = 1;; ++step) {
        SCOPED_TRACE("killed after step " + std::to_string(step));
        ASSERT_LT(step, 60) << "the update never ran through";
        const SharedInstallation shared("5.2", release);
        const std::string& bin = shared.bin;
        const auto oldRelease = snapshotWithOwners(bin, NotPartOfTheRelease);
        const int status = shared.updateKilledAs(NobodyId, step);
        if (status == 0) break;
        ASSERT_EQ(status, 128 + SIGKILL);
        for (const char* program : {"glimora", "updateGlimora"})
            EXPECT_TRUE(std::filesystem::is_regular_file(bin + "/" + program)) << program << " is missing";
        exchanged |= std::filesystem::exists(bin + "/readme.txt.wupdate-new");

        shared.recoverAs(NobodyId);
        const auto after = snapshotWithOwners(bin, NotPartOfTheRelease);
        const bool isOld = after == oldRelease;
        const bool isNew = snapshotWithOwners(bin, NotPartOfAnyRelease) == newRelease;
        EXPECT_TRUE(isOld || isNew) << "differs from the old release in" << differences(after, oldRelease)
                                    << "; from the new one in"
                                    << differences(snapshotWithOwners(bin, NotPartOfAnyRelease), newRelease);
        sawOld |= isOld;
        sawNew |= isNew;
        EXPECT_FALSE(hasUpdateLeftovers(bin));
    }
    EXPECT_TRUE(sawOld && sawNew);
    EXPECT_TRUE(exchanged) << "no file was exchanged: the member could link the old files";
}

// Two members of the group update one after the other. The folders the
// first one's update made came out 2755 in a 2775 installation, and the
// second one's update failed with "Cannot keep a copy of ...", which gave
// no reason. A made folder takes the group write of the folder it is made
// in, so the second update goes through; where a folder still cannot be
// written, the failure says why, and the installation is as it was.
TEST(SharedInstallation, TwoGroupMembersUpdateOneAfterTheOther) {
    if (!canRunAsNobody()) GTEST_SKIP() << "updating as group members needs root and setpriv (CI runs as root)";
    const auto release = [](const std::string& version) {
        return tarGz({fileEntry("glimora", readAll(GLIMORA_STANDIN) + version, 0755),
                      fileEntry("extras/deep/info.txt", "info " + version)});
    };
    struct Case {
        const char* what;
        std::function<void(const std::string& bin)> between;  // after the first member's update
        std::string secondOutput;                             // "" for "installed"
    };
    const Case cases[] = {
        {"folders as the first update made them", [](const std::string&) {}, ""},
        {"a made folder the group cannot write",
         [](const std::string& bin) { ::chmod((bin + "/extras/deep").c_str(), 02755); },
         "EWebUpdateError: Cannot keep a copy of {bin}/extras/deep/info.txt: Permission denied\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SharedInstallation shared("5.2", release("5.2"));
        const std::string& bin = shared.bin;
        ASSERT_EQ(shared.updateAs(NobodyId), "installed\n");
        const auto madeBy = ownedSnapshot(bin);
        for (const char* folder : {"extras", "extras/deep"})
            EXPECT_EQ(madeBy.at(folder), "65534:65534:" + std::to_string(S_IFDIR | 02775) + ":") << folder;
        c.between(bin);
        const auto before = ownedSnapshot(bin);

        shared.site.publish("5.3", release("5.3"));
        const std::string output = shared.updateAs(SecondMemberId);
        auto after = ownedSnapshot(bin);
        after.erase("WUPDATE.LOG");
        auto expected = before;
        expected.erase("WUPDATE.LOG");
        if (c.secondOutput.empty()) {
            EXPECT_EQ(output, "installed\n");
            // What the release holds is the second member's; the rest is as it was.
            const std::string second = std::to_string(SecondMemberId) + ":" + std::to_string(NobodyId) + ":";
            expected["glimora"] = second + std::to_string(S_IFREG | 0755) + ":" + readAll(GLIMORA_STANDIN) + "5.3";
            expected["extras/deep/info.txt"] = second + std::to_string(S_IFREG | 0644) + ":info 5.3";
            expected["glimora.version"] = second + std::to_string(S_IFREG | 0644) + ":5.3\n";
        } else {
            std::string wanted = c.secondOutput;
            wanted.replace(wanted.find("{bin}"), 5, bin);
            EXPECT_EQ(output, wanted);
        }
        for (const auto& [path, value] : expected)
            EXPECT_TRUE(after.contains(path) && after.at(path) == value) << path;
        EXPECT_EQ(after.size(), expected.size()) << differences(after, expected);
    }
}

// On a file system that gives neither a second name nor an exchange of two
// names (FAT), the old file is renamed aside before the new one takes its
// name. Killed after every step in turn, the next start leaves exactly the
// old release or exactly the new one: a name missing at the moment of the
// kill is put back from its backup.
TEST(Recovery, AnUpdateKilledOnAFileSystemWithoutHardLinksIsFinishedAtEveryStep) {
    const std::vector<std::string> releaseNames = {"glimora", "readme.txt", "magick/policy.xml", "glimora.version"};
    // The update killed after the step on the stand-in for FAT; false when
    // it ran through.
    const auto killedAt = [](const KilledUpdate& update, int step) {
        TRunningProgram child(WEBUPDATE_CHILD,
                              {"WEBUPDATE_KILL_URL=" + update.site.controlUrl(),
                               "WEBUPDATE_KILL_FOLDER=" + update.installation.bin,
                               "WEBUPDATE_KILL_STEP=" + std::to_string(step), "WEBUPDATE_FILE_SYSTEM=fat"},
                              {"interrupted-update"});
        const int status = child.waitStatus();
        EXPECT_TRUE(WIFSIGNALED(status) ? WTERMSIG(status) == SIGKILL : WEXITSTATUS(status) == 0) << status;
        return WIFSIGNALED(status);
    };
    std::map<std::string, std::string> newRelease;
    {
        const KilledUpdate whole(false);
        ASSERT_FALSE(killedAt(whole, 1000));
        newRelease = snapshot(whole.installation.bin, NotPartOfAnyRelease);
    }
    bool sawOld = false, sawNew = false, sawMissingName = false;
    for (int step = 1;; ++step) {
        SCOPED_TRACE("killed after step " + std::to_string(step));
        ASSERT_LT(step, 40) << "the update never ran through";
        KilledUpdate update(false);
        const std::string& bin = update.installation.bin;
        if (!killedAt(update, step)) break;
        for (const std::string& name : releaseNames) sawMissingName |= !std::filesystem::exists(bin + "/" + name);

        std::vector<std::string> logged;
        EXPECT_EQ(webupdate::finishInterruptedUpdate(bin, [&](const std::string& line) { logged.push_back(line); }),
                  webupdate::TRecoveryOutcome::Clean)
            << (logged.empty() ? "" : logged.back());
        EXPECT_FALSE(update.hasLeftovers());
        const auto after = snapshot(bin, NotPartOfTheRelease);
        const bool isOld = after == update.oldRelease;
        const bool isNew = snapshot(bin, NotPartOfAnyRelease) == newRelease;
        EXPECT_TRUE(isOld || isNew) << "differs from the old release in" << differences(after, update.oldRelease);
        EXPECT_FALSE(isOld && sawNew) << "once committed, the update stays committed";
        sawOld |= isOld;
        sawNew |= isNew;
    }
    EXPECT_TRUE(sawOld && sawNew);
    EXPECT_TRUE(sawMissingName) << "no file was renamed aside: the stand-in gave links or exchanges";
}

// A member's update of a shared installation killed half way. The other
// members' starts could not look into its staging folder (0700), took it
// for an update that may still run, and left the journal and every file:
// glimora then started on files of two releases until that member or root
// came back. The update lock tells whether the update runs. While it is
// held at a step, another member's start changes nothing; once it is
// killed there, that start rolls it back to exactly the old release (files
// exchanged half way included, told apart without the staging folder) and
// logs that the staging folder, which it cannot remove, stays. The second
// member's lines go to the installation's log, which the first member's
// update made the group's to write, and its own update then goes through.
TEST(SharedInstallation, AnotherMembersStartRollsBackAMembersKilledUpdate) {
    if (!canRunAsNobody()) GTEST_SKIP() << "updating as group members needs root and setpriv (CI runs as root)";
    const std::string release = bothProgramsRelease();
    // A member's update exchanges root's files (three steps each) after it
    // made docs and added docs/added.txt: killed once the first new file
    // (glimora.version) was linked in beside the old one, once the two were
    // exchanged (held there first), and at the exchange of updateGlimora,
    // with three files of the release in place. Every change undone counts,
    // the exchanged file told apart by its inode too (it once did only for
    // a test's hook, and a real start reported one change fewer).
    struct Case {
        int step;
        bool held;
        int undone;
    };
    for (const Case c : {Case{3, false, 3}, Case{4, true, 3}, Case{13, false, 6}}) {
        SCOPED_TRACE("killed after step " + std::to_string(c.step));
        const SharedInstallation shared("5.2", release);
        const std::string& bin = shared.bin;
        const auto oldRelease = snapshotWithOwners(bin, NotPartOfTheRelease);
        if (c.held) {
            const std::string holds = shared.users.file("holds");
            std::filesystem::create_directories(holds);
            ::chmod(holds.c_str(), 0777);
            const std::string hold = holds + "/hold";
            const auto update = shared.startHeldUpdateAs(NobodyId, std::to_string(c.step), hold);
            ASSERT_TRUE(eventually([&] { return std::filesystem::exists(hold) || !update->alive(); },
                                   std::chrono::seconds(120)));
            ASSERT_TRUE(std::filesystem::exists(hold)) << "the update ended before the step";
            const auto running = snapshotWithOwners(bin);
            shared.recoverAs(SecondMemberId);
            EXPECT_EQ(snapshotWithOwners(bin), running);  // the log too: nothing was done, nothing to say
            std::filesystem::remove(hold);
            const int status = update->waitStatus();
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        } else {
            ASSERT_EQ(shared.updateKilledAs(NobodyId, c.step), 128 + SIGKILL);
        }
        const auto journal = webupdate::readJournal(bin);
        ASSERT_TRUE(journal && journal->state == TJournal::State::Replacing);
        const std::string stagingName = std::filesystem::path(journal->staging).filename().string();
        const std::string staging = bin + "/" + stagingName;
        struct stat info {};
        ASSERT_EQ(::stat(staging.c_str(), &info), 0);
        ASSERT_EQ(info.st_mode & 0777, 0700u);
        if (protectedHardLinks()) {
            bool beside = false;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(bin))
                beside |= entry.path().filename().string().ends_with(".wupdate-new");
            EXPECT_TRUE(beside) << "no new file waits beside an old one";
        }

        shared.recoverAs(SecondMemberId);
        auto after = snapshotWithOwners(bin, NotPartOfTheRelease);
        std::erase_if(after, [&](const auto& entry) { return entry.first.starts_with(stagingName); });
        EXPECT_TRUE(after == oldRelease) << "differs from the old release in" << differences(after, oldRelease);
        EXPECT_TRUE(std::filesystem::is_directory(staging));  // the first member's, which the second cannot remove
        EXPECT_FALSE(std::filesystem::exists(bin + "/.wupdate-journal"));
        const std::string log = readAll(bin + "/WUPDATE.LOG");
        EXPECT_NE(log.find("An interrupted update to version 5.2 was rolled back (" + std::to_string(c.undone) +
                           " changes undone)"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("The staging folder " + staging + " stays: it belongs to " + ownerName(staging) +
                           " and no update works in it any more, but it cannot be removed by this user; " +
                           ownerName(staging) +
                           "'s or an administrator's next start of updateGlimora or glimora removes it\r\n"),
                  std::string::npos)
            << log;
        EXPECT_FALSE(std::filesystem::exists(shared.stateLog(SecondMemberId)));
        ASSERT_EQ(::stat((bin + "/WUPDATE.LOG").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0664u);

        if (c.held) {
            // The staging folder that stays is in no update's way.
            EXPECT_EQ(shared.updateAs(SecondMemberId), "installed\n");
            EXPECT_EQ(webupdate::TWebUpdate::installedVersion(bin), "5.2");
            EXPECT_FALSE(std::filesystem::exists(shared.stateLog(SecondMemberId)));
        }
    }
}

namespace {

// Replaces "{path}" in the text by the path.
std::string withPath(std::string text, const std::string& path) {
    if (const std::size_t at = text.find("{path}"); at != std::string::npos) text.replace(at, 6, path);
    return text;
}

}  // namespace

// The staging folder an update had just made was refused unless it showed
// this user as its owner: where the file system shows one owner for every
// file (FAT mounted with uid=, NFS with all_squash, bindfs --force-user),
// every other user's update stopped at once with "another folder took its
// name", which was not true, and the folder stayed. A folder made in it at
// once is its measure: where every file shows one owner, the folder made
// is taken; what another user puts in its place in between is refused with
// what was found, and stays, as does the folder made, wherever it was put.
// A refusal once the folder is known to be the one made removes it.
TEST(StagingFolder, TheFolderMadeIsToldFromWhatIsPutInItsPlace) {
    struct Case {
        const char* what;
        const char* fileSystem;
        // Acts on the folder made, at path, before it is opened; aside is
        // a free name to move it to.
        std::function<void(const std::string& path, const std::string& aside)> put;
        std::string refusal;  // "" when the folder is taken
    };
    const auto putFolder = [](mode_t mode, const char* holding) {
        return [mode, holding](const std::string& path, const std::string& aside) {
            std::filesystem::rename(path, aside);
            std::filesystem::create_directory(path);
            ::chmod(path.c_str(), mode);
            if (holding) writeFile(path + "/" + holding, "put there");
        };
    };
    std::vector<Case> cases = {
        {"nothing put in its place, one owner", "one-owner", {}, ""},
        {"nothing put in its place, FAT", "fat", {}, ""},
        {"a folder open to everyone, one owner", "one-owner", putFolder(0777, nullptr),
         "The staging folder {path} cannot be used: another folder took its name: it belongs to user 4321 with mode "
         "0777, where a folder made by this update belongs to user 4321 with mode 0700"},
        {"a folder that holds a file, one owner", "one-owner", putFolder(0700, "planted"),
         "The staging folder {path} cannot be used: another folder took its name: it holds planted"},
        {"a link to another folder, one owner", "one-owner",
         [](const std::string& path, const std::string& aside) {
             std::filesystem::rename(path, aside);
             std::filesystem::create_directory_symlink(aside, path);
         },
         "The staging folder {path} cannot be used: a link took its name"},
    };
    if (::geteuid() == 0)
        cases.push_back({"another user's folder", "ordinary",
                         [&](const std::string& path, const std::string& aside) {
                             putFolder(0700, nullptr)(path, aside);
                             ::chown(path.c_str(), NobodyId, NobodyId);
                         },
                         "The staging folder {path} cannot be used: another folder took its name: it belongs to "
                         "nobody with mode 0700, where a folder made by this update belongs to root with mode 0700"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir parent("staging");
        const std::string aside = parent.file("aside");
        std::string made;
        std::map<std::string, std::string> put;
        const auto hook = [&](const std::string& path) {
            made = path;
            if (!c.put) return;
            c.put(path, aside);
            put = snapshot(parent.path());
        };
        const FileSystemStandIn fileSystem(c.fileSystem);
        try {
            {
                const webupdate::TStagingFolder staging(parent.path(), hook);
                EXPECT_TRUE(c.refusal.empty()) << "taken";
                EXPECT_EQ(staging.path(), made);
                EXPECT_TRUE(std::filesystem::is_directory(made));
            }
            EXPECT_TRUE(std::filesystem::is_empty(parent.path()));  // gone with the object
        } catch (const webupdate::EWebUpdateError& refusal) {
            EXPECT_EQ(std::string(refusal.what()), withPath(c.refusal, made));
            EXPECT_EQ(snapshot(parent.path()), put);  // what was put there stays, and so does the folder made
            EXPECT_TRUE(std::filesystem::is_empty(aside));
        }
    }
}

// A refusal once the folder is known to be the one made (here another
// process holds a lock on it) leaves no folder behind.
TEST(StagingFolder, ARefusalOfTheFolderMadeRemovesIt) {
    const TempDir parent("staging");
    std::string made;
    webupdate::TFd held;
    try {
        const webupdate::TStagingFolder staging(parent.path(), [&](const std::string& path) {
            made = path;
            held = webupdate::TFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            ASSERT_EQ(::flock(held.get(), LOCK_EX | LOCK_NB), 0);
        });
        ADD_FAILURE() << "a folder another process holds was taken";
    } catch (const webupdate::EWebUpdateError& refusal) {
        EXPECT_EQ(std::string(refusal.what()),
                  "Cannot lock the staging folder " + made + ": Resource temporarily unavailable");
    }
    EXPECT_TRUE(std::filesystem::is_empty(parent.path()));
}

namespace {

// An entry of a journal with the inode it records (0: none).
webupdate::TJournalEntry fileEntryOf(const std::string& path, bool hadOld, unsigned long long inode = 0) {
    return {path, false, hadOld, inode};
}

unsigned long long inodeOf(const std::string& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_ino;
}

}  // namespace

// Any member of the group may write the journal of a shared installation.
// Its entries made root's start remove files in folders only root may
// write, and root's or another member's start put the member's
// "<name>.wupdate-old" over a file of root's; the log called that a
// roll-back. An entry is undone only on a file of the journal's writer:
// the others stay, the journal stays, and the log names each entry and
// why, and whose the journal is.
TEST(SharedInstallation, AMembersJournalIsUndoneOnlyOnTheMembersOwnFiles) {
    if (!canRunAsNobody()) GTEST_SKIP() << "writing and following journals as group members needs root and setpriv";
    for (const unsigned starter : {0u, SecondMemberId}) {
        SCOPED_TRACE(starter == 0 ? "root's start" : "another member's start");
        const SharedInstallation shared("5.2", bothProgramsRelease());
        const std::string& bin = shared.bin;
        const auto owned = [](const std::string& path, const std::string& bytes, unsigned owner) {
            writeFile(path, bytes);
            ::chown(path.c_str(), owner, NobodyId);
        };
        // Folders only root may write, and one the group may write.
        std::filesystem::create_directories(bin + "/private");
        owned(bin + "/private/secret.txt", "root's secret", 0);
        ::chmod((bin + "/private").c_str(), 0755);
        ::chmod((bin + "/magick").c_str(), 02755);
        std::filesystem::create_directories(bin + "/extras");
        ::chown((bin + "/extras").c_str(), 0, NobodyId);
        ::chmod((bin + "/extras").c_str(), 02775);
        // What the member put there: a file of its own, and a "backup" of
        // its own beside root's readme.
        owned(bin + "/extras/mine.txt", "the member's", NobodyId);
        owned(bin + "/readme.txt.wupdate-old", "the member's readme", NobodyId);
        const std::string staging = bin + "/.wupdate-Member";
        std::filesystem::create_directories(staging);
        ::chown(staging.c_str(), NobodyId, NobodyId);
        const std::string journal = bin + "/.wupdate-journal";
        owned(journal,
              webupdate::journalText({TJournal::State::Replacing, staging, "5.2",
                                      {fileEntryOf("extras/mine.txt", false), fileEntryOf("private/secret.txt", false),
                                       fileEntryOf("magick/policy.xml", false), fileEntryOf("readme.txt", true)}}),
              NobodyId);
        auto expected = ownedSnapshot(bin);
        expected.erase("extras/mine.txt");

        const TProgramRun run = shared.runAs(starter, {{"WEBUPDATE_RECOVER_FOLDER", bin}}, "recover");
        EXPECT_EQ(run.status, 0) << run.output;
        auto after = ownedSnapshot(bin);
        after.erase("WUPDATE.LOG");
        EXPECT_TRUE(after == expected) << "differs in" << differences(after, expected);  // the journal too
        const std::string log = readAll(bin + "/WUPDATE.LOG");
        for (const char* entry : {"add=private/secret.txt", "add=magick/policy.xml", "replace=readme.txt"}) {
            const std::string path = bin + "/" + std::string(entry).substr(std::string(entry).find('=') + 1);
            EXPECT_NE(log.find("The entry " + std::string(entry) + " of the update journal " + journal + " is left: " +
                               path + " belongs to root, not to nobody, who wrote the journal\r\n"),
                      std::string::npos)
                << log;
        }
        EXPECT_NE(log.find("An interrupted update to version 5.2 could not be rolled back: the update journal " +
                           journal + " and the backups stay for nobody, who wrote the journal, or an administrator "
                                     "to examine\r\n"),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("was rolled back"), std::string::npos) << log;
    }
}

// Where every file shows one owner, a file's owner says nothing of who put
// it there: the inodes the journal records decide, and an entry that
// records none is left.
TEST(Recovery, WhereEveryFileShowsOneOwnerTheRecordedInodesDecide) {
    Folder folder;
    const std::string& bin = folder.bin;
    for (const char* name : {"docs", "magick", "private"}) std::filesystem::create_directories(bin + "/" + name);
    writeFile(bin + "/docs/added.txt", "added");
    writeFile(bin + "/private/secret.txt", "secret");
    writeFile(bin + "/magick/policy.xml", "policy");
    writeFile(bin + "/readme.txt", "new readme");
    writeFile(bin + "/readme.txt.wupdate-old", "old readme");
    const std::string staging = bin + "/.wupdate-Mine01";
    std::filesystem::create_directories(staging);
    const std::string journal = bin + "/.wupdate-journal";
    webupdate::writeJournal(bin, {TJournal::State::Replacing, staging, "5.2",
                                  {fileEntryOf("docs/added.txt", false, inodeOf(bin + "/docs/added.txt")),
                                   fileEntryOf("magick/policy.xml", false),
                                   fileEntryOf("private/secret.txt", false, inodeOf(bin + "/glimora")),
                                   fileEntryOf("readme.txt", true, inodeOf(bin + "/readme.txt"))}});
    {
        const FileSystemStandIn oneOwner("one-owner");
        folder.recover();
    }
    EXPECT_FALSE(std::filesystem::exists(bin + "/docs/added.txt"));
    EXPECT_EQ(readAll(bin + "/readme.txt"), "old readme");
    EXPECT_FALSE(std::filesystem::exists(bin + "/readme.txt.wupdate-old"));
    EXPECT_EQ(readAll(bin + "/private/secret.txt"), "secret");
    EXPECT_EQ(readAll(bin + "/magick/policy.xml"), "policy");
    EXPECT_TRUE(std::filesystem::exists(journal));
    const std::vector<std::string> expected = {
        "The entry add=private/secret.txt of the update journal " + journal + " is left: " + bin +
            "/private/secret.txt is not the file the journal records (inode " +
            std::to_string(inodeOf(bin + "/private/secret.txt")) + ", where the journal records " +
            std::to_string(inodeOf(bin + "/glimora")) + ")",
        "The entry add=magick/policy.xml of the update journal " + journal + " is left: the journal records no inode "
            "for " + bin + "/magick/policy.xml, and on this file system, which shows one owner for every file, "
            "nothing else tells who put it there",
        "An interrupted update to version 5.2 could not be rolled back: the update journal " + journal +
            " and the backups stay for user 4321, who wrote the journal, or an administrator to examine"};
    EXPECT_EQ(folder.logged, expected);
}

namespace {

// A file of a member's own by the name of readme.txt's backup, renamed
// over what was there (made first, it cannot take over that file's inode).
void putInPlaceOfTheBackup(const std::string& bin, unsigned owner = NobodyId) {
    const std::string backup = bin + "/readme.txt.wupdate-old", mine = bin + "/mine";
    writeFile(mine, "a member's own");
    if (::geteuid() == 0) ::chown(mine.c_str(), owner, NobodyId);
    std::filesystem::rename(mine, backup);
}

// Why the clean-up leaves that file: it is not the old readme.txt (of the
// inode given) that the update set aside.
std::string notTheBackup(const std::string& bin, unsigned long long oldReadme) {
    return bin + "/readme.txt.wupdate-old is left: it is not the old " + bin +
           "/readme.txt the update sets aside (inode " + std::to_string(inodeOf(bin + "/readme.txt.wupdate-old")) +
           ", where that file is " + std::to_string(oldReadme) + ")";
}

}  // namespace

// The clean-up after a committed update removed "<name>.wupdate-old" and
// "<name>.wupdate-new" by their names alone, so a member's file of such a
// name was lost. Only the backup the update set aside goes (the old file,
// by the inode the journal records); a file put in its place once the
// journal was written stays, the log says why, and the update counts as
// installed. Its journal stays for a person, and the next start leaves
// the file as well. A file by a backup's name that is there before the
// update stops it before anything changes.
TEST(Recovery, OnlyTheBackupTheUpdateSetAsideIsRemoved) {
    struct Case {
        const char* what;
        const char* fileSystem;
        bool thereBefore;
    };
    const Case cases[] = {
        {"put in place of the backup once the update committed", "ordinary", false},
        {"the same where every file shows one owner", "one-owner", false},
        {"there before the update", "ordinary", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TUpdateSite site;
        TInstallation installation(site.keys);
        const std::string& bin = installation.bin;
        site.publish("5.2", tarGz({fileEntry("glimora", readAll(GLIMORA_STANDIN) + "new", 0755),
                                   fileEntry("readme.txt", "new readme")}));
        const unsigned long long oldReadme = inodeOf(bin + "/readme.txt");
        webupdate::TWebUpdate component;
        component.URL = site.controlUrl();
        component.PublicKeyFile = "updateGlimora.pub";
        component.AppFolder = bin;
        component.OnAppRestart = [](bool& allow) { allow = false; };
        if (c.thereBefore)
            putInPlaceOfTheBackup(bin);
        else
            component.OnReplacementStep = [&bin, put = false](int) mutable {
                const auto journal = webupdate::readJournal(bin);
                if (put || !journal || journal->state != TJournal::State::Committed) return;
                putInPlaceOfTheBackup(bin);
                put = true;
            };
        const auto before = snapshot(bin, NotPartOfTheRelease);
        const FileSystemStandIn fileSystem(c.fileSystem);

        if (c.thereBefore) {
            try {
                component.DoUpdate();
                ADD_FAILURE() << "installed over a file by a backup's name";
            } catch (const webupdate::EWebUpdateError& failure) {
                EXPECT_EQ(std::string(failure.what()), notTheBackup(bin, oldReadme));
            }
            EXPECT_EQ(snapshot(bin, NotPartOfTheRelease), before);
            continue;
        }
        EXPECT_NO_THROW(component.DoUpdate());
        EXPECT_EQ(webupdate::TWebUpdate::installedVersion(bin), "5.2");
        EXPECT_EQ(readAll(bin + "/readme.txt"), "new readme");
        EXPECT_EQ(readAll(bin + "/readme.txt.wupdate-old"), "a member's own");
        for (const char* gone : {"glimora.wupdate-old", "glimora.version.wupdate-old"})
            EXPECT_FALSE(std::filesystem::exists(bin + "/" + gone)) << gone;
        const std::string log = readAll(bin + "/WUPDATE.LOG");
        EXPECT_NE(log.find(notTheBackup(bin, oldReadme) + "\r\n"), std::string::npos) << log;
        const auto journal = webupdate::readJournal(bin);
        ASSERT_TRUE(journal && journal->state == TJournal::State::Committed);

        // The committed journal's next start.
        std::vector<std::string> logged;
        EXPECT_NE(webupdate::finishInterruptedUpdate(bin, [&](const std::string& line) { logged.push_back(line); }),
                  webupdate::TRecoveryOutcome::Clean);
        EXPECT_EQ(readAll(bin + "/readme.txt.wupdate-old"), "a member's own");
        EXPECT_TRUE(std::filesystem::exists(bin + "/.wupdate-journal"));
        ASSERT_FALSE(logged.empty());
        EXPECT_EQ(logged[0], notTheBackup(bin, oldReadme));
        EXPECT_TRUE(logged.back().starts_with("An interrupted update to version 5.2 could not be completed: the "
                                              "update journal " + bin + "/.wupdate-journal and the backups stay for "))
            << logged.back();
        EXPECT_TRUE(logged.back().ends_with(", who wrote the journal, or an administrator to examine"))
            << logged.back();
    }
}

// A rollback put back whatever file had the backup's name as the old
// program file. Only the old file the update set aside (by the inode the
// journal records) goes back; another one in its place is someone else's:
// it stays, and so does the new file, for a person to look at.
TEST(Recovery, ARollBackPutsBackOnlyTheOldFileTheUpdateSetAside) {
    struct Case {
        const char* what;
        const char* fileSystem;
        bool backupReplaced;
    };
    const Case cases[] = {
        {"the backup the update set aside", "ordinary", false},
        {"the same where every file shows one owner", "one-owner", false},
        {"a member's file in the backup's place", "ordinary", true},
        {"the same where every file shows one owner", "one-owner", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", " + c.fileSystem);
        Folder folder;
        const std::string& bin = folder.bin;
        writeFile(bin + "/readme.txt", "new readme");
        writeFile(bin + "/readme.txt.wupdate-old", "old readme");
        const unsigned long long oldReadme = inodeOf(bin + "/readme.txt.wupdate-old");
        if (c.backupReplaced) {
            writeFile(bin + "/mine", "a member's own");
            std::filesystem::rename(bin + "/mine", bin + "/readme.txt.wupdate-old");
        }
        webupdate::TJournalEntry readme = fileEntryOf("readme.txt", true, inodeOf(bin + "/readme.txt"));
        readme.backupInode = oldReadme;
        std::filesystem::create_directories(bin + "/.wupdate-Mine01");
        webupdate::writeJournal(bin, {TJournal::State::Replacing, bin + "/.wupdate-Mine01", "5.2", {readme}});
        {
            const FileSystemStandIn fileSystem(c.fileSystem);
            folder.recover();
        }
        if (!c.backupReplaced) {
            EXPECT_EQ(readAll(bin + "/readme.txt"), "old readme");
            EXPECT_FALSE(std::filesystem::exists(bin + "/readme.txt.wupdate-old"));
            EXPECT_FALSE(std::filesystem::exists(bin + "/.wupdate-journal"));
            continue;
        }
        EXPECT_EQ(readAll(bin + "/readme.txt"), "new readme");
        EXPECT_EQ(readAll(bin + "/readme.txt.wupdate-old"), "a member's own");
        EXPECT_TRUE(std::filesystem::exists(bin + "/.wupdate-journal"));
        ASSERT_FALSE(folder.logged.empty());
        EXPECT_EQ(folder.logged[0], bin + "/readme.txt.wupdate-old is left: it is not the old " + bin +
                                        "/readme.txt the update sets aside (inode " +
                                        std::to_string(inodeOf(bin + "/readme.txt.wupdate-old")) +
                                        ", where that file is " + std::to_string(oldReadme) + ")");
    }
}

// A made folder was removed on undo whenever it was empty: a journal
// could name any empty folder. Where every file shows one owner, a made
// folder goes only by the inode the journal records for it, as a file
// does; the update records it as soon as it makes the folder, so that a
// killed update's next start still removes it.
TEST(Recovery, WhereEveryFileShowsOneOwnerAMadeFolderGoesByItsRecordedInode) {
    {
        Folder folder;
        const std::string& bin = folder.bin;
        for (const char* name : {"made", "unrecorded", "other"}) std::filesystem::create_directories(bin + "/" + name);
        const std::string staging = bin + "/.wupdate-Mine02";
        std::filesystem::create_directories(staging);
        const std::string journal = bin + "/.wupdate-journal";
        webupdate::writeJournal(bin, {TJournal::State::Replacing, staging, "5.2",
                                      {{"made", true, false, inodeOf(bin + "/made")},
                                       {"unrecorded", true, false},
                                       {"other", true, false, inodeOf(bin + "/glimora")}}});
        {
            const FileSystemStandIn oneOwner("one-owner");
            folder.recover();
        }
        EXPECT_FALSE(std::filesystem::exists(bin + "/made"));
        EXPECT_TRUE(std::filesystem::is_directory(bin + "/unrecorded"));
        EXPECT_TRUE(std::filesystem::is_directory(bin + "/other"));
        EXPECT_TRUE(std::filesystem::exists(journal));
        const std::vector<std::string> expected = {
            "The entry folder=other of the update journal " + journal + " is left: " + bin +
                "/other is not the folder the journal records (inode " + std::to_string(inodeOf(bin + "/other")) +
                ", where the journal records " + std::to_string(inodeOf(bin + "/glimora")) + ")",
            "The entry folder=unrecorded of the update journal " + journal +
                " is left: the journal records no inode for " + bin +
                "/unrecorded, and on this file system, which shows one owner for every file, nothing else tells "
                "who put it there",
            "An interrupted update to version 5.2 could not be rolled back: the update journal " + journal +
                " and the backups stay for user 4321, who wrote the journal, or an administrator to examine"};
        EXPECT_EQ(folder.logged, expected);
    }
    // An update killed once it had made docs and put files in place.
    const auto update = killedUpdate(TJournal::State::Replacing, false);
    ASSERT_TRUE(update);
    const std::string& bin = update->installation.bin;
    ASSERT_TRUE(std::filesystem::is_directory(bin + "/docs"));
    {
        const FileSystemStandIn oneOwner("one-owner");
        EXPECT_EQ(webupdate::finishInterruptedUpdate(bin, [](const std::string&) {}),
                  webupdate::TRecoveryOutcome::Clean);
    }
    EXPECT_EQ(snapshot(bin, NotPartOfTheRelease), update->oldRelease);
    EXPECT_FALSE(update->hasLeftovers());
}

// A member's journal named folders of root's, and root's start (or another
// member's) removed them once empty. A folder goes only where it is the
// journal writer's own, as a file does; the others stay, and the log
// says why.
TEST(SharedInstallation, AMembersJournalRemovesOnlyTheMembersOwnFolders) {
    if (!canRunAsNobody()) GTEST_SKIP() << "writing and following journals as group members needs root and setpriv";
    for (const unsigned starter : {0u, SecondMemberId}) {
        SCOPED_TRACE(starter == 0 ? "root's start" : "another member's start");
        const SharedInstallation shared("5.2", bothProgramsRelease());
        const std::string& bin = shared.bin;
        for (const auto& [name, owner] : {std::pair<const char*, unsigned>{"roots", 0u}, {"members", NobodyId}}) {
            const std::string folder = bin + "/" + name;
            std::filesystem::create_directories(folder);
            ::chown(folder.c_str(), owner, NobodyId);
            ::chmod(folder.c_str(), 02775);
        }
        const std::string staging = bin + "/.wupdate-Member";
        std::filesystem::create_directories(staging);
        ::chown(staging.c_str(), NobodyId, NobodyId);
        const std::string journal = bin + "/.wupdate-journal";
        writeFile(journal, webupdate::journalText({TJournal::State::Replacing, staging, "5.2",
                                                   {{"roots", true, false}, {"members", true, false}}}));
        ::chown(journal.c_str(), NobodyId, NobodyId);

        const TProgramRun run = shared.runAs(starter, {{"WEBUPDATE_RECOVER_FOLDER", bin}}, "recover");
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(std::filesystem::is_directory(bin + "/roots"));
        EXPECT_FALSE(std::filesystem::exists(bin + "/members"));
        EXPECT_TRUE(std::filesystem::exists(journal));
        const std::string log = readAll(bin + "/WUPDATE.LOG");
        EXPECT_NE(log.find("The entry folder=roots of the update journal " + journal + " is left: " + bin +
                           "/roots belongs to root, not to nobody, who wrote the journal\r\n"),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("was rolled back"), std::string::npos) << log;
    }
}

namespace {

// A bindfs mount of a folder while the object lives: every file shows the
// owner, group and mode the options give.
class BindfsMount {
public:
    BindfsMount(const std::string& source, const std::string& mountPoint, std::vector<std::string> options)
        : mountPoint_(mountPoint) {
        options.push_back(source);
        options.push_back(mountPoint);
        status_ = runProgramAt("/usr/bin/bindfs", options).status;
    }
    ~BindfsMount() {
        if (status_ == 0 && runProgramAt("/usr/bin/umount", {mountPoint_}).status != 0)
            runProgramAt("/usr/bin/umount", {"-l", mountPoint_});
    }
    BindfsMount(const BindfsMount&) = delete;
    BindfsMount& operator=(const BindfsMount&) = delete;
    bool mounted() const { return status_ == 0; }
    int status() const { return status_; }

private:
    std::string mountPoint_;
    int status_ = -1;
};

}  // namespace

// On a mount that shows one owner for every file (bindfs --force-user,
// as NFS with all_squash or FAT mounted with uid=), every update but that
// owner's stopped at once: "The staging folder ... cannot be used: another
// folder took its name". Root updates a mount whose files all show nobody,
// and a member one whose files all show root, where the group may write.
TEST(SharedInstallation, AnInstallationOnAMountThatShowsOneOwnerIsUpdated) {
    if (!canRunAsNobody()) GTEST_SKIP() << "mounting and updating as group members needs root and setpriv";
    if (::access("/usr/bin/bindfs", X_OK) != 0) GTEST_SKIP() << "needs bindfs (scripts/install-deps installs it)";
    struct Case {
        const char* what;
        unsigned user;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"root, every file showing nobody", 0, {"--force-user=nobody", "--force-group=nogroup"}},
        {"a member, every file showing root", SecondMemberId,
         {"--force-user=root", "--force-group=nogroup", "--perms=g+rwX"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SharedInstallation shared("5.2", bothProgramsRelease());
        const TempDir mountPoint("one-owner");
        ::chmod(mountPoint.path().c_str(), 0755);
        const BindfsMount mount(shared.installation.root.path(), mountPoint.path(), c.options);
        if (!mount.mounted())
            GTEST_SKIP() << "bindfs cannot mount here (exit status " << mount.status()
                         << "): FUSE (/dev/fuse) is not usable on this machine";
        const std::string bin = mountPoint.path() + "/bin";

        const TProgramRun run =
            shared.runAs(c.user, {{"WEBUPDATE_URL", shared.site.controlUrl()}, {"WEBUPDATE_FOLDER", bin}}, "update");
        EXPECT_EQ(run.output, "installed\n");
        EXPECT_EQ(webupdate::TWebUpdate::installedVersion(bin), "5.2");
        EXPECT_EQ(readAll(bin + "/readme.txt"), "new readme");
        EXPECT_FALSE(hasUpdateLeftovers(bin));
    }
}

// In a shared installation, a member's update is held once its journal
// records the commit, and another member's file takes the name of the
// backup of root's readme.txt. Whether the update then goes on, or is
// killed there and another member's start (then root's) finishes it, and
// also where every file shows root (bindfs), that file stays and every
// other backup goes.
TEST(SharedInstallation, AnotherMembersFileByABackupsNameSurvivesTheCommit) {
    if (!canRunAsNobody()) GTEST_SKIP() << "updating as group members needs root and setpriv (CI runs as root)";
    struct Case {
        const char* what;
        bool goOn;
        bool oneOwnerMount;
    };
    const Case cases[] = {
        {"the update goes on", true, false},
        {"killed there, finished by the next starts", false, false},
        {"the update goes on where every file shows root", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SharedInstallation shared("5.2", bothProgramsRelease());
        const std::string& bin = shared.bin;
        const unsigned long long oldReadme = inodeOf(bin + "/readme.txt");
        std::unique_ptr<BindfsMount> mount;
        const TempDir mountPoint("one-owner");
        std::string reached = bin;  // the installation as the update reaches it
        if (c.oneOwnerMount) {
            if (::access("/usr/bin/bindfs", X_OK) != 0)
                GTEST_SKIP() << "needs bindfs (scripts/install-deps installs it)";
            ::chmod(mountPoint.path().c_str(), 0755);
            mount = std::make_unique<BindfsMount>(
                shared.installation.root.path(), mountPoint.path(),
                std::vector<std::string>{"--force-user=root", "--force-group=nogroup", "--perms=g+rwX"});
            if (!mount->mounted()) GTEST_SKIP() << "bindfs cannot mount here: FUSE (/dev/fuse) is not usable";
            reached = mountPoint.path() + "/bin";
        }
        const std::string holds = shared.users.file("holds");
        std::filesystem::create_directories(holds);
        ::chmod(holds.c_str(), 0777);
        const std::string hold = holds + "/hold";
        const auto update = shared.startHeldUpdateAs(SecondMemberId, "committed", hold, c.goOn, reached);
        ASSERT_TRUE(eventually([&] { return std::filesystem::exists(hold) || !update->alive(); },
                               std::chrono::seconds(120)));
        ASSERT_TRUE(std::filesystem::exists(hold)) << "the update ended before its commit";
        putInPlaceOfTheBackup(reached, NobodyId);  // as the member who put it there reaches it
        const std::string leftWhy = notTheBackup(reached, oldReadme);
        std::filesystem::remove(hold);
        const int status = update->waitStatus();
        if (c.goOn) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        } else {
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
            shared.recoverAs(NobodyId);
            shared.recoverAs(0);
        }
        EXPECT_EQ(webupdate::TWebUpdate::installedVersion(bin), "5.2");
        EXPECT_EQ(readAll(bin + "/readme.txt"), "new readme");
        EXPECT_EQ(readAll(bin + "/readme.txt.wupdate-old"), "a member's own");
        EXPECT_EQ(ownerName(bin + "/readme.txt.wupdate-old"), "nobody");
        for (const char* gone : {"glimora.wupdate-old", "updateGlimora.wupdate-old", "glimora.version.wupdate-old"})
            EXPECT_FALSE(std::filesystem::exists(bin + "/" + gone)) << gone;
        EXPECT_TRUE(std::filesystem::exists(bin + "/.wupdate-journal"));
        const std::string log = readAll(bin + "/WUPDATE.LOG");
        EXPECT_NE(log.find(leftWhy + "\r\n"), std::string::npos) << log;
        EXPECT_EQ(log.find("was completed"), std::string::npos) << log;
    }
}
