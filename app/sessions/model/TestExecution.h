// TTestExecution: runs test sessions of the active PCB through the engine.
// It builds the run list from the test suite, starts the session, follows
// each script's status and the session result, re-runs the failed scripts
// through an index map, aborts, and keeps the screens told whether a session
// can start and why not. GUI thread only.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "sessions/model/RunPlan.h"

class ITestEngine;
class ITestSuite;

class TTestExecution {
public:
    // Session verdicts: passed and failed as the engine reports them (an
    // aborted session ends failed), and "not executed" from the start of a
    // session until its result (also for a refused start or a failed
    // preparation). The numbers are the engine's results.
    enum Verdict : int { kPassed = 0, kFailed = 1, kNotExecuted = 3 };

    struct Events {
        std::function<void(bool canRun, const QString& reasons)> onCanRunChanged;
        std::function<void(int scriptKey, int status)> onScriptStarted;
        std::function<void(int verdict, int executedCount)> onSessionFinished;
        // The run screen opens its log file (a new list starts it afresh) ...
        std::function<void(bool newList)> onSessionStarting;
        // ... and closes it; also after a refused start.
        std::function<void()> onSessionEnded;
    };

    explicit TTestExecution(Events events);

    void SetTestSuite(ITestSuite* suite);
    // The engine binding, or null when no PCB is active.
    void SetCalvex(ITestEngine* engine);
    ITestEngine* Calvex() const { return engine_; }

    bool Run(bool rerunFailedOnly);
    void Abort();
    int ExecuteMapCommands(const QString& first, const QString& second);
    void UpdateCanRun();

    // The engine's reports, dispatched by the binding on the GUI thread.
    void OnScriptStatus(int index, int status);
    void OnSessionFinished(int result, int count);

    bool Running() const { return running_; }
    // A run was started and its report has not come back (also after an Abort).
    bool AwaitingReport() const { return pendingReports_ > 0; }
    int Verdict() const { return verdict_; }
    int LastResult() const { return lastResult_; }
    int ExecutedCount() const { return executedCount_; }
    bool CanRun() const { return canRun_.canRun; }
    const QString& Reasons() const { return canRun_.reasons; }
    const std::vector<TestScript_t>& RunList() const { return runList_; }
    const std::vector<QString>& TestNames() const { return testNames_; }
    const std::vector<int>& IndexMap() const { return indexMap_; }
    int NumberToRun() const { return numberToRun_; }

private:
    void BuildRunList();
    void SelectFailedTests();
    void EndSession(int verdict);

    Events events_;
    ITestEngine* engine_ = nullptr;
    ITestSuite* suite_ = nullptr;
    bool running_ = false;
    // Accepted runs whose session-finished report has not arrived yet.
    int pendingReports_ = 0;
    bool newList_ = true;
    int verdict_ = kNotExecuted;
    QString pcbName_;
    int lastResult_ = kNotExecuted;
    int numberToRun_ = 0;
    QString preparation_;
    QString preamble_;
    QString postamble_;
    std::vector<TestScript_t> runList_;
    std::vector<QString> testNames_;
    std::vector<int> indexMap_;
    int executedCount_ = 0;
    CanRunState canRun_;
};
