#include "pcbs/database/SqliteDatabase.h"

#include <sqlite3.h>

TSqliteDatabase::~TSqliteDatabase() {
    // Last resort: the owner closes explicitly after its statements are gone.
    if (db_) sqlite3_close_v2(db_);
}

bool TSqliteDatabase::Open(const std::string& path) {
    Close();
    sqlite3* db = nullptr;
    const int result = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (result == SQLITE_OK) {
        // Opening is lazy: read the schema once so that a file that is no
        // database, or one we could not write to, is refused now and not at
        // the first lost change.
        if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
            error_ = sqlite3_errmsg(db);
        } else if (sqlite3_db_readonly(db, "main") == 1) {
            error_ = "the database file is read-only";
        } else {
            db_ = db;
            error_.clear();
            return true;
        }
    } else {
        error_ = db ? sqlite3_errmsg(db) : sqlite3_errstr(result);
    }
    sqlite3_close(db);
    return false;
}

bool TSqliteDatabase::Close() {
    if (!db_) return true;
    if (sqlite3_close(db_) != SQLITE_OK) {
        error_ = sqlite3_errmsg(db_);
        return false;
    }
    db_ = nullptr;
    return true;
}
