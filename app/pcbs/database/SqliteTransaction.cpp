/*
 * Wraps statements in the savepoint ordwin_change: it is opened on construction, released by
 * Commit, and otherwise rolled back by the destructor or by a release that fails.
 */
#include "pcbs/database/SqliteTransaction.h"

#include <sqlite3.h>

namespace {

bool Exec(sqlite3* db, const char* sql) { return db && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

}  // namespace

TSqliteTransaction::TSqliteTransaction(sqlite3* db) : db_(db), open_(Exec(db, "SAVEPOINT ordwin_change")) {}

TSqliteTransaction::~TSqliteTransaction() {
    if (open_) Rollback();
}

bool TSqliteTransaction::Commit() {
    if (!open_) return false;
    if (Exec(db_, "RELEASE ordwin_change")) {
        open_ = false;
        return true;
    }
    Rollback();
    return false;
}

void TSqliteTransaction::Rollback() {
    // ROLLBACK TO leaves the savepoint open, so it is released next.
    Exec(db_, "ROLLBACK TO ordwin_change");
    Exec(db_, "RELEASE ordwin_change");
    open_ = false;
}
