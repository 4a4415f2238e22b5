// When the scheduler tells the host that a board's link was lost: the
// transport failed under the reader, or the board that answered before
// fell silent (no reply credit left and no packet for more ticks than a
// TCP board waits before it is connected again). A burst of unanswered
// commands spends the credit while the board still answers, and a loaded
// host may take its replies in a tick late: one silent tick is no loss; nor
// is a tick while the link holds bytes the host has not handled, nor the
// first tick after a host stall: the board was not asked while the host
// stood still. One loss is told once, until the board answers again, so a link
// that fails and goes silent at once is one loss.
#pragma once

#include <cstdint>
#include <utility>

#include "base/ReconnectWatch.h"

namespace calvex {

class TLinkLossWatch {
public:
    static constexpr int kSilentTicksBeforeLoss = TReconnectWatch::kSilentTicksBeforeReconnect;

    // `transportLosses`: the link's failure count; `received`: the packets
    // received so far; `drained`: nothing that reached the host waits to be
    // handled; `hostRan`: no host stall was seen since the tick before.
    // True when this tick tells a new loss.
    bool Tick(bool alive, int transportLosses, uint32_t received, bool drained, bool hostRan) {
        const bool failed = transportLosses != seenLosses_;
        const bool silent = received == lastReceived_;
        seenLosses_ = transportLosses;
        lastReceived_ = received;
        if (!silent) told_ = false;
        // A tick with replies still waiting for the host, or one that ends a
        // stall, neither counts nor breaks the silence: the host, not the
        // board, was behind.
        if (silent && (!drained || !hostRan)) return failed && Tell();
        silentTicks_ = !alive && silent && received > 0 ? silentTicks_ + 1 : 0;
        return (failed || silentTicks_ > kSilentTicksBeforeLoss) && Tell();
    }

private:
    // True when the loss is not told yet.
    bool Tell() { return !std::exchange(told_, true); }

    int seenLosses_ = 0;
    uint32_t lastReceived_ = 0;
    int silentTicks_ = 0;
    bool told_ = false;
};

}  // namespace calvex
