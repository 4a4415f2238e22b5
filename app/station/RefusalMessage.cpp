/*
 * Turns a station refusal into its message for the user, and checks before an engine closes: first
 * the hardware refusal, then the question about aborting a running test.
 */
#include "station/RefusalMessage.h"

#include "base/AppStrings.h"
#include "base/RunQuestion.h"
#include "base/Utilities.h"

bool Granted(const Refusal& refusal) {
    if (!refusal) return true;
    switch (*refusal) {
    case StationRefusal::kDownloadRunning: ShowInfoMessage(AppText::kDownloadRunning, {}); break;
    case StationRefusal::kHeadNotTaken: ShowErrorMessage(AppText::kCannotConnectHead, {}); break;
    case StationRefusal::kTestRunning: ShowInfoMessage(AppText::kTestRunning, {}); break;
    }
    return false;
}

bool AgreeToEndRunningTest(TStation& station) {
    if (!station.TestRunning()) return true;
    // A declined question returns false before anything is aborted; RunEnds may be null when the
    // session gives no notice.
    if (!AgreedWhileTestRuns(QString::fromUtf8(AppStrings().Text(AppText::kAbortRunningTest)), station.RunEnds()))
        return false;
    // At once when the run ended while asked: nothing is left to abort.
    station.EndRunningTest();
    return true;
}

bool AgreeToCloseEngine(TStation& station) {
    // The && stops early, so the question is never asked while a download runs.
    return Granted(station.MayUseHardware()) && AgreeToEndRunningTest(station);
}
