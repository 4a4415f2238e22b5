// One prepared statement whose values are always bound, never spliced into
// the statement text, so quotes in names and descriptions are plain data.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

class TSqliteStatement {
public:
    TSqliteStatement() = default;
    // Prepares `sql` and binds `values` to its parameters 1, 2, ... in order.
    template <typename... Values>
    TSqliteStatement(sqlite3* db, std::string_view sql, const Values&... values) {
        Prepare(db, sql);
        int index = 1;
        (Bind(index++, values), ...);
    }
    ~TSqliteStatement();
    TSqliteStatement(TSqliteStatement&& other) noexcept;
    TSqliteStatement& operator=(TSqliteStatement&& other) noexcept;
    TSqliteStatement(const TSqliteStatement&) = delete;
    TSqliteStatement& operator=(const TSqliteStatement&) = delete;

    // False when the statement could not be prepared (or is empty).
    bool Ok() const { return statement_ != nullptr; }

    // One step; true only when it produced a row. A statement that is not
    // prepared never yields a row.
    bool StepRow();
    // Runs a statement without result rows; true when it completed.
    bool Run();

    // Columns of the current row, from 0; only valid after StepRow() was true.
    int ColumnInt(int column) const;
    std::string ColumnText(int column) const;

    void Finalize();

private:
    void Prepare(sqlite3* db, std::string_view sql);
    void Bind(int index, int value);
    void Bind(int index, bool value) { Bind(index, value ? 1 : 0); }
    void Bind(int index, std::string_view value);
    void Bind(int index, const std::string& value) { Bind(index, std::string_view(value)); }
    void Bind(int index, const char* value) { Bind(index, std::string_view(value ? value : "")); }

    sqlite3_stmt* statement_ = nullptr;
};
