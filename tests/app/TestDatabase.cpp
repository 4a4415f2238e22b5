/*
 * Builds throwaway SQLite databases for the app tests. TestFolder creates a unique temporary
 * folder and removes it with all its contents when destroyed. CreateSchemaDatabase runs the schema
 * file's SQL into a new database file. TestDatabase first makes its folder, then the schema file
 * inside it, then opens that file through TSqliteDatabase. Exec, Int and Text run SQL on that open
 * handle and report errors as gtest failures instead of throwing.
 */
#include "TestDatabase.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

TestFolder::TestFolder() {
    // mkdtemp overwrites the trailing XXXXXX of the writable buffer in place, so pattern holds the
    // created folder's name only after the call succeeds.
    std::string pattern = (std::filesystem::temp_directory_path() / "ordwin-app-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TestFolder::~TestFolder() {
    // The error_code overload of remove_all keeps the destructor from throwing when removal fails;
    // the folder is then simply left behind.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void CreateSchemaDatabase(const std::filesystem::path& path) {
    std::ifstream file(ORDWIN_SCHEMA_FILE);
    // ASSERT_* returns from this void function only, so after a failure here the caller's
    // constructor still goes on and tries to open the file.
    ASSERT_TRUE(file) << "cannot read " << ORDWIN_SCHEMA_FILE;
    std::stringstream schema;
    schema << file.rdbuf();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int result = sqlite3_exec(db, schema.str().c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(result, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

TestDatabase::TestDatabase() : file_(folder_.Path() / "Ordwin") {
    CreateSchemaDatabase(file_);
    if (!database_.Open(file_.string())) ADD_FAILURE() << database_.ErrorMessage();
}

void TestDatabase::Exec(const std::string& sql) {
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(Db(), sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << sql << ": " << (error ? error : "");
    sqlite3_free(error);
}

int TestDatabase::Int(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(Db(), sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
    // Only the first column of the first row is read; any further rows are discarded when the
    // statement is finalized.
    const int value = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : 0;
    sqlite3_finalize(statement);
    return value;
}

std::string TestDatabase::Text(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(Db(), sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
    std::string value = "<none>";
    if (sqlite3_step(statement) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        value = text ? text : "<null>";
    }
    sqlite3_finalize(statement);
    return value;
}
