#include "database/UutLookup.h"

#include "AppStrings.h"
#include "database/SqliteStatement.h"

namespace {

// Resource numbers of the self-test names: test head n and Jigbox type n.
constexpr int kTestHeadNames = 51408;
constexpr int kJigboxNames = 51411;

}  // namespace

int SelfTestUutId(const std::string& name) {
    for (int head = 0; head < 3; ++head) {
        if (name == AppStrings().Text(kTestHeadNames + head) || name == AppStrings().Text(kJigboxNames + head))
            return kSelfTestUutIds[head];
    }
    return 0;
}

int FindUutId(sqlite3* db, const std::string& name) {
    if (const int pseudo = SelfTestUutId(name)) return pseudo;
    TSqliteStatement query(db, "SELECT id FROM uut WHERE name = ?", name);
    return query.StepRow() ? query.ColumnInt(0) : -1;
}
