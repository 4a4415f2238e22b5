#include "host/TestExecuter.h"

#include <charconv>

#include "host/EngineVersion.h"
#include "platform/Text.h"
#include "platform/Thread.h"
#include "platform/WindowMessage.h"
#include "texts/EngineStrings.h"

namespace calvex {
namespace {

constexpr char16_t kModuleIdKey[] = u"ModuleId";

// The whole text as a decimal int32, else -1.
int32_t ModuleIdOf(const std::u16string& value) {
    const std::string text = platform::ToUtf8(value);
    const char* first = text.data();
    if (!text.empty() && text[0] == '+') ++first;
    int32_t id = 0;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), id);
    if (error != std::errc() || end != text.data() + text.size() || first == text.data() + text.size()) return -1;
    return id;
}

}  // namespace

TTestExecuter::TTestExecuter(TesterConfigEntry* configuration, bool fixture, InterpreterFactory factory,
                             std::shared_ptr<const TEngineClock> clock)
    : configuration_(configuration),
      fixture_(fixture),
      factory_(std::move(factory)),
      clock_(std::move(clock)),
      version_(EngineVersion()),
      requestMessage_(platform::RegisterWindowMessage("Marnox")) {}

TTestExecuter::~TTestExecuter() {
    AbortQueuedRuns();
    abort_.Set();
    terminate_.Set();
    if (hardware_) hardware_->Abort(true);
    if (worker_.joinable()) worker_.join();
    // The driver's threads go first: their notices reach the interpreter.
    started_.store(false);
    hardware_.reset();
    interpreter_.reset();
    errorBoxes_.reset();
    Log(EngineStrings().Text(EngineText::kDeleted), VelLogInfo);
}

bool TTestExecuter::Start(VelWindow window, const THostCallbacks& callbacks, void* owner) {
    window_ = window;
    callbacks_ = callbacks;
    if (!configuration_) return true;
    errorBoxes_ = std::make_unique<THostErrorBoxes>([this] { return PostToHost(VelRequestErrorBox); });
    hardware_ = std::make_unique<TTesterHardware>(*this, configuration_, fixture_, owner);
    if (!hardware_->HasDriver()) {
        hardware_.reset();
        return false;
    }
    if (factory_) interpreter_ = factory_(*this, *hardware_);
    if (!interpreter_) return false;
    started_.store(true);
    hardware_->SetRunState(0);
    if (version_.empty()) Log(EngineStrings().Text(EngineText::kInitialized), VelLogInfo);
    else Log(EngineStrings().Format(EngineText::kInitializedVersion, platform::ToUtf8(version_).c_str()), VelLogInfo);
    if (callbacks_.onStatus && hardware_->GetBoardName() == EngineStrings().Text16(EngineText::kStandaloneName))
        callbacks_.onStatus(0, 0, 0, 0, -1, 0, u"", version_.c_str());
    worker_ = std::thread(&TTestExecuter::Execute, this);
    return true;
}

// ---- Storing runs ----

int TTestExecuter::ExecuteTests(TRunRequest run) {
    if (!interpreter_) return 0;
    if (!StoreRun(std::move(run))) {
        Log(EngineStrings().Text(EngineText::kAlreadyRunning), VelLogInfo);
        return 0;
    }
    runQueued_.Set();
    return 1;
}

int TTestExecuter::ExecuteMapCommands(const std::u16string& first, const std::u16string& second) {
    if (!interpreter_) return 0;
    if (!StoreRun({.mapCommands = true, .preamble = first, .scripts = {second}})) return 0;
    runQueued_.Set();
    return 1;
}

// False while a test run is busy; the run is then dropped. Map commands
// (sent when a script is chosen in the editor) take a moment only, so a
// run that comes while they are busy waits behind them.
bool TTestExecuter::StoreRun(TRunRequest&& run) {
    std::lock_guard lock(runLock_);
    if (busy_.load() && !busyWithMapCommandsOnly_) return false;
    busyWithMapCommandsOnly_ = run.mapCommands;
    pending_.push_back({std::move(run)});
    busy_.store(true);
    return true;
}

// Under the run lock, so that an abort reaches either the run still going
// or the queued ones, never the start of the next run. What the worker
// owns for a run (abort state, cover stop, the driver's hex files) is set
// here, on the worker, before the run's first script.
std::optional<TTestExecuter::TQueuedRun> TTestExecuter::TakePendingRun() {
    std::lock_guard lock(runLock_);
    if (pending_.empty()) return std::nullopt;
    TQueuedRun queued = std::move(pending_.front());
    pending_.pop_front();
    runNumber_.fetch_add(1);
    aborted_.store(queued.aborted);
    interrupted_.store(false);
    if (!queued.aborted) interpreter_->BeginRun();
    coverStop_.store(queued.run.coverStop);
    if (!queued.run.mapCommands && !queued.run.rerun) hardware_->ClearHexFiles();
    return queued;
}

// The run's end clears busy unless the host has already queued the next
// run (possible after velAbort, which clears busy at once). An
// interruption that came after the run's last check was logged and ends
// with it: it must not fail the next run's first test.
void TTestExecuter::EndRun() {
    std::lock_guard lock(runLock_);
    interrupted_.store(false);
    if (pending_.empty()) busy_.store(false);
}

// The flags are raised before any wait is woken, so that a wait that
// begins in between still sees them.
void TTestExecuter::AbortQueuedRuns() {
    std::lock_guard lock(runLock_);
    aborted_.store(true);
    if (interpreter_) interpreter_->Abort();
    for (TQueuedRun& queued : pending_) queued.aborted = true;
    busy_.store(false);
}

// The line goes first: once woken, the worker may end the run and the
// host close its log file before this thread writes again.
void TTestExecuter::Abort() {
    Log(EngineStrings().Text(EngineText::kRunAborted), VelLogInfo);
    AbortQueuedRuns();
    abort_.Set();
    if (hardware_) hardware_->Abort(true);
}

// ---- Worker ----

void TTestExecuter::Execute() {
    platform::SetThreadName("Test Executer");
    for (;;) {
        const int woken = platform::Event::WaitAny({&terminate_, &runQueued_});
        if (woken != 0 && woken != 1) return;
        // Runs aborted before they started still end with their OnFinished.
        while (std::optional<TQueuedRun> queued = TakePendingRun()) RunGuarded(*queued);
        if (woken == 0) return;
    }
}

void TTestExecuter::RunGuarded(const TQueuedRun& queued) {
    try {
        if (queued.run.mapCommands) {
            if (queued.aborted)
                EndRun();
            else
                RunMapCommands(queued.run);
        } else if (queued.aborted) {
            FinishUnstartedRun();
        } else {
            RunTests(queued.run);
        }
    } catch (const std::exception& e) {
        FailRunAfter(e.what(), queued.run.mapCommands);
    } catch (...) {
        FailRunAfter("unknown exception", queued.run.mapCommands);
    }
}

// An abort that came before the run started: no test ran, so the run failed.
void TTestExecuter::FinishUnstartedRun() {
    runStartSeconds_ = clock_->Seconds();
    stop_.store(true);
    runFailed_ = 1;
    WriteRunSummary();
}

// An exception fails the test and the run and writes the summary; the
// worker stays for the next run.
void TTestExecuter::FailRunAfter(const char* what, bool mapCommands) {
    try {
        Log(EngineStrings().Format(EngineText::kInternalErrorWhat, what), VelLogFailure);
        if (mapCommands) {
            interpreter_->CloseAllChannels(true);
            EndRun();
            return;
        }
        stop_.store(true);
        testResult_ = 1;
        runFailed_ = 1;
        ScriptStatus(currentTest_.load(), VelScriptFailed);
        WriteRunSummary();
    } catch (...) {
        // Its end failed too: the run still closes, so that no serial-field
        // packet of it goes out after the host heard it ended.
        if (!mapCommands) hardware_->CloseRun();
        EndRun();
        if (!mapCommands && callbacks_.onFinished) callbacks_.onFinished(VelFailed, 0);
    }
}

// ---- Settings of the host ----

void TTestExecuter::SetBoard(const std::u16string& uutType, const std::u16string& snPrefix,
                             const std::u16string& snCounter, const std::u16string& snSuffix, int32_t boardPosition,
                             int32_t uutNr, int32_t numOfUuts) {
    std::lock_guard lock(identityLock_);
    identity_ = {uutType, snPrefix, snCounter, snSuffix, boardPosition, uutNr, numOfUuts};
}

TTestExecuter::TIdentity TTestExecuter::Identity() const {
    std::lock_guard lock(identityLock_);
    return identity_;
}

std::u16string TTestExecuter::GetUutType() const { return Identity().uutType; }
std::u16string TTestExecuter::GetSerialNumberText() const { return Identity().SerialNumber(); }
std::u16string TTestExecuter::GetSnPrefix() const { return Identity().snPrefix; }
std::u16string TTestExecuter::GetSnCounter() const { return Identity().snCounter; }
std::u16string TTestExecuter::GetSnSuffix() const { return Identity().snSuffix; }
int32_t TTestExecuter::GetBoardPosition() const { return Identity().boardPosition; }
int32_t TTestExecuter::GetUutNr() const { return Identity().uutNr; }
int32_t TTestExecuter::GetNumOfUuts() const { return Identity().numOfUuts; }

int TTestExecuter::SetHexFile(int32_t slot, const std::u16string& path) {
    if (!hardware_) return 0;
    const int32_t count = hardware_->GetProgrammerPortCount();
    if (slot < 0 || slot > count) return 0;
    std::lock_guard lock(hexLock_);
    if (hexFiles_.empty()) hexFiles_.resize(static_cast<size_t>(count) + 1);
    hexFiles_[static_cast<size_t>(slot)] = path;
    return 1;
}

std::u16string TTestExecuter::GetHexFileOfSlot(int32_t slot) {
    std::lock_guard lock(hexLock_);
    if (slot < 0 || static_cast<size_t>(slot) >= hexFiles_.size()) return {};
    return hexFiles_[static_cast<size_t>(slot)];
}

std::u16string TTestExecuter::GetHexFile(int32_t slot) {
    if (!hardware_ || slot < 0 || slot > hardware_->GetProgrammerPortCount()) return {};
    return hardware_->GetHexFileName(slot);
}

int TTestExecuter::SetKey(const std::u16string& name, const std::u16string& value) {
    if (!hardware_ || !interpreter_) return 0;
    if (name == kModuleIdKey) return hardware_->SetModuleId(ModuleIdOf(value));
    return interpreter_->SetOrderData(name, value);
}

void TTestExecuter::NewInput(int character) {
    if (interpreter_) interpreter_->NewInput(static_cast<uint8_t>(character & 0xFF));
}

// ---- Requests to the GUI thread ----

bool TTestExecuter::PostToHost(intptr_t code) { return platform::PostMessage(window_, requestMessage_, 1, code); }

bool TTestExecuter::PostDebugNotice(const std::u16string& file, int line, int state) {
    std::lock_guard lock(debugLock_);
    debugNotices_.push_back({file, line, state});
    if (PostToHost(VelRequestDebugNotice)) return true;
    debugNotices_.pop_back();
    return false;
}

void TTestExecuter::WndProc(VelWindowMessage* message) {
    if (!message || message->msg != requestMessage_ || message->wParam != 1) return;
    switch (message->lParam) {
    case VelRequestCalibrate:
    case VelRequestQuestion:
    case VelRequestShowMessage:
    case VelRequestHideMessage:
        if (interpreter_) interpreter_->HandleRequest(static_cast<int>(message->lParam));
        break;
    case VelRequestAbortBoard: {
        // Under the run lock: the worker cannot take the next run between
        // the check and the aborts, so a stale notice never reaches it.
        std::lock_guard lock(runLock_);
        if (noticeRun_.load() != runNumber_.load()) break;
        if (hardware_) hardware_->Abort(true);
        if (interpreter_) interpreter_->Abort();
        break;
    }
    case VelRequestErrorBox: ShowErrorBoxes(); break;
    case VelRequestDebugNotice: {
        std::unique_lock lock(debugLock_);
        if (debugNotices_.empty()) return;
        const TDebugNotice notice = std::move(debugNotices_.front());
        debugNotices_.pop_front();
        lock.unlock();
        if (VelDebugFn fn = debugFn_.load()) fn(notice.file.c_str(), notice.line, notice.state);
        break;
    }
    default: break;
    }
}

void TTestExecuter::ShowErrorBoxes() {
    int code = 0;
    std::string text;
    while (errorBoxes_ && errorBoxes_->Take(code, text)) WriteLogLine(platform::ToUtf16(text), VelLogFailure, code, 0);
}

void TTestExecuter::Debugger(int cmd, const std::u16string& text, int value) {
    switch (cmd) {
    case VelDebugContinue: continue_.Set(); break;
    case VelDebugAddBreakpoint: if (interpreter_) interpreter_->AddBreakpoint(text, value); break;
    case VelDebugRemoveBreakpoint: if (interpreter_) interpreter_->RemoveBreakpoint(text, value); break;
    case VelDebugClear: if (interpreter_) interpreter_->ClearBreakpoints(); break;
    default: break;
    }
}

// ---- Optional host callbacks (worker thread) ----

int TTestExecuter::CallRepair(const std::u16string& text, int value) {
    VelRepairFn fn = repairFn_.load();
    return fn ? fn(text.c_str(), value) : 0;
}

int TTestExecuter::CallKeyValue(const std::u16string& a, const std::u16string& b, const std::u16string& c, int n,
                                const std::u16string& d, const std::u16string& e) {
    VelKeyValueFn fn = keyValueFn_.load();
    return fn && fn(a.c_str(), b.c_str(), c.c_str(), n, d.c_str(), e.c_str()) != 0 ? 1 : 0;
}

int TTestExecuter::CallSetActiveBoard(int board) {
    VelSetActiveBoardFn fn = setActiveBoardFn_.load();
    return fn && fn(board, currentTest_.load()) != 0 ? 1 : 0;
}

// ---- Waits (worker thread) ----

// `events` end with abort and terminate; the first `events.size() - 2`
// give firstResult, firstResult + 1, ...
int TTestExecuter::WaitFor(std::initializer_list<platform::Event*> events, uint32_t ms, int firstResult) {
    const int answers = static_cast<int>(events.size()) - 2;
    const int woken = aborted_.load() ? answers : platform::Event::WaitAny(events, ms);
    if (woken >= 0 && woken < answers) return firstResult + woken;
    if (woken == platform::kWaitTimeout && answers == 0) return kWaitElapsed;
    aborted_.store(true);
    return kWaitAborted;
}

int TTestExecuter::WaitMs(uint32_t ms) {
    abort_.Reset();
    return WaitFor({&abort_, &terminate_}, ms, kWaitElapsed);
}

int TTestExecuter::AskHost(int code) {
    for (platform::Event& answer : answer_) answer.Reset();
    abort_.Reset();
    PostToHost(code);  // a lost post leaves the wait to velAbort
    return WaitFor({&answer_[0], &answer_[1], &answer_[2], &abort_, &terminate_}, platform::kInfinite, kWaitAnswer1);
}

int TTestExecuter::StopAtBreakpoint(const std::u16string& file, int line) {
    continue_.Reset();
    abort_.Reset();
    PostDebugNotice(file, line, 2);  // a lost post leaves the wait to velAbort
    return WaitFor({&continue_, &abort_, &terminate_}, platform::kInfinite, kWaitContinue);
}

void TTestExecuter::SetAnswerEvent(int n) {
    if (n >= 1 && n <= 3) answer_[n - 1].Set();
}

}  // namespace calvex
