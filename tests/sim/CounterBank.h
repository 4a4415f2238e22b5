// The pulse counters of a simulated board: a reset zeroes its counter and
// is counted; the board's reply to the next few resets may be lost after
// the counter was zeroed; the unit may give pulses once, after a reset, by
// the board's next report.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>

namespace qtxsim {

class CounterBank {
public:
    static constexpr int kCounters = 5;

    void Set(int counter, uint32_t value) {  // 1..5
        std::lock_guard<std::mutex> g(lock_);
        values_.at(static_cast<size_t>(counter - 1)) = value;
    }
    std::array<uint32_t, kCounters> Values() const {
        std::lock_guard<std::mutex> g(lock_);
        return values_;
    }
    // Zeroes `counter` (1..5, others ignored); whether the board replies.
    bool Reset(int counter) {
        std::lock_guard<std::mutex> g(lock_);
        ++resets_;
        if (counter >= 1 && counter <= kCounters) {
            values_[static_cast<size_t>(counter - 1)] = 0;
            pulsesDue_ += pulses_;
            pulses_ = 0;
        }
        if (repliesToLose_ == 0) return true;
        --repliesToLose_;
        return false;
    }
    // The board reports its counters: pulses the unit gave since a reset
    // are in.
    void CountDuePulses() {
        std::lock_guard<std::mutex> g(lock_);
        values_[static_cast<size_t>(pulsesCounter_ - 1)] += pulsesDue_;
        pulsesDue_ = 0;
    }
    // `pulses` on `counter` after the next reset, once.
    void GivePulsesAfterReset(int counter, uint32_t pulses) {
        std::lock_guard<std::mutex> g(lock_);
        pulsesCounter_ = counter;
        pulses_ = pulses;
    }
    void LoseReplies(int count) {
        std::lock_guard<std::mutex> g(lock_);
        repliesToLose_ = count;
    }
    int Resets() const {
        std::lock_guard<std::mutex> g(lock_);
        return resets_;
    }

private:
    mutable std::mutex lock_;
    std::array<uint32_t, kCounters> values_{};
    int pulsesCounter_ = 1;
    uint32_t pulses_ = 0;
    uint32_t pulsesDue_ = 0;
    int repliesToLose_ = 0;
    int resets_ = 0;
};

}  // namespace qtxsim
