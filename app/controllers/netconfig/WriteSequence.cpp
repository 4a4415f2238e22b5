/*
 * Tracks the current step and its send count: with kMaxWriteAttempts 3, a step refused three times
 * ends the sequence with GiveUp.
 */
#include "controllers/netconfig/WriteSequence.h"

void WriteSequence::Start() {
    step_ = WriteStep::Name;
    attempts_ = 1;
}

WriteSequence::Next WriteSequence::OnAcknowledgement(bool taken) {
    if (step_ == WriteStep::None) return Next::Ignore;
    if (!taken && attempts_ >= kMaxWriteAttempts) {
        step_ = WriteStep::None;
        return Next::GiveUp;
    }
    attempts_ = taken ? 1 : attempts_ + 1;
    step_ = NextWriteStep(step_, taken);
    return step_ == WriteStep::None ? Next::Done : Next::Send;
}
