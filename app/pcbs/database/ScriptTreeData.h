// The scripts of one PCB's test suite: the run list (line 0 and up, in
// ascending order), the preamble (line -1) and the postamble (line -2).
// Used by the test suite tree and the PCB import; the database connection
// is borrowed.
#pragma once

#include <string>

#include "pcbs/database/SqliteStatement.h"

struct sqlite3;

struct ScriptRecord {
    int id = 0;
    bool enabled = false;
    std::string name;         // UTF-8
    std::string description;  // UTF-8
};

class TScriptTreeData {
public:
    static constexpr int kPreambleLine = -1;
    static constexpr int kPostambleLine = -2;
    // Kinds of AddScript.
    enum Kind { kPreamble = 0, kPostamble = 1, kRunList = 2 };

    explicit TScriptTreeData(sqlite3* db);

    // Selects the PCB (a self-test name selects its pseudo PCB) and its
    // suite, creating the suite when the PCB has none.
    void SetUut(const std::string& uutName);
    int UutId() const { return uutId_; }
    int SuiteId() const { return suiteId_; }
    std::string GetUutName();

    // Records are owned by this object and valid until the next read.
    const ScriptRecord* GetPreamble();
    const ScriptRecord* GetPostamble();
    int SetPreamble(const std::string& name, const std::string& description, bool enabled);
    int SetPostamble(const std::string& name, const std::string& description, bool enabled);

    // Counts and the list cover the run list only.
    int CountEnabledScripts();
    int CountScripts();
    // Opens the run list; returns how many records NextScript may give.
    int OpenScriptList();
    const ScriptRecord* NextScript();

    std::string GetScriptName(int id);
    // The script's stored line; 0 when there is no such script.
    int GetScriptLine(int id);
    void SetScriptEnabled(int id, bool enabled);
    // False when the database refuses the change.
    bool SetScriptName(int id, const std::string& name);
    void SetScriptDescription(int id, const std::string& description);
    void SetScriptLine(int id, int line);

    // Adds the script after the last of the run list; returns its id, or 0
    // (not appended) when it could not be written.
    int AppendScript(const std::string& name, const std::string& description, bool enabled);
    // Returns the new id, or -1 when it could not be written.
    int InsertScript(const std::string& name, const std::string& description, bool enabled, int line);
    void DeleteScript(int id);

    // The import's writer: adds a script to a real PCB's suite unless the
    // suite already holds a script of that name.
    bool AddScript(const std::string& uutName, int kind, const std::string& name, bool enabled, int line,
                   const std::string& description);

private:
    bool HasSuite() const { return uutId_ != -1 && suiteId_ != -1; }
    const ScriptRecord* ReadScriptAtLine(int line);
    const ScriptRecord* ReadRecord(const TSqliteStatement& row);
    int CountRunList(std::string_view sql);

    sqlite3* db_;
    int uutId_ = -1;
    int suiteId_ = -1;
    TSqliteStatement list_;
    ScriptRecord record_;
};
