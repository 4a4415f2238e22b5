// Receive queue of a CAN channel: one writer (the link's receive thread),
// which needs no lock; the read index moves under the reader lock, because
// a board reset flushes the queue from the receive thread while the
// executer may be reading.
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
    static constexpr uint32_t kEntries = 32;   // one entry stays free: 31 usable

    // kHwRxOverflow and nothing stored when full. Data beyond 8 bytes is
    // cut off and the length says 8.
    ThwError_t Put(uint32_t identifier, const uint8_t* data, size_t length);

    bool Empty() const;
    // Copies the oldest message out.
    bool Take(TCanMessage& message);
    // Any thread.
    void Flush();

    platform::Event& DataEvent() { return dataEvent_; }

private:
    TCanMessage entries_[kEntries];
    std::atomic<uint32_t> write_{0};
    std::atomic<uint32_t> read_{0};
    std::mutex readLock_;
    platform::Event dataEvent_;
};

}  // namespace calvex
