// The write sequence started by OK: steps 10 to 14, each sent again while
// the controller acknowledges it with status 0, but only a few times, so a
// controller that refuses a step cannot keep the exchange going for ever.
#pragma once

#include "controllers/netconfig/ConfigRequests.h"

inline constexpr int kMaxWriteAttempts = 3;

class WriteSequence {
public:
    enum class Next { Send, Done, GiveUp, Ignore };

    void Start();
    // The acknowledgement of the current step. Send: Step() is to be sent;
    // GiveUp: the step was refused kMaxWriteAttempts times and the sequence
    // ends; Ignore: no sequence runs.
    Next OnAcknowledgement(bool taken);
    // No reply: the sequence ends.
    void Stop() { step_ = WriteStep::None; }
    WriteStep Step() const { return step_; }

private:
    WriteStep step_ = WriteStep::None;
    int attempts_ = 0;
};
