// An engine and a test suite that record what the session controller asks
// of them, for tests that need neither the engine library nor widgets.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "sessions/model/TestEngine.h"
#include "sessions/model/TestSuite.h"

// Every call is recorded for the tests to inspect. ExecuteTests stores the arguments it uses in
// runs and answers 1 or 0 according to accept. Abort and ShowManualScreen only count their calls,
// and the connection and placement checks return the public flags, so a test sets those flags
// before the controller asks.
class FakeEngine : public ITestEngine {
public:
    struct Started {
        QString preamble;
        QString postamble;
        std::vector<QString> tests;
        int count;
        int rerun;
    };

    // The first and last parameters are ignored. A refused run is still recorded in runs.
    int ExecuteTests(const QString&, const QString& preamble, const QString& postamble,
                     const std::vector<QString>& tests, int count, int rerun, int) override {
        runs.push_back({preamble, postamble, tests, count, rerun});
        return accept ? 1 : 0;
    }
    void Abort() override { ++aborts; }
    int ExecuteMapCommands(const QString&, const QString&) override { return 1; }
    void SetHexFile(int slot, const QString& path) override { hexFiles.push_back({slot, path}); }
    void SetBoard(const QString& name, const QString&, const QString&, const QString&, int, int, int) override {
        boards.push_back(name);
    }
    bool ControllerConnected() override { return connected; }
    bool UnitPlaced() override { return placed; }
    void NewInput(char16_t character) override { typed += character; }
    VelHandle Engine() const override { return nullptr; }
    void ShowManualScreen() override { ++manualScreens; }

    // By default the tester is connected, has a unit placed and accepts runs.
    bool accept = true;
    bool connected = true;
    bool placed = true;
    int aborts = 0;
    int manualScreens = 0;
    std::vector<Started> runs;
    std::vector<std::pair<int, QString>> hexFiles;
    std::vector<QString> boards;
    std::u16string typed;
};

// Every script is enabled, and BuildRunList always returns all entries, even for a re-run. Status
// calls go into marks, keyed by script key.
class FakeSuite : public ITestSuite {
public:
    // Scripts named "s1".."sN" with keys 101.. .
    explicit FakeSuite(int scripts) {
        // Script i gets key 100 + i; for example, the third is key 103 at /pcb/s3.tdl.
        for (int i = 1; i <= scripts; ++i) entries.push_back({100 + i, QStringLiteral("/pcb/s%1.tdl").arg(i)});
    }
    QString PcbName() const override { return QStringLiteral("Board"); }
    int GetEnabledCount() override { return static_cast<int>(entries.size()); }
    bool RunNamesStayInFolder() override { return true; }
    std::vector<TestScript_t> BuildRunList() override { return entries; }
    QString GetPreambleFile() override { return QStringLiteral("/pcb/Preamble.tdl"); }
    QString GetPostambleFile() override { return QString(); }
    void ResetStatusImages() override { marks.clear(); }
    // Sets the mark of every entry to 1. ResetStatusImages empties the map, so a key missing from
    // marks has not been touched since the last reset.
    void MarkRunStart() override {
        for (const TestScript_t& entry : entries) marks[entry.key] = 1;
    }
    void SetScriptStatus(int key, int status) override { marks[key] = status; }

    std::vector<TestScript_t> entries;
    std::map<int, int> marks;
};
