// Receive ring of one serial or RS485 channel: the link's receive thread
// appends what the board forwarded, the executer thread takes it out. One
// writer, which moves only its index after the data it covers is complete,
// so it needs no lock. The read index is moved under the reader lock: a
// board reset flushes the ring from the receive thread while the executer
// may be reading.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

#include "base/ResultCodes.h"
#include "platform/Event.h"

namespace calvex {

class TReceiveRing {
public:
    static constexpr uint32_t kStorage = 1024;   // one slot stays free: 1023 usable

    // Appends byte by byte; at the first byte that does not fit the rest is
    // dropped and kHwRxOverflow returned. Sets the data event when anything
    // was stored.
    ThwError_t Put(const uint8_t* bytes, size_t count);

    bool Empty() const;
    bool Take(uint8_t& byte);
    // Takes the next byte only when `wanted` accepts it.
    bool TakeIf(const std::function<bool(uint8_t)>& wanted);
    // Any thread.
    void Flush();

    platform::Event& DataEvent() { return dataEvent_; }

private:
    uint8_t data_[kStorage] = {};
    std::atomic<uint32_t> write_{0};
    std::atomic<uint32_t> read_{0};
    std::mutex readLock_;
    platform::Event dataEvent_;   // auto-reset
};

struct TRingReadRequest {
    uint32_t timeoutMs = 0;
    uint8_t* buffer = nullptr;
    int32_t* count = nullptr;     // capacity in, bytes delivered out
    int32_t size = 0;             // 0: one line; else exactly this many bytes (no end-of-line mode)
    bool hasEolMode = false;
    std::function<bool(uint8_t)> isEol;
};

// Line or block read from `ring`, giving way to `abort`: 0, kHwNoEolMode,
// kHwAborted, kHwRxTimeout (the bytes so far stay delivered), kHwBadValue
// for a missing buffer or count. End-of-line bytes are never delivered;
// leading ones are skipped and the terminator after the data is consumed.
ThwError_t ReadRing(TReceiveRing& ring, platform::Event& abort, const TRingReadRequest& request);

}  // namespace calvex
