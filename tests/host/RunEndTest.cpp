// How an abort meets a run at each of its moments, and what a run takes
// over from the host when it starts rather than when it is queued.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <ostream>
#include <stdexcept>

#include "EngineFixture.h"
#include "host/TesterHardware.h"
#include "platform/Text.h"

namespace calvex::test {
namespace {

constexpr const char* kRemainingNotExecuted = "Remaining tests are not executed!";

class RunEnd : public EngineFixture {
protected:
    bool Logged(const std::string& text) {
        const auto lines = host.Texts();
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }
};

TEST_F(RunEnd, AbortDuringThePreparationFailsTheRunThatTestedNothing) {
    interpreter->SetScript("prep.tst", {kScriptOk, [](TTestExecuter& e) { e.Abort(); }});
    RunAndWait({u"one.tst"}, false, false, u"prep.tst");
    EXPECT_EQ(1, host.Finished().at(0).first);
    EXPECT_TRUE(Logged(kRemainingNotExecuted));
    EXPECT_TRUE(host.Statuses().empty());
}

// The worker is still finishing an aborted run (its script ignores the
// abort) when the host queues the next run and aborts that one too.
TEST_F(RunEnd, RunAbortedBeforeTheWorkerTookItStillFinishesOnce) {
    platform::Event inside{true, false}, release{true, false};
    interpreter->SetScript("slow.tst", {kScriptOk, [&](TTestExecuter&) {
                                            inside.Set();
                                            release.Wait(kRunTimeoutMs);
                                        }});
    ASSERT_EQ(1, engine->ExecuteTests({.scripts = {u"slow.tst"}}));
    ASSERT_TRUE(inside.Wait(kRunTimeoutMs));
    engine->Abort();
    ASSERT_EQ(1, engine->ExecuteTests({.scripts = {u"queued.tst"}}));
    engine->Abort();
    release.Set();
    ASSERT_TRUE(host.WaitFinished(2));
    EXPECT_EQ(1, host.Finished().at(1).first);
    for (const ParseCall& call : interpreter->Parses()) EXPECT_NE("queued.tst", call.path);
    EXPECT_FALSE(host.WaitFinished(3, 100));
    EXPECT_FALSE(engine->IsBusy());
}

// Whenever the abort comes (before the worker takes the run, during the
// preparation, at the breakpoint), the run ends, once, and never passes.
TEST_F(RunEnd, AbortAtAnyMomentEndsTheRunAsFailed) {
    interpreter->SetScript("prep.tst", {kScriptOk, {}});
    interpreter->SetScript("bad.tst", {kScriptFailed, [](TTestExecuter& e) { e.StopAtBreakpoint(u"bad.tst", 1); }});
    constexpr size_t kTries = 200;
    for (size_t i = 1; i <= kTries; ++i) {
        ASSERT_EQ(1, engine->ExecuteTests({.preparation = u"prep.tst", .scripts = {u"bad.tst"}}));
        engine->Abort();
        ASSERT_TRUE(host.WaitFinished(i)) << "try " << i;
        ASSERT_EQ(1, host.Finished().back().first) << "try " << i;
    }
    EXPECT_FALSE(host.WaitFinished(kTries + 1, 100));
}

TEST_F(RunEnd, CoverStopOfTheRunHoldsForItsPreparation) {
    interpreter->SetScript("prep.tst", {kScriptOk, [](TTestExecuter& e) { e.OnCoverOpened(); }});
    ASSERT_EQ(1, engine->ExecuteTests({.coverStop = true, .preparation = u"prep.tst", .scripts = {u"one.tst"}}));
    ASSERT_TRUE(host.WaitFinished(1));
    const auto calls = interpreter->Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "HardwareError(The cover is opened)"), calls.end());
}

TEST_F(RunEnd, StoppedRunForgetsItsAbortBeforeTheNextPreparation) {
    engine->Abort();
    RunAndWait({u"one.tst"}, false, false, u"prep.tst");
    const auto calls = interpreter->Calls();
    const auto begin = std::find(calls.begin(), calls.end(), "BeginRun");
    ASSERT_NE(begin, calls.end());
    EXPECT_EQ(calls.end(), std::find(begin, calls.end(), "Abort"));
    EXPECT_EQ(0, host.Finished().at(0).first);
}

// With no window to take the request, a dialog or breakpoint wait still
// waits: only the abort ends it.
TEST_F(RunEnd, LostPostDoesNotEndTheWait) {
    platform::WindowHandle closed = 0;
    {
        platform::PumpWindow gone([](const platform::WindowMsg&) {});
        closed = gone.Handle();
    }
    engine.reset();
    engine = std::make_unique<TTestExecuter>(configuration_, false, ScriptedInterpreterFactory(interpreter), clock);
    ASSERT_TRUE(engine->Start(closed, HostRecorder::Callbacks()));
    std::atomic<bool> abortSent{false}, endedByAbort{false};
    platform::Event asking{true, false};
    interpreter->SetScript("ask.tst", {kScriptOk, [&](TTestExecuter& e) {
                                           asking.Set();
                                           e.AskHost(VelRequestQuestion);
                                           endedByAbort = abortSent.load();
                                       }});
    ASSERT_EQ(1, engine->ExecuteTests({.scripts = {u"ask.tst"}}));
    ASSERT_TRUE(asking.Wait(kRunTimeoutMs));
    abortSent = true;
    engine->Abort();
    ASSERT_TRUE(host.WaitFinished(1));
    EXPECT_TRUE(endedByAbort.load());
}

TEST_F(RunEnd, ExceptionFailsTheRunAndTheNextRunRuns) {
    interpreter->SetScript("bad.tst", {kScriptOk, [](TTestExecuter&) { throw std::runtime_error("not a number"); }});
    RunAndWait({u"bad.tst", u"never.tst"});
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 4}, {0, 1}}), host.Statuses());
    EXPECT_EQ(1, host.Finished().at(0).first);
    EXPECT_EQ("Internal error: not a number", host.Texts(1).back());
    ASSERT_EQ(1, engine->ExecuteTests({.scripts = {u"good.tst"}}));
    ASSERT_TRUE(host.WaitFinished(2));
    EXPECT_EQ(0, host.Finished().at(1).first);
}

// ---- However a test run ends, its run is closed before the host hears of it ----

struct RunEndWay {
    const char* name;
    int result;               // the test script's result
    bool throws;              // the test script throws
    bool throwsAtEveryClose;  // closing the run's channels throws, in its failure's handling too
    bool aborts;              // the test script aborts the run
    const char* preparation;
    // The script that does the above, when not the test or its preparation.
    const char* around = "";
    bool verdictThrows = false;  // the host's script-status callback throws at every script's verdict
};

void PrintTo(const RunEndWay& c, std::ostream* os) { *os << c.name; }

class ClosedRunEnd : public RunEnd, public ::testing::WithParamInterface<RunEndWay> {};

// Open while its script runs (the control), closed once OnFinished came: an
// automatic serial-field packet never outlives its run.
TEST_P(ClosedRunEnd, LeavesNoRunOpen) {
    const RunEndWay& c = GetParam();
    std::atomic<bool> openInside{false};
    const auto script = [&](TTestExecuter& e) {
        openInside = e.Hardware()->Driver()->RunIsOpen();
        if (c.aborts) e.Abort();
        if (c.throws) throw std::runtime_error("not a number");
    };
    if (c.throwsAtEveryClose) interpreter->onRunClosing = [](TTestExecuter&) { throw std::runtime_error("closing"); };
    if (c.verdictThrows)
        host.SetScriptStatusHook([](int, int status) {
            if (status != VelScriptStarted) throw std::runtime_error("verdict");
        });
    const std::string actor = c.around[0] ? c.around : c.preparation[0] ? "prep.tst" : "one.tst";
    interpreter->SetScript(actor, {c.result, script});
    const std::u16string around = platform::ToUtf16(c.around);
    RunAndWait({u"one.tst"}, false, false, platform::ToUtf16(c.preparation), around == u"pre.tst" ? around : u"",
               around == u"post.tst" ? around : u"");
    interpreter->onRunClosing = nullptr;
    host.SetScriptStatusHook(nullptr);
    EXPECT_TRUE(openInside.load()) << "the run was not open while its script ran";
    EXPECT_FALSE(engine->Hardware()->Driver()->RunIsOpen()) << "the run was left open after it ended";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ClosedRunEnd,
    ::testing::Values(
        RunEndWay{"Passes", kScriptOk, false, false, false, ""},
        RunEndWay{"FailsATest", kScriptFailed, false, false, false, ""},
        RunEndWay{"IsAborted", kScriptOk, false, false, true, ""},
        RunEndWay{"ThrowsInItsScript", kScriptOk, true, false, false, ""},
        RunEndWay{"ThrowsAtEveryClose", kScriptOk, false, true, false, ""},
        RunEndWay{"FailsItsPreparation", kScriptFailed, false, false, false, "prep.tst"},
        RunEndWay{"ItsPreparationThrows", kScriptOk, true, false, false, "prep.tst"},
        RunEndWay{"ItsPreparationAndEveryCloseThrow", kScriptOk, true, true, false, "prep.tst"},
        RunEndWay{"FailsItsPreparationAndThrowsAtEveryClose", kScriptFailed, false, true, false, "prep.tst"},
        RunEndWay{"ThrowsInItsScriptAndAtEveryClose", kScriptOk, true, true, false, ""},
        RunEndWay{"IsAbortedAndThrowsAtEveryClose", kScriptOk, false, true, true, ""},
        RunEndWay{"ItsPreambleAndEveryCloseThrow", kScriptOk, true, true, false, "", "pre.tst"},
        RunEndWay{"ItsPostambleAndEveryCloseThrow", kScriptOk, true, true, false, "", "post.tst"},
        RunEndWay{"TheHostThrowsAtEveryVerdict", kScriptOk, false, false, false, "", "", true},
        RunEndWay{"TheHostThrowsAtEveryVerdictAndEveryClose", kScriptOk, false, true, false, "", "", true}),
    [](const ::testing::TestParamInfo<RunEndWay>& info) { return std::string(info.param.name); });

// ---- An interruption of the board belongs to the run it came in ----

enum class FirstRun { kTests, kMapCommands };
enum class Moment { kInAScript, kAsTheRunCloses };

struct Interruption {
    const char* what;
    FirstRun first;
    Moment moment;
    int firstResult;  // OnFinished of a first test run
};

void PrintTo(const Interruption& c, std::ostream* os) { *os << c.what; }

class InterruptionOfARun : public RunEnd, public ::testing::WithParamInterface<Interruption> {};

// The first run meets the interruption; the run after it tests a good
// board and passes.
TEST_P(InterruptionOfARun, StaysWithItsRun) {
    const Interruption& c = GetParam();
    const auto interrupt = [](TTestExecuter& e) { e.OnBoardInterrupted(u"Test head QTX80B (tty0): lost"); };
    if (c.moment == Moment::kInAScript)
        interpreter->SetScript("first.tst", {kScriptOk, interrupt});
    else
        interpreter->onRunClosing = interrupt;
    if (c.first == FirstRun::kTests) {
        RunAndWait({u"first.tst"});
        EXPECT_EQ(c.firstResult, host.Finished().at(0).first);
    } else {
        ASSERT_EQ(1, engine->ExecuteMapCommands(u"first.tst", u"map.tst"));
        ASSERT_TRUE(interpreter->runClosed.Wait(kRunTimeoutMs));
    }
    interpreter->onRunClosing = nullptr;
    EXPECT_TRUE(Logged("Test head QTX80B (tty0): lost"));
    const size_t finished = host.Finished().size();
    ASSERT_EQ(1, engine->ExecuteTests({.scripts = {u"good.tst"}}));
    ASSERT_TRUE(host.WaitFinished(finished + 1));
    EXPECT_EQ(0, host.Finished().back().first);
    EXPECT_EQ(VelScriptPassed, host.Statuses().back().second);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, InterruptionOfARun,
    ::testing::Values(Interruption{"TestRunDuringItsTest", FirstRun::kTests, Moment::kInAScript, 1},
                      Interruption{"TestRunAfterItsLastTest", FirstRun::kTests, Moment::kAsTheRunCloses, 1},
                      Interruption{"MapCommandsDuringTheirScript", FirstRun::kMapCommands, Moment::kInAScript, 0},
                      Interruption{"MapCommandsAsTheyClose", FirstRun::kMapCommands, Moment::kAsTheRunCloses, 0}),
    [](const ::testing::TestParamInfo<Interruption>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace calvex::test
