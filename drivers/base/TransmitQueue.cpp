#include "base/TransmitQueue.h"

#include <utility>

namespace calvex {

void TTransmitQueue::Append(std::vector<uint8_t> packet) {
    std::lock_guard<std::mutex> g(lock_);
    packets_.push_back(std::move(packet));
}

bool TTransmitQueue::Take(std::vector<uint8_t>& packet) {
    std::lock_guard<std::mutex> g(lock_);
    if (packets_.empty()) return false;
    packet = std::move(packets_.front());
    packets_.pop_front();
    return true;
}

size_t TTransmitQueue::Size() const {
    std::lock_guard<std::mutex> g(lock_);
    return packets_.size();
}

}  // namespace calvex
