/*
 * Reads and edits the scripts of one PCB's test suite in SQLite. SetUut picks the PCB and its
 * suite, creating the suite when there is none, and later per-suite calls use the stored suite id.
 * The run list is read by calling OpenScriptList, then NextScript repeatedly, over the statement
 * kept in list_. Records are filled into one member, so each read overwrites the last. AddScript
 * does its own lookup by PCB name and leaves the selected suite alone.
 */
#include "pcbs/database/ScriptTreeData.h"

#include <sqlite3.h>

#include "pcbs/database/UutLookup.h"

namespace {

// After the null id come name, description, line, enabled, a column always written as 0, and the
// suite id. Both insert paths share this statement.
constexpr std::string_view kInsertScript = "INSERT INTO script VALUES ( null, ?, ?, ?, ?, 0, ? )";

}  // namespace

TScriptTreeData::TScriptTreeData(sqlite3* db) : db_(db) {}

void TScriptTreeData::SetUut(const std::string& uutName) {
    // An open run list belongs to the old suite, so it is closed before the ids change.
    list_.Finalize();
    suiteId_ = -1;
    uutId_ = FindUutId(db_, uutName);
    // When no PCB has this name, both ids stay -1 and HasSuite is false.
    if (uutId_ == -1) return;
    TSqliteStatement suite(db_, "SELECT id FROM testsuite WHERE uut = ?", uutId_);
    // If the lookup fails to prepare, suiteId_ stays -1 and no suite is created.
    if (!suite.Ok()) return;
    if (suite.StepRow()) {
        suiteId_ = suite.ColumnInt(0);
        return;
    }
    // A zero result from InsertSuite leaves the PCB without a selected suite.
    if (const int created = InsertSuite(db_, uutId_)) suiteId_ = created;
}

std::string TScriptTreeData::GetUutName() {
    TSqliteStatement query(db_, "SELECT u.name FROM uut u, testsuite t WHERE t.id = ? AND t.uut = u.id", suiteId_);
    return query.StepRow() ? query.ColumnText(0) : std::string();
}

const ScriptRecord* TScriptTreeData::ReadRecord(const TSqliteStatement& row) {
    // Callers must select the columns in the order id, enabled, name, description, as every SELECT
    // feeding this does.
    record_.id = row.ColumnInt(0);
    record_.enabled = row.ColumnInt(1) != 0;
    record_.name = row.ColumnText(2);
    record_.description = row.ColumnText(3);
    return &record_;
}

const ScriptRecord* TScriptTreeData::ReadScriptAtLine(int line) {
    TSqliteStatement query(db_, "SELECT id, enabled, name, description FROM script WHERE testsuite = ? AND line = ?",
                           suiteId_, line);
    // When several scripts share the line, only the first row is read.
    return query.StepRow() ? ReadRecord(query) : nullptr;
}

const ScriptRecord* TScriptTreeData::GetPreamble() { return ReadScriptAtLine(kPreambleLine); }
const ScriptRecord* TScriptTreeData::GetPostamble() { return ReadScriptAtLine(kPostambleLine); }

int TScriptTreeData::SetPreamble(const std::string& name, const std::string& description, bool enabled) {
    return InsertScript(name, description, enabled, kPreambleLine);
}

int TScriptTreeData::SetPostamble(const std::string& name, const std::string& description, bool enabled) {
    return InsertScript(name, description, enabled, kPostambleLine);
}

int TScriptTreeData::CountRunList(std::string_view sql) {
    // The count is 0 before SetUut has found a PCB and a suite, and also when the query fails.
    if (!HasSuite()) return 0;
    TSqliteStatement query(db_, sql, suiteId_);
    return query.StepRow() ? query.ColumnInt(0) : 0;
}

int TScriptTreeData::CountEnabledScripts() {
    return CountRunList("SELECT count(*) FROM script WHERE testsuite = ? AND enabled = 1 AND line >= 0");
}

int TScriptTreeData::CountScripts() {
    return CountRunList("SELECT count(*) FROM script WHERE testsuite = ? AND line >= 0");
}

int TScriptTreeData::OpenScriptList() {
    list_.Finalize();
    if (!HasSuite()) return 0;
    // The count comes from a separate query, taken before the list statement is prepared.
    const int count = CountScripts();
    list_ = TSqliteStatement(
        db_, "SELECT id, enabled, name, description FROM script WHERE testsuite = ? AND line >= 0 ORDER BY line ASC",
        suiteId_);
    // A list that failed to prepare reports 0, so callers do not step it.
    return list_.Ok() ? count : 0;
}

const ScriptRecord* TScriptTreeData::NextScript() {
    if (list_.StepRow()) return ReadRecord(list_);
    // Finalizing after the last row releases the statement, so the connection can close; further
    // calls return null.
    list_.Finalize();
    return nullptr;
}

std::string TScriptTreeData::GetScriptName(int id) {
    TSqliteStatement query(db_, "SELECT name FROM script WHERE id = ?", id);
    return query.StepRow() ? query.ColumnText(0) : std::string();
}

int TScriptTreeData::GetScriptLine(int id) {
    TSqliteStatement query(db_, "SELECT line FROM script WHERE id = ?", id);
    return query.StepRow() ? query.ColumnInt(0) : 0;
}

void TScriptTreeData::SetScriptEnabled(int id, bool enabled) {
    TSqliteStatement(db_, "UPDATE script SET enabled = ? WHERE id = ?", enabled, id).Run();
}

bool TScriptTreeData::SetScriptName(int id, const std::string& name) {
    return TSqliteStatement(db_, "UPDATE script SET name = ? WHERE id = ?", name, id).Run();
}

void TScriptTreeData::SetScriptDescription(int id, const std::string& description) {
    TSqliteStatement(db_, "UPDATE script SET description = ? WHERE id = ?", description, id).Run();
}

void TScriptTreeData::SetScriptLine(int id, int line) {
    TSqliteStatement(db_, "UPDATE script SET line = ? WHERE id = ?", line, id).Run();
}

int TScriptTreeData::AppendScript(const std::string& name, const std::string& description, bool enabled) {
    if (suiteId_ == -1) return 0;
    TSqliteStatement last(db_, "SELECT line FROM script WHERE testsuite = ? AND line >= 0 ORDER BY line DESC LIMIT 1",
                          suiteId_);
    if (!last.Ok()) return 0;
    // An empty run list starts at line 1.
    const int lastLine = last.StepRow() ? last.ColumnInt(0) : 0;
    // The read statement is finished before the insert writes.
    last.Finalize();
    const int id = InsertScript(name, description, enabled, lastLine + 1);
    // InsertScript's -1 failure is mapped to the 0 this method returns.
    return id == -1 ? 0 : id;
}

int TScriptTreeData::InsertScript(const std::string& name, const std::string& description, bool enabled, int line) {
    // Without a suite the row would belong to no PCB.
    if (suiteId_ == -1) return -1;
    if (!TSqliteStatement(db_, kInsertScript, name, description, line, enabled, suiteId_).Run()) return -1;
    // The new row's id is the connection's last insert, read right after the insert on the same
    // connection.
    return static_cast<int>(sqlite3_last_insert_rowid(db_));
}

void TScriptTreeData::DeleteScript(int id) { TSqliteStatement(db_, "DELETE FROM script WHERE id = ?", id).Run(); }

bool TScriptTreeData::AddScript(const std::string& uutName, int kind, const std::string& name, bool enabled, int line,
                                const std::string& description) {
    const int uutId = FindUutId(db_, uutName);
    // Here 0 counts as no PCB, as well as -1.
    if (uutId <= 0) return false;
    // The preamble and postamble kinds override the given line; the run-list kind keeps it.
    if (kind == kPreamble) line = kPreambleLine;
    if (kind == kPostamble) line = kPostambleLine;

    TSqliteStatement suite(db_, "SELECT id FROM testsuite WHERE uut = ?", uutId);
    // Unlike SetUut, a PCB without a suite is refused here rather than given one.
    if (!suite.StepRow()) return false;
    const int suiteId = suite.ColumnInt(0);
    suite.Finalize();

    TSqliteStatement existing(db_, "SELECT count(*) FROM script s WHERE s.name = ? and s.testsuite = ?", name, suiteId);
    // A failed count also refuses the script. The name check covers the preamble, postamble and
    // run list alike.
    if (!existing.StepRow() || existing.ColumnInt(0) > 0) return false;
    existing.Finalize();
    return TSqliteStatement(db_, kInsertScript, name, description, line, enabled, suiteId).Run();
}
