// Transmit queue of one driver: the executer thread and the windows append
// framed command packets, the packet scheduler takes them from the head.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace calvex {

class TTransmitQueue {
public:
    void Append(std::vector<uint8_t> packet);
    // Hands the head packet to the caller; false when the queue is empty.
    bool Take(std::vector<uint8_t>& packet);
    size_t Size() const;

private:
    mutable std::mutex lock_;
    std::deque<std::vector<uint8_t>> packets_;
};

}  // namespace calvex
