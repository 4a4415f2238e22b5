/*
 * Chooses the scripts for a re-run of failures and decides whether a run may start, collecting
 * each reason it may not.
 */
#include "sessions/model/RunPlan.h"

#include "base/AppStrings.h"

namespace {

void AddReason(QString& reasons, AppText resource) {
    reasons += QStringLiteral("\n - ") + QString::fromUtf8(AppStrings().Text(resource));
}

}  // namespace

RerunSelection SelectFailed(const std::vector<TestScript_t>& runList) {
    RerunSelection selection;
    bool anyFailed = false;
    for (size_t i = 0; i < runList.size(); ++i) {
        const TestScript_t& entry = runList[i];
        // selectedAgain entries are added even when they passed, but only failures decide the
        // count.
        anyFailed = anyFailed || entry.lastStatus != VelScriptPassed;
        if (entry.lastStatus != VelScriptPassed || entry.selectedAgain)
            selection.indexMap.push_back(static_cast<int>(i));
    }
    // For example, passed, failed and passed-but-selected-again give the map {1, 2} and a count of
    // 2; if all passed, the count is 0 even when the map is not empty.
    selection.count = anyFailed ? static_cast<int>(selection.indexMap.size()) : 0;
    return selection;
}

CanRunState EvaluateCanRun(const CanRunInputs& in) {
    CanRunState state;
    state.reasons = QString::fromUtf8(AppStrings().Text(AppText::kReasonsTitle));
    // Without a binding, the connection, running and placement reasons are left out.
    if (!in.binding) {
        AddReason(state.reasons, AppText::kReasonNoPcb);
    } else {
        if (!in.connected) AddReason(state.reasons, AppText::kReasonNotConnected);
        if (in.running) AddReason(state.reasons, AppText::kReasonAlreadyRunning);
        if (!in.placed) AddReason(state.reasons, AppText::kReasonNotPlaced);
    }
    if (in.runListEmpty) AddReason(state.reasons, AppText::kReasonNoTestsSelected);
    // The same conditions as the reasons above.
    state.canRun = in.binding && in.connected && !in.running && in.placed && !in.runListEmpty;
    return state;
}
