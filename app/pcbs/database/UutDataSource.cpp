#include "pcbs/database/UutDataSource.h"

#include <sqlite3.h>

#include "pcbs/database/SqliteTransaction.h"
#include "pcbs/database/UutLookup.h"

TUutDataSource::TUutDataSource(sqlite3* db) : db_(db) {}

int TUutDataSource::GetRecordCount() {
    TSqliteStatement query(db_, "SELECT count(*) FROM uut");
    return query.StepRow() ? query.ColumnInt(0) : 0;
}

int TUutDataSource::GetRecordHandle(int /*index*/) {
    if (requery_) {
        enumeration_ = TSqliteStatement(db_, "SELECT id FROM uut ORDER BY name");
        requery_ = false;
    }
    if (enumeration_.StepRow()) return enumeration_.ColumnInt(0);
    enumeration_.Finalize();
    return -1;
}

TCellValue TUutDataSource::GetValue(int uutId, int item) {
    std::string_view sql;
    switch (item) {
    case kItemId: return uutId;
    case kItemName: sql = "SELECT name FROM uut WHERE id = ?"; break;
    case kItemDescription: sql = "SELECT description FROM uut WHERE id = ?"; break;
    case kItemDirectory: sql = "SELECT t.directory FROM testsuite t, uut u WHERE u.id = ? AND t.uut = u.id"; break;
    default: return {};
    }
    TSqliteStatement query(db_, sql, uutId);
    if (!query.StepRow()) return {};
    return query.ColumnText(0);
}

bool TUutDataSource::SetValue(int uutId, int item, const std::string& value) {
    switch (item) {
    case kItemName: {
        TSqliteTransaction change(db_);
        return TSqliteStatement(db_, "UPDATE uut SET name = ? WHERE id = ?", value, uutId).Run() &&
               TSqliteStatement(db_, "UPDATE testsuite SET name = ? WHERE uut = ?", value, uutId).Run() &&
               change.Commit();
    }
    case kItemDescription:
        return TSqliteStatement(db_, "UPDATE uut SET description = ? WHERE id = ?", value, uutId).Run();
    case kItemDirectory:
        return TSqliteStatement(db_, "UPDATE testsuite SET directory = ? WHERE uut = ?", value, uutId).Run();
    default: return false;
    }
}

int TUutDataSource::AppendRecord() {
    TSqliteTransaction change(db_);
    if (!change.Ok() || !TSqliteStatement(db_, "INSERT INTO uut VALUES ( null, '', 1, '' )").Run()) return 0;
    const int uutId = static_cast<int>(sqlite3_last_insert_rowid(db_));
    if (!InsertSuite(db_, uutId) || !change.Commit()) return 0;
    DataChanged();
    return uutId;
}

// New PCBs have an empty name and so come first in the name order; the
// position asked for does not matter.
int TUutDataSource::InsertRecord(int /*before*/) { return AppendRecord(); }

bool TUutDataSource::DeleteRecord(int uutId) {
    bool deleted = false;
    {
        TSqliteTransaction change(db_);
        deleted = change.Ok() && TSqliteStatement(db_, "DELETE FROM uut WHERE id = ?", uutId).Run() &&
                  TSqliteStatement(db_, "DELETE FROM qtx WHERE uut = ?", uutId).Run() &&
                  TSqliteStatement(
                      db_, "DELETE FROM script WHERE testsuite IN (SELECT id FROM testsuite WHERE uut = ?)", uutId)
                      .Run() &&
                  TSqliteStatement(db_, "DELETE FROM testsuite WHERE uut = ?", uutId).Run() && change.Commit();
    }
    DataChanged();
    return deleted;
}

int TUutDataSource::FindUutId(const std::string& name) { return ::FindUutId(db_, name); }

std::string TUutDataSource::GetDirectoryOfUut(const std::string& name) {
    TSqliteStatement query(db_, "SELECT t.directory FROM uut u, testsuite t WHERE u.name = ? AND t.uut = u.id", name);
    return query.StepRow() ? query.ColumnText(0) : std::string();
}

void TUutDataSource::Requery() {
    requery_ = true;
    enumeration_.Finalize();
}

void TUutDataSource::DataChanged() {
    Requery();
    if (onDataChanged_) onDataChanged_();
}
