// Receive ring of one serial or RS485 channel: the link's receive thread
// appends what the board forwarded, the executer thread takes it out. One
// writer, which moves only its index after the data it covers is complete,
// so it needs no lock. The read index is moved under the reader lock: a
// board reset flushes the ring from the receive thread while the executer
// may be reading.
//
// A full ring drops what does not fit and marks the byte stored after the
// drop: the bytes on its two sides are not what the board sent in a row,
// so no read delivers them as one capture.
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
    static constexpr uint32_t kStorage = 1024;  // one slot stays free: 1023 usable

    // Appends byte by byte; at the first byte that does not fit the rest is
    // dropped and kHwRxOverflow returned. Sets the data event when anything
    // was stored.
    ThwError_t Put(const uint8_t* bytes, size_t count);

    bool Empty() const;
    // What the reader finds next: a byte (taken), nothing yet, or the mark of
    // a drop in front of the next byte (the mark is taken, the byte stays;
    // `byte` is the last one dropped).
    enum class TNext { Byte, Empty, Gap };
    TNext TakeNext(uint8_t& byte);
    // Takes the next byte only when `wanted` accepts it; never across a mark.
    bool TakeIf(const std::function<bool(uint8_t)>& wanted);
    // Any thread: drops what is stored and the mark of a drop not yet stored.
    // A line a capture left unfinished stays to be skipped unless its end
    // (an `isEol` byte) was among the bytes dropped: its rest may come
    // after the flush and is no line of its own. Without `isEol` the ring
    // starts afresh.
    void Flush(const std::function<bool(uint8_t)>& isEol = nullptr);

    // Reader: a capture failed inside a line, whose rest is no line of its
    // own. The next line read skips it first.
    void SetSkipLine(bool skip) { skipLine_.store(skip); }
    bool SkipLine() const { return skipLine_.load(); }

    platform::Event& DataEvent() { return dataEvent_; }

private:
    uint8_t data_[kStorage] = {};
    // Set with its slot's byte: bytes were dropped just before it, the last
    // of them `droppedLast_`.
    bool gapBefore_[kStorage] = {};
    uint8_t droppedLast_[kStorage] = {};
    uint8_t lastDrop_ = 0;  // writer only
    std::atomic<uint32_t> write_{0};
    std::atomic<uint32_t> read_{0};
    std::atomic<bool> dropPending_{false};  // dropped, and no byte stored since
    std::atomic<bool> skipLine_{false};
    std::mutex readLock_;
    platform::Event dataEvent_;  // auto-reset
};

struct TRingReadRequest {
    uint32_t timeoutMs = 0;
    uint8_t* buffer = nullptr;
    int32_t* count = nullptr;  // capacity in, bytes delivered out
    int32_t size = 0;          // 0: one line; else exactly this many bytes (no end-of-line mode)
    bool hasEolMode = false;
    std::function<bool(uint8_t)> isEol;
};

// Line or block read from `ring`, giving way to `abort`: 0, kHwNoEolMode,
// kHwAborted, kHwRxTimeout (the bytes so far stay delivered), kHwBadValue
// for a missing buffer or count. End-of-line bytes are never delivered;
// leading ones are skipped and the terminator after the data is consumed.
// kHwRxOverflow, with nothing delivered, when the read meets the mark of a
// drop or a line does not end within the buffer: the rest of that line is
// skipped, here or by the next line read. A line read that meets the mark
// before its first byte, where the bytes dropped ended a line, goes on: the
// line after it is whole.
ThwError_t ReadRing(TReceiveRing& ring, platform::Event& abort, const TRingReadRequest& request);

}  // namespace calvex
