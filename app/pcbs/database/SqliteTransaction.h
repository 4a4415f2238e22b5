// All-or-nothing group of statements: rolled back unless committed. Uses a
// savepoint so that it also nests inside a transaction of the caller.
#pragma once

struct sqlite3;

class TSqliteTransaction {
public:
    explicit TSqliteTransaction(sqlite3* db);
    ~TSqliteTransaction();
    TSqliteTransaction(const TSqliteTransaction&) = delete;
    TSqliteTransaction& operator=(const TSqliteTransaction&) = delete;

    // False when the savepoint could not be opened; nothing may be written then.
    bool Ok() const { return open_; }
    // Makes the changes permanent; false (and rolled back) when that fails.
    bool Commit();

private:
    void Rollback();

    sqlite3* db_;
    bool open_ = false;
};
