#include "station/RefusalMessage.h"

#include "base/Utilities.h"

bool Granted(const Refusal& refusal) {
    if (!refusal) return true;
    switch (*refusal) {
    case StationRefusal::kDownloadRunning: ShowInfoMessage(AppText::kDownloadRunning, {}); break;
    case StationRefusal::kHeadNotTaken: ShowErrorMessage(AppText::kCannotConnectHead, {}); break;
    }
    return false;
}
