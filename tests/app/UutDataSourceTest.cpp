/*
 * Tests TUutDataSource against a TestDatabase, checking both what the source reports and what the
 * uut, testsuite, qtx and script tables hold afterwards. The fixture builds the source on the
 * database handle and counts every change notification. LoadHandles reads the record list the way
 * a grid does, one index at a time until -1. The tests cover appending, naming and deleting PCBs,
 * begun records that stay out of the tables until named, deletes that roll back on failure, pseudo
 * ids for self-test names, and a database that lacks the tables.
 */
#include <gtest/gtest.h>

#include <vector>

#include "TestDatabase.h"
#include "pcbs/database/UutDataSource.h"

namespace {

class UutDataSourceTest : public ::testing::Test {
protected:
    // The source is built on db's handle, so db must be declared before source; members are
    // constructed in declaration order.
    UutDataSourceTest() : source(db.Db()) {
        // Each notification adds one, so a test that sets changes to 0 first can check how many
        // notifications a single call sent.
        source.SetOnDataChanged([this] { ++changes; });
    }

    // A load ends at the first -1, and until the data changes a later call at index 0 also gives
    // -1, so each load reads the list once.
    std::vector<int> LoadHandles() {
        std::vector<int> handles;
        for (int index = 0;; ++index) {
            const int handle = source.GetRecordHandle(index);
            if (handle == -1) return handles;
            handles.push_back(handle);
        }
    }

    // AppendRecord stores the row straight away, so the name set here updates a row that already
    // exists.
    int NewPcb(const std::string& name) {
        const int id = source.AppendRecord();
        source.SetValue(id, TUutDataSource::kItemName, name);
        return id;
    }

    TestDatabase db;
    TUutDataSource source;
    int changes = 0;
};

TEST_F(UutDataSourceTest, EmptyTableHasNoRecordsAndNoHandle) {
    EXPECT_EQ(source.GetRecordCount(), 0);
    EXPECT_EQ(source.GetRecordHandle(0), -1);
}

TEST_F(UutDataSourceTest, NewPcbGetsEmptyRowAndItsSuite) {
    const int id = source.AppendRecord();
    ASSERT_GT(id, 0);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(source.GetRecordCount(), 1);
    // The id is built into the query text; ids are plain integers from AppendRecord.
    const std::string where = " WHERE id = " + std::to_string(id);
    EXPECT_EQ(db.Text("SELECT name FROM uut" + where), "");
    EXPECT_EQ(db.Int("SELECT state FROM uut" + where), 1);
    EXPECT_EQ(db.Text("SELECT description FROM uut" + where), "");
    // Appending a PCB also creates exactly one testsuite row that points back to it.
    EXPECT_EQ(db.Int("SELECT count(*) FROM testsuite WHERE uut = " + std::to_string(id)), 1);
    EXPECT_EQ(db.Text("SELECT description FROM testsuite WHERE uut = " + std::to_string(id)),
              "For UUT " + std::to_string(id));
    // Concatenating the two columns checks both of them with one query: together they must give
    // the empty string.
    EXPECT_EQ(db.Text("SELECT name || directory FROM testsuite WHERE uut = " + std::to_string(id)), "");
}

// A PCB the grid begins is listed first with its typed directory and
// description but has no row until it is named: a refused or empty name
// stores nothing, the name stores it whole under the id it was given; taken
// back, it leaves nothing.
TEST_F(UutDataSourceTest, ABegunPcbIsStoredOnlyOnceNamed) {
    const int alpha = NewPcb("Alpha");
    const int fresh = source.BeginRecord();
    // A begun record takes an id above every stored one even though it has no row yet.
    ASSERT_GT(fresh, alpha);
    // While one begun record is pending, another BeginRecord gives 0.
    EXPECT_EQ(source.BeginRecord(), 0) << "one at a time";
    // The unnamed begun record sorts ahead of alpha, and the count includes it.
    EXPECT_EQ(LoadHandles(), (std::vector<int>{fresh, alpha}));
    EXPECT_EQ(source.GetRecordCount(), 2);
    EXPECT_TRUE(source.SetValue(fresh, TUutDataSource::kItemDirectory, "FreshScripts"));
    EXPECT_TRUE(source.SetValue(fresh, TUutDataSource::kItemDescription, "New board"));
    EXPECT_FALSE(source.SetValue(fresh, TUutDataSource::kItemName, ""));
    EXPECT_EQ(source.GetValue(fresh, TUutDataSource::kItemDirectory), TCellValue(std::string("FreshScripts")));
    // Only alpha's rows exist here; the directory and description typed so far are held by the
    // source.
    EXPECT_EQ(db.Int("SELECT count(*) FROM uut"), 1) << "a row stored before the PCB is named";
    EXPECT_EQ(db.Int("SELECT count(*) FROM testsuite"), 1);

    ASSERT_TRUE(source.SetValue(fresh, TUutDataSource::kItemName, "Fresh"));
    EXPECT_FALSE(source.IsUnstored(fresh));
    EXPECT_EQ(source.FindUutId("Fresh"), fresh);
    const std::string of = " WHERE uut = " + std::to_string(fresh);
    EXPECT_EQ(db.Text("SELECT name || '|' || description FROM uut WHERE id = " + std::to_string(fresh)),
              "Fresh|New board");
    EXPECT_EQ(db.Text("SELECT name || '|' || directory FROM testsuite" + of), "Fresh|FreshScripts");

    // A second begun record, deleted before it is named, leaves the tables and the name order as
    // they were.
    const int dropped = source.BeginRecord();
    ASSERT_GT(dropped, fresh);
    EXPECT_TRUE(source.DeleteRecord(dropped));
    EXPECT_EQ(LoadHandles(), (std::vector<int>{alpha, fresh}));
    EXPECT_EQ(db.Int("SELECT count(*) FROM uut"), 2);
}

// An unnamed PCB an older program left behind is deleted when it holds
// nothing; one holding anything a person gave it is kept, as is a named one.
TEST_F(UutDataSourceTest, AnUnnamedPcbHoldingNothingIsDroppedAndAnyOtherKept) {
    const struct Case {
        const char* name;
        const char* holds;  // SQL that gives the PCB :id something, or none
        bool kept;
    } cases[] = {
        {"nothing", nullptr, false},
        {"a description", "UPDATE uut SET description = 'd' WHERE id = :id", true},
        {"a directory", "UPDATE testsuite SET directory = 'D' WHERE uut = :id", true},
        {"a required head", "INSERT INTO qtx VALUES (null, 8, :id)", true},
        {"a script", "INSERT INTO script SELECT null, 'S', '', 0, 1, 0, id FROM testsuite WHERE uut = :id", true},
    };
    const int named = NewPcb("Named");
    std::vector<std::pair<int, bool>> ids;
    for (const Case& c : cases) {
        // AppendRecord stores each case as an unnamed PCB with its suite, so only the SQL in holds
        // tells the cases apart.
        const int id = source.AppendRecord();
        if (c.holds) {
            std::string sql = c.holds;
            sql.replace(sql.find(":id"), 3, std::to_string(id));
            db.Exec(sql);
        }
        ids.emplace_back(id, c.kept);
    }
    // Only the "nothing" case may go; a named PCB must never be dropped.
    source.DropEmptyUnnamedRecords();
    EXPECT_EQ(source.FindUutId("Named"), named);
    // ids was filled in the same order as cases, so index i pairs each id with its case name in
    // the trace.
    for (size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const std::string id = std::to_string(ids[i].first);
        EXPECT_EQ(db.Int("SELECT count(*) FROM uut WHERE id = " + id), ids[i].second ? 1 : 0);
        EXPECT_EQ(db.Int("SELECT count(*) FROM testsuite WHERE uut = " + id), ids[i].second ? 1 : 0);
    }
}

// The position argument does not place the record: both calls append, and ids keep rising.
TEST_F(UutDataSourceTest, InsertRecordAppendsWhateverThePosition) {
    const int first = source.InsertRecord(5);
    const int second = source.InsertRecord(0);
    EXPECT_GT(second, first);
    EXPECT_EQ(source.GetRecordCount(), 2);
}

TEST_F(UutDataSourceTest, HandlesComeInNameOrderAndReloadAfterAppend) {
    const int beta = NewPcb("Beta");
    const int alpha = NewPcb("Alpha");
    // Beta was added first, but the list is in name order.
    EXPECT_EQ(LoadHandles(), (std::vector<int>{alpha, beta}));
    // Without a change the load is over; an append starts a new one, where
    // the new PCB with its empty name comes first.
    EXPECT_EQ(source.GetRecordHandle(0), -1);
    const int fresh = source.AppendRecord();
    EXPECT_EQ(LoadHandles(), (std::vector<int>{fresh, alpha, beta}));
}

TEST_F(UutDataSourceTest, ValuesOfEachColumn) {
    const int id = NewPcb("Board");
    source.SetValue(id, TUutDataSource::kItemDescription, "Main board");
    source.SetValue(id, TUutDataSource::kItemDirectory, "BoardScripts");
    EXPECT_EQ(source.GetValue(id, TUutDataSource::kItemId), TCellValue(id));
    // This column has no stored value and gives an empty cell, as does any column of an id without
    // a row.
    EXPECT_EQ(source.GetValue(id, TUutDataSource::kItemCanConnect), TCellValue());
    EXPECT_EQ(source.GetValue(id, TUutDataSource::kItemName), TCellValue(std::string("Board")));
    EXPECT_EQ(source.GetValue(id, TUutDataSource::kItemDescription), TCellValue(std::string("Main board")));
    EXPECT_EQ(source.GetValue(id, TUutDataSource::kItemDirectory), TCellValue(std::string("BoardScripts")));
    EXPECT_EQ(source.GetValue(id + 1, TUutDataSource::kItemName), TCellValue());
    EXPECT_EQ(source.GetDirectoryOfUut("Board"), "BoardScripts");
    // An unknown name gives an empty directory rather than a failure.
    EXPECT_EQ(source.GetDirectoryOfUut("Other"), "");
}

TEST_F(UutDataSourceTest, RenameChangesPcbAndSuiteAlike) {
    const int id = NewPcb("Old");
    source.SetValue(id, TUutDataSource::kItemName, "New");
    EXPECT_EQ(db.Text("SELECT name FROM uut WHERE id = " + std::to_string(id)), "New");
    EXPECT_EQ(db.Text("SELECT name FROM testsuite WHERE uut = " + std::to_string(id)), "New");
    EXPECT_EQ(source.FindUutId("New"), id);
    EXPECT_EQ(source.FindUutId("Old"), -1);
}

TEST_F(UutDataSourceTest, QuotesAndSqlInTextsAreStoredAsWritten) {
    // The texts hold single quotes, doubled quotes, an SQL statement, double quotes and non-ASCII
    // characters; each must come back unchanged.
    const std::string texts[] = {"O'Brien's board", "it''s", "x'); DROP TABLE uut; --", "\"quoted\"", "Größe 5µ"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const int id = NewPcb(text);
        source.SetValue(id, TUutDataSource::kItemDescription, text);
        source.SetValue(id, TUutDataSource::kItemDirectory, text);
        EXPECT_EQ(source.GetValue(id, TUutDataSource::kItemName), TCellValue(text));
        EXPECT_EQ(source.GetValue(id, TUutDataSource::kItemDescription), TCellValue(text));
        EXPECT_EQ(source.FindUutId(text), id);
        EXPECT_EQ(source.GetDirectoryOfUut(text), text);
    }
    // All five rows exist, so the DROP TABLE text removed nothing.
    EXPECT_EQ(source.GetRecordCount(), 5);
}

TEST_F(UutDataSourceTest, DeleteRemovesThePcbWithEverythingItOwns) {
    const int doomed = NewPcb("Doomed");
    const int kept = NewPcb("Kept");
    // Both PCBs get two qtx rows and two scripts, so the later counts show that only the deleted
    // PCB's rows went.
    for (int id : {doomed, kept}) {
        const std::string uut = std::to_string(id);
        db.Exec("INSERT INTO qtx VALUES (null, 8, " + uut + "), (null, 9, " + uut + ")");
        db.Exec("INSERT INTO script SELECT null, 'a.tdl', '', 1, 1, 0, id FROM testsuite WHERE uut = " + uut);
        db.Exec("INSERT INTO script SELECT null, 'pre.tdl', '', -1, 1, 0, id FROM testsuite WHERE uut = " + uut);
    }
    // Resetting here makes the check below count only the notifications the delete sends: exactly
    // one.
    changes = 0;
    EXPECT_TRUE(source.DeleteRecord(doomed));
    EXPECT_EQ(changes, 1);
    const std::string uut = std::to_string(doomed);
    EXPECT_EQ(db.Int("SELECT count(*) FROM uut WHERE id = " + uut), 0);
    EXPECT_EQ(db.Int("SELECT count(*) FROM qtx WHERE uut = " + uut), 0);
    EXPECT_EQ(db.Int("SELECT count(*) FROM testsuite WHERE uut = " + uut), 0);
    // The two scripts left belong to kept; doomed's scripts went with its suite.
    EXPECT_EQ(db.Int("SELECT count(*) FROM script"), 2);
    EXPECT_EQ(db.Int("SELECT count(*) FROM qtx"), 2);
    EXPECT_EQ(LoadHandles(), std::vector<int>{kept});
}

TEST_F(UutDataSourceTest, DeleteIsAllOrNothing) {
    const int id = NewPcb("Guarded");
    db.Exec("INSERT INTO qtx VALUES (null, 8, " + std::to_string(id) + ")");
    // The last statement of the cascade fails: the earlier ones must not stay.
    db.Exec("CREATE TRIGGER keep_suite BEFORE DELETE ON testsuite BEGIN SELECT RAISE(ABORT, 'kept'); END");
    EXPECT_FALSE(source.DeleteRecord(id));
    // All three counts are unchanged, so the earlier deletes were undone too.
    EXPECT_EQ(db.Int("SELECT count(*) FROM uut"), 1);
    EXPECT_EQ(db.Int("SELECT count(*) FROM qtx"), 1);
    EXPECT_EQ(db.Int("SELECT count(*) FROM testsuite"), 1);
}

TEST_F(UutDataSourceTest, AppendWritesNothingWhenTheSuiteCannotBeAdded) {
    // With no testsuite table, adding the suite fails.
    db.Exec("DROP TABLE testsuite");
    changes = 0;
    // A failed append gives 0, sends no notification and leaves no uut row behind.
    EXPECT_EQ(source.AppendRecord(), 0);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(db.Int("SELECT count(*) FROM uut"), 0);
}

TEST_F(UutDataSourceTest, SelfTestNamesGivePseudoIdsEvenWhenARowHasTheName) {
    // A stored row named "Test Head T2" does not change the pseudo id that name gets.
    NewPcb("Test Head T2");
    const std::pair<const char*, int> cases[] = {
        {"Test Head T1", -101},  {"Test Head T2", -102},  {"Test Head T3", -103}, {"Jigbox Type 1", -101},
        {"Jigbox Type 2", -102}, {"Jigbox Type 3", -103}, {"test head t1", -1},   {"Unknown", -1},
    };
    // Both name families map T1 to T3 and Type 1 to 3 onto -101 to -103; matching is
    // case-sensitive, so the lowercase name gives -1.
    for (const auto& [name, id] : cases) EXPECT_EQ(source.FindUutId(name), id) << name;
}

TEST(UutDataSourceWithoutTables, EveryOperationGivesItsFailureValue) {
    TestFolder folder;
    TSqliteDatabase database;
    {
        sqlite3* db = nullptr;
        // The file is created first with one unrelated table, so Open finds a real database that
        // has no uut tables.
        ASSERT_EQ(sqlite3_open((folder.Path() / "empty").c_str(), &db), SQLITE_OK);
        sqlite3_exec(db, "CREATE TABLE unrelated (x)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    ASSERT_TRUE(database.Open((folder.Path() / "empty").string()));
    TUutDataSource source(database.Handle());
    // Each call gives its failure value: 0 records, handle -1, an empty cell, id 0, false, -1 and
    // an empty directory.
    EXPECT_EQ(source.GetRecordCount(), 0);
    EXPECT_EQ(source.GetRecordHandle(0), -1);
    EXPECT_EQ(source.GetValue(1, TUutDataSource::kItemName), TCellValue());
    EXPECT_EQ(source.AppendRecord(), 0);
    EXPECT_FALSE(source.DeleteRecord(1));
    EXPECT_EQ(source.FindUutId("Board"), -1);
    EXPECT_EQ(source.GetDirectoryOfUut("Board"), "");
}

}  // namespace
