// When the scheduler tells the host that a board's link was lost: the
// transport failed under the reader, or the link that was alive fell
// silent. One loss is told once, until the board answers again, so a link
// that fails and goes silent at the same time is one loss.
#pragma once

#include <cstdint>

namespace calvex {

class TLinkLossWatch {
public:
    // `transportLosses`: the link's failure count; `received`: the packets
    // received so far. True when this tick tells a new loss.
    bool Tick(bool wasAlive, bool alive, int transportLosses, uint32_t received) {
        const bool lost = transportLosses != seenLosses_ || (wasAlive && !alive);
        seenLosses_ = transportLosses;
        if (told_ && received != receivedAtLoss_) told_ = false;
        if (!lost || told_) return false;
        told_ = true;
        receivedAtLoss_ = received;
        return true;
    }

private:
    int seenLosses_ = 0;
    bool told_ = false;
    uint32_t receivedAtLoss_ = 0;
};

}  // namespace calvex
