/*
 * Checks TQtxDataSource against a TestDatabase: its three rows name test heads or jigbox types
 * depending on the constructor's flag, with types 8 to 10; the required column is backed by rows
 * of table qtx keyed by uut and type. Only SetValue on that column, for rows 0 to 2, writes and
 * calls the change callback, while AddRequiredType and RemoveRequiredType write silently.
 * GetRequiredTypes returns at most three types for a uut.
 */
#include <gtest/gtest.h>

#include "TestDatabase.h"
#include "pcbs/database/QtxDataSource.h"

namespace {

class QtxDataSourceTest : public ::testing::Test {
protected:
    // Built with the flag true (test heads) and a callback that counts changes.
    QtxDataSourceTest() : source(db.Db(), true, [this] { ++changes; }) {}

    TestDatabase db;
    TQtxDataSource source;
    int changes = 0;
    static constexpr int kUut = 7;
};

TEST_F(QtxDataSourceTest, RowsNameTheTestHeadsOrTheJigboxTypes) {
    TQtxDataSource jigbox(db.Db(), false, {});
    EXPECT_EQ(source.GetRecordCount(), 3);
    const char* fixtureNames[] = {"Test Head T1", "Test Head T2", "Test Head T3"};
    const char* jigboxNames[] = {"Jigbox Type 1", "Jigbox Type 2", "Jigbox Type 3"};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(source.GetValue(kUut, row, TQtxDataSource::kItemName), TCellValue(std::string(fixtureNames[row])));
        EXPECT_EQ(jigbox.GetValue(kUut, row, TQtxDataSource::kItemName), TCellValue(std::string(jigboxNames[row])));
        // Row n has type 8 + n, so rows 0, 1, 2 are types 8, 9, 10.
        EXPECT_EQ(source.GetValue(kUut, row, TQtxDataSource::kItemType), TCellValue(8 + row));
        EXPECT_EQ(source.GetValue(kUut, row, TQtxDataSource::kItemRow), TCellValue(row));
    }
    // A row past the third gives an empty cell.
    EXPECT_EQ(source.GetValue(kUut, 3, TQtxDataSource::kItemName), TCellValue());
}

TEST_F(QtxDataSourceTest, RequiredFlagIsAQtxRowOfThePcb) {
    // Row 1 is type 9, so one qtx row (uut 7, type 9) is added.
    source.SetValue(kUut, 1, TQtxDataSource::kItemRequired, true);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(db.Int("SELECT count(*) FROM qtx WHERE uut = 7 AND type = 9"), 1);
    EXPECT_EQ(source.GetValue(kUut, 1, TQtxDataSource::kItemRequired), TCellValue(1));
    EXPECT_EQ(source.GetValue(kUut, 0, TQtxDataSource::kItemRequired), TCellValue(0));
    EXPECT_EQ(source.GetValue(kUut + 1, 1, TQtxDataSource::kItemRequired), TCellValue(0));

    // Setting it again adds no second row, but still calls the callback, which is why changes
    // reaches 3 below.
    source.SetValue(kUut, 1, TQtxDataSource::kItemRequired, true);
    EXPECT_EQ(db.Int("SELECT count(*) FROM qtx"), 1) << "a type is required once";

    source.SetValue(kUut, 1, TQtxDataSource::kItemRequired, false);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(db.Int("SELECT count(*) FROM qtx"), 0);
}

TEST_F(QtxDataSourceTest, OtherColumnsAreNotWritten) {
    // Neither the name column nor row 5, which has no type, writes or notifies.
    source.SetValue(kUut, 0, TQtxDataSource::kItemName, true);
    source.SetValue(kUut, 5, TQtxDataSource::kItemRequired, true);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(db.Int("SELECT count(*) FROM qtx"), 0);
}

TEST_F(QtxDataSourceTest, RequiredTypesAreAtMostThree) {
    // Columns are id, type, uut; uut 7 gets four types and uut 2 one.
    db.Exec("INSERT INTO qtx VALUES (null, 10, 7), (null, 8, 7), (null, 3, 7), (null, 9, 7), (null, 8, 2)");
    // The first three of uut 7's types, in the order they were inserted; type 9 is left out.
    EXPECT_EQ(source.GetRequiredTypes(kUut), (std::vector<int>{10, 8, 3}));
    EXPECT_EQ(source.GetRequiredTypes(2), std::vector<int>{8});
    EXPECT_TRUE(source.GetRequiredTypes(99).empty());
}

TEST_F(QtxDataSourceTest, AddAndRemoveByType) {
    source.AddRequiredType(kUut, 8);
    source.AddRequiredType(kUut, 10);
    source.RemoveRequiredType(kUut, 8);
    EXPECT_EQ(source.GetRequiredTypes(kUut), std::vector<int>{10});
    EXPECT_EQ(changes, 0) << "only the check box notifies";
}

}  // namespace
