/*
 * Drives one session at a time. Run builds or narrows the run list, empties the hex slots, tells
 * the screens, sets the board and asks the engine to execute. The binding's OnScriptStatus and
 * OnSessionFinished reports then update the entries and the verdict, and EndSession closes the
 * session. pendingReports_ counts accepted runs still owed a finish report, so no new run starts
 * before it arrives, even after Abort. Each state change ends in UpdateCanRun, which tells the
 * screens whether a run can start and why not.
 */
#include "sessions/model/TestExecution.h"

#include "base/Utilities.h"
#include "sessions/model/TestEngine.h"
#include "sessions/model/TestSuite.h"

namespace {

// Run gives slots 0 and 1 an empty path before each session.
constexpr int kHexSlotsCleared = 2;

}  // namespace

TTestExecution::TTestExecution(Events events) : events_(std::move(events)) {}

void TTestExecution::SetTestSuite(ITestSuite* suite) { suite_ = suite; }

void TTestExecution::SetCalvex(ITestEngine* engine) {
    // The reports of another binding's runs never arrive here.
    if (engine != engine_) pendingReports_ = 0;
    engine_ = engine;
    UpdateCanRun();
}

bool TTestExecution::Run(bool rerunFailedOnly) {
    // A refused call changes no state and tells no screen.
    if (running_ || pendingReports_ > 0 || !engine_) return false;
    if (suite_ && !suite_->RunNamesStayInFolder()) return false;
    running_ = true;
    UpdateCanRun();
    // A re-run keeps the previous run list with the lastStatus values that SelectFailed reads.
    newList_ = !rerunFailedOnly;
    verdict_ = kNotExecuted;
    if (newList_)
        BuildRunList();
    else
        SelectFailedTests();
    for (int slot = 0; slot < kHexSlotsCleared; ++slot) engine_->SetHexFile(slot, QString());
    if (events_.onSessionStarting) events_.onSessionStarting(newList_);
    if (suite_) suite_->MarkRunStart();
    executedCount_ = 0;
    // On a re-run pcbName_ is the one taken when the list was last built.
    engine_->SetBoard(pcbName_, QString(), QString(), QString(), 0, 1, 1);
    // A refused start still goes through EndSession, so the log opened by onSessionStarting is
    // closed. pendingReports_ is not raised, since no report will come.
    if (engine_->ExecuteTests(preparation_, preamble_, postamble_, testNames_, numberToRun_, rerunFailedOnly ? 1 : 0,
                              0) == 0) {
        ShowErrorMessage(AppText::kExecuteFailed, QString());
        EndSession(kNotExecuted);
        return false;
    }
    ++pendingReports_;
    return true;
}

void TTestExecution::BuildRunList() {
    runList_.clear();
    if (suite_) {
        suite_->ResetStatusImages();
        runList_ = suite_->BuildRunList();
    }
    // Every entry runs, and indexMap_ is the identity: engine position i is entry i.
    numberToRun_ = static_cast<int>(runList_.size());
    pcbName_ = suite_ ? suite_->PcbName() : QString();
    lastResult_ = kNotExecuted;
    preparation_.clear();
    preamble_ = suite_ ? suite_->GetPreambleFile() : QString();
    postamble_ = suite_ ? suite_->GetPostambleFile() : QString();
    testNames_.clear();
    indexMap_.clear();
    for (size_t i = 0; i < runList_.size(); ++i) {
        testNames_.push_back(runList_[i].path);
        indexMap_.push_back(static_cast<int>(i));
    }
}

void TTestExecution::SelectFailedTests() {
    // If SelectFailed picks entries 1 and 3 of four, indexMap_ is {1, 3}, the engine gets their
    // two paths, and its report for position 1 updates entry 3.
    const RerunSelection selection = SelectFailed(runList_);
    indexMap_ = selection.indexMap;
    numberToRun_ = selection.count;
    testNames_.clear();
    for (int entry : indexMap_) testNames_.push_back(runList_[entry].path);
}

void TTestExecution::Abort() {
    // pendingReports_ stays, so UpdateCanRun still counts the session as running until its finish
    // report arrives.
    running_ = false;
    if (engine_) engine_->Abort();
    UpdateCanRun();
}

int TTestExecution::ExecuteMapCommands(const QString& first, const QString& second) {
    // Returns 0 when no engine is set.
    return engine_ ? engine_->ExecuteMapCommands(first, second) : 0;
}

void TTestExecution::UpdateCanRun() {
    CanRunInputs inputs;
    inputs.binding = engine_ != nullptr;
    if (engine_) {
        inputs.connected = engine_->ControllerConnected();
        // An aborted run still ends with its report; until then no new one starts.
        inputs.running = running_ || pendingReports_ > 0;
        inputs.placed = engine_->UnitPlaced();
    }
    // No suite counts as an empty run list.
    inputs.runListEmpty = !suite_ || suite_->GetEnabledCount() == 0;
    canRun_ = EvaluateCanRun(inputs);
    if (events_.onCanRunChanged) events_.onCanRunChanged(canRun_.canRun, canRun_.reasons);
}

void TTestExecution::OnScriptStatus(int index, int status) {
    // An index the running session did not hand out is not ours.
    if (index < 0 || static_cast<size_t>(index) >= indexMap_.size()) return;
    // The engine reports positions of the array it was handed; indexMap_ turns them back into
    // run-list entries.
    TestScript_t& entry = runList_[indexMap_[index]];
    if (suite_) suite_->SetScriptStatus(entry.key, status);
    // A started status is shown but not stored, so lastStatus keeps the previous final status
    // until a final one arrives.
    if (status == VelScriptStarted) {
        if (events_.onScriptStarted) events_.onScriptStarted(entry.key, status);
    } else {
        entry.lastStatus = status;
    }
}

void TTestExecution::OnSessionFinished(int result, int count) {
    // Guarded so that a report arriving after SetCalvex reset the count cannot drive it below
    // zero.
    if (pendingReports_ > 0) --pendingReports_;
    lastResult_ = result;
    // Only Run resets executedCount_ to zero.
    executedCount_ += count;
    // An aborted session ends as failed; a result that is no pass is never
    // shown as one.
    switch (result) {
    case VelPassed: verdict_ = kPassed; break;
    case VelPreparationFailed: verdict_ = kNotExecuted; break;  // nothing ran
    default: verdict_ = kFailed; break;
    }
    EndSession(verdict_);
}

// Also reached from a refused start, with the verdict set to not executed.
void TTestExecution::EndSession(int verdict) {
    running_ = false;
    if (events_.onSessionFinished) events_.onSessionFinished(verdict, executedCount_);
    if (events_.onSessionEnded) events_.onSessionEnded();
    UpdateCanRun();
}
