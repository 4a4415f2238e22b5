// Writes the dialog's settings to a controller: step 10 on OK, then each
// acknowledgement sends the next step (or the refused one again, a few
// times) until step 14 is taken. Runs on the thread that gets the replies.
#pragma once

#include <functional>
#include <span>

#include "controllers/netconfig/ConfigRequests.h"
#include "controllers/netconfig/WriteSequence.h"

class ConfigWriter {
public:
    // Sends one request payload; false when it could not be sent.
    using Sender = std::function<bool(const Payload& request)>;

    enum class Outcome {
        Sent,        // the next request is on its way
        Done,        // step 14 was taken
        Refused,     // a step was refused too often; the sequence ended
        NoReply,     // nothing came back in time; the sequence ended
        SendFailed,  // the next request could not be sent; the sequence ended
        Ignored,     // not an acknowledgement, or no sequence runs
    };

    explicit ConfigWriter(Sender send) : send_(std::move(send)) {}

    Outcome Start(const NetworkSettings& settings);
    // A reply payload (empty: none came) while the sequence may run.
    Outcome OnReply(std::span<const uint8_t> payload);
    bool Running() const { return sequence_.Step() != WriteStep::None; }
    WriteStep Step() const { return sequence_.Step(); }

private:
    Outcome SendStep();

    Sender send_;
    NetworkSettings settings_;
    WriteSequence sequence_;
};
