// End to end through the exports on the standalone driver: a host with its
// own GUI thread, the engine's worker and the requests between them.
#include <gtest/gtest.h>

#include "ExportsFixture.h"
#include "GuiThreadHost.h"

namespace calvex::test {
namespace {

platform::Event debugShown{false, false};
std::string debugThread;
std::string debugText;

class GuiHost : public ExportsFixture {
protected:
    void SetUp() override {
        ExportsFixture::SetUp();
        handle = OpenEngine(host.Window());
        ASSERT_NE(nullptr, handle);
        // Attach comes after open, so from here the GUI thread hands each window message to this
        // engine.
        host.Attach(handle);
        velSetDebugFn(handle, [](const char16_t* file, int line, int state) {
            debugThread = platform::ThreadName();
            debugText = platform::ToUtf8(file) + ":" + std::to_string(line) + ":" + std::to_string(state);
            debugShown.Set();
        });
    }
    void TearDown() override {
        // Detaching first means no hand-over to the handle is under way when velClose runs.
        host.Attach(nullptr);
        velClose(handle);
        ExportsFixture::TearDown();
    }

    GuiThreadHost host{LinkedApi()};
    VelHandle handle = nullptr;
};

TEST_F(GuiHost, RequestsRunOnTheGuiThreadAndRunCallbacksOnTheWorker) {
    std::atomic<int> answer{0};
    debugShown.Reset();
    // The worker blocks in AskHost until an answer is set. It then posts a debug notice with state
    // 3, which needs no answer.
    interpreter->SetScript("ask.tst", {kScriptOk, [&](TTestExecuter& e) {
                                           answer = e.AskHost(VelRequestQuestion);
                                           e.PostDebugNotice(u"ask.tst", 0, 3);
                                       }});
    const char16_t* scripts[] = {u"ask.tst"};
    ASSERT_EQ(1, velExecuteTests(handle, u"", u"", u"", scripts, 1, 0, 0));
    // requestHandled shows the GUI thread has handled the question, so the answer below cannot
    // come before the request.
    ASSERT_TRUE(interpreter->requestHandled.Wait(5000));
    // Answers the way the dialog's OK would, which releases AskHost with kWaitAnswer1.
    static_cast<TTestExecuter*>(handle)->SetAnswerEvent(1);  // the dialog's OK
    ASSERT_TRUE(recorder.WaitFinished(1));
    EXPECT_EQ(kWaitAnswer1, answer.load());
    EXPECT_EQ((std::vector<std::string>{"GUI"}), interpreter->RequestThreads());
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 4}, {0, 0}}), recorder.Statuses());
    // Marker and verdict lines must be written on the worker thread, named "Test Executer", never
    // on the GUI thread.
    for (const LogLine& line : recorder.Lines()) {
        if (line.kind != VelLogMarker && line.kind != VelLogVerdict) continue;
        EXPECT_EQ("Test Executer", line.thread) << line.text;
    }
    // The end-of-script notice needs no answer; it reaches the editor too.
    ASSERT_TRUE(debugShown.Wait(5000));
    EXPECT_EQ("GUI", debugThread);
    EXPECT_EQ("ask.tst:0:3", debugText);
}

TEST_F(GuiHost, BreakpointStopReachesTheDebugCallbackOnTheGuiThread) {
    std::atomic<int> resumed{0};
    debugShown.Reset();
    // StopAtBreakpoint returns how the worker was resumed, and this test expects kWaitContinue.
    interpreter->SetScript("bp.tst", {kScriptOk, [&](TTestExecuter& e) { resumed = e.StopAtBreakpoint(u"bp.tst", 7); }});
    const char16_t* scripts[] = {u"bp.tst"};
    ASSERT_EQ(1, velExecuteTests(handle, u"", u"", u"", scripts, 1, 0, 0));
    // The worker waits until the editor resumes it, after the stop was shown.
    ASSERT_TRUE(debugShown.Wait(5000));
    EXPECT_EQ("GUI", debugThread);
    // A breakpoint stop reaches the debug callback with state 2, where the end-of-script notice
    // used 3.
    EXPECT_EQ("bp.tst:7:2", debugText);
    // While stopped the run still counts as busy, until velDebugger continues it.
    EXPECT_TRUE(static_cast<TTestExecuter*>(handle)->IsBusy());
    velDebugger(handle, VelDebugContinue, u"", 0);
    ASSERT_TRUE(recorder.WaitFinished(1));
    EXPECT_EQ(kWaitContinue, resumed.load());
}

TEST_F(GuiHost, CloseDuringAQuestionEndsTheWait) {
    std::atomic<int> answer{0};
    interpreter->SetScript("ask.tst", {kScriptOk, [&](TTestExecuter& e) { answer = e.AskHost(VelRequestQuestion); }});
    const char16_t* scripts[] = {u"ask.tst"};
    ASSERT_EQ(1, velExecuteTests(handle, u"", u"", u"", scripts, 1, 0, 0));
    // The worker is now blocked in AskHost, waiting for an answer that never comes.
    ASSERT_TRUE(interpreter->requestHandled.Wait(5000));
    host.Attach(nullptr);
    velClose(handle);
    // With handle null, the velClose in TearDown gets the null handle, which does nothing.
    handle = nullptr;
    // Closing the engine ends the wait with kWaitAborted, and "Calvex deleted" is the last line
    // logged.
    EXPECT_EQ(kWaitAborted, answer.load());
    EXPECT_EQ("Calvex deleted", recorder.Texts(0).back());
}

}  // namespace
}  // namespace calvex::test
