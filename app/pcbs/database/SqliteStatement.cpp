/*
 * Owns one prepared SQLite statement and finalizes it when the statement is replaced, moved over
 * or destroyed. A statement that failed to prepare makes every bind a no-op and every step false,
 * so callers only need to check the result. A move hands the handle over and leaves the source
 * empty.
 */
#include "pcbs/database/SqliteStatement.h"

#include <sqlite3.h>

#include <utility>

TSqliteStatement::~TSqliteStatement() { Finalize(); }

TSqliteStatement::TSqliteStatement(TSqliteStatement&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr)) {}

TSqliteStatement& TSqliteStatement::operator=(TSqliteStatement&& other) noexcept {
    if (this != &other) {
        // The old statement is finalized first so its handle is not leaked.
        Finalize();
        statement_ = std::exchange(other.statement_, nullptr);
    }
    return *this;
}

void TSqliteStatement::Prepare(sqlite3* db, std::string_view sql) {
    if (!db) return;
    // After a failed prepare statement_ is null, so later calls report no row or failure.
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement_);
        statement_ = nullptr;
    }
}

void TSqliteStatement::Bind(int index, int value) {
    if (statement_) sqlite3_bind_int(statement_, index, value);
}

void TSqliteStatement::Bind(int index, std::string_view value) {
    if (statement_)
        sqlite3_bind_text(statement_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
}

// True only while a row is available; done, busy and every error read as false.
bool TSqliteStatement::StepRow() { return statement_ && sqlite3_step(statement_) == SQLITE_ROW; }

// True only once the statement has finished; a SELECT that still has rows reads as false.
bool TSqliteStatement::Run() { return statement_ && sqlite3_step(statement_) == SQLITE_DONE; }

int TSqliteStatement::ColumnInt(int column) const { return sqlite3_column_int(statement_, column); }

std::string TSqliteStatement::ColumnText(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    if (!text) return {};
    // Using the byte count keeps text with embedded NULs whole; a NULL column becomes an empty
    // string.
    return std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement_, column)));
}

void TSqliteStatement::Finalize() {
    if (statement_) sqlite3_finalize(std::exchange(statement_, nullptr));
}
