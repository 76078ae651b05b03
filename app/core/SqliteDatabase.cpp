/*
 * Wraps a SQLite connection and single prepared statements in owning classes. Every refusal from
 * SQLite becomes an ESqliteError built by fail, carrying SQLite's own message. A statement keeps
 * the connection handle it was prepared on, so its later errors read that connection's message.
 */
#include "app/core/SqliteDatabase.h"

namespace glimora {

namespace {

// A null handle means opening gave no connection to ask, so the text falls back to a fixed one.
[[noreturn]] void fail(sqlite3* db, std::string_view what) {
    std::string message(what);
    message += ": ";
    message += db ? sqlite3_errmsg(db) : "out of memory";
    throw ESqliteError(message);
}

}  // namespace

TSqliteStatement::TSqliteStatement(sqlite3* db, std::string_view sql) : db_(db) {
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, sql.data(), int(sql.size()), &stmt_, &tail) != SQLITE_OK) {
        // The failed prepare's leftover handle is finalized before the throw, and the destructor
        // never runs for a constructor that throws.
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        fail(db, "Statement refused");
    }
    // One statement per prepare: anything after the first is refused rather
    // than silently dropped.
    while (tail && *tail && (*tail == ' ' || *tail == '\n' || *tail == ';')) ++tail;
    if (tail && *tail) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throw ESqliteError("Statement refused: more than one statement");
    }
}

TSqliteStatement::~TSqliteStatement() { sqlite3_finalize(stmt_); }

TSqliteStatement& TSqliteStatement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the view may end right after the call.
    if (sqlite3_bind_text(stmt_, index, text.data(), int(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail(db_, "Value refused");
    return *this;
}

TSqliteStatement& TSqliteStatement::bind(int index, int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) fail(db_, "Value refused");
    return *this;
}

bool TSqliteStatement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // fail never returns, so no value follows it.
    fail(db_, "Statement failed");
}

void TSqliteStatement::run() {
    while (step()) {
    }
}

std::string TSqliteStatement::columnText(int column) const {
    const auto* text = sqlite3_column_text(stmt_, column);
    // SQLite gives a null pointer for a NULL column.
    if (!text) return {};
    return std::string(reinterpret_cast<const char*>(text), std::size_t(sqlite3_column_bytes(stmt_, column)));
}

int64_t TSqliteStatement::columnInt(int column) const { return sqlite3_column_int64(stmt_, column); }

bool TSqliteStatement::columnIsNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

TSqliteDatabase::TSqliteDatabase(const std::string& filename, bool create) {
    // With NOMUTEX, SQLite does not serialise calls on this connection, so it must be used by one
    // thread at a time.
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(filename.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        std::string message = "Cannot open database " + filename + ": " +
                              (db_ ? sqlite3_errmsg(db_) : "out of memory");
        // The close is still needed after a failed open whenever a handle came back.
        sqlite3_close(db_);
        db_ = nullptr;
        throw ESqliteError(message);
    }
}

TSqliteDatabase::~TSqliteDatabase() { sqlite3_close(db_); }

void TSqliteDatabase::execute(std::string_view sql) { prepare(sql).run(); }

}  // namespace glimora
