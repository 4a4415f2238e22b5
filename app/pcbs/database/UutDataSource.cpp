/*
 * Serves the PCB grid from the uut, testsuite, qtx and script tables, with one bound statement per
 * read or write. GetRecordHandle keeps a name-ordered cursor open between calls, and Requery or
 * DataChanged finalizes it. The unstored PCB from BeginRecord is handed out first and answered
 * from memory until SetValue names it. StoreNamed then writes its uut and suite rows in one
 * transaction. Appends and deletes run in a transaction and then call DataChanged, which restarts
 * the load and calls the change handler.
 */
#include "pcbs/database/UutDataSource.h"

#include <sqlite3.h>

#include <utility>
#include <vector>

#include "pcbs/database/SqliteTransaction.h"
#include "pcbs/database/UutLookup.h"

TUutDataSource::TUutDataSource(sqlite3* db) : db_(db) {}

int TUutDataSource::GetRecordCount() {
    TSqliteStatement query(db_, "SELECT count(*) FROM uut");
    // The unstored PCB has no row but is listed, so it counts one more: 4 rows plus one being
    // named gives 5. A failed query counts as 0 rows.
    return (query.StepRow() ? query.ColumnInt(0) : 0) + (unstored_ ? 1 : 0);
}

int TUutDataSource::GetRecordHandle(int /*index*/) {
    // The cursor is prepared on the first call after a Requery, and the flag resets so that the
    // new load lists the unstored PCB again.
    if (requery_) {
        enumeration_ = TSqliteStatement(db_, "SELECT id FROM uut ORDER BY name");
        requery_ = false;
        unstoredListed_ = false;
    }
    // std::exchange marks the unstored PCB as listed and yields the old flag, so it comes before
    // the stored ids once per load.
    if (unstored_ && !std::exchange(unstoredListed_, true)) return unstored_->id;
    if (enumeration_.StepRow()) return enumeration_.ColumnInt(0);
    // At the end the cursor is released, so further calls return -1 without stepping until the
    // next Requery.
    enumeration_.Finalize();
    return -1;
}

TCellValue TUutDataSource::GetValue(int uutId, int item) {
    // An unstored PCB has no row, so its cells come from memory, and its name stays empty until it
    // is named.
    if (IsUnstored(uutId)) {
        switch (item) {
        case kItemId: return uutId;
        case kItemName: return std::string();
        case kItemDescription: return unstored_->description;
        case kItemDirectory: return unstored_->directory;
        default: return {};
        }
    }
    std::string_view sql;
    switch (item) {
    case kItemId: return uutId;
    case kItemName: sql = "SELECT name FROM uut WHERE id = ?"; break;
    case kItemDescription: sql = "SELECT description FROM uut WHERE id = ?"; break;
    // The directory is kept on the PCB's test suite, which is found through testsuite.uut.
    case kItemDirectory: sql = "SELECT t.directory FROM testsuite t, uut u WHERE u.id = ? AND t.uut = u.id"; break;
    default: return {};
    }
    TSqliteStatement query(db_, sql, uutId);
    // When there is no row, for example for a deleted id, the cell value is empty.
    if (!query.StepRow()) return {};
    return query.ColumnText(0);
}

bool TUutDataSource::SetValue(int uutId, int item, const std::string& value) {
    if (IsUnstored(uutId)) {
        switch (item) {
        // Naming the unstored PCB is what stores it; an empty name is refused and the PCB stays
        // unstored.
        case kItemName: return StoreNamed(value);
        case kItemDescription: unstored_->description = value; return true;
        case kItemDirectory: unstored_->directory = value; return true;
        default: return false;
        }
    }
    switch (item) {
    case kItemName: {
        // The PCB and its suite are renamed together; if either update or the commit fails, the
        // transaction's destructor rolls both back.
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
    // The null id lets SQLite assign the next rowid, which is read back right after.
    if (!change.Ok() || !TSqliteStatement(db_, "INSERT INTO uut VALUES ( null, '', 1, '' )").Run()) return 0;
    const int uutId = static_cast<int>(sqlite3_last_insert_rowid(db_));
    // If the suite insert or the commit fails, 0 is returned and the destructor rolls the uut row
    // back too.
    if (!InsertSuite(db_, uutId) || !change.Commit()) return 0;
    DataChanged();
    return uutId;
}

int TUutDataSource::BeginRecord() {
    // Only one unstored PCB exists at a time.
    if (unstored_) return 0;
    // The next id the table would give, kept until the PCB is stored.
    TSqliteStatement query(db_, "SELECT coalesce(max(id), 0) + 1 FROM uut");
    if (!query.StepRow()) return 0;
    // With ids 3 and 7 stored, the unstored PCB gets 8; with an empty table it gets 1.
    unstored_ = Unstored{query.ColumnInt(0), {}, {}};
    // The query is released before the reload that DataChanged triggers.
    query.Finalize();
    DataChanged();
    return unstored_->id;
}

bool TUutDataSource::StoreNamed(const std::string& name) {
    // Empty names are refused, so no unnamed row is written from here.
    if (name.empty()) return false;
    {
        // The braces end the transaction, committed or rolled back, before Requery runs.
        TSqliteTransaction change(db_);
        if (!change.Ok() ||
            !TSqliteStatement(db_, "INSERT INTO uut VALUES ( ?, ?, 1, ? )", unstored_->id, name, unstored_->description)
                 .Run())
            return false;
        // InsertSuite gives 0 on failure and the suite id otherwise; the suite then takes the
        // PCB's name and its remembered directory.
        const int suite = InsertSuite(db_, unstored_->id);
        if (suite == 0 ||
            !TSqliteStatement(db_, "UPDATE testsuite SET name = ?, directory = ? WHERE id = ?", name,
                              unstored_->directory, suite)
                 .Run() ||
            !change.Commit())
            return false;
    }
    // Its row stands where the unstored one was listed: the grid's rows and
    // its open editor stay.
    unstored_.reset();
    // Only the load restarts; the change handler is not called.
    Requery();
    return true;
}

void TUutDataSource::DropEmptyUnnamedRecords() {
    // Selects unnamed PCBs with no description, no required head in qtx, no suite with a directory
    // and no script.
    TSqliteStatement query(db_,
                           "SELECT u.id FROM uut u WHERE u.name = '' AND u.description = '' "
                           "AND NOT EXISTS (SELECT 1 FROM qtx q WHERE q.uut = u.id) "
                           "AND NOT EXISTS (SELECT 1 FROM testsuite t WHERE t.uut = u.id AND t.directory <> '') "
                           "AND NOT EXISTS (SELECT 1 FROM script s, testsuite t WHERE t.uut = u.id "
                           "AND s.testsuite = t.id)");
    // The ids are gathered first, and the query is released before any delete runs.
    std::vector<int> empty;
    while (query.StepRow()) empty.push_back(query.ColumnInt(0));
    query.Finalize();
    // Each delete also calls DataChanged, so the model reloads once per dropped PCB.
    for (const int uutId : empty) DeleteRecord(uutId);
}

// New PCBs have an empty name and so come first in the name order; the
// position asked for does not matter.
int TUutDataSource::InsertRecord(int /*before*/) { return AppendRecord(); }

bool TUutDataSource::DeleteRecord(int uutId) {
    // Dropping the unstored PCB only forgets it, since nothing was written.
    if (IsUnstored(uutId)) {
        unstored_.reset();
        DataChanged();
        return true;
    }
    bool deleted = false;
    {
        // The PCB row, its qtx rows, its suite's scripts and the suite go in one savepoint.
        // Scripts are deleted before the suite because their subquery finds them through it.
        TSqliteTransaction change(db_);
        deleted = change.Ok() && TSqliteStatement(db_, "DELETE FROM uut WHERE id = ?", uutId).Run() &&
                  TSqliteStatement(db_, "DELETE FROM qtx WHERE uut = ?", uutId).Run() &&
                  TSqliteStatement(
                      db_, "DELETE FROM script WHERE testsuite IN (SELECT id FROM testsuite WHERE uut = ?)", uutId)
                      .Run() &&
                  TSqliteStatement(db_, "DELETE FROM testsuite WHERE uut = ?", uutId).Run() && change.Commit();
    }
    // DataChanged runs even when the delete failed, so the grid reloads either way.
    DataChanged();
    return deleted;
}

// The qualified call reaches the free function from UutLookup, not this member.
int TUutDataSource::FindUutId(const std::string& name) { return ::FindUutId(db_, name); }

std::string TUutDataSource::GetDirectoryOfUut(const std::string& name) {
    // When there is no PCB of that name or no suite for it, the result is an empty string.
    TSqliteStatement query(db_, "SELECT t.directory FROM uut u, testsuite t WHERE u.name = ? AND t.uut = u.id", name);
    return query.StepRow() ? query.ColumnText(0) : std::string();
}

void TUutDataSource::Requery() {
    requery_ = true;
    // The open cursor is released now, and the next GetRecordHandle prepares a new one.
    enumeration_.Finalize();
}

void TUutDataSource::DataChanged() {
    Requery();
    if (onDataChanged_) onDataChanged_();
}
