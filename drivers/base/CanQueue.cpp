/*
 * Put fills the entry and its gap mark before publishing the write index with release order, so a
 * reader that sees the new index also sees the entry. Take and Flush move the read index only
 * under the reader lock.
 */
#include "base/CanQueue.h"

#include <algorithm>
#include <cstring>

namespace calvex {

ThwError_t TCanQueue::Put(uint32_t identifier, const uint8_t* data, size_t length) {
    const uint32_t w = write_.load(std::memory_order_relaxed);
    const uint32_t next = (w + 1) % kEntries;
    // With 32 entries, write 31 and read 0 give next 0, which counts as full; one slot stays empty
    // to tell full from empty.
    if (next == read_.load(std::memory_order_acquire)) {
        dropPending_.store(true);
        return kHwRxOverflow;
    }
    TCanMessage& entry = entries_[w];
    const size_t kept = std::min(length, sizeof entry.data);
    entry = TCanMessage{};
    entry.identifier = identifier;
    entry.length = static_cast<uint32_t>(kept);
    if (kept > 0) std::memcpy(entry.data, data, kept);
    // A drop pending since the last store marks this entry, and the exchange clears it in the same
    // step.
    gapBefore_[w] = dropPending_.exchange(false);
    write_.store(next, std::memory_order_release);
    dataEvent_.Set();
    return kHwOk;
}

bool TCanQueue::Empty() const {
    return read_.load(std::memory_order_relaxed) == write_.load(std::memory_order_acquire);
}

TCanQueue::TNext TCanQueue::Take(TCanMessage& message) {
    std::lock_guard<std::mutex> g(readLock_);
    if (Empty()) return TNext::Empty;
    const uint32_t r = read_.load(std::memory_order_relaxed);
    if (gapBefore_[r]) {
        gapBefore_[r] = false;
        return TNext::Gap;
    }
    message = entries_[r];
    read_.store((r + 1) % kEntries, std::memory_order_release);
    return TNext::Message;
}

void TCanQueue::Flush() {
    std::lock_guard<std::mutex> g(readLock_);
    // As the receive ring's flush: a message dropped after the mark is
    // cleared came after the flushed ones, and its mark stays.
    dropPending_.store(false);
    read_.store(write_.load(), std::memory_order_release);
}

}  // namespace calvex
