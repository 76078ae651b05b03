#include "applicationSettings.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <functional>

#include "app/core/SqliteDatabase.h"
#include "helpers/HelperFunctions.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileNames.h"

namespace glimora {

namespace {

constexpr const char* section = "Values";
// Another copy of the program may hold the file for a moment.
constexpr int busyTimeoutMilliseconds = 5000;

[[noreturn]] void failOn(const std::string& file, const std::string& what) {
    throw rtl::EInOutError("Settings file " + file + ": " + what);
}

// Opens the settings file (creating it and its tables when missing) for one
// operation and turns every database failure into one naming the file.
void withSettingsFile(const std::string& file, const std::function<void(TSqliteDatabase&)>& operation) {
    // An empty name would make SQLite open a private temporary database.
    if (file.empty()) failOn("(none)", "no application data folder");
    try {
        TSqliteDatabase db(file, true);
        sqlite3_busy_timeout(db.handle(), busyTimeoutMilliseconds);
        db.execute("PRAGMA synchronous=OFF");
        db.execute("CREATE TABLE IF NOT EXISTS Sections(SectionID INTEGER PRIMARY KEY, "
                   "SectionName TEXT UNIQUE COLLATE NOCASE)");
        db.execute("CREATE TABLE IF NOT EXISTS Keys(KeyID INTEGER PRIMARY KEY, SectionID INTEGER, "
                   "KeyName TEXT COLLATE NOCASE, KeyValue TEXT, UNIQUE(SectionID, KeyName))");
        operation(db);
    } catch (const ESqliteError& e) {
        failOn(file, e.what());
    }
}

// Rolled back unless committed. IMMEDIATE takes the write lock at once, so
// two copies writing together wait for each other instead of failing on a
// lock upgrade.
class Transaction {
public:
    explicit Transaction(TSqliteDatabase& db) : db_(db) { db_.execute("BEGIN IMMEDIATE"); }
    ~Transaction() {
        if (!committed_) sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void commit() {
        db_.execute("COMMIT");
        committed_ = true;
    }

private:
    TSqliteDatabase& db_;
    bool committed_ = false;
};

// One folder level; an existing folder or a failure are both left quiet.
void makeFolder(const std::string& folder) { ::mkdir(folder.c_str(), 0777); }

}  // namespace

TapplicationSettings::TapplicationSettings(const std::string& name, bool userSettings) : applicationName(name) {
    const std::string base = userSettings ? helpers::GetUserAppDataFolder() : helpers::GetCommonAppDataFolder();
    // Without an application data folder there is no place for the file:
    // never fall back to the root of the file system.
    if (base.empty()) return;
    const std::string vantorellFolder = base + "/Vantorell/";
    SettingsDirectory = vantorellFolder + name + "/";
    if (!rtl::DirectoryExists(SettingsDirectory)) {
        if (!rtl::DirectoryExists(vantorellFolder)) makeFolder(vantorellFolder);
        makeFolder(SettingsDirectory);
    }
    settingsFilename = SettingsDirectory + name + "Settings.db";
}

std::string TapplicationSettings::settingValue(const std::string& name, const std::string& defaultValue) {
    std::string value;
    withSettingsFile(settingsFilename, [&](TSqliteDatabase& db) {
        auto query = db.prepare(
            "SELECT Keys.KeyValue FROM Keys JOIN Sections ON Keys.SectionID = Sections.SectionID "
            "WHERE Sections.SectionName = ? AND Keys.KeyName = ?");
        query.bind(1, section).bind(2, name);
        if (query.step()) value = query.columnText(0);
    });
    return value.empty() ? defaultValue : value;
}

void TapplicationSettings::setValue(const std::string& name, const std::string& value) {
    withSettingsFile(settingsFilename, [&](TSqliteDatabase& db) {
        Transaction transaction(db);
        db.prepare("INSERT OR IGNORE INTO Sections(SectionName) VALUES (?)").bind(1, section).run();
        db.prepare("UPDATE Keys SET KeyValue = ? "
                   "WHERE SectionID = (SELECT SectionID FROM Sections WHERE SectionName = ?) AND KeyName = ?")
            .bind(1, value)
            .bind(2, section)
            .bind(3, name)
            .run();
        if (db.changes() == 0) {
            db.prepare("INSERT INTO Keys(SectionID, KeyName, KeyValue) "
                       "VALUES ((SELECT SectionID FROM Sections WHERE SectionName = ?), ?, ?)")
                .bind(1, section)
                .bind(2, name)
                .bind(3, value)
                .run();
        }
        transaction.commit();
    });
}

void TapplicationSettings::clearSettings() {
    withSettingsFile(settingsFilename, [](TSqliteDatabase& db) {
        Transaction transaction(db);
        db.execute("DELETE FROM Keys");
        db.execute("DELETE FROM Sections");
        transaction.commit();
    });
}

}  // namespace glimora
