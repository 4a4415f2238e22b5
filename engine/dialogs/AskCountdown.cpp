/*
 * Counts a dialog's time-out down by Interval per Tick, clamping at zero and latching expired_
 * until the next Restart.
 */
#include "dialogs/AskCountdown.h"

namespace calvex {

void TAskCountdown::Restart(int32_t timeoutMs) {
    timeoutMs_ = timeoutMs;
    // A time-out of zero or less starts with nothing left.
    remainingMs_ = timeoutMs > 0 ? timeoutMs : 0;
    expired_ = false;
}

bool TAskCountdown::Tick() {
    if (!Running()) return false;
    remainingMs_ -= Interval();
    if (remainingMs_ < 1) {
        remainingMs_ = 0;
        expired_ = true;
    }
    return expired_;
}

}  // namespace calvex
