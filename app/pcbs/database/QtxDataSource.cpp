/*
 * Keeps a PCB's required test heads as qtx rows, one per board type, and serves them as fixed grid
 * rows. GetValue and SetValue map a grid row to its board type through RowType, then read or
 * change the qtx table. Each change of a required flag then calls the onChange callback.
 */
#include "pcbs/database/QtxDataSource.h"

#include "base/AppStrings.h"
#include "pcbs/database/SqliteStatement.h"

TQtxDataSource::TQtxDataSource(sqlite3* db, bool fixtureMode, std::function<void()> onChange)
    : db_(db), onChange_(std::move(onChange)) {
    // The names are read from the string table once, in the order of the chosen list, so RowName
    // can index them by row.
    for (const AppText name : fixtureMode ? kTestHeadNames : kJigboxNames)
        rowNames_.emplace_back(AppStrings().Text(name));
}

bool TQtxDataSource::IsRequired(int uutId, int type) {
    // A type counts as required when any qtx row matches both the PCB and the type.
    return TSqliteStatement(db_, "SELECT id FROM qtx WHERE uut = ? AND type = ?", uutId, type).StepRow();
}

TCellValue TQtxDataSource::GetValue(int uutId, int row, int item) {
    if (row < 0 || row >= kRowCount) return {};
    switch (item) {
    case kItemRow: return row;
    case kItemType: return RowType(row);
    // The check box column is reported as 1 or 0.
    case kItemRequired: return IsRequired(uutId, RowType(row)) ? 1 : 0;
    case kItemName: return RowName(row);
    default: return {};
    }
}

void TQtxDataSource::SetValue(int uutId, int row, int item, bool required) {
    if (item != kItemRequired || row < 0 || row >= kRowCount) return;
    if (required)
        AddRequiredType(uutId, RowType(row));
    else
        RemoveRequiredType(uutId, RowType(row));
    if (onChange_) onChange_();
}

void TQtxDataSource::AddRequiredType(int uutId, int type) {
    // One row per type: a second tick must not make the type count twice.
    if (IsRequired(uutId, type)) return;
    // Values are bound as id left null for SQLite to assign, then type, then the PCB id.
    TSqliteStatement(db_, "INSERT INTO qtx VALUES ( null, ?, ? )", type, uutId).Run();
}

void TQtxDataSource::RemoveRequiredType(int uutId, int type) {
    TSqliteStatement(db_, "DELETE FROM qtx WHERE type = ? AND uut = ?", type, uutId).Run();
}

std::vector<int> TQtxDataSource::GetRequiredTypes(int uutId) {
    std::vector<int> types;
    TSqliteStatement query(db_, "SELECT type FROM qtx WHERE uut = ? ORDER BY id", uutId);
    while (types.size() < kMaxRequiredTypes && query.StepRow()) types.push_back(query.ColumnInt(0));
    return types;
}
