// The rules of a test session that need no engine and no widget: the run
// list entries, which entries a re-run takes, and whether a session can
// start, with the reasons why not.
#pragma once

#include <QString>
#include <vector>

#include "calvex/Calvex.h"

// Last status of a run-list entry before the engine reports one
// (otherwise a VelScriptState).
inline constexpr int kScriptNotRun = 3;

// One entry of the run list.
struct TestScript_t {
    int key = 0;   // the script's id in the test suite
    QString path;  // script directory + "/" + file name
    int lastStatus = kScriptNotRun;
    bool selectedAgain = false;
};

struct RerunSelection {
    // Position in the array handed to the engine -> run-list entry.
    std::vector<int> indexMap;
    // What the engine is told to run: 0 when nothing failed.
    int count = 0;
};

// The entries a re-run of the failed tests takes, in list order.
RerunSelection SelectFailed(const std::vector<TestScript_t>& runList);

struct CanRunInputs {
    bool binding = false;
    bool connected = false;
    bool running = false;
    bool placed = false;
    bool runListEmpty = true;
};

struct CanRunState {
    bool canRun = false;
    QString reasons;  // always built, also when a session can start
};

CanRunState EvaluateCanRun(const CanRunInputs& inputs);
