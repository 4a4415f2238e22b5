// Receive queue of a CAN channel: one writer (the link's receive thread),
// one reader (the executer thread), no lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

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
    // Reader side only: copies the oldest message out.
    bool Take(TCanMessage& message);
    void Flush();

    platform::Event& DataEvent() { return dataEvent_; }

private:
    TCanMessage entries_[kEntries];
    std::atomic<uint32_t> write_{0};
    std::atomic<uint32_t> read_{0};
    platform::Event dataEvent_;
};

}  // namespace calvex
