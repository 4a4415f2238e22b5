/*
 * Steps the idle poll one packet per Next call, and counts phases down so that
 * TakeSerialFieldChance returns true once the countdown reaches zero.
 */
#include "qtx80/Qtx80PollCycle.h"

namespace calvex::qtx80 {

bool TQtx80PollCycle::TakeSerialFieldChance() {
    if (countdown_ > 0) return false;
    countdown_ = kPhasesPerSerialFieldChance;
    return true;
}

TPollStep TQtx80PollCycle::Next() {
    TPollStep step;
    const bool even = (phase_ & 1u) == 0;
    if (even && step_ < supplies_) {
        step = {TPoll::SupplyPoll, static_cast<uint8_t>(step_ + 1)};
    } else if (even && step_ == supplies_) {
        step.poll = TPoll::StatusPoll;
    } else if (even && step_ == supplies_ + 1 && canStatusPoll_) {
        step.poll = TPoll::CanStatusPoll;
    } else if (!even && step_ == 0) {
        step.poll = TPoll::InputPoll;
    } else if (!even && step_ == 1 && extension_) {
        step.poll = TPoll::ExtensionPoll;
    }
    if (step.poll != TPoll::Pause) {
        ++step_;
        return step;
    }
    // On a pause the step restarts, the phase flips even/odd and the countdown drops. Three
    // supplies give supply 1-3, status, CAN status if enabled, then the pause.
    step_ = 0;
    ++phase_;
    --countdown_;
    return step;
}

}  // namespace calvex::qtx80
