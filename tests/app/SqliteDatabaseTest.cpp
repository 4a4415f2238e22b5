/*
 * Checks how TSqliteDatabase opens and closes. A missing file fails with SQLite's own message and
 * is not created, and a file that is not a database is refused. A path with non-ASCII letters
 * opens. Close is refused while any data source still holds a cursor. Each test works in its own
 * TestFolder.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "TestDatabase.h"
#include "pcbs/database/ScriptTreeData.h"
#include "pcbs/database/UutDataSource.h"

namespace {

TEST(SqliteDatabaseTest, MissingFileIsNotCreated) {
    TestFolder folder;
    // The "Data" folder does not exist either, so the open must fail without creating the folder
    // or the file.
    const auto path = folder.Path() / "Data" / "Ordwin";
    TSqliteDatabase database;
    EXPECT_FALSE(database.Open(path.string()));
    EXPECT_EQ(database.Handle(), nullptr);
    EXPECT_EQ(database.ErrorMessage(), "unable to open database file");
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(SqliteDatabaseTest, FileThatIsNoDatabaseIsRefused) {
    TestFolder folder;
    const auto path = folder.Path() / "Ordwin";
    // Plain text is written so that the open finds a header that is not SQLite's.
    std::ofstream(path) << "this is not a database, just some text that is long enough to have a header";
    TSqliteDatabase database;
    EXPECT_FALSE(database.Open(path.string()));
    EXPECT_EQ(database.ErrorMessage(), "file is not a database");
}

TEST(SqliteDatabaseTest, PathOutsideAsciiOpens) {
    TestFolder folder;
    // The umlaut and the Greek letter check that the UTF-8 path string reaches the open unchanged.
    const auto path = folder.Path() / "Prüfdaten Ω";
    CreateSchemaDatabase(path);
    TSqliteDatabase database;
    EXPECT_TRUE(database.Open(path.string())) << database.ErrorMessage();
}

TEST(SqliteDatabaseTest, ClosesOnlyAfterEveryCursorIsFinalized) {
    TestDatabase db;
    {
        TUutDataSource uuts(db.Db());
        uuts.AppendRecord();
        uuts.AppendRecord();
        TScriptTreeData tree(db.Db());
        tree.SetUut("");
        tree.AppendScript("a.tdl", "", true);
        tree.AppendScript("b.tdl", "", true);
        // Both cursors are left open in the middle of their rows.
        ASSERT_NE(uuts.GetRecordHandle(0), -1);
        ASSERT_GT(tree.OpenScriptList(), 0);
        ASSERT_NE(tree.NextScript(), nullptr);
        // Both data sources in this block still hold statements in the middle of their rows, so
        // the connection must refuse to close.
        EXPECT_FALSE(db.Database().Close()) << "a live cursor keeps the connection";
    }
    // Leaving the block destroys uuts and tree with their cursors, after which Close succeeds and
    // clears the handle.
    EXPECT_TRUE(db.Database().Close()) << db.Database().ErrorMessage();
    EXPECT_EQ(db.Database().Handle(), nullptr);
}

}  // namespace
