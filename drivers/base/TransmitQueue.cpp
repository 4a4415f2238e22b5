/*
 * A mutex-guarded deque of packets, each tagged with its framing place. Append adds at the tail.
 * Take hands out the head whatever its place, and TakeFramedBefore hands it out only when it was
 * framed before a given place.
 */
#include "base/TransmitQueue.h"

#include <utility>

namespace calvex {

void TTransmitQueue::Append(uint32_t place, std::vector<uint8_t> packet) {
    std::lock_guard<std::mutex> g(lock_);
    packets_.push_back({place, std::move(packet)});
}

bool TTransmitQueue::Take(std::vector<uint8_t>& packet) {
    std::lock_guard<std::mutex> g(lock_);
    return !packets_.empty() && TakeHeadLocked(packet);
}

// The places count on past 2^32 packets; the difference tells which came first.
bool TTransmitQueue::TakeFramedBefore(uint32_t place, std::vector<uint8_t>& packet) {
    std::lock_guard<std::mutex> g(lock_);
    // E.g. a head place of 0xFFFFFFFF against place 2 wraps to a difference of -3, so the head
    // counts as earlier; equal places give 0 and nothing is taken.
    return !packets_.empty() && static_cast<int32_t>(packets_.front().place - place) < 0 && TakeHeadLocked(packet);
}

bool TTransmitQueue::TakeHeadLocked(std::vector<uint8_t>& packet) {
    packet = std::move(packets_.front().bytes);
    packets_.pop_front();
    return true;
}

size_t TTransmitQueue::Size() const {
    std::lock_guard<std::mutex> g(lock_);
    return packets_.size();
}

}  // namespace calvex
