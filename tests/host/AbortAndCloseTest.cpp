// Aborting and closing the executer while its worker waits, and refusing a
// second run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "EngineFixture.h"

namespace calvex::test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kLongWaitMs = 60000;

// Adds one run that sits in a minute-long wait until something ends it, plus what that wait
// returned.
class AbortAndClose : public EngineFixture {
protected:
    // "long.tst" waits a minute and reports how its wait ended.
    void QueueLongRun() {
        // Setting `waiting` before the wait lets the test know the worker is inside `WaitMs`
        // before it aborts or closes; an earlier abort could land before the wait starts and test
        // nothing.
        interpreter->SetScript("long.tst", {kScriptStop, [this](TTestExecuter& e) {
                                                waiting.Set();
                                                waitResult = e.WaitMs(kLongWaitMs);
                                            }});
        // "never.tst" follows so that tests can check an ended run does not go on to the next
        // script.
        ASSERT_EQ(1, engine->ExecuteTests({.scripts = {u"long.tst", u"never.tst"}}));
        // Without this the test could act while the worker is still parsing and miss the wait
        // entirely.
        ASSERT_TRUE(waiting.Wait(kRunTimeoutMs));
    }

    platform::Event waiting{true, false};
    // Written on the worker thread and read on the test thread, so it is atomic.
    std::atomic<int> waitResult{0};
};

// While a run is busy, both `ExecuteTests` and `ExecuteMapCommands` return 0 and the refusal is
// logged on channel 0. The abort only ends the long run; the check on parses shows that the
// refused run's script was never taken up.
TEST_F(AbortAndClose, SecondRunIsRefusedWhileBusy) {
    QueueLongRun();
    EXPECT_EQ(0, engine->ExecuteTests({.scripts = {u"other.tst"}}));
    EXPECT_EQ(0, engine->ExecuteMapCommands(u"a", u"b"));
    const auto info = host.Texts(0);
    EXPECT_EQ("A test is already running", info.back());
    engine->Abort();
    ASSERT_TRUE(host.WaitFinished(1));
    for (const ParseCall& call : interpreter->Parses()) EXPECT_NE("other.tst", call.path);
}

// A 60 s wait must end within 2 s of `Abort` and report `kWaitAborted`. The status and finish
// lists are compared exactly as the engine reports them.
TEST_F(AbortAndClose, AbortEndsALongWaitAtOnce) {
    QueueLongRun();
    const auto start = Clock::now();
    engine->Abort();
    ASSERT_TRUE(host.WaitFinished(1));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2000));
    EXPECT_EQ(kWaitAborted, waitResult.load());
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 4}, {0, 1}}), host.Statuses());
    EXPECT_EQ((std::vector<std::pair<int, int>>{{1, 7}}), host.Finished());
    const auto calls = interpreter->Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "Abort"), calls.end());
    // Not busy after the finish, so a new run would be accepted.
    EXPECT_FALSE(engine->IsBusy());
}

// Unlike the busy case, a run queued after an abort is accepted while the aborted script is still
// finishing. It parses only its own script.
TEST_F(AbortAndClose, RunQueuedAfterAbortRunsWithItsOwnScripts) {
    platform::Event release{true, false};
    interpreter->SetScript("long.tst", {kScriptStop, [&](TTestExecuter& e) {
                                            waiting.Set();
                                            e.WaitMs(kLongWaitMs);
                                            // Keeps the aborted run alive after its wait returns,
                                            // so the second `ExecuteTests` below lands before the
                                            // first run has ended.
                                            release.Wait(kRunTimeoutMs);  // still finishing after the abort
                                        }});
    ASSERT_EQ(1, engine->ExecuteTests({.scripts = {u"long.tst"}}));
    ASSERT_TRUE(waiting.Wait(kRunTimeoutMs));
    engine->Abort();
    ASSERT_EQ(1, engine->ExecuteTests({.scripts = {u"next.tst"}}));
    release.Set();
    ASSERT_TRUE(host.WaitFinished(2));
    std::vector<std::string> parsed;
    for (const ParseCall& call : interpreter->Parses()) parsed.push_back(call.path);
    // Exactly these two were parsed: the queued run did not pick up "long.tst" again or lose
    // "next.tst".
    EXPECT_EQ((std::vector<std::string>{"long.tst", "next.tst"}), parsed);
    const auto finished = host.Finished();
    // The aborted run and the clean run finish with different results, in the order they ran.
    EXPECT_EQ(1, finished[0].first);
    EXPECT_EQ(0, finished[1].first);
    EXPECT_FALSE(engine->IsBusy());
}

// Woken, the worker may end the run and the host close its log file at
// once: here it writes its whole summary before the aborting thread goes
// on, and the abort line must still come before it.
TEST_F(AbortAndClose, TheAbortLineComesBeforeTheRunSummary) {
    const std::string summary = "One or more tests FAILED";
    platform::Event stopped{true, false};
    interpreter->SetScript("stopped.tst", {kScriptStop, [&](TTestExecuter&) {
                                               waiting.Set();
                                               stopped.Wait(kRunTimeoutMs);
                                           }});
    // The hook runs inside the interpreter's abort. It lets the script return and then blocks
    // until the summary is logged, so the worker finishes the run before the aborting thread goes
    // on. The abort line therefore has to be written before the interpreter is aborted.
    interpreter->onAbort = [&] {
        stopped.Set();
        host.WaitForLine(summary);
    };
    ASSERT_EQ(1, engine->ExecuteTests({.scripts = {u"stopped.tst"}}));
    ASSERT_TRUE(waiting.Wait(kRunTimeoutMs));
    engine->Abort();
    // Cleared so that no later abort, such as the one at teardown, blocks waiting for a summary
    // again.
    interpreter->onAbort = nullptr;
    ASSERT_TRUE(host.WaitFinished(1));
    const std::vector<std::string> texts = host.Texts();
    const auto aborted = std::find(texts.begin(), texts.end(), "Test execution aborted");
    const auto failed = std::find_if(texts.begin(), texts.end(),
                                     [&](const std::string& t) { return t.find(summary) != std::string::npos; });
    ASSERT_NE(aborted, texts.end());
    ASSERT_NE(failed, texts.end());
    EXPECT_LT(aborted, failed) << ::testing::PrintToString(texts);
}

// Destroying the executer mid-run aborts the worker's wait within 2 s instead of waiting the
// minute. The last channel 0 text is the deletion notice.
TEST_F(AbortAndClose, CloseDuringARunEndsTheWorkerFirst) {
    QueueLongRun();
    const auto start = Clock::now();
    engine.reset();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2000));
    EXPECT_EQ(kWaitAborted, waitResult.load());
    EXPECT_EQ("Calvex deleted", host.Texts(0).back());
}

// `AskHost` posts a request to the window and blocks until `SetAnswerEvent` answers.
// `StopAtBreakpoint` then posts a second message and blocks until `Debugger` continues.
TEST_F(AbortAndClose, AnswerAndContinueWaitsEndByTheirEvents) {
    std::atomic<int> answer{0}, resumed{0};
    interpreter->SetScript("ask.tst", {kScriptOk, [&](TTestExecuter& e) {
                                           answer = e.AskHost(VelRequestQuestion);
                                           resumed = e.StopAtBreakpoint(u"ask.tst", 12);
                                       }});
    // The debug callback is a plain function: it records into a static that
    // outlives every call the engine can still make after the test body.
    static std::vector<std::string> debugCalls;
    // The static outlives each test, so earlier tests' calls are cleared here.
    debugCalls.clear();
    engine->SetDebugFn([](const char16_t* file, int line, int state) {
        debugCalls.push_back(platform::ToUtf8(file) + ":" + std::to_string(line) + ":" + std::to_string(state));
    });
    ASSERT_EQ(1, engine->ExecuteTests({.scripts = {u"ask.tst"}}));
    // The GUI side: the question request arrives, the dialog answers No.
    ASSERT_EQ(1, window.PumpWait(kRunTimeoutMs));
    // Answer 2 is what makes `AskHost` return `kWaitAnswer2`.
    engine->SetAnswerEvent(2);
    // The second message is the breakpoint notice; handling it calls the debug callback with file,
    // line and state.
    ASSERT_EQ(1, window.PumpWait(kRunTimeoutMs));
    EXPECT_EQ((std::vector<std::string>{"ask.tst:12:2"}), debugCalls);
    engine->Debugger(VelDebugContinue, u"", 0);
    ASSERT_TRUE(host.WaitFinished(1));
    EXPECT_EQ(kWaitAnswer2, answer.load());
    EXPECT_EQ(kWaitContinue, resumed.load());
    const auto calls = interpreter->Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "HandleRequest(2)"), calls.end());
}

// An overload reported from another thread ends the worker's wait at once. It also posts
// `VelRequestAbortBoard` to the window, and only when that message is pumped does the interpreter
// get the hardware error followed by `Abort` as its last call.
TEST_F(AbortAndClose, SupplyOverloadFailsTheTestAndAbortsOnTheGuiThread) {
    QueueLongRun();
    std::thread driver([this] { engine->OnSupplyOverload(2, 900); });
    driver.join();
    ASSERT_TRUE(host.WaitFinished(1));
    EXPECT_EQ(kWaitAborted, waitResult.load());
    ASSERT_EQ(1, window.PumpWait(kRunTimeoutMs));
    const auto calls = interpreter->Calls();
    EXPECT_NE(
        std::find(calls.begin(), calls.end(), "HardwareError(Current overload on supply 2. Measured current = 900 mA)"),
        calls.end());
    EXPECT_EQ("Abort", calls.back());
    EXPECT_EQ(VelRequestAbortBoard, posted.at(0).lParam);
}

// An overload reported just before a wait still makes that wait return aborted, and the run stops
// before "never.tst".
TEST_F(AbortAndClose, OverloadJustBeforeAWaitStillEndsIt) {
    interpreter->SetScript("late.tst", {kScriptStop, [this](TTestExecuter& e) {
                                            e.OnSupplyOverload(1, 700);
                                            waitResult = e.WaitMs(kLongWaitMs);
                                        }});
    ASSERT_EQ(1, engine->ExecuteTests({.scripts = {u"late.tst", u"never.tst"}}));
    ASSERT_TRUE(host.WaitFinished(1));
    EXPECT_EQ(kWaitAborted, waitResult.load());
    for (const ParseCall& call : interpreter->Parses()) EXPECT_NE("never.tst", call.path);
}

// With no run active, board placement and cover notices neither log a line nor reach the
// interpreter.
TEST_F(AbortAndClose, BoardNoticesOutsideARunLogNothing) {
    const size_t before = host.Lines().size();
    engine->OnBoardPlaced(false);
    engine->OnBoardPlaced(true);
    engine->OnCoverOpened();
    EXPECT_EQ(before, host.Lines().size());
    EXPECT_TRUE(interpreter->Calls().empty());
}

}  // namespace
}  // namespace calvex::test
