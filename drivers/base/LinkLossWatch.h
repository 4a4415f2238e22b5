// When the scheduler tells the host that a board's link was lost: the
// transport failed under the reader, or the board that answered before
// fell silent (no reply credit left and no packet since the last tick; a
// burst of unanswered commands spends the credit while the board still
// answers its polls). One loss is told once, until the board answers
// again, so a link that fails and goes silent at once is one loss.
#pragma once

#include <cstdint>

namespace calvex {

class TLinkLossWatch {
public:
    // `transportLosses`: the link's failure count; `received`: the packets
    // received so far. True when this tick tells a new loss.
    bool Tick(bool alive, int transportLosses, uint32_t received) {
        const bool failed = transportLosses != seenLosses_;
        const bool silent = received == lastReceived_;
        seenLosses_ = transportLosses;
        lastReceived_ = received;
        if (!silent) told_ = false;
        const bool lost = failed || (!alive && silent && received > 0);
        if (!lost || told_) return false;
        told_ = true;
        return true;
    }

private:
    int seenLosses_ = 0;
    uint32_t lastReceived_ = 0;
    bool told_ = false;
};

}  // namespace calvex
