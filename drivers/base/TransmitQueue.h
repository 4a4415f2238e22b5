// Transmit queue of one driver: the executer thread and the windows append
// framed command packets, the packet scheduler takes them from the head.
// Each keeps its place among the driver's framed packets (FramedCount
// before its framing), so that the scheduler can leave behind a poll the
// commands framed after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace calvex {

class TTransmitQueue {
public:
    // `packet` was framed as the driver's packet number `place`.
    void Append(uint32_t place, std::vector<uint8_t> packet);
    // Hands the head packet to the caller; false when the queue is empty.
    bool Take(std::vector<uint8_t>& packet);
    // The same for a head packet framed before packet `place` only.
    bool TakeFramedBefore(uint32_t place, std::vector<uint8_t>& packet);
    size_t Size() const;

private:
    struct Queued {
        uint32_t place;
        std::vector<uint8_t> bytes;
    };
    // Under lock_, the queue not empty: hands the head packet out; true.
    bool TakeHeadLocked(std::vector<uint8_t>& packet);
    mutable std::mutex lock_;
    std::deque<Queued> packets_;
};

}  // namespace calvex
