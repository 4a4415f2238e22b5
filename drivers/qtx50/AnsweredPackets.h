// TAnsweredPackets: the packets of one kind that the QTX50 answers with
// readings (the outputs with the inputs, the extension outputs with the
// extension inputs), counted as they go out and as their replies come, so
// that a reading can ask for a reply that reflects what was done before it.
// The driver tells which packet each reply answers. Not locked: the driver
// calls it under its own lock.
#pragma once

#include <algorithm>
#include <cstdint>

namespace calvex {

class TAnsweredPackets {
public:
    // A packet went out; `clean` when nothing was pending then, so that
    // every packet pending before it went out ahead of it.
    void Sent(bool clean) {
        ++sent_;
        if (clean) lastClean_ = sent_;
    }
    // The board's reply to packet `packet` (a Mark() after its Sent), come
    // at `tick` (BoardTick).
    void Answered(uint32_t packet, uint32_t tick) {
        answered_ = std::max(answered_, packet);
        answeredAt_ = tick;
        known_ = true;
    }
    // The readings no longer describe the board (lost link, new layout).
    void Forget() { known_ = false; }
    bool Known() const { return known_; }
    // When the last reply came.
    uint32_t AnsweredAt() const { return answeredAt_; }
    // Where a reading that asks for a fresh reply begins.
    uint32_t Mark() const { return sent_; }
    // A clean packet sent after `mark` was answered.
    bool AnsweredSince(uint32_t mark) const { return known_ && lastClean_ > mark && answered_ >= lastClean_; }

private:
    uint32_t sent_ = 0;
    uint32_t lastClean_ = 0;
    uint32_t answered_ = 0;
    uint32_t answeredAt_ = 0;
    bool known_ = false;
};

}  // namespace calvex
