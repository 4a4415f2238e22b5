// TAnswerMark: whether the board answered a packet sent after a mark and
// after every packet queued before the mark, told by the sequence numbers
// its replies carry. The first packet framed after the mark while nothing
// waits in the transmit queue is the clean one: the scheduler frames the
// polls on its own thread after it wrote what it took from the queue, and
// it writes the queue in order, so every packet queued before the mark went
// out ahead of it. A reply to it or to any later packet shows the board
// took them all (it answers in order). Not locked: the driver calls it
// under its sequence lock.
#pragma once

#include <cstdint>

namespace calvex {

class TAnswerMark {
public:
    // The mark: packets framed from now on count.
    void Arm() {
        armed_ = true;
        haveClean_ = false;
        framedSinceClean_ = 0;
    }
    void Disarm() { armed_ = false; }
    bool Armed() const { return armed_; }

    // A packet got `sequence`; `queueEmpty` when nothing was queued ahead of it.
    void Framed(uint8_t sequence, bool queueEmpty) {
        if (!armed_) return;
        if (!haveClean_ && queueEmpty) {
            haveClean_ = true;
            clean_ = sequence;
        }
        if (haveClean_) ++framedSinceClean_;
    }

    // A reply carrying `sequence`: true when it answers the clean packet or
    // one framed after it. A wait shorter than 256 packets keeps the
    // numbers apart.
    bool Answers(uint8_t sequence) const {
        return armed_ && haveClean_ && static_cast<uint8_t>(sequence - clean_) < framedSinceClean_;
    }

private:
    bool armed_ = false;
    bool haveClean_ = false;
    uint8_t clean_ = 0;
    uint32_t framedSinceClean_ = 0;
};

}  // namespace calvex
