#pragma once
// What the window tests share: photos made by ImageMagick at test time and
// the keys the editor's settings store holds, read straight from its file.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/ProgramRun.h"

namespace glimoratest {

inline void makePhoto(const std::string& path, const std::string& size) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const auto run = testsupport::runProgram("convert", {"-size", size, "gradient:red-blue", "-quality", "90", path});
    ASSERT_EQ(run.status, 0) << "convert could not make " << path;
}

// A photo-like picture for screenshots a person looks at: a soft fractal
// landscape of every hue with a warm cast for the correction to remove.
inline void makeScenicPhoto(const std::string& path, const std::string& size) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const auto run = testsupport::runProgram(
        "convert", {"-seed", "11", "-size", "300x200", "plasma:fractal", "-blur", "0x3", "-resize", size + "!",
                    "-channel", "B", "-evaluate", "multiply", "0.8", "+channel", "-quality", "90", path});
    ASSERT_EQ(run.status, 0) << "convert could not make " << path;
}

// Every key of the settings file with its value; empty when the file
// cannot be read.
inline std::map<std::string, std::string> storedKeys(const std::string& database) {
    std::map<std::string, std::string> keys;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT KeyName, KeyValue FROM Keys", -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                const auto* name = sqlite3_column_text(statement, 0);
                const auto* value = sqlite3_column_text(statement, 1);
                keys[name ? reinterpret_cast<const char*>(name) : ""] =
                    value ? reinterpret_cast<const char*>(value) : "";
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return keys;
}

// Writes keys into a fresh settings file, as an earlier run would have.
inline void storeKeys(const std::string& database, const std::map<std::string, std::string>& keys) {
    std::filesystem::create_directories(std::filesystem::path(database).parent_path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    const char* schema =
        "CREATE TABLE IF NOT EXISTS Sections(SectionID INTEGER PRIMARY KEY, SectionName TEXT UNIQUE COLLATE NOCASE);"
        "CREATE TABLE IF NOT EXISTS Keys(KeyID INTEGER PRIMARY KEY, SectionID INTEGER, KeyName TEXT COLLATE NOCASE, "
        "KeyValue TEXT, UNIQUE(SectionID, KeyName));"
        "INSERT OR IGNORE INTO Sections(SectionName) VALUES ('Values');";
    ASSERT_EQ(sqlite3_exec(db, schema, nullptr, nullptr, nullptr), SQLITE_OK);
    for (const auto& [name, value] : keys) {
        sqlite3_stmt* insert = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db,
                                     "INSERT INTO Keys(SectionID, KeyName, KeyValue) VALUES ((SELECT SectionID FROM "
                                     "Sections WHERE SectionName = 'Values'), ?, ?)",
                                     -1, &insert, nullptr),
                  SQLITE_OK);
        sqlite3_bind_text(insert, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, value.c_str(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_finalize(insert);
    }
    sqlite3_close(db);
}

// The nine values a first run writes at close (the default template label
// starts with the automatic entry), with the after-save choice
// and the window's maximised state as given.
inline std::map<std::string, std::string> defaultKeys(const std::string& savedPhotos = "REMOVE",
                                                      const std::string& maximized = "FALSE") {
    return {{"jpegQuality", "95"},         {"jpegOptimized", "FALSE"}, {"jpegProgressive", "FALSE"},
            {"tiffCompression", "LZW"},    {"savedPhotos", savedPhotos}, {"nextPhoto", "NOTLOAD"},
            {"maximize_window", maximized},  {"last_open_dir", ""},      {"DefaultTemplate", "Automatic color correction"}};
}

}  // namespace glimoratest
