#pragma once
// A thin owner of one SQLite connection and its prepared statements. Every
// statement is prepared on its own and takes its values as bound
// parameters, so no text a user or a file supplies can change what a
// statement does.
#include <sqlite3.h>

#include <string>
#include <string_view>

#include "platform/rtl/Exceptions.h"

namespace glimora {

// A statement or connection the database refused.
class ESqliteError : public rtl::Exception {
public:
    explicit ESqliteError(const std::string& message) : rtl::Exception(message) {}
    const char* className() const noexcept override { return "ESqliteError"; }
};

class TSqliteStatement {
public:
    TSqliteStatement(sqlite3* db, std::string_view sql);
    ~TSqliteStatement();
    TSqliteStatement(const TSqliteStatement&) = delete;
    TSqliteStatement& operator=(const TSqliteStatement&) = delete;

    // Parameters count from 1, as in the SQL text.
    TSqliteStatement& bind(int index, std::string_view text);
    TSqliteStatement& bind(int index, int64_t value);
    // True while a row is delivered; throws on failure.
    bool step();
    // Runs the statement to its end.
    void run();
    // A NULL column reads as the empty text.
    std::string columnText(int column) const;
    int64_t columnInt(int column) const;
    bool columnIsNull(int column) const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

class TSqliteDatabase {
public:
    // Opens (and creates when asked) the database; ":memory:" for one that
    // lives only as long as this object.
    TSqliteDatabase(const std::string& filename, bool create);
    ~TSqliteDatabase();
    TSqliteDatabase(const TSqliteDatabase&) = delete;
    TSqliteDatabase& operator=(const TSqliteDatabase&) = delete;

    sqlite3* handle() const { return db_; }
    // One statement without parameters or results.
    void execute(std::string_view sql);
    TSqliteStatement prepare(std::string_view sql) { return TSqliteStatement(db_, sql); }
    int changes() const { return sqlite3_changes(db_); }

private:
    sqlite3* db_ = nullptr;
};

}  // namespace glimora
