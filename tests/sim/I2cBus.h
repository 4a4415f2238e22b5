// The device on a simulated board's I2C bus: every start, stop, read and
// write the board puts on the bus is one transfer, counted; the board's
// reply to the next few may be lost after the transfer was done.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

namespace qtxsim {

class I2cBus {
public:
    // The byte the board replies with (the data read, or a write's
    // acknowledge bit); none when the reply is lost.
    std::optional<uint8_t> Transfer() {
        transfers_.fetch_add(1);
        int left = repliesToLose_.load();
        while (left > 0 && !repliesToLose_.compare_exchange_weak(left, left - 1)) {}
        if (left > 0) return std::nullopt;
        return result_.load();
    }
    void SetResult(uint8_t result) { result_.store(result); }
    void LoseReplies(int count) { repliesToLose_.store(count); }
    int Transfers() const { return transfers_.load(); }

private:
    std::atomic<uint8_t> result_{0};
    std::atomic<int> repliesToLose_{0};
    std::atomic<int> transfers_{0};
};

}  // namespace qtxsim
