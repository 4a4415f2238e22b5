/*
 * Drives TTestExecution through whole sessions against FakeEngine and FakeSuite. The tests check
 * what the engine is handed, how script and session reports change the run list, verdict and index
 * map, and when a new run is allowed. The fixture records every event the controller raises into
 * vectors, so tests compare whole sequences. A session starts with Run, gets per-script status
 * reports by engine index and ends with OnSessionFinished; Run(true) re-runs only the scripts
 * whose last status failed. EvaluateCanRun is also tested on its own as a function of five
 * conditions.
 */
#include <gtest/gtest.h>

#include "QStringPrinter.h"
#include "RecordingPromptService.h"
#include "SessionFakes.h"
#include "calvex/Calvex.h"
#include "sessions/model/TestExecution.h"

namespace {

class TestExecutionTest : public ::testing::Test {
protected:
    // The events are bound and the suite is set before any test binds an engine, so the can-run
    // report that SetCalvex raises is already recorded (CanRunFollowsTheEngineAndTheSuite reads it
    // straight after binding).
    TestExecutionTest() {
        TTestExecution::Events events;
        events.onCanRunChanged = [this](bool canRun, const QString& reasons) {
            canRunReports.push_back({canRun, reasons});
        };
        events.onScriptStarted = [this](int key, int status) { started.push_back(key); };
        events.onSessionFinished = [this](int verdict, int count) { finished.push_back({verdict, count}); };
        events.onSessionStarting = [this](bool newList) { starting.push_back(newList); };
        events.onSessionEnded = [this] { ++ended; };
        execution = std::make_unique<TTestExecution>(events);
        execution->SetTestSuite(&suite);
    }

    // A full session in which the scripts at `failing` (list positions) fail.
    void RunSession(std::initializer_list<int> failing) {
        // Each script first reports 4, which raises onScriptStarted, then 1 if its position is in
        // `failing` and 0 otherwise. The session result is 1 when any script failed, and the count
        // 7 is passed through so tests can see it in `finished`.
        ASSERT_TRUE(execution->Run(false));
        for (size_t i = 0; i < execution->TestNames().size(); ++i) {
            // List position and engine index are the same here because a full run's index map is
            // the identity, 0 to 4.
            const bool fails = std::find(failing.begin(), failing.end(), static_cast<int>(i)) != failing.end();
            execution->OnScriptStatus(static_cast<int>(i), 4);
            execution->OnScriptStatus(static_cast<int>(i), fails ? 1 : 0);
        }
        execution->OnSessionFinished(failing.size() ? 1 : 0, 7);
    }

    // Records each prompt the controller shows, so tests can read its text, title and icon.
    RecordingPromptService prompts;
    FakeEngine engine;
    // Five entries, so a full run hands the engine five scripts. The keys run from 101 for
    // position 0 to 105, which is why the start of position 3 is reported as 104.
    FakeSuite suite{5};
    // Declared after engine and suite, so it is destroyed before them while the pointers it was
    // given still point at live objects.
    std::unique_ptr<TTestExecution> execution;
    std::vector<std::pair<bool, QString>> canRunReports;
    std::vector<int> started;
    std::vector<std::pair<int, int>> finished;
    std::vector<bool> starting;
    int ended = 0;
};

// With no engine bound, Run fails, ExecuteMapCommands returns 0 and no onSessionStarting event is
// raised.
TEST_F(TestExecutionTest, WithoutBindingNothingRuns) {
    EXPECT_FALSE(execution->Run(false));
    EXPECT_EQ(execution->ExecuteMapCommands(QStringLiteral("a"), QStringLiteral("b")), 0);
    EXPECT_TRUE(starting.empty());
}

TEST_F(TestExecutionTest, FullRunHandsTheWholeListToTheEngine) {
    execution->SetCalvex(&engine);
    ASSERT_TRUE(execution->Run(false));
    EXPECT_TRUE(execution->Running());
    EXPECT_EQ(execution->Verdict(), TTestExecution::kNotExecuted);
    ASSERT_EQ(engine.runs.size(), 1u);
    const FakeEngine::Started& run = engine.runs[0];
    EXPECT_EQ(run.count, 5);
    EXPECT_EQ(run.rerun, 0);
    // The preamble path and the script paths come from the fake suite's entries.
    EXPECT_EQ(run.preamble, QStringLiteral("/pcb/Preamble.tdl"));
    EXPECT_EQ(run.tests.front(), QStringLiteral("/pcb/s1.tdl"));
    EXPECT_EQ(execution->IndexMap(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(engine.hexFiles, (std::vector<std::pair<int, QString>>{{0, QString()}, {1, QString()}}));
    EXPECT_EQ(engine.boards, std::vector<QString>{QStringLiteral("Board")});
    EXPECT_EQ(starting, std::vector<bool>{true});
    // A run's start is also written back to the suite's marks, keyed by script key.
    EXPECT_EQ(suite.marks.at(101), 1) << "the tree shows the run's start";
    // Run is refused while a session is running, so only one session can run at a time.
    EXPECT_FALSE(execution->Run(false)) << "one session at a time";
}

TEST_F(TestExecutionTest, RerunTakesOnlyTheFailedScriptsThroughTheIndexMap) {
    execution->SetCalvex(&engine);
    // Positions 1 and 3 fail, which are the scripts s2 and s4.
    RunSession({1, 3});
    EXPECT_EQ(finished.back(), (std::pair<int, int>{1, 7}));

    // A re-run raises onSessionStarting with false, where a full run raises it with true.
    ASSERT_TRUE(execution->Run(true));
    const FakeEngine::Started& rerun = engine.runs.back();
    EXPECT_EQ(rerun.tests, (std::vector<QString>{QStringLiteral("/pcb/s2.tdl"), QStringLiteral("/pcb/s4.tdl")}));
    EXPECT_EQ(rerun.count, 2);
    EXPECT_EQ(rerun.rerun, 1);
    EXPECT_EQ(starting.back(), false);
    // The index map now turns engine index 0 into list position 1 and engine index 1 into list
    // position 3.
    EXPECT_EQ(execution->IndexMap(), (std::vector<int>{1, 3}));

    // The engine's index 1 is the fourth script of the list.
    execution->OnScriptStatus(1, 4);
    EXPECT_EQ(started.back(), 104);
    EXPECT_EQ(execution->RunList()[3].lastStatus, 1) << "a start does not overwrite the last status";
    execution->OnScriptStatus(1, 0);
    EXPECT_EQ(execution->RunList()[3].lastStatus, 0);
    EXPECT_EQ(suite.marks.at(104), 0);
    EXPECT_EQ(execution->RunList()[1].lastStatus, 1);
}

TEST_F(TestExecutionTest, RerunAfterAllPassedAsksForNothing) {
    execution->SetCalvex(&engine);
    RunSession({});
    // After a session where everything passed, Run(true) still succeeds but hands the engine an
    // empty list with a count of 0.
    ASSERT_TRUE(execution->Run(true));
    EXPECT_EQ(engine.runs.back().count, 0);
    EXPECT_TRUE(engine.runs.back().tests.empty());
}

// The controller's lists hold one session's scripts however many sessions
// ran before: full runs and re-runs of the failed script, one after another.
TEST_F(TestExecutionTest, ListsHoldOneSessionAfterManySessions) {
    // Each round runs a full session with position 3 failing, then re-runs that one script. Engine
    // index 0 maps back to position 3, and the script fails again, so the next round repeats the
    // same state.
    constexpr int kSessions = 200;
    execution->SetCalvex(&engine);
    for (int session = 0; session < kSessions; ++session) {
        RunSession({3});
        ASSERT_TRUE(execution->Run(true));
        execution->OnScriptStatus(0, 1);
        execution->OnSessionFinished(VelFailed, 1);
    }
    EXPECT_EQ(execution->RunList().size(), suite.entries.size());
    EXPECT_EQ(execution->TestNames(), std::vector<QString>{QStringLiteral("/pcb/s4.tdl")});
    EXPECT_EQ(execution->IndexMap(), std::vector<int>{3});
    // Every session's end was reported, so no report is left pending after the loop.
    EXPECT_FALSE(execution->AwaitingReport());
}

TEST_F(TestExecutionTest, ExecutedCountAddsUpOverTheSession) {
    execution->SetCalvex(&engine);
    ASSERT_TRUE(execution->Run(false));
    // The executed count is the count from the session's end report, and that report also ends
    // Running and raises onSessionEnded exactly once.
    execution->OnSessionFinished(VelFailed, 4);
    EXPECT_EQ(execution->ExecutedCount(), 4);
    EXPECT_FALSE(execution->Running());
    EXPECT_EQ(ended, 1);
}

// The engine gives passed, failed or preparation failed; an aborted
// session ends failed, and any other value is never taken for a pass.
TEST_F(TestExecutionTest, VerdictFollowsTheEngineResult) {
    // Each case either ends a fresh session straight away or aborts it first.
    struct Case {
        bool aborted;
        int result;
        int verdict;
    };
    const Case cases[] = {
        {false, VelPassed, TTestExecution::kPassed},
        {false, VelFailed, TTestExecution::kFailed},
        {false, VelPreparationFailed, TTestExecution::kNotExecuted},
        {true, VelFailed, TTestExecution::kFailed},
        {false, 2, TTestExecution::kFailed},
        {false, -1, TTestExecution::kFailed},
    };
    execution->SetCalvex(&engine);
    for (const Case& c : cases) {
        // Run succeeds on every pass because the previous case's OnSessionFinished has already
        // ended the session and cleared any pending abort report.
        ASSERT_TRUE(execution->Run(false));
        if (c.aborted) execution->Abort();
        execution->OnSessionFinished(c.result, 1);
        EXPECT_EQ(execution->Verdict(), c.verdict) << "aborted " << c.aborted << ", result " << c.result;
    }
}

TEST_F(TestExecutionTest, ScriptStatusOutsideTheSessionIsIgnored) {
    execution->SetCalvex(&engine);
    ASSERT_TRUE(execution->Run(false));
    // Index 5 is one past the five entries and -1 is below them. Every entry keeps 3, the last
    // status each entry holds once a run has started.
    execution->OnScriptStatus(5, 1);
    execution->OnScriptStatus(-1, 1);
    for (const TestScript_t& entry : execution->RunList()) EXPECT_EQ(entry.lastStatus, 3);
}

TEST_F(TestExecutionTest, RefusedStartCleansUpAsASessionEnd) {
    execution->SetCalvex(&engine);
    // The fake refuses the start. The reports are cleared so the check below sees only the reports
    // that follow from this refusal.
    engine.accept = false;
    canRunReports.clear();
    EXPECT_FALSE(execution->Run(false));
    EXPECT_FALSE(execution->Running());
    ASSERT_EQ(prompts.prompts.size(), 1u);
    EXPECT_EQ(prompts.prompts[0].text, QStringLiteral("velExecuteTest() failed"));
    EXPECT_EQ(prompts.prompts[0].title, QStringLiteral("62587"));
    EXPECT_EQ(prompts.prompts[0].icon, PromptService::Icon::Error);
    // A refused start is reported as a finished session with kNotExecuted and a count of 0, just
    // like a real session end.
    EXPECT_EQ(finished, (std::vector<std::pair<int, int>>{{TTestExecution::kNotExecuted, 0}}));
    EXPECT_EQ(ended, 1) << "the run screen closes its log file";
    ASSERT_FALSE(canRunReports.empty());
    EXPECT_TRUE(canRunReports.back().first) << "a new start is allowed again";
}

TEST_F(TestExecutionTest, AbortReachesTheEngineAlsoWhenIdle) {
    execution->SetCalvex(&engine);
    // Abort is passed to the engine even when no session is running.
    execution->Abort();
    EXPECT_EQ(engine.aborts, 1);
    ASSERT_TRUE(execution->Run(false));
    execution->Abort();
    // Abort ends Running at once, even though the engine's own end report only comes later.
    EXPECT_FALSE(execution->Running());
    EXPECT_EQ(engine.aborts, 2);
}

// The aborted run still reports its end; a run started before that report
// would be ended by it while the engine runs on.
TEST_F(TestExecutionTest, NoNewRunUntilTheAbortedRunReported) {
    execution->SetCalvex(&engine);
    ASSERT_TRUE(execution->Run(false));
    execution->Abort();
    EXPECT_TRUE(execution->AwaitingReport());
    ASSERT_FALSE(canRunReports.empty());
    EXPECT_FALSE(canRunReports.back().first);
    EXPECT_TRUE(canRunReports.back().second.contains(QStringLiteral("A test is already running")));
    EXPECT_FALSE(execution->Run(false));
    EXPECT_EQ(engine.runs.size(), 1u);

    // The late end report of the aborted run; only after it does a new run become possible.
    execution->OnSessionFinished(2, 0);
    EXPECT_FALSE(execution->AwaitingReport());
    EXPECT_TRUE(canRunReports.back().first);
    ASSERT_TRUE(execution->Run(false));
    EXPECT_TRUE(execution->Running()) << "the new session is not ended by an old report";
}

TEST_F(TestExecutionTest, ABindingsPendingReportsGoWithIt) {
    FakeEngine other;
    execution->SetCalvex(&engine);
    ASSERT_TRUE(execution->Run(false));
    execution->Abort();
    // Binding another engine drops the old engine's pending report, so a new run can start
    // straight away.
    execution->SetCalvex(&other);
    EXPECT_FALSE(execution->AwaitingReport());
    EXPECT_TRUE(execution->Run(false));
    // The engine is unbound before `other` goes out of scope, so the controller keeps no pointer
    // to a destroyed local.
    execution->SetCalvex(nullptr);
}

TEST_F(TestExecutionTest, DetachingTheBindingKeepsTheSessionRunning) {
    execution->SetCalvex(&engine);
    ASSERT_TRUE(execution->Run(false));
    // Unbinding leaves the session running, so after rebinding, Run is still refused.
    execution->SetCalvex(nullptr);
    EXPECT_TRUE(execution->Running());
    execution->SetCalvex(&engine);
    EXPECT_FALSE(execution->Run(false));
}

struct ReasonsCase {
    const char* label;
    // These five flags are passed to EvaluateCanRun in declaration order.
    bool binding, connected, running, placed, empty;
    bool canRun;
    const char* reasons;
};

TEST_F(TestExecutionTest, ReasonsNameEveryMissingCondition) {
    const ReasonsCase cases[] = {
        {"ready", true, true, false, true, false, true, "Reasons why no test can be run:"},
        {"no PCB", false, true, true, true, false, false,
         "Reasons why no test can be run:\n - No PCB is connected (on chooser screen)"},
        {"no PCB, no tests", false, false, false, false, true, false,
         "Reasons why no test can be run:\n - No PCB is connected (on chooser screen)\n - No tests are selected"},
        {"all wrong", true, false, true, false, true, false,
         "Reasons why no test can be run:\n - The tester(s) is(are) not connected\n - A test is already running"
         "\n - The tester(s) is(are) not placed on the PCB\n - No tests are selected"},
        {"not placed", true, true, false, false, false, false,
         "Reasons why no test can be run:\n - The tester(s) is(are) not placed on the PCB"},
    };
    for (const ReasonsCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The reasons text always starts with the header line, even when a run is possible. The
        // cases show that with no binding only the binding and empty-suite reasons are given,
        // whatever the other flags say. With a binding, the reasons follow in a fixed order: not
        // connected, already running, not placed, no tests.
        const CanRunState state = EvaluateCanRun({c.binding, c.connected, c.running, c.placed, c.empty});
        EXPECT_EQ(state.canRun, c.canRun);
        EXPECT_EQ(state.reasons, QString::fromUtf8(c.reasons));
    }
}

TEST_F(TestExecutionTest, CanRunFollowsTheEngineAndTheSuite) {
    // Placed is false before binding, so the report raised by SetCalvex forbids a run.
    // UpdateCanRun then reads the engine and the suite again.
    engine.placed = false;
    execution->SetCalvex(&engine);
    EXPECT_FALSE(canRunReports.back().first);
    engine.placed = true;
    execution->UpdateCanRun();
    EXPECT_TRUE(canRunReports.back().first);
    // Clearing the suite's entries leaves the no-tests reason as the only one.
    suite.entries.clear();
    execution->UpdateCanRun();
    EXPECT_EQ(canRunReports.back().second, QStringLiteral("Reasons why no test can be run:\n - No tests are selected"));
    // With no suite set, a run is never allowed.
    execution->SetTestSuite(nullptr);
    execution->UpdateCanRun();
    EXPECT_FALSE(canRunReports.back().first);
}

}  // namespace
