// TTestExecuter: the engine object behind a host handle. Its worker thread
// "Test Executer" runs the stored runs script by script through the
// interpreter, while the exports only store a run and wake the worker. It
// writes the test log through the host's callbacks, turns driver notices
// into status reports and run-stopping errors, carries the interpreter's
// requests to the host's GUI thread and provides the worker's waits.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "calvex/Calvex.h"
#include "host/EngineClock.h"
#include "host/HardwareListener.h"
#include "host/HostErrorBoxes.h"
#include "host/InterpreterFactory.h"
#include "host/RunRequest.h"
#include "host/TesterHardware.h"
#include "interpreter/ScriptHost.h"
#include "platform/Event.h"

namespace calvex {

struct THostCallbacks {
    VelFinishedFn onFinished = nullptr;
    VelScriptStatusFn onScriptStatus = nullptr;
    VelLogLineFn onLogLine = nullptr;
    VelStatusFn onStatus = nullptr;
    VelProgressFn onProgress = nullptr;
};

class TTestExecuter final : public IHardwareListener, public IScriptHost {
public:
    TTestExecuter(TesterConfigEntry* configuration, bool fixture, InterpreterFactory factory,
                  std::shared_ptr<const TEngineClock> clock = std::make_shared<TEngineClock>());
    // Aborts interpreter and driver, ends the worker, then frees the
    // driver (ending its threads) and the interpreter.
    ~TTestExecuter() override;
    TTestExecuter(const TTestExecuter&) = delete;
    TTestExecuter& operator=(const TTestExecuter&) = delete;

    // `owner`: the host's widget the board driver's window may show its
    // controls in; null gives the driver's own windows.
    bool Start(VelWindow window, const THostCallbacks& callbacks, void* owner = nullptr);

    // ---- Exports (GUI thread) ----
    // Stores a run for the worker: 1, or 0 while a run is busy or once the
    // worker has ended.
    int ExecuteTests(TRunRequest run);
    int ExecuteMapCommands(const std::u16string& first, const std::u16string& second);
    void Abort();
    void SetBoard(const std::u16string& uutType, const std::u16string& snPrefix, const std::u16string& snCounter,
                  const std::u16string& snSuffix, int32_t boardPosition, int32_t uutNr, int32_t numOfUuts);
    int SetHexFile(int32_t slot, const std::u16string& path);
    std::u16string GetHexFile(int32_t slot);
    int SetKey(const std::u16string& name, const std::u16string& value);
    void WndProc(VelWindowMessage* message);
    void ShowErrorBoxes();
    void Debugger(int cmd, const std::u16string& text, int value);
    void NewInput(int character);
    void SetRepairFn(VelRepairFn fn) { repairFn_.store(fn); }
    void SetDebugFn(VelDebugFn fn) { debugFn_.store(fn); }
    void SetKeyValueFn(VelKeyValueFn fn) { keyValueFn_.store(fn); }
    void SetActiveBoardFn(VelSetActiveBoardFn fn) { setActiveBoardFn_.store(fn); }
    TTesterHardware* Hardware() const { return hardware_.get(); }
    IScriptInterpreter* Interpreter() const { return interpreter_.get(); }

    // ---- IScriptHost: for the interpreter (worker thread) ----
    // Posts "Marnox" (wParam 1, lParam `code`) to the host window.
    bool PostToHost(intptr_t code) override;
    // Posts request 4 carrying (file, line, state) for the debug callback.
    bool PostDebugNotice(const std::u16string& file, int line, int state) override;
    int CallRepair(const std::u16string& text, int value) override;
    int CallKeyValue(const std::u16string& a, const std::u16string& b, const std::u16string& c, int n,
                     const std::u16string& d, const std::u16string& e) override;
    int CallSetActiveBoard(int board) override;
    int WaitMs(uint32_t ms) override;
    // Posts a dialog request and waits for its answer: 5, 6, 7 or 1.
    int AskHost(int code) override;
    // Posts the breakpoint stop and waits for velDebugger 0: 8 or 1.
    int StopAtBreakpoint(const std::u16string& file, int line) override;
    // Dialogs on the GUI thread: n = 1, 2, 3.
    void SetAnswerEvent(int n) override;
    int32_t CurrentTest() const { return currentTest_.load(); }
    // Worker thread: no test of the run so far has failed.
    bool PreviousTestsPassed() const override { return runFailed_ == 0; }
    std::u16string GetUutType() const override;
    std::u16string GetSerialNumberText() const override;
    std::u16string GetSnPrefix() const override;
    std::u16string GetSnCounter() const override;
    std::u16string GetSnSuffix() const override;
    int32_t GetBoardPosition() const override;
    int32_t GetUutNr() const override;
    int32_t GetNumOfUuts() const override;
    const std::u16string& GetEngineVersion() const { return version_; }
    uint32_t RequestMessage() const { return requestMessage_; }

    // ---- IHardwareListener (driver threads) ----
    void ReportStatus(int32_t connected, int32_t moduleId, int32_t placed, int32_t cover,
                      const std::u16string& boardName, int32_t serial, int32_t firmware) override;
    void ReportProgress(const std::u16string& text, int32_t value) override;
    void ReportFirmwareNotice(const std::vector<std::u16string>& lines) override;
    // Kind 2 lines get the stamp of the milliseconds since the test start;
    // `tick` 0 means now.
    void WriteLogLine(const std::u16string& text, int32_t kind, int32_t value, uint32_t tick) override;
    void OnSupplyOverload(int32_t supply, int32_t milliamperes) override;
    void OnUsbVoltageLow(int32_t fixtureType) override;
    void OnCoverOpened() override;
    void OnBoardPlaced(bool placed) override;
    void OnBoardInterrupted(const std::u16string& text) override;
    std::u16string GetHexFileOfSlot(int32_t slot) override;
    bool IsBusy() const override { return busy_.load(); }

private:
    struct TIdentity {
        std::u16string uutType, snPrefix, snCounter, snSuffix;
        int32_t boardPosition = 0, uutNr = 0, numOfUuts = 0;
        std::u16string SerialNumber() const { return snPrefix + snCounter + snSuffix; }
    };
    struct TDebugNotice {
        std::u16string file;
        int line;
        int state;
    };

    // A stored run; `aborted` when velAbort came before the worker took it.
    struct TQueuedRun {
        TRunRequest run;
        bool aborted = false;
    };

    void Execute();
    bool StoreRun(TRunRequest&& run);
    std::optional<TQueuedRun> TakePendingRun();
    void AbortQueuedRuns();
    void RunGuarded(const TQueuedRun& queued);
    void FinishUnstartedRun();
    void RunTests(const TRunRequest& run);
    void RunOneTest(const TRunRequest& run, int index, int count);
    void ConfirmBoards(bool lastTest);
    void RunMapCommands(const TRunRequest& run);
    void ReportTestResult(int index);
    void WriteRunSummary();
    // The board's reset at the run's end, after which no packet of the run goes out.
    void ResetBoardAtRunEnd();
    void EndRun();
    void FailRunAfter(const char* what, bool mapCommands);
    void HardwareError(const std::u16string& text);
    int WaitFor(std::initializer_list<platform::Event*> events, uint32_t ms, int firstResult);
    void Log(const std::string& utf8, int kind);
    void ScriptStatus(int index, int status);
    TIdentity Identity() const;

    TesterConfigEntry* const configuration_;
    const bool fixture_;
    const InterpreterFactory factory_;
    const std::shared_ptr<const TEngineClock> clock_;
    // Before the hardware: the link reports while the driver opens it.
    std::unique_ptr<THostErrorBoxes> errorBoxes_;
    std::unique_ptr<TTesterHardware> hardware_;
    std::unique_ptr<IScriptInterpreter> interpreter_;
    const std::u16string version_;
    // The interpreter exists for the driver threads' notices.
    std::atomic<bool> started_{false};
    std::atomic<int32_t> lastFirmware_{0};

    THostCallbacks callbacks_;
    std::atomic<VelRepairFn> repairFn_{nullptr};
    std::atomic<VelDebugFn> debugFn_{nullptr};
    std::atomic<VelKeyValueFn> keyValueFn_{nullptr};
    std::atomic<VelSetActiveBoardFn> setActiveBoardFn_{nullptr};

    // Terminate stays set so that every later wait ends as well.
    platform::Event abort_{false, false};
    platform::Event terminate_{true, false};
    platform::Event runQueued_{false, false};
    platform::Event answer_[3];
    platform::Event continue_{false, false};
    VelWindow window_ = 0;
    const uint32_t requestMessage_;

    // Guards the stored runs, the busy hand-over between the GUI thread and
    // the worker, and the abort of a run against the start of the next.
    mutable std::mutex runLock_;
    std::deque<TQueuedRun> pending_;
    std::atomic<bool> busy_{false};
    bool busyWithMapCommandsOnly_ = false;  // under runLock_
    std::atomic<bool> aborted_{false};
    std::atomic<bool> stop_{false};
    std::atomic<bool> coverStop_{false};
    // The board lost its link or was reset while busy: the test that runs
    // (or the next of the same run) fails, every later test of the run too
    // (the run keeps that), and so does the run. Cleared as a run starts
    // and as it ends, so it never reaches another run.
    std::atomic<bool> interrupted_{false};
    // Counts the runs the worker took; a hardware notice remembers the run
    // it stopped, so that its request 3 cannot stop a later run.
    std::atomic<uint32_t> runNumber_{0};
    std::atomic<uint32_t> noticeRun_{0};

    // Worker state of the current run.
    int32_t testResult_ = 3;
    int32_t runFailed_ = 3;
    std::vector<int32_t> results_;
    std::atomic<uint32_t> testStartTick_{0};
    int64_t runStartSeconds_ = 0;
    std::atomic<int32_t> currentTest_{0};

    mutable std::mutex identityLock_;
    TIdentity identity_;
    std::mutex hexLock_;
    std::vector<std::u16string> hexFiles_;
    std::mutex debugLock_;
    std::deque<TDebugNotice> debugNotices_;

    std::thread worker_;
};

}  // namespace calvex
