/*
 * Tests TScriptTreeData against a test database. The fixture adds a UUT record named "Board"
 * through TUutDataSource and points the tree at it, so every test starts on a PCB whose suite
 * SetUut has found or created. The tests drive the tree's write calls: SetPreamble, SetPostamble,
 * AppendScript, InsertScript and AddScript. They check the results through the tree's read calls
 * and also by querying the script and testsuite tables directly. A run list is read by calling
 * OpenScriptList and then NextScript until it returns null, which ListNames wraps.
 */
#include <gtest/gtest.h>

#include <vector>

#include "TestDatabase.h"
#include "pcbs/database/ScriptTreeData.h"
#include "pcbs/database/UutDataSource.h"

namespace {

class ScriptTreeDataTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so db exists before uuts and tree take its handle.
    // SetUut runs only after the record's name is set, because it finds the PCB by that name.
    ScriptTreeDataTest() : uuts(db.Db()), tree(db.Db()) {
        uutId = uuts.AppendRecord();
        uuts.SetValue(uutId, TUutDataSource::kItemName, "Board");
        tree.SetUut("Board");
    }

    // Keeps the order in which NextScript hands out records, and checks that the count
    // OpenScriptList returned matches the number of records walked.
    std::vector<std::string> ListNames() {
        std::vector<std::string> names;
        const int count = tree.OpenScriptList();
        for (const ScriptRecord* record = tree.NextScript(); record; record = tree.NextScript())
            names.push_back(record->name);
        EXPECT_EQ(static_cast<int>(names.size()), count);
        return names;
    }

    TestDatabase db;
    TUutDataSource uuts;
    TScriptTreeData tree;
    int uutId = 0;
};

TEST_F(ScriptTreeDataTest, SetUutFindsThePcbAndItsSuite) {
    EXPECT_EQ(tree.UutId(), uutId);
    EXPECT_EQ(tree.SuiteId(), db.Int("SELECT id FROM testsuite WHERE uut = " + std::to_string(uutId)));
    EXPECT_EQ(tree.GetUutName(), "Board");
    // An unknown name resets both ids to -1. The checks after it show that counts, listing and
    // appends then give 0, and that no script row is written.
    tree.SetUut("Nothing");
    EXPECT_EQ(tree.UutId(), -1);
    EXPECT_EQ(tree.SuiteId(), -1);
    EXPECT_EQ(tree.CountScripts(), 0);
    EXPECT_EQ(tree.OpenScriptList(), 0);
    EXPECT_EQ(tree.AppendScript("x.tdl", "", true), 0) << "nothing is written without a suite";
    EXPECT_EQ(db.Int("SELECT count(*) FROM script"), 0);
}

TEST_F(ScriptTreeDataTest, SetUutCreatesAMissingSuite) {
    // The raw insert goes around TUutDataSource and leaves UUT 50 with no suite, so SetUut has to
    // create one; its description is "For UUT " followed by the UUT id.
    db.Exec("INSERT INTO uut VALUES (50, 'Bare', 1, '')");
    tree.SetUut("Bare");
    EXPECT_GT(tree.SuiteId(), 0);
    EXPECT_EQ(db.Text("SELECT description FROM testsuite WHERE uut = 50"), "For UUT 50");
}

TEST_F(ScriptTreeDataTest, SelfTestNameGetsASuiteOfItsPseudoPcb) {
    // Self-test names map to fixed negative pseudo UUT ids. A positive AppendScript result shows
    // each name got a suite to write into.
    const std::pair<const char*, int> cases[] = {
        {"Test Head T1", -101}, {"Jigbox Type 2", -102}, {"Test Head T3", -103}};
    for (const auto& [name, pseudoId] : cases) {
        tree.SetUut(name);
        EXPECT_EQ(tree.UutId(), pseudoId) << name;
        EXPECT_EQ(tree.SuiteId(), db.Int("SELECT id FROM testsuite WHERE uut = " + std::to_string(pseudoId))) << name;
        EXPECT_GT(tree.AppendScript("T.tdlx", "", true), 0) << name;
    }
    // The single script counted is the T.tdlx appended while "Jigbox Type 2" was set, found again
    // through the same pseudo id.
    tree.SetUut("Test Head T2");
    EXPECT_EQ(tree.CountScripts(), 1) << "Jigbox Type 2 and Test Head T2 share one pseudo PCB";
}

TEST_F(ScriptTreeDataTest, AppendNumbersAfterTheLastRunListLine) {
    // The preamble is stored at line -1; the AddScript cases below show the postamble at -2.
    // Neither counts as the last run-list line, so the first append gets 1.
    const int preamble = tree.SetPreamble("pre.tdl", "", true);
    EXPECT_EQ(preamble, db.Int("SELECT id FROM script WHERE line = -1"));
    tree.SetPostamble("post.tdl", "", true);
    const int first = tree.AppendScript("first.tdl", "", true);
    EXPECT_EQ(tree.GetScriptLine(first), 1) << "an empty run list starts at 1";

    db.Exec("DELETE FROM script WHERE line >= 0");
    for (int line : {0, 1, 4}) tree.InsertScript("l" + std::to_string(line), "", true, line);
    const int next = tree.AppendScript("next.tdl", "", false);
    EXPECT_EQ(tree.GetScriptLine(next), 5);
}

TEST_F(ScriptTreeDataTest, PreambleAndPostambleStayOutOfCountsAndList) {
    tree.SetPreamble("pre.tdl", "setup", true);
    tree.SetPostamble("post.tdl", "teardown", false);
    // Inserted out of order on purpose: the list comes back sorted by line, c (0), a (2), b (3).
    // Only b and c are enabled, and the enabled preamble is not counted.
    tree.InsertScript("b.tdl", "", true, 3);
    tree.InsertScript("a.tdl", "", false, 2);
    tree.InsertScript("c.tdl", "", true, 0);
    EXPECT_EQ(tree.CountScripts(), 3);
    EXPECT_EQ(tree.CountEnabledScripts(), 2);
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"c.tdl", "a.tdl", "b.tdl"}));

    const ScriptRecord* preamble = tree.GetPreamble();
    ASSERT_NE(preamble, nullptr);
    EXPECT_EQ(preamble->name, "pre.tdl");
    EXPECT_EQ(preamble->description, "setup");
    EXPECT_TRUE(preamble->enabled);
    const ScriptRecord* postamble = tree.GetPostamble();
    ASSERT_NE(postamble, nullptr);
    EXPECT_EQ(postamble->name, "post.tdl");
    EXPECT_FALSE(postamble->enabled);
}

TEST_F(ScriptTreeDataTest, NoPreambleOrPostambleGivesNone) {
    EXPECT_EQ(tree.GetPreamble(), nullptr);
    EXPECT_EQ(tree.GetPostamble(), nullptr);
}

TEST_F(ScriptTreeDataTest, ScriptFieldsAreWrittenAndReadBack) {
    // Name and description hold quotes and an SQL fragment. Reading them back unchanged, with the
    // counts still right, shows they are stored as plain data.
    const std::string quoted = "Bob's \"test\"'); DELETE FROM script; --";
    const int id = tree.AppendScript(quoted, quoted, true);
    EXPECT_EQ(tree.GetScriptName(id), quoted);
    tree.SetScriptName(id, "it's.tdl");
    tree.SetScriptDescription(id, "won't");
    tree.SetScriptEnabled(id, false);
    tree.SetScriptLine(id, 9);
    EXPECT_EQ(tree.GetScriptName(id), "it's.tdl");
    EXPECT_EQ(tree.GetScriptLine(id), 9);
    EXPECT_EQ(tree.CountEnabledScripts(), 0);
    tree.OpenScriptList();
    const ScriptRecord* record = tree.NextScript();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->id, id);
    EXPECT_EQ(record->description, "won't");
    EXPECT_FALSE(record->enabled);
    EXPECT_EQ(tree.NextScript(), nullptr);

    tree.DeleteScript(id);
    EXPECT_EQ(tree.CountScripts(), 0);
    EXPECT_EQ(tree.GetScriptName(id), "");
    EXPECT_EQ(tree.GetScriptLine(id), 0) << "a missing script reads no column";
}

// One AddScript call and what it should do; line and suite are checked only when added is true.
struct AddScriptCase {
    const char* label;
    const char* uutName;
    int kind;
    const char* name;
    bool added;
    int line;  // stored line when added
};

// "taken.tdl" sets up the duplicate-name case, and UUT 60 is a PCB with no suite. Every call
// passes 7 as the line, but only run-list entries keep it: the preamble is stored at -1 and the
// postamble at -2.
TEST_F(ScriptTreeDataTest, AddScriptForTheImport) {
    tree.AppendScript("taken.tdl", "", true);
    db.Exec("INSERT INTO uut VALUES (60, 'No suite', 1, '')");
    const AddScriptCase cases[] = {
        {"preamble", "Board", TScriptTreeData::kPreamble, "pre.tdl", true, -1},
        {"postamble", "Board", TScriptTreeData::kPostamble, "post.tdl", true, -2},
        {"run list", "Board", TScriptTreeData::kRunList, "it's.tdl", true, 7},
        {"name taken", "Board", TScriptTreeData::kRunList, "taken.tdl", false, 0},
        {"unknown PCB", "Missing", TScriptTreeData::kRunList, "x.tdl", false, 0},
        {"self-test", "Test Head T2", TScriptTreeData::kRunList, "y.tdl", false, 0},
        {"PCB without suite", "No suite", TScriptTreeData::kRunList, "z.tdl", false, 0},
    };
    for (const AddScriptCase& c : cases) {
        SCOPED_TRACE(c.label);
        const int before = db.Int("SELECT count(*) FROM script");
        // AddScript names its PCB per call. Each added row is expected in tree.SuiteId(), which is
        // Board's suite as set by the fixture.
        EXPECT_EQ(tree.AddScript(c.uutName, c.kind, c.name, true, 7, "imported"), c.added);
        EXPECT_EQ(db.Int("SELECT count(*) FROM script"), before + (c.added ? 1 : 0));
        if (c.added) {
            // A bound parameter finds the row, so the quote in "it's.tdl" needs no escaping.
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db.Db(), "SELECT line, testsuite FROM script WHERE name = ?", -1, &statement, nullptr);
            sqlite3_bind_text(statement, 1, c.name, -1, SQLITE_STATIC);
            ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
            EXPECT_EQ(sqlite3_column_int(statement, 0), c.line);
            EXPECT_EQ(sqlite3_column_int(statement, 1), tree.SuiteId());
            sqlite3_finalize(statement);
        }
    }
}

}  // namespace
