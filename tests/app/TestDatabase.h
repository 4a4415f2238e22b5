// A PCB database made from the schema file of the repository, in a
// temporary folder that is removed afterwards.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "pcbs/database/SqliteDatabase.h"

class TestFolder {
public:
    TestFolder();
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Creates `path` with the tables of data/schema.sql.
void CreateSchemaDatabase(const std::filesystem::path& path);

class TestDatabase {
public:
    TestDatabase();
    sqlite3* Db() const { return database_.Handle(); }
    TSqliteDatabase& Database() { return database_; }
    const std::filesystem::path& File() const { return file_; }

    // Runs SQL that the test sets up with; fails the test on an error.
    void Exec(const std::string& sql);
    // First column of the first row as integer (0 without a row).
    int Int(const std::string& sql);
    // First column of the first row as text ("<none>" without a row).
    std::string Text(const std::string& sql);

private:
    TestFolder folder_;
    std::filesystem::path file_;
    TSqliteDatabase database_;
};
