/*
 * Resolves PCB names to ids, first against the localized self-test names and then against the uut
 * table, and inserts the default test suite of a PCB.
 */
#include "pcbs/database/UutLookup.h"

#include <sqlite3.h>

#include "base/AppStrings.h"
#include "pcbs/database/SqliteStatement.h"

// The three tables are parallel by head index, so one index pairs a head's and a jigbox's name
// with the same pseudo id.
static_assert(std::size(kSelfTestUutIds) == kTestHeadNames.size() && kJigboxNames.size() == kTestHeadNames.size());

int SelfTestUutId(const std::string& name) {
    for (size_t head = 0; head < std::size(kSelfTestUutIds); ++head) {
        if (name == AppStrings().Text(kTestHeadNames[head]) || name == AppStrings().Text(kJigboxNames[head]))
            return kSelfTestUutIds[head];
    }
    return 0;
}

int FindUutId(sqlite3* db, const std::string& name) {
    if (const int pseudo = SelfTestUutId(name)) return pseudo;
    TSqliteStatement query(db, "SELECT id FROM uut WHERE name = ?", name);
    return query.StepRow() ? query.ColumnInt(0) : -1;
}

int InsertSuite(sqlite3* db, int uutId) {
    const std::string description = "For UUT " + std::to_string(uutId);
    // The null id takes the next rowid; the description embeds the PCB id, for example "For UUT
    // 7".
    if (!TSqliteStatement(db, "INSERT INTO testsuite VALUES ( null, '', ?, '', ? )", description, uutId).Run())
        return 0;
    return static_cast<int>(sqlite3_last_insert_rowid(db));
}
