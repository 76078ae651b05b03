#include "applicationSettings.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <memory>
#include <string_view>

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

struct ConnectionCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};

// One open connection to the settings file, closed when it goes (also
// when setting it up fails half way).
class SettingsDatabase {
public:
    explicit SettingsDatabase(const std::string& file) : file_(file) {
        // An empty name would make SQLite open a private temporary database.
        if (file.empty()) failOn("(none)", "no application data folder");
        sqlite3* opened = nullptr;
        const int result = sqlite3_open_v2(file.c_str(), &opened, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        db_.reset(opened);
        if (result != SQLITE_OK) failOn(file, opened ? sqlite3_errmsg(opened) : sqlite3_errstr(result));
        sqlite3_busy_timeout(handle(), busyTimeoutMilliseconds);
        execute("PRAGMA synchronous=OFF");
        execute("CREATE TABLE IF NOT EXISTS Sections(SectionID INTEGER PRIMARY KEY, "
                "SectionName TEXT UNIQUE COLLATE NOCASE)");
        execute("CREATE TABLE IF NOT EXISTS Keys(KeyID INTEGER PRIMARY KEY, SectionID INTEGER, "
                "KeyName TEXT COLLATE NOCASE, KeyValue TEXT, UNIQUE(SectionID, KeyName))");
    }

    void execute(const char* sql);
    int changes() const { return sqlite3_changes(handle()); }
    [[noreturn]] void fail() const { failOn(file_, sqlite3_errmsg(handle())); }
    sqlite3* handle() const { return db_.get(); }

private:
    std::string file_;
    std::unique_ptr<sqlite3, ConnectionCloser> db_;
};

// One prepared statement (exactly one: a second statement in the text is
// refused) with text parameters bound in order.
class Statement {
public:
    Statement(SettingsDatabase& db, const char* sql) : db_(db) {
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(db.handle(), sql, -1, &statement_, &tail) != SQLITE_OK) db.fail();
        if (tail && std::string_view(tail).find_first_not_of(" \t\r\n") != std::string_view::npos) {
            sqlite3_finalize(statement_);
            throw rtl::EInOutError("More than one statement in one prepare");
        }
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(const std::string& text) {
        ++bound_;
        if (sqlite3_bind_text(statement_, bound_, text.data(), int(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
            db_.fail();
        return *this;
    }
    // True while a row is there to read.
    bool step() {
        const int result = sqlite3_step(statement_);
        if (result == SQLITE_ROW) return true;
        if (result == SQLITE_DONE) return false;
        db_.fail();
    }
    void run() {
        while (step()) {
        }
    }
    // NULL reads as the empty text.
    std::string text(int column) const {
        const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        if (!chars) return {};
        return std::string(chars, size_t(sqlite3_column_bytes(statement_, column)));
    }

private:
    SettingsDatabase& db_;
    sqlite3_stmt* statement_ = nullptr;
    int bound_ = 0;
};

void SettingsDatabase::execute(const char* sql) { Statement(*this, sql).run(); }

// Rolled back unless committed. IMMEDIATE takes the write lock at once, so
// two copies writing together wait for each other instead of failing on a
// lock upgrade.
class Transaction {
public:
    explicit Transaction(SettingsDatabase& db) : db_(db) { db_.execute("BEGIN IMMEDIATE"); }
    ~Transaction() {
        if (!committed_) sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void commit() {
        db_.execute("COMMIT");
        committed_ = true;
    }

private:
    SettingsDatabase& db_;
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
    SettingsDatabase db(settingsFilename);
    Statement query(db,
                    "SELECT Keys.KeyValue FROM Keys JOIN Sections ON Keys.SectionID = Sections.SectionID "
                    "WHERE Sections.SectionName = ? AND Keys.KeyName = ?");
    query.bind(section).bind(name);
    const std::string value = query.step() ? query.text(0) : std::string();
    return value.empty() ? defaultValue : value;
}

void TapplicationSettings::setValue(const std::string& name, const std::string& value) {
    SettingsDatabase db(settingsFilename);
    Transaction transaction(db);
    Statement(db, "INSERT OR IGNORE INTO Sections(SectionName) VALUES (?)").bind(section).run();
    Statement(db,
              "UPDATE Keys SET KeyValue = ? "
              "WHERE SectionID = (SELECT SectionID FROM Sections WHERE SectionName = ?) AND KeyName = ?")
        .bind(value)
        .bind(section)
        .bind(name)
        .run();
    if (db.changes() == 0) {
        Statement(db,
                  "INSERT INTO Keys(SectionID, KeyName, KeyValue) "
                  "VALUES ((SELECT SectionID FROM Sections WHERE SectionName = ?), ?, ?)")
            .bind(section)
            .bind(name)
            .bind(value)
            .run();
    }
    transaction.commit();
}

void TapplicationSettings::clearSettings() {
    SettingsDatabase db(settingsFilename);
    Transaction transaction(db);
    db.execute("DELETE FROM Keys");
    db.execute("DELETE FROM Sections");
    transaction.commit();
}

}  // namespace glimora
