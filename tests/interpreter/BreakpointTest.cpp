/*
 * Drives breakpoints through velDebugger against line-per-statement scripts, checking the stop
 * notices DebugRecorder collects and the lines StatementTrace records. Each test sets its
 * breakpoints first, launches the run with Start, resumes with command 0 or aborts, then waits for
 * the host's finished notice. Notices pile up over the whole test, so StopNumber takes a running
 * total, not a per-stop index.
 */
#include "InterpreterFixture.h"

namespace calvex::test {
namespace {

class BreakpointTest : public InterpreterFixture {
protected:
    // Unlike the fixture's Run, this returns without waiting for the run to end, so the test can
    // meet the worker while it is stopped at a breakpoint.
    void Start(const std::u16string& script) {
        script_ = script;
        const char16_t* scripts[] = {script_.c_str()};
        ASSERT_EQ(1, velExecuteTests(handle, u"", u"", u"", scripts, 1, 0, 0));
    }
    // Waits for the next stop notice (the count-th notice in all).
    DebugNotice StopNumber(size_t count) {
        const auto notices = debug.WaitFor(count);
        EXPECT_EQ(notices.size(), count);
        // If the wait timed out with no notice, a default notice is returned so the caller's
        // checks fail instead of reading past the end.
        return notices.empty() ? DebugNotice{} : notices.back();
    }
    std::u16string script_;
};

TEST_F(BreakpointTest, StopsBeforeTheLineUntilContinued) {
    // Only the file name counts, in any case, from any folder.
    velDebugger(handle, 2, u"C:\\other\\folder\\STOP.TDL", 2);
    Start(Script("Stop.tdl", "ok\nok\nok\n"));
    const DebugNotice stop = StopNumber(1);
    EXPECT_EQ(stop.file, "Stop.tdl");
    EXPECT_EQ(stop.line, 2);
    EXPECT_EQ(stop.state, 2);
    EXPECT_EQ(stop.thread, "GUI");
    EXPECT_EQ(trace.Lines(), (std::vector<int>{1}));
    velDebugger(handle, 0, u"", 0);
    ASSERT_TRUE(host.WaitFinished(1));
    EXPECT_EQ(trace.Lines(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(host.Finished().back().first, 0);
    // The second notice is the end-of-script notice, state 3, posted after the resume.
    EXPECT_EQ(StopNumber(2).state, 3);
}

TEST_F(BreakpointTest, AbortWhileStoppedEndsTheRun) {
    velDebugger(handle, 2, u"stop.tdl", 2);
    Start(Script("stop.tdl", "ok\nok\nok\n"));
    StopNumber(1);
    velAbort(handle);
    ASSERT_TRUE(host.WaitFinished(1));
    EXPECT_EQ(trace.Lines(), (std::vector<int>{1}));
    // Aborting while stopped gives verdict 1 and runs no further line.
    EXPECT_EQ(host.Finished().back().first, 1);
}

TEST_F(BreakpointTest, ABreakpointInALoopStopsOnEveryPass) {
    velDebugger(handle, 2, u"loop.tdl", 2);
    Start(Script("loop.tdl", "loop 3\nok\n"));
    for (size_t pass = 1; pass <= 3; ++pass) {
        EXPECT_EQ(StopNumber(pass).line, 2);
        EXPECT_EQ(trace.Lines().size(), pass - 1);
        velDebugger(handle, 0, u"", 0);
    }
    ASSERT_TRUE(host.WaitFinished(1));
    EXPECT_EQ(trace.Lines(), (std::vector<int>{2, 2, 2}));
}

TEST_F(BreakpointTest, RemovedClearedOrOtherCommandsDoNotStop) {
    velDebugger(handle, 2, u"a.tdl", 1);
    velDebugger(handle, 2, u"a.tdl", 2);
    velDebugger(handle, 3, u"ignored.tdl", 1);  // the file is not looked at
    velDebugger(handle, 3, u"a.tdl", 7);        // not in the list
    velDebugger(handle, 1, u"a.tdl", 3);        // not a breakpoint command
    Start(Script("a.tdl", "ok\nok\nok\n"));
    EXPECT_EQ(StopNumber(1).line, 2);
    velDebugger(handle, 4, u"", 0);
    velDebugger(handle, 0, u"", 0);
    ASSERT_TRUE(host.WaitFinished(1));
    Run(Script("a.tdl", "ok\nok\nok\n"), 2);
    EXPECT_EQ(trace.Lines(), (std::vector<int>{1, 2, 3, 1, 2, 3}));
    for (const DebugNotice& notice : debug.WaitFor(3)) EXPECT_TRUE(notice.state == 3 || notice.line == 2);
}

TEST_F(BreakpointTest, SecondFileTakesOverTheLines) {
    velDebugger(handle, 2, u"first.tdl", 2);
    velDebugger(handle, 2, u"second.tdl", 3);
    Start(Script("second.tdl", "ok\nok\nok\n"));
    EXPECT_EQ(StopNumber(1).line, 2);
    velDebugger(handle, 0, u"", 0);
    EXPECT_EQ(StopNumber(2).line, 3);
    velDebugger(handle, 0, u"", 0);
    ASSERT_TRUE(host.WaitFinished(1));
}

}  // namespace
}  // namespace calvex::test
