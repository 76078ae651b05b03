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
