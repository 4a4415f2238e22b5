// IScriptHost: what the interpreter and the statements need of the engine
// that runs them: the test log, the waits of the worker thread, the
// requests to the host's GUI thread and the unit's identity. The host's
// TTestExecuter implements it; the interpreter never sees the executer.
#pragma once

#include <cstdint>
#include <string>

namespace calvex {

// Results of the worker's waits.
enum TWaitResult : int {
    kWaitAborted = 1,
    kWaitElapsed = 2,
    kWaitAnswer1 = 5,
    kWaitAnswer2 = 6,
    kWaitAnswer3 = 7,
    kWaitContinue = 8,
};

class IScriptHost {
public:
    virtual ~IScriptHost() = default;

    // ---- The test log (any thread) ----
    // Kind 2 lines get the stamp of the milliseconds since the test start;
    // `tick` 0 means now.
    virtual void WriteLogLine(const std::u16string& text, int32_t kind, int32_t value, uint32_t tick) = 0;

    // ---- Waits of the worker thread: a TWaitResult ----
    virtual int WaitMs(uint32_t ms) = 0;
    // Posts a dialog request and waits for its answer: 5, 6, 7 or 1.
    virtual int AskHost(int code) = 0;
    // Posts the breakpoint stop and waits for the debugger's go: 8 or 1.
    virtual int StopAtBreakpoint(const std::u16string& file, int line) = 0;
    // GUI thread: a dialog's answer n = 1, 2, 3 ends AskHost.
    virtual void SetAnswerEvent(int n) = 0;

    // ---- Requests and calls to the host (worker thread) ----
    // Posts request `code` to the host window.
    virtual bool PostToHost(intptr_t code) = 0;
    virtual bool PostDebugNotice(const std::u16string& file, int line, int state) = 0;
    virtual int CallRepair(const std::u16string& text, int value) = 0;
    virtual int CallKeyValue(const std::u16string& a, const std::u16string& b, const std::u16string& c, int n,
                             const std::u16string& d, const std::u16string& e) = 0;
    virtual int CallSetActiveBoard(int board) = 0;

    // ---- The run and the unit under test ----
    // No test of the run so far has failed.
    virtual bool PreviousTestsPassed() const = 0;
    virtual std::u16string GetUutType() const = 0;
    virtual std::u16string GetSerialNumberText() const = 0;
    virtual std::u16string GetSnPrefix() const = 0;
    virtual std::u16string GetSnCounter() const = 0;
    virtual std::u16string GetSnSuffix() const = 0;
    virtual int32_t GetBoardPosition() const = 0;
    virtual int32_t GetUutNr() const = 0;
    virtual int32_t GetNumOfUuts() const = 0;
    virtual std::u16string GetHexFileOfSlot(int32_t slot) = 0;
};

}  // namespace calvex
