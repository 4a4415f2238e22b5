// Receive queue of a CAN channel: one writer (the link's receive thread),
// which needs no lock; the read index moves under the reader lock, because
// a board reset flushes the queue from the receive thread while the
// executer may be reading. A message dropped on a full queue marks the
// next one stored: the reader learns that the messages there do not follow
// one another.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "base/CanMessage.h"
#include "base/ResultCodes.h"
#include "platform/Event.h"

namespace calvex {

class TCanQueue {
public:
    static constexpr uint32_t kEntries = 32;  // one entry stays free: 31 usable

    // kHwRxOverflow and nothing stored when full. Data beyond 8 bytes is
    // cut off and the length says 8.
    ThwError_t Put(uint32_t identifier, const uint8_t* data, size_t length);

    bool Empty() const;
    // The oldest message (copied out), nothing yet, or the mark of a drop in
    // front of it (the mark is taken, the message stays).
    enum class TNext { Message, Empty, Gap };
    TNext Take(TCanMessage& message);
    // Any thread: drops what is stored and the mark of a drop not yet stored.
    void Flush();

    platform::Event& DataEvent() { return dataEvent_; }

private:
    TCanMessage entries_[kEntries];
    // Set with its entry: messages were dropped just before it.
    bool gapBefore_[kEntries] = {};
    std::atomic<uint32_t> write_{0};
    std::atomic<uint32_t> read_{0};
    std::atomic<bool> dropPending_{false};  // dropped, and nothing stored since
    std::mutex readLock_;
    platform::Event dataEvent_;
};

}  // namespace calvex
