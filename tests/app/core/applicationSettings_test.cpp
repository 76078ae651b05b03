/*
 * Tests `TapplicationSettings`, a key/value store kept in an SQLite file under the user's config
 * folder. Each fixture test points `XDG_CONFIG_HOME` at a fresh temporary folder. `RawDatabase`
 * then inspects the file through the SQLite C API, separately from the store under test. The tests
 * cover lazy file creation, the two-table schema, round trips of awkward text, case-insensitive
 * keys, one row per key, closing the file after every call, clearing, concurrent writers and error
 * reporting.
 */
#include "app/core/applicationSettings.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileNames.h"
#include "support/EnvGuard.h"
#include "support/TempDir.h"

namespace glimora {
namespace {

using testsupport::EnvGuard;
using testsupport::TempDir;

// Reads the settings file with the real SQLite library, apart from the store.
class RawDatabase {
public:
    // Opens read-only, so checking the file cannot change what the store wrote. A failed open
    // shows up as a test failure rather than a crash here.
    explicit RawDatabase(const std::string& file) {
        EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    }
    ~RawDatabase() { sqlite3_close(db_); }
    // The first column of every row, joined by "|".
    std::string column(const std::string& sql) {
        // If preparing fails, the statement stays null and the loop below ends at once, so the
        // result is an empty string.
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
        std::string rows;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            if (!rows.empty()) rows += "|";
            const auto* text = sqlite3_column_text(statement, 0);
            // SQL NULL is shown as the text "NULL", so it cannot be confused with an empty value.
            rows += text ? reinterpret_cast<const char*>(text) : "NULL";
        }
        sqlite3_finalize(statement);
        return rows;
    }

private:
    sqlite3* db_ = nullptr;
};

// Every store of these tests lives under a fresh user profile.
class SettingsStore : public testing::Test {
protected:
    // Declared before `config`, because members are built in order and `config` uses `home`'s
    // path. They are destroyed in reverse, so the variable is restored before the folder goes.
    TempDir home{"settingsstore"};
    EnvGuard config{"XDG_CONFIG_HOME", home.file("config")};
    // Includes the trailing slash, because the test compares it exactly with `SettingsDirectory`.
    std::string folder() const { return home.file("config") + "/Vantorell/Glimora/"; }
    std::string file() const { return folder() + "GlimoraSettings.db"; }
};

// Construction creates the folders, but the database file is only made on first access.
TEST_F(SettingsStore, CreateMakesTheFoldersButNoFile) {
    TapplicationSettings settings("Glimora", true);
    EXPECT_EQ(settings.applicationName, "Glimora");
    EXPECT_EQ(settings.SettingsDirectory, folder());
    EXPECT_EQ(settings.settingsFilename, file());
    EXPECT_TRUE(rtl::DirectoryExists(folder()));
    EXPECT_FALSE(std::filesystem::exists(file()));
}

// A first read creates the file with the `Keys` and `Sections` tables, but inserts no key row.
// `KeyID` is the primary key (pk 1).
TEST_F(SettingsStore, FirstReadCreatesTheFileWithBothTables) {
    TapplicationSettings settings("Glimora", true);
    EXPECT_EQ(settings.settingValue("maximize_window", "FALSE"), "FALSE");
    ASSERT_TRUE(rtl::FileExists(file()));
    RawDatabase db(file());
    EXPECT_EQ(db.column("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"), "Keys|Sections");
    EXPECT_EQ(db.column("SELECT name FROM pragma_table_info('Sections')"), "SectionID|SectionName");
    EXPECT_EQ(db.column("SELECT name FROM pragma_table_info('Keys')"), "KeyID|SectionID|KeyName|KeyValue");
    EXPECT_EQ(db.column("SELECT pk FROM pragma_table_info('Keys') WHERE name = 'KeyID'"), "1");
    EXPECT_EQ(db.column("SELECT count(*) FROM Keys"), "0");
}

// Every key lands in one section named "Values", and `KeyID` follows the insertion order.
TEST_F(SettingsStore, ValuesRoundTripInSectionValues) {
    TapplicationSettings settings("Glimora", true);
    settings.setValue("jpegQuality", "80");
    settings.setValue("last_open_dir", "/home/u/Pictures/");
    EXPECT_EQ(settings.settingValue("jpegQuality", "95"), "80");
    EXPECT_EQ(settings.settingValue("last_open_dir", ""), "/home/u/Pictures/");
    RawDatabase db(file());
    EXPECT_EQ(db.column("SELECT SectionName FROM Sections"), "Values");
    EXPECT_EQ(db.column("SELECT KeyName || '=' || KeyValue FROM Keys ORDER BY KeyID"),
              "jpegQuality=80|last_open_dir=/home/u/Pictures/");
}

// An empty stored value counts as missing: after storing "", a read with default "/fallback"
// returns "/fallback".
TEST_F(SettingsStore, MissingAndEmptyValuesReadAsTheDefault) {
    TapplicationSettings settings("Glimora", true);
    EXPECT_EQ(settings.settingValue("nextPhoto", "NOTLOAD"), "NOTLOAD");
    settings.setValue("last_open_dir", "");
    EXPECT_EQ(settings.settingValue("last_open_dir", ""), "");
    EXPECT_EQ(settings.settingValue("last_open_dir", "/fallback"), "/fallback");
}

// The texts mix quotes, SQL fragments, the store's own column and section names, non-ASCII text
// and a newline. Each is used once as a name and once as a value.
TEST_F(SettingsStore, HostileNamesAndValuesRoundTrip) {
    TapplicationSettings settings("Glimora", true);
    const std::vector<std::string> texts = {
        "/tmp/a\"b; DROP TABLE Keys;--.png", "KeyValue", "KeyName", "SectionID", "Values", "'; DELETE FROM Sections; --",
        "Ümlaut ✓", "line\nbreak"};
    for (const auto& text : texts) settings.setValue(text, "value of " + text);
    for (const auto& text : texts) settings.setValue("v-" + text, text);
    for (const auto& text : texts) {
        EXPECT_EQ(settings.settingValue(text, "default"), "value of " + text);
        EXPECT_EQ(settings.settingValue("v-" + text, "default"), text);
    }
    RawDatabase db(file());
    // Eight texts, each set as a name and as a value, give 16 rows. A single section row shows
    // that none of the text ran as SQL.
    EXPECT_EQ(db.column("SELECT count(*) FROM Keys"), std::to_string(2 * texts.size()));
    EXPECT_EQ(db.column("SELECT count(*) FROM Sections"), "1");
}

// Lookup ignores case. Setting "JpegQuality" updates the existing row, which keeps its first
// spelling "jpegQuality" and now holds 70.
TEST_F(SettingsStore, KeyNamesIgnoreLetterCase) {
    TapplicationSettings settings("Glimora", true);
    settings.setValue("jpegQuality", "80");
    EXPECT_EQ(settings.settingValue("JPEGQUALITY", "95"), "80");
    settings.setValue("JpegQuality", "70");
    EXPECT_EQ(settings.settingValue("jpegquality", "95"), "70");
    RawDatabase db(file());
    EXPECT_EQ(db.column("SELECT KeyName || '=' || KeyValue FROM Keys"), "jpegQuality=70");
}

// Setting an existing key replaces its value instead of adding a second row.
TEST_F(SettingsStore, SettingAValueTwiceLeavesOneRow) {
    TapplicationSettings settings("Glimora", true);
    settings.setValue("savedPhotos", "REMOVE");
    settings.setValue("savedPhotos", "KEEP");
    RawDatabase db(file());
    EXPECT_EQ(db.column("SELECT KeyValue FROM Keys WHERE KeyName = 'savedPhotos'"), "KEEP");
    EXPECT_EQ(db.column("SELECT count(*) FROM Keys"), "1");
}

// Two running copies share the file: nothing may stay open between calls.
TEST_F(SettingsStore, NoOperationLeavesTheFileOpen) {
    TapplicationSettings settings("Glimora", true);
    settings.setValue("a", "1");
    settings.settingValue("a", "");
    settings.clearSettings();
    // Resolved to a canonical path, because the links under /proc/self/fd name the real path of
    // each open file.
    const std::string target = std::filesystem::canonical(file()).string();
    // Each entry is a link to a file this process has open. A prefix test (rfind at position 0)
    // also catches names that extend the database file name.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        // A descriptor can close between listing and reading, for example the iterator's own one,
        // so unreadable links are skipped.
        const auto link = std::filesystem::read_symlink(entry.path(), error);
        if (error) continue;
        EXPECT_NE(link.string().rfind(target, 0), 0u) << link;  // the file, its journal, its WAL
    }
}

// Clearing removes the rows of both tables, and later reads fall back to the default.
TEST_F(SettingsStore, ClearSettingsRemovesEverything) {
    TapplicationSettings settings("Glimora", true);
    settings.setValue("a", "1");
    settings.setValue("b", "2");
    settings.clearSettings();
    EXPECT_EQ(settings.settingValue("a", "none"), "none");
    RawDatabase db(file());
    EXPECT_EQ(db.column("SELECT count(*) FROM Keys") + "," + db.column("SELECT count(*) FROM Sections"), "0,0");
}

// Two stores on the same file write from two threads at once, 40 distinct keys each. All 80 rows
// must arrive and the file must pass SQLite's integrity check, so contending writes must wait, not
// drop data.
TEST_F(SettingsStore, TwoCopiesWritingAtOnceLoseNothing) {
    TapplicationSettings first("Glimora", true), second("Glimora", true);
    const int writes = 40;
    auto writer = [writes](TapplicationSettings& settings, const std::string& prefix) {
        for (int i = 0; i < writes; ++i) settings.setValue(prefix + std::to_string(i), std::to_string(i));
    };
    // `std::ref` is needed because `std::thread` copies its arguments; without it each thread
    // would write through its own copy of the store.
    std::thread a(writer, std::ref(first), "a"), b(writer, std::ref(second), "b");
    a.join();
    b.join();
    RawDatabase db(file());
    EXPECT_EQ(db.column("SELECT count(*) FROM Keys"), std::to_string(2 * writes));
    EXPECT_EQ(db.column("PRAGMA integrity_check"), "ok");
}

// A regular file named "Vantorell" stops the folder from being made. Construction still succeeds,
// but the first read throws `EInOutError` with the settings file name in its message, and so does
// a write.
TEST_F(SettingsStore, AFileThatCannotBeMadeRaisesNamingIt) {
    // A plain file where the Vantorell folder should be: no folder, no store.
    std::filesystem::create_directories(home.file("config"));
    testsupport::writeFile(home.file("config") + "/Vantorell", "not a folder");
    TapplicationSettings settings("Glimora", true);
    try {
        settings.settingValue("jpegQuality", "95");
        FAIL() << "no failure";
    } catch (const rtl::EInOutError& error) {
        EXPECT_NE(std::string(error.what()).find(settings.settingsFilename), std::string::npos) << error.what();
    }
    EXPECT_THROW(settings.setValue("jpegQuality", "80"), rtl::EInOutError);
}

}  // namespace
}  // namespace glimora

namespace glimora {
namespace {

// Without any application data folder the store must not fall back to the
// root of the file system.
TEST(SettingsStoreWithoutHome, FailsInsteadOfWritingAtTheRoot) {
    testsupport::EnvGuard config{"XDG_CONFIG_HOME", std::nullopt};
    testsupport::EnvGuard home{"HOME", std::nullopt};
    // Records whether the root folder already existed, so the check below only asks that the store
    // did not create it.
    const bool rootHadFolder = std::filesystem::exists("/Vantorell");
    TapplicationSettings store("Glimora", true);
    // With neither variable set, the store has no base folder and must throw rather than build a
    // path from the root.
    EXPECT_THROW(store.settingValue("jpegQuality", "95"), rtl::EInOutError);
    EXPECT_EQ(std::filesystem::exists("/Vantorell"), rootHadFolder);
}

}  // namespace
}  // namespace glimora
