// When the scheduler connects a TCP board again: at the eleventh tick at
// which the link is not alive. A live tick leaves the count as it is (a
// board that answers now and then is still reconnected); only a reconnect
// clears it. A tick that ends a host stall does not count: the board was
// not asked while the host stood still.
#pragma once

namespace calvex {

class TReconnectWatch {
public:
    static constexpr int kSilentTicksBeforeReconnect = 10;

    // `hostRan`: no host stall was seen since the tick before. True when
    // this tick reconnects.
    bool Tick(bool alive, bool hostRan) {
        if (alive || !hostRan || ++silentTicks_ <= kSilentTicksBeforeReconnect) return false;
        silentTicks_ = 0;
        return true;
    }

private:
    int silentTicks_ = 0;
};

}  // namespace calvex
