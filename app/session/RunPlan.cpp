/*
 * Decides which scripts a rerun repeats and whether a run may start, and collects the reasons it
 * may not as a localized list under a title.
 */
#include "session/RunPlan.h"

#include "AppStrings.h"

namespace {

enum Reason : int {
    kReasonsTitle = 10500,
    kNoPcb = 10501,
    kNotConnected = 10502,
    kAlreadyRunning = 10503,
    kNotPlaced = 10504,
    kNoTestsSelected = 10505,
};

void AddReason(QString& reasons, int resource) {
    reasons += QStringLiteral("\n - ") + QString::fromUtf8(AppStrings().Text(resource));
}

}  // namespace

RerunSelection SelectFailed(const std::vector<TestScript_t>& runList) {
    RerunSelection selection;
    bool anyFailed = false;
    for (size_t i = 0; i < runList.size(); ++i) {
        const TestScript_t& entry = runList[i];
        anyFailed = anyFailed || entry.lastStatus != VelScriptPassed;
        // Scripts that did not pass and those marked to run again are kept by their run-list
        // index. When every script passed, count is 0, though indexMap may still hold reselected
        // ones.
        if (entry.lastStatus != VelScriptPassed || entry.selectedAgain) selection.indexMap.push_back(static_cast<int>(i));
    }
    selection.count = anyFailed ? static_cast<int>(selection.indexMap.size()) : 0;
    return selection;
}

CanRunState EvaluateCanRun(const CanRunInputs& in) {
    CanRunState state;
    state.reasons = QString::fromUtf8(AppStrings().Text(kReasonsTitle));
    // Without a PCB, that is the only one of the first four reasons given; an empty run list is
    // reported in either case.
    if (!in.binding) {
        AddReason(state.reasons, kNoPcb);
    } else {
        if (!in.connected) AddReason(state.reasons, kNotConnected);
        if (in.running) AddReason(state.reasons, kAlreadyRunning);
        if (!in.placed) AddReason(state.reasons, kNotPlaced);
    }
    if (in.runListEmpty) AddReason(state.reasons, kNoTestsSelected);
    state.canRun = in.binding && in.connected && !in.running && in.placed && !in.runListEmpty;
    return state;
}
