// The worker's runs: the test log's header, one test after another, the
// per-test banners and the run summary.
#include "host/TestExecuter.h"

#include "platform/Path.h"
#include "platform/Text.h"
#include "texts/EngineStrings.h"

namespace calvex {
namespace {

std::string Utf8(const std::u16string& text) { return platform::ToUtf8(text); }

}  // namespace

void TTestExecuter::Log(const std::string& utf8, int kind) { WriteLogLine(platform::ToUtf16(utf8), kind, 0, 0); }

void TTestExecuter::ScriptStatus(int index, int status) {
    if (callbacks_.onScriptStatus) callbacks_.onScriptStatus(index, status);
}

void TTestExecuter::RunTests(const TRunRequest& run) {
    const auto& texts = EngineStrings();
    runFailed_ = 0;
    runStartSeconds_ = clock_->Seconds();
    const platform::LocalTime start = clock_->Now();
    const TIdentity id = Identity();
    std::u16string serial = id.SerialNumber();
    if (serial.empty()) serial = u"--";

    Log(platform::Format("B%d", id.boardPosition), VelLogMarker);
    if (id.boardPosition == 0) Log(texts.Format(EngineText::kUnitHeader, Utf8(id.uutType).c_str(), Utf8(serial).c_str()), VelLogInfo);
    else Log(texts.Format(EngineText::kUnitHeaderAtPosition, Utf8(id.uutType).c_str(), Utf8(serial).c_str(), id.boardPosition), VelLogInfo);
    if (run.rerun) Log(texts.Text(EngineText::kRerunFailedOnly), VelLogInfo);
    const int32_t firmware = lastFirmware_.load();
    Log(texts.Format(EngineText::kRunBanner, Utf8(version_).c_str(), Utf8(hardware_->GetBoardName()).c_str(), firmware >> 8,
                     firmware & 0xFF), 0);
    Log(texts.Format(EngineText::kRunStartTime, start.day, start.month, start.year, start.hour, start.minute, start.second), VelLogInfo);

    hardware_->SetRunState(1);
    // A syntax check runs none of its script: no serial-field packet is its
    // own. Its preparation runs, and reads no answer of the run before.
    if (run.syntaxCheck)
        hardware_->ForgetAnswers();
    else
        hardware_->OpenRun();
    hardware_->Abort(false);
    hardware_->ClearMappings();
    if (!run.preparation.empty() &&
        interpreter_->ParseScript(run.preparation, false, TParseMode::Execute, 0, 0) != kScriptOk) {
        Log(texts.Text(EngineText::kPreparationProblem), VelLogInfo);
        ResetBoardAtRunEnd();
        EndRun();
        if (callbacks_.onFinished) callbacks_.onFinished(VelPreparationFailed, 0);
        return;
    }

    // An abort during the preparation still stops the run: the flag is
    // only cleared when the worker takes the next run.
    abort_.Reset();
    stop_.store(false);
    interpreter_->Reset(!run.rerun);
    const int count = run.syntaxCheck ? 1 : static_cast<int>(run.scripts.size());
    results_.assign(static_cast<size_t>(count), 1);
    // A board interrupted once in the run may lack what any later test
    // sends it, and its failed writes are not named again: none passes.
    bool boardInterrupted = false;
    int i = 0;
    for (; i < count && !stop_.load() && !aborted_.load(); ++i) {
        RunOneTest(run, i, count);
        if (!run.syntaxCheck) ConfirmBoards(i + 1 == count);
        if (interrupted_.exchange(false)) boardInterrupted = true;
        if (boardInterrupted) testResult_ = 1;
        results_[static_cast<size_t>(i)] = testResult_;
        ReportTestResult(i);
        if (testResult_ != 0) runFailed_ = 1;
    }
    // A board is good only when every test ran.
    if (i < count) {
        stop_.store(true);
        runFailed_ = 1;
    }
    WriteRunSummary();
}

void TTestExecuter::RunOneTest(const TRunRequest& run, int i, int count) {
    const auto& texts = EngineStrings();
    currentTest_.store(i);
    const TParseMode mode = run.syntaxCheck ? TParseMode::ParseOnly : TParseMode::Execute;
    const std::u16string& script = run.scripts[static_cast<size_t>(i)];
    const std::string name = Utf8(platform::FileNameOf(script));
    ScriptStatus(i, VelScriptStarted);
    Log("", VelLogInfo);
    Log(platform::Format("T%d.%s", GetBoardPosition(), name.c_str()), VelLogMarker);
    Log("==== " + name + " ====", VelLogInfo);

    testResult_ = 0;
    hardware_->UartFlushAll();
    hardware_->Rs485FlushAll();
    hardware_->CanFlushAll();
    testStartTick_.store(clock_->Tick());
    hardware_->BeginRun(testStartTick_.load());
    if (!run.preamble.empty() && interpreter_->ParseScript(run.preamble, true, mode, i + 1, count) != kScriptOk) {
        Log(texts.Text(EngineText::kPreambleProblem), VelLogFailure);
        testResult_ = 1;
        stop_.store(true);
    }
    if (testResult_ == 0) {
        const int result = interpreter_->ParseScript(script, run.preamble.empty(), mode, i + 1, count);
        if (result != kScriptOk) {
            testResult_ = 1;
            stop_.store(result == kScriptStop);
        }
        if (!run.postamble.empty() &&
            interpreter_->ParseScript(run.postamble, false, mode, i + 1, count) != kScriptOk) {
            Log(texts.Text(EngineText::kPostambleProblem), VelLogFailure);
            testResult_ = 1;
            stop_.store(true);
        }
    }
    interpreter_->CloseAllChannels(false);
}

// The stimuli queue their packets and return: a last test that would pass
// does so only once every board answered a packet sent after them, and
// fails otherwise (the driver names the head). An earlier test waits for no
// answer, but fails while a told loss of its board stands.
void TTestExecuter::ConfirmBoards(bool lastTest) {
    if (testResult_ != 0 || interrupted_.load() || aborted_.load()) return;
    if (!(lastTest ? hardware_->ConfirmAnswered() : hardware_->ConfirmNotLost())) testResult_ = 1;
}

void TTestExecuter::ReportTestResult(int i) {
    Log(EngineStrings().Text(testResult_ == 0 ? EngineText::kTestPassed : EngineText::kTestFailed), VelLogVerdict);
    ScriptStatus(i, testResult_ == 0 ? VelScriptPassed : VelScriptFailed);
}

void TTestExecuter::WriteRunSummary() {
    const auto& texts = EngineStrings();
    interpreter_->CloseAllChannels(true);
    ResetBoardAtRunEnd();
    // Whatever interrupted the board up to here was part of this run.
    if (interrupted_.exchange(false)) runFailed_ = 1;
    const long seconds = static_cast<long>(clock_->Seconds() - runStartSeconds_);
    const platform::LocalTime end = clock_->Now();
    Log(texts.Format(EngineText::kRunEndTime, end.day, end.month, end.year, end.hour, end.minute, end.second, seconds), VelLogInfo);
    if (stop_.load()) Log(texts.Text(EngineText::kRemainingNotRun), VelLogInfo);
    const std::string rule(60, '=');
    Log("", VelLogVerdict);
    Log(rule, VelLogVerdict);
    Log(texts.Text(runFailed_ == 0 ? EngineText::kAllTestsPassed : EngineText::kSomeTestsFailed), VelLogVerdict);
    hardware_->SetRunState(runFailed_ == 0 ? 2 : 3);
    Log(rule, VelLogVerdict);
    EndRun();
    if (callbacks_.onFinished) callbacks_.onFinished(runFailed_, static_cast<int>(seconds));
}

// The run closes first: a serial-field packet the board would forward to
// the unit after the reset would be answered in the next run.
void TTestExecuter::ResetBoardAtRunEnd() {
    hardware_->CloseRun();
    hardware_->ResetBoard();
}

// Map-command runs log nothing but a failing first script and call no
// host callback: their result goes nowhere, and both scripts always run.
void TTestExecuter::RunMapCommands(const TRunRequest& run) {
    hardware_->Abort(false);
    hardware_->ClearMappings();
    abort_.Reset();
    interpreter_->Reset(true);
    if (!aborted_.load()) {
        currentTest_.store(0);
        if (interpreter_->ParseScript(run.preamble, true, TParseMode::MapCommands, 1, 1) != kScriptOk)
            Log(EngineStrings().Text(EngineText::kPreambleProblem), VelLogFailure);
        interpreter_->ParseScript(run.scripts[0], false, TParseMode::MapCommands, 1, 1);
        interpreter_->CloseAllChannels(false);
    }
    interpreter_->CloseAllChannels(true);
    EndRun();
}

}  // namespace calvex
