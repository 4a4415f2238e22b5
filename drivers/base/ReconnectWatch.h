// When the scheduler connects a TCP board again: at the eleventh tick at
// which the link is not alive. A live tick leaves the count as it is (a
// board that answers now and then is still reconnected); only a reconnect
// clears it.
#pragma once

namespace calvex {

class TReconnectWatch {
public:
    static constexpr int kSilentTicksBeforeReconnect = 10;

    // True when this tick reconnects.
    bool Tick(bool alive) {
        if (alive || ++silentTicks_ <= kSilentTicksBeforeReconnect) return false;
        silentTicks_ = 0;
        return true;
    }

private:
    int silentTicks_ = 0;
};

}  // namespace calvex
