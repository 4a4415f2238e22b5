// TAnswerMark: whether the board answered a packet sent after a mark and
// after every packet queued before the mark. The first packet framed after
// the mark while nothing waits in the transmit queue is the clean one: the
// scheduler frames the polls on its own thread after it wrote what it took
// from the queue, and it writes the queue in order, so every packet queued
// before the mark went out ahead of it. A reply to it or to any later
// packet shows the board took them all (it answers in order). Packets are
// told by their index (counted from the driver's first), which the driver
// gives each reply by that order. Not locked: the driver calls it under
// its sequence lock.
#pragma once

#include <cstdint>

namespace calvex {

class TAnswerMark {
public:
    // The mark: packets framed from now on count.
    void Arm() {
        armed_ = true;
        haveClean_ = false;
    }
    void Disarm() { armed_ = false; }

    // Packet `index` was framed; `queueEmpty` when nothing was queued ahead of it.
    void Framed(uint32_t index, bool queueEmpty) {
        if (!armed_ || haveClean_ || !queueEmpty) return;
        haveClean_ = true;
        clean_ = index;
    }

    // A reply that answers packet `index`: true when that is the clean
    // packet or one framed after it.
    bool Answers(uint32_t index) const { return armed_ && haveClean_ && index >= clean_; }

private:
    bool armed_ = false;
    bool haveClean_ = false;
    uint32_t clean_ = 0;
};

}  // namespace calvex
