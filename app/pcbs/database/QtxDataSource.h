// The test heads a PCB requires: three fixed rows, one per test head, each
// with a "required" flag kept as a qtx row of the PCB. The database
// connection is borrowed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "pcbs/database/CellValue.h"

struct sqlite3;

class TQtxDataSource {
public:
    // Columns of the detail grid.
    enum Item { kItemRow = 0, kItemType = 1, kItemRequired = 2, kItemName = 3, kItemState = 4 };
    static constexpr int kRowCount = 3;
    static constexpr int kMaxRequiredTypes = 3;

    // `fixtureMode` names the rows after the fixture's test heads, else after
    // the Jigbox types. `onChange` runs after every change of a required flag.
    TQtxDataSource(sqlite3* db, bool fixtureMode, std::function<void()> onChange);

    int GetRecordCount() const { return kRowCount; }
    // Board-type code of a row: the test heads 8, 9 and 10.
    static int RowType(int row) { return 8 + row; }
    const std::string& RowName(int row) const { return rowNames_.at(static_cast<size_t>(row)); }

    TCellValue GetValue(int uutId, int row, int item);
    // Only the required flag is written.
    void SetValue(int uutId, int row, int item, bool required);

    void AddRequiredType(int uutId, int type);
    void RemoveRequiredType(int uutId, int type);
    // At most kMaxRequiredTypes types, in the order the database gives them.
    std::vector<int> GetRequiredTypes(int uutId);

private:
    bool IsRequired(int uutId, int type);

    sqlite3* db_;
    std::vector<std::string> rowNames_;
    std::function<void()> onChange_;
};
