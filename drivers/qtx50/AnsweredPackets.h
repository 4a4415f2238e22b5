// TAnsweredPackets: the packets of one kind that the QTX50 answers with
// readings (the outputs with the inputs, the extension outputs with the
// extension inputs), counted as they go out and as their replies come, so
// that a reading can ask for a reply that reflects what was done before it.
// The driver tells which packet each reply answers. Not locked: the driver
// calls it under its own lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>

namespace calvex {

class TAnsweredPackets {
public:
    // A packet went out at `tick` (BoardTick); `clean` when nothing was
    // pending then, so that every packet pending before it went out ahead
    // of it.
    void Sent(bool clean, uint32_t tick) {
        ++sent_;
        sentAt_[sent_ % kKeptSent] = tick;
        if (!clean) return;
        // A board that answers nothing leaves them all; the oldest go, so a
        // reading then waits for a later one.
        if (cleanUnanswered_.size() == kKeptClean) cleanUnanswered_.pop_front();
        cleanUnanswered_.push_back(sent_);
    }
    // The board's reply to packet `packet` (a Mark() after its Sent). It is
    // as old as its packet, however late it came; one older than the sends
    // kept keeps the older date.
    void Answered(uint32_t packet) {
        // A packet sent before the readings were forgotten says nothing of now.
        if (packet <= forgotten_) return;
        for (; !cleanUnanswered_.empty() && cleanUnanswered_.front() <= packet; cleanUnanswered_.pop_front())
            lastCleanAnswered_ = cleanUnanswered_.front();
        if (sent_ - packet < kKeptSent) answeredAt_ = sentAt_[packet % kKeptSent];
        known_ = true;
    }
    // The readings no longer describe the board (lost link, new layout).
    void Forget() {
        known_ = false;
        forgotten_ = sent_;
    }
    bool Known() const { return known_; }
    // When the packet the last reply answered went out.
    uint32_t AnsweredAt() const { return answeredAt_; }
    // Where a reading that asks for a fresh reply begins.
    uint32_t Mark() const { return sent_; }
    // A clean packet sent after `mark` was answered (the board answers in
    // order, so each packet up to the last answered one was).
    bool AnsweredSince(uint32_t mark) const { return known_ && lastCleanAnswered_ > mark; }

private:
    static constexpr size_t kKeptClean = 64;
    static constexpr uint32_t kKeptSent = 256;

    uint32_t sent_ = 0;
    std::deque<uint32_t> cleanUnanswered_;  // clean packets after the last answered one
    uint32_t lastCleanAnswered_ = 0;
    std::array<uint32_t, kKeptSent> sentAt_{};
    uint32_t answeredAt_ = 0;
    uint32_t forgotten_ = 0;
    bool known_ = false;
};

}  // namespace calvex
