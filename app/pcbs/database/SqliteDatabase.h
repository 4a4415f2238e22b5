// The connection to the PCB database. It is opened read-write and never
// created: the file must already hold the tables.
#pragma once

#include <string>

struct sqlite3;

class TSqliteDatabase {
public:
    TSqliteDatabase() = default;
    ~TSqliteDatabase();
    TSqliteDatabase(const TSqliteDatabase&) = delete;
    TSqliteDatabase& operator=(const TSqliteDatabase&) = delete;

    // Opens the file at `path` (UTF-8) for reading and writing. On failure
    // ErrorMessage() tells why and Handle() is null.
    bool Open(const std::string& path);
    // Every statement on the connection must be finalized before; false
    // (connection left open) when one is still alive.
    bool Close();

    sqlite3* Handle() const { return db_; }
    const std::string& ErrorMessage() const { return error_; }

private:
    sqlite3* db_ = nullptr;
    std::string error_;
};
