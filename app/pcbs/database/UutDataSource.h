// The PCBs of the database, one row per PCB, as the PCB grid reads and
// edits them. Nothing is cached: every value is one query, every edit is
// written at once, except for a new PCB the grid is still naming (see
// BeginRecord). The database connection is borrowed.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "pcbs/database/CellValue.h"
#include "pcbs/database/SqliteStatement.h"

struct sqlite3;

class TUutDataSource {
public:
    // Columns of the PCB grid.
    enum Item { kItemId = 0, kItemCanConnect = 1, kItemName = 2, kItemDescription = 3, kItemDirectory = 4 };

    explicit TUutDataSource(sqlite3* db);

    // Called after a PCB was added or deleted.
    void SetOnDataChanged(std::function<void()> handler) { onDataChanged_ = std::move(handler); }

    int GetRecordCount();
    // Record handles (PCB ids) of a load, ordered by name: each call returns
    // the next one, -1 after the last. A load restarts after every append
    // and delete; `index` only documents the caller's position.
    int GetRecordHandle(int index);
    // Starts a new load, for changes made outside this source.
    void Requery();
    TCellValue GetValue(int uutId, int item);
    // Renaming a PCB renames its suite alike.
    // False when the database refuses the change.
    bool SetValue(int uutId, int item, const std::string& value);

    // A new PCB with an empty name and its suite; 0 when it could not be
    // written (then nothing is).
    int AppendRecord();
    // A new PCB that is not stored until it is named: it is listed first
    // (an empty name comes first in the name order) and keeps its directory
    // and description here; naming it writes its row and suite with them
    // under the id given now. No row without a name is ever stored, so a
    // crash while it is named leaves none. One at a time; 0 while one is.
    int BeginRecord();
    bool IsUnstored(int uutId) const { return unstored_ && unstored_->id == uutId; }
    int InsertRecord(int before);
    // The PCB with its required test heads, its suite and the suite's
    // scripts, all or nothing. The script directory on disk is left alone.
    bool DeleteRecord(int uutId);
    // Unnamed PCBs that hold nothing (no description, directory, required
    // head or script), as an older program left them when it ended while a
    // new PCB was named, are deleted; any other unnamed one is kept.
    void DropEmptyUnnamedRecords();

    int FindUutId(const std::string& name);
    std::string GetDirectoryOfUut(const std::string& name);

private:
    struct Unstored {
        int id = 0;
        std::string description;
        std::string directory;
    };

    void DataChanged();
    bool StoreNamed(const std::string& name);

    sqlite3* db_;
    bool requery_ = true;
    TSqliteStatement enumeration_;
    std::function<void()> onDataChanged_;
    std::optional<Unstored> unstored_;
    // Whether the load has listed the unstored PCB yet.
    bool unstoredListed_ = false;
};
