// The receive ring of every byte stream a script reads: the board UART's
// and RS485's lines and the script's TCP and COM channels. Its receiver
// appends what came, one reader takes it out. One writer, which moves only
// its index after the data it covers is complete, so it needs no lock. The
// read index is moved under the reader lock: a board reset flushes the ring
// from the receive thread while the executer may be reading.
//
// A full ring drops what does not fit and marks the byte stored after the
// drop: the bytes on its two sides are not what the peer sent in a row, so
// no read delivers them as one capture.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

#include "platform/Event.h"

namespace calvex {

class TReceiveRing {
public:
    static constexpr uint32_t kStorage = 1024;  // one slot stays free: 1023 usable

    explicit TReceiveRing(uint32_t storage = kStorage);

    // Writer: stores byte by byte; a byte that does not fit is dropped and
    // the next one stored carries the mark. False when anything was dropped.
    // Sets the data event when anything was stored.
    bool Put(std::span<const uint8_t> bytes);

    bool Empty() const;
    // What the reader finds next: a byte (taken), nothing yet, or the mark of
    // a drop in front of the next byte (the mark is taken, the byte stays;
    // `byte` is the last one dropped).
    enum class TNext { Byte, Empty, Gap };
    TNext TakeNext(uint8_t& byte);
    // Takes the next byte only when `wanted` accepts it; never across a mark.
    bool TakeIf(const std::function<bool(uint8_t)>& wanted);
    // Any thread: drops what is stored and the mark of a drop not yet stored.
    // A line a capture left unfinished, or a read ended inside (a part),
    // is then skipped unless its end (an `isEol` byte) was among the bytes
    // flushed or dropped by the full ring: its rest may come after the
    // flush and is no line of its own. Without `isEol` the ring starts
    // afresh.
    void Flush(const std::function<bool(uint8_t)>& isEol = nullptr);

    // Reader: a capture failed inside a line, whose rest is no line of its
    // own. The next line read skips it first.
    void SetSkipLine(bool skip) { skipLine_.store(skip); }
    bool SkipLine() const { return skipLine_.load(); }
    // Reader: the last read delivered part of a line that goes on; the next
    // read reads on (and fails at a drop before the line's next byte), a
    // flush skips the rest.
    void SetInLine(bool inLine) { inLine_.store(inLine); }
    bool InLine() const { return inLine_.load(); }

    platform::Event& DataEvent() { return dataEvent_; }

    // Test seam: called by a ring's writer after each Put, with every byte
    // that came (stored or dropped), so a test learns when a peer's bytes
    // have reached the ring. Set it while no writer runs.
    using TPutHook = std::function<void(const TReceiveRing&, std::span<const uint8_t>)>;
    static TPutHook& PutHook();

private:
    uint32_t Next(uint32_t index) const { return (index + 1) % static_cast<uint32_t>(data_.size()); }

    std::vector<uint8_t> data_;
    // Set with its slot's byte (one byte per flag: each is written alone):
    // bytes were dropped just before it, the last of them `droppedLast_`.
    std::vector<uint8_t> gapBefore_;
    std::vector<uint8_t> droppedLast_;
    std::atomic<uint8_t> lastDrop_{0};  // the writer's; a flush reads it for a drop not yet stored
    std::atomic<uint32_t> write_{0};
    std::atomic<uint32_t> read_{0};
    std::atomic<bool> dropPending_{false};  // dropped, and no byte stored since
    std::atomic<bool> skipLine_{false};
    std::atomic<bool> inLine_{false};
    std::mutex readLock_;
    platform::Event dataEvent_;  // auto-reset
};

// How the reader's wait for a byte ended.
enum class TRingWait { Data, Aborted, TimedOut };
// How a read ended: Read (0), Aborted and TimedOut (the bytes so far stay
// delivered), Broken (nothing delivered).
enum class TRingRead { Read, Aborted, TimedOut, Broken };

struct TRingReadRequest {
    uint8_t* buffer = nullptr;
    int32_t capacity = 0;
    // Line reads end at an `isEol` byte; without `isEol` a block of `size`
    // bytes is read (0: the buffer's capacity).
    std::function<bool(uint8_t)> isEol;
    int32_t size = 0;
    // Called with the ring found empty; each side has its own time-out and
    // abort rules.
    std::function<TRingWait()> wait;
};

// Line or block read from `ring` into the request's buffer; `delivered`
// holds the bytes stored in every case. End-of-line bytes are never
// delivered: leading ones are skipped and the terminator after the data is
// consumed. A line longer than the buffer is read in parts: a read that
// fills the buffer ends there and the next read goes on with the line.
// Broken when the capture would cross the mark of a drop, or when a read
// going on with a line meets one before its first byte: the two sides are
// never joined. The rest of that line is then skipped, here or by the next
// line read, unless the bytes dropped ended it: the line after the drop is
// read whole. A mark before a line's first byte, where the bytes dropped
// ended a line, is passed. A line read that ends inside a line without
// filling the buffer (time-out, abort) leaves the rest of that line to be
// skipped; one that took nothing leaves a line read in part open.
TRingRead ReadRing(TReceiveRing& ring, const TRingReadRequest& request, int32_t& delivered);

}  // namespace calvex
