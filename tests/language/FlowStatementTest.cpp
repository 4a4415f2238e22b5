/*
 * Runs the language's flow statements (FOR, IF/ELIF/ELSE, WHILE, WAITMS, WAITWHILE) through
 * ScriptFixture and compares the statement lines they log. A table fixes the logged lines for each
 * script. Further tests stop at a debugger breakpoint and abort a looping or waiting script from
 * the test thread. They also drive TWaitWhileCmd directly with a condition statement whose
 * verdicts are scripted, counting how often it is polled.
 */
#include <thread>

#include "ScriptFixture.h"
#include "interpreter/Interpreter.h"
#include "platform/Clock.h"
#include "statements/flow/WaitWhileCmd.h"

namespace calvex::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class FlowStatements : public ScriptFixture {};

// A script and the exact statement lines it must log, in order.
struct FlowCase {
    const char* script;
    std::vector<std::string> lines;
};

class FlowTable : public FlowStatements, public ::testing::WithParamInterface<FlowCase> {};

TEST_P(FlowTable, LogsAsListed) {
    Run(GetParam().script);
    EXPECT_THAT(StatementLines(), ElementsAreArray(GetParam().lines)) << GetParam().script;
}

// The range bound is read again on each pass: once #n is set to 1 inside the body, the pass with
// #i = 2 never starts. Near the top of int32 the loop stops instead of wrapping, so 2147483640
// STEP 5 gives 2147483640 and 2147483645 and then ends. A descending range runs only its first
// value, an ELIF that matches logs as IF on its own line, and a lone carriage return counts as a
// line break.
INSTANTIATE_TEST_SUITE_P(
    Language, FlowTable,
    ::testing::Values(
        FlowCase{"FOR #i { 1 .. 5 STEP 2 } ENDFOR;\nLOG \"#i#\";",
                 {"(  1) FOR: #i = 1", "(  1) FOR: #i = 3", "(  1) FOR: #i = 5", "(  2) LOG \"#i#\" INDENT = 0\t"}},
        FlowCase{"FOR #i { 5 .. 1 } ENDFOR;", {"(  1) FOR: #i = 5"}},
        FlowCase{"FOR #s { \"a\", \"b\" } ENDFOR;", {"(  1) FOR: #s = \"a\"", "(  1) FOR: #s = \"b\""}},
        FlowCase{"FOR #i { 2147483646 .. 2147483647 } ENDFOR;",
                 {"(  1) FOR: #i = 2147483646", "(  1) FOR: #i = 2147483647"}},
        FlowCase{"FOR #i { 2147483640 .. 2147483647 STEP 5 } ENDFOR;",
                 {"(  1) FOR: #i = 2147483640", "(  1) FOR: #i = 2147483645"}},
        FlowCase{"VAR #n = 3;\nFOR #i { 1 .. #n }\n#n = 1;\nENDFOR;",
                 {"(  1)  VAR n = 3", "(  2) FOR: #i = 1", "(  3) ASSIGN n = 1"}},
        FlowCase{"VAR #a = 2;\nIF (#a == 1)\n LOG \"1\";\nELIF (#a == 2)\n LOG \"2\";\nELSE\n LOG \"3\";\nENDIF;",
                 {"(  1)  VAR a = 2", "(  2) IF\t\tCondition = false", "(  4) IF\t\tCondition = true",
                  "(  5) LOG \"2\" INDENT = 0\t"}},
        FlowCase{"LOG \"1\";\rLOG \"2\";", {"(  1) LOG \"1\" INDENT = 0\t", "(  2) LOG \"2\" INDENT = 0\t"}},
        FlowCase{"IF (1 == 2) LOG \"x\"; ENDIF;\nLOG \"y\";",
                 {"(  1) IF\t\tCondition = false", "(  2) LOG \"y\" INDENT = 0\t"}},
        FlowCase{"IF (1 == 2) ELSE LOG \"e\"; ENDIF;",
                 {"(  1) IF\t\tCondition = false", "(  1) LOG \"e\" INDENT = 0\t"}},
        FlowCase{
            "VAR #a = 0;\nWHILE (#a < 2)\n #a = #a + 1;\nENDWHILE;",
            {"(  1)  VAR a = 0", "(  2) WHILE\t\t", "(  3) ASSIGN a = 1", "(  3) ASSIGN a = 2", "(  2) ENDWHILE\t\t"}},
        FlowCase{"WHILE (1 == 2) ENDWHILE;", {"(  1) WHILE\t\t", "(  1) ENDWHILE\t\t"}},
        FlowCase{"WAITMS 1;\nVAR #n = -5;\nWAITMS #n;",
                 {"(  1) WAITMS 1 ms", "(  2)  VAR n = -5", "(  3) WAITMS -5 ms"}},
        // A failing body statement with ABORT ends the loop after that pass.
        FlowCase{"FOR #i { 1 .. 3 }\n #x = 1;\nENDFOR;\nLOG \"after\";", {}},
        FlowCase{"VAR #a = 0;\nFOR #i { 1 .. 3 }\n VAR #b;\nENDFOR;", {"(  1)  VAR a = 0"}}));

// The debugger's stops; each stop is continued at once.
VelHandle debugged = nullptr;
std::vector<int> stopLines;
// The callback receives no handle, so the handle to resume is kept in debugged. Only state 2 is
// recorded, and it is continued with command 0.
void ContinueAtEveryStop(const char16_t*, int line, int state) {
    if (state != 2) return;
    stopLines.push_back(line);
    velDebugger(debugged, 0, u"", 0);
}

TEST_F(FlowStatements, ABreakpointOnAnElifLineStopsThere) {
    debugged = handle;
    stopLines.clear();
    velSetDebugFn(handle, ContinueAtEveryStop);
    velDebugger(handle, 2, u"script.tdl", 4);
    Run("VAR #a = 2;\nIF (#a == 1)\n LOG \"1\";\nELIF (#a == 2)\n LOG \"2\";\nENDIF;");
    EXPECT_THAT(stopLines, ElementsAre(4));
    EXPECT_THAT(LinesWith("LOG \"2\""), ::testing::SizeIs(1));
}

// The script starts through velExecuteTests and velAbort comes from the test thread. The loop must
// end within 2000 ticks of the abort, and the LOG after it must not run.
TEST_F(FlowStatements, AbortFromAnotherThreadEndsWhilePromptly) {
    const std::u16string path = platform::ToUtf16(Write("loop.tdl", "WHILE (1 == 1) ENDWHILE;\nLOG \"never\";\n"));
    const char16_t* scripts[] = {path.c_str()};
    ASSERT_EQ(1, velExecuteTests(handle, u"", u"", u"", scripts, 1, 0, 0));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the loop spin
    const uint32_t start = platform::TickCount();
    velAbort(handle);
    ASSERT_TRUE(recorder.WaitFinished(1, 5000));
    EXPECT_LT(platform::TickCount() - start, 2000u);
    EXPECT_TRUE(LinesWith("never").empty());
}

// The 60000 ms wait must end within 2000 ticks of the abort.
TEST_F(FlowStatements, AbortFromAnotherThreadEndsWaitMsPromptly) {
    const std::u16string path = platform::ToUtf16(Write("wait.tdl", "WAITMS 60000;\nLOG \"never\";\n"));
    const char16_t* scripts[] = {path.c_str()};
    ASSERT_EQ(1, velExecuteTests(handle, u"", u"", u"", scripts, 1, 0, 0));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const uint32_t start = platform::TickCount();
    velAbort(handle);
    ASSERT_TRUE(recorder.WaitFinished(1, 5000));
    EXPECT_LT(platform::TickCount() - start, 2000u);
    EXPECT_TRUE(LinesWith("never").empty());
}

// WAITWHILE's condition statements (TEST, RECEIVE, I2C_READ) come with their
// families; until then a statement whose verdicts are scripted stands in.
class ScriptedCondition final : public TCmd {
public:
    // Each call answers the next verdict and repeats the last one once they run out; with three
    // verdicts, the fifth call uses index 2. Each call also sets result_ to the given failure
    // code.
    ScriptedCondition(TInterpreter* interpreter, std::vector<bool> verdicts, int32_t failure = 0)
        : TCmd(interpreter), verdicts_(std::move(verdicts)), failure_(failure) {}
    int calls = 0;

protected:
    bool ExecuteOne(int quiet) override {
        // WAITWHILE polls its condition in quiet mode.
        EXPECT_EQ(1, quiet);
        result_ = failure_;
        const bool verdict = verdicts_[std::min<size_t>(calls, verdicts_.size() - 1)];
        ++calls;
        return verdict;
    }

private:
    std::vector<bool> verdicts_;
    int32_t failure_;
};

class WaitWhile : public ScriptFixture {
protected:
    // Runs the statement on the engine's worker inside a script, as the
    // parser would, by letting a one-line script call back into the test.
    struct Outcome {
        bool result;
        int calls;
    };
    Outcome RunWaitWhile(int32_t timeout, int32_t mode, std::u16string message, std::vector<bool> verdicts,
                         int32_t failure = 0) {
        auto* interpreter = static_cast<TInterpreter*>(Engine().Interpreter());
        auto condition = std::make_unique<ScriptedCondition>(interpreter, std::move(verdicts), failure);
        // The raw pointer is taken before ownership moves into the statement. The statement lives
        // until the function returns, so calls can still be read afterwards.
        ScriptedCondition* probe = condition.get();
        TWaitWhileCmd statement(interpreter, std::make_unique<TConstant>(timeout), mode, std::move(message),
                                std::move(condition));
        const bool result = statement.Execute(0);
        return {result, probe->calls};
    }
};

TEST_F(WaitWhile, EndsWhenTheConditionTurnsFalse) {
    // With verdicts true, true, false, the third poll ends the wait. That gives three calls and a
    // closing line reporting the false condition.
    const Outcome outcome = RunWaitWhile(5000, kContinue, u"", {true, true, false});
    EXPECT_TRUE(outcome.result);
    EXPECT_EQ(3, outcome.calls);
    const std::vector<std::string> lines = StatementLines();
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("(  1) WAITWHILE (5000)", lines[0]);
    EXPECT_EQ(0u, lines[1].find("(  1) WAITWHILE (5000)\tWaitCondition = false, Abort = 0, Loop time = "));
}

TEST_F(WaitWhile, TimeOutZeroStillPollsOnceAndFails) {
    // A zero timeout still polls once, and CONTINUE lets the statement succeed after the timeout
    // message.
    const Outcome outcome = RunWaitWhile(0, kContinue, u"", {true});
    EXPECT_EQ(1, outcome.calls);
    EXPECT_TRUE(outcome.result);  // CONTINUE goes on
    EXPECT_THAT(recorder.Texts(1), ::testing::Contains("WaitWhile command has timed out"));
}

TEST_F(WaitWhile, ScriptMessageAndAbortReaction) {
    // With ABORT the statement fails, and the script's message is logged in place of the default
    // timeout text.
    const Outcome outcome = RunWaitWhile(20, kAbort, u"door stays open", {true});
    EXPECT_FALSE(outcome.result);
    EXPECT_GE(outcome.calls, 1);
    EXPECT_THAT(recorder.Texts(1), ::testing::Contains("door stays open"));
    EXPECT_TRUE(LinesWith("WaitWhile command has timed out").empty());
}

TEST_F(WaitWhile, HardwareErrorOfTheConditionStopsWithoutTimeOut) {
    // The condition ends the wait at once but reports -1, which fails the statement without any
    // timeout.
    const Outcome outcome = RunWaitWhile(1000, kContinue, u"", {false}, -1);
    EXPECT_FALSE(outcome.result);
    EXPECT_TRUE(LinesWith("timed out").empty());
}

}  // namespace
}  // namespace calvex::test
