/*
 * Tests the Qt table models over the UUT and QTX data sources of a TestDatabase. Edits go through
 * the model straight into the database, and rows written elsewhere appear after a reload. The PCB
 * rows sort by name. The QTX model lists the heads of the PCB it shows as check boxes.
 */
#include <gtest/gtest.h>

#include "QStringPrinter.h"
#include "TestDatabase.h"
#include "pcbs/database/QtxTableModel.h"
#include "pcbs/database/UutTableModel.h"

namespace {

class TableModelTest : public ::testing::Test {
protected:
    // The QTX source's callback counts in changes each change it reports.
    TableModelTest() : uuts(db.Db()), qtxs(db.Db(), true, [this] { ++changes; }), uutModel(uuts), qtxModel(qtxs) {}

    TestDatabase db;
    TUutDataSource uuts;
    TQtxDataSource qtxs;
    TUutTableModel uutModel;
    TQtxTableModel qtxModel;
    int changes = 0;
};

TEST_F(TableModelTest, PcbRowsFollowTheDatabase) {
    EXPECT_EQ(uutModel.rowCount(), 0);
    const int id = uutModel.AppendPcb();
    ASSERT_EQ(uutModel.rowCount(), 1);
    EXPECT_EQ(uutModel.UutIdOfRow(0), id);

    const QModelIndex name = uutModel.index(0, TUutDataSource::kItemName);
    EXPECT_TRUE(uutModel.setData(name, QStringLiteral("Zeta's board"), Qt::EditRole));
    EXPECT_EQ(uutModel.data(name, Qt::DisplayRole).toString(), QStringLiteral("Zeta's board"));
    // The edit is written to the database at once.
    EXPECT_EQ(db.Text("SELECT name FROM testsuite"), "Zeta's board");
    // The id column is read-only: setData refuses, and the id stays.
    EXPECT_FALSE(uutModel.setData(uutModel.index(0, TUutDataSource::kItemId), 5, Qt::EditRole));
    EXPECT_EQ(uutModel.data(uutModel.index(0, TUutDataSource::kItemId), Qt::DisplayRole).toInt(), id);

    const int second = uutModel.AppendPcb();
    // Rows sort by name, so the new PCB without a name comes before "Zeta's board", which moves to
    // row 1.
    EXPECT_EQ(uutModel.RowOfUut(second), 0) << "the new, unnamed PCB sorts first";
    EXPECT_EQ(uutModel.RowOfUut(id), 1);
    // DeletePcb takes a row, not a UUT id.
    EXPECT_TRUE(uutModel.DeletePcb(1));
    EXPECT_EQ(uutModel.rowCount(), 1);
    EXPECT_EQ(uutModel.UutIdOfRow(0), second);
    EXPECT_EQ(uutModel.headerData(TUutDataSource::kItemName, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("PCB Name"));
}

// An import writes PCBs past the model; a reload must show them.
TEST_F(TableModelTest, AReloadShowsPcbsWrittenElsewhere) {
    uutModel.AppendPcb();
    // This insert bypasses the model, as an import does.
    db.Exec("INSERT INTO uut (name) VALUES ('Imported')");
    uutModel.Reload();
    EXPECT_EQ(uutModel.rowCount(), 2);
    // A second reload still gives two rows, so reloading never adds rows twice.
    uutModel.Reload();
    EXPECT_EQ(uutModel.rowCount(), 2);
}

TEST_F(TableModelTest, RequiredHeadsAreCheckBoxesOfTheShownPcb) {
    EXPECT_EQ(qtxModel.rowCount(), 0) << "no PCB shown";
    qtxModel.SetUut(4);
    ASSERT_EQ(qtxModel.rowCount(), 3);
    // Row 2 is the third head, "Test Head T3", and it starts unchecked.
    const QModelIndex required = qtxModel.index(2, TQtxDataSource::kItemRequired);
    EXPECT_EQ(qtxModel.data(required, Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_TRUE(qtxModel.setData(required, Qt::Checked, Qt::CheckStateRole));
    // The check fires the change callback once and writes a qtx row of type 10 for UUT 4.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(db.Int("SELECT type FROM qtx WHERE uut = 4"), 10);
    EXPECT_EQ(qtxModel.data(required, Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(qtxModel.data(qtxModel.index(2, TQtxDataSource::kItemName), Qt::DisplayRole).toString(),
              QStringLiteral("Test Head T3"));
    // Only the required column takes a check state; the name column refuses it.
    EXPECT_FALSE(qtxModel.setData(qtxModel.index(2, TQtxDataSource::kItemName), Qt::Checked, Qt::CheckStateRole));
}

}  // namespace
