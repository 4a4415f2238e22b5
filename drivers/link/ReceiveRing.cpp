#include "link/ReceiveRing.h"

#include <algorithm>

namespace calvex {

TReceiveRing::TReceiveRing(uint32_t storage)
    : data_(std::max<uint32_t>(storage, 2)), gapBefore_(data_.size()), droppedLast_(data_.size()) {}

bool TReceiveRing::Put(std::span<const uint8_t> bytes) {
    uint32_t w = write_.load(std::memory_order_relaxed);
    bool dropped = false;
    bool stored = false;
    for (const uint8_t byte : bytes) {
        const uint32_t next = Next(w);
        if (next == read_.load(std::memory_order_acquire)) {
            lastDrop_.store(byte, std::memory_order_relaxed);
            dropPending_.store(true);
            dropped = true;
            continue;
        }
        data_[w] = byte;
        gapBefore_[w] = dropPending_.exchange(false) ? 1 : 0;
        droppedLast_[w] = lastDrop_.load(std::memory_order_relaxed);
        w = next;
        // Published byte by byte: the reader may free room while a chunk is stored.
        write_.store(w, std::memory_order_release);
        stored = true;
    }
    if (stored) dataEvent_.Set();
    if (const TPutHook& hook = PutHook()) hook(*this, bytes);
    return !dropped;
}

TReceiveRing::TPutHook& TReceiveRing::PutHook() {
    static TPutHook hook;
    return hook;
}

bool TReceiveRing::Empty() const {
    return read_.load(std::memory_order_relaxed) == write_.load(std::memory_order_acquire);
}

TReceiveRing::TNext TReceiveRing::TakeNext(uint8_t& byte) {
    std::lock_guard<std::mutex> g(readLock_);
    if (Empty()) return TNext::Empty;
    const uint32_t r = read_.load(std::memory_order_relaxed);
    if (gapBefore_[r] != 0) {
        gapBefore_[r] = 0;
        byte = droppedLast_[r];
        return TNext::Gap;
    }
    byte = data_[r];
    read_.store(Next(r), std::memory_order_release);
    return TNext::Byte;
}

bool TReceiveRing::TakeIf(const std::function<bool(uint8_t)>& wanted) {
    std::lock_guard<std::mutex> g(readLock_);
    if (Empty()) return false;
    const uint32_t r = read_.load(std::memory_order_relaxed);
    if (gapBefore_[r] != 0 || !wanted(data_[r])) return false;
    read_.store(Next(r), std::memory_order_release);
    return true;
}

void TReceiveRing::Flush(const std::function<bool(uint8_t)>& isEol) {
    std::lock_guard<std::mutex> g(readLock_);
    // The mark is cleared before the writer's place is taken: a byte the
    // writer drops after that, against the read index not yet moved, came
    // after the flushed ones, and the byte stored next must carry its mark.
    const bool dropped = dropPending_.exchange(false);
    const uint32_t w = write_.load();
    // A line ends among the bytes flushed, stored or dropped by the writer.
    bool lineEnded = !isEol || (dropped && isEol(lastDrop_.load(std::memory_order_relaxed)));
    for (uint32_t r = read_.load(std::memory_order_relaxed); r != w && !lineEnded; r = Next(r))
        lineEnded = isEol(data_[r]) || (gapBefore_[r] != 0 && isEol(droppedLast_[r]));
    read_.store(w, std::memory_order_release);
    if (lineEnded)
        skipLine_.store(false);
    else if (inLine_.load())
        skipLine_.store(true);
    inLine_.store(false);
}

namespace {

// A capture that is not what the peer sent in a row: nothing of it is
// delivered. The rest of its line is no line of its own, unless the bytes
// dropped ended it (`lineEnded`): the line after the drop is whole.
TRingRead Broken(TReceiveRing& ring, bool lines, bool lineEnded, int32_t& delivered) {
    delivered = 0;
    if (lines && !lineEnded) ring.SetSkipLine(true);
    return TRingRead::Broken;
}

}  // namespace

TRingRead ReadRing(TReceiveRing& ring, const TRingReadRequest& request, int32_t& delivered) {
    const bool lines = static_cast<bool>(request.isEol);
    const auto isEol = [&](uint8_t b) { return lines && request.isEol(b); };
    delivered = 0;
    // Going on with a line the last read left in part: a drop before the
    // next byte falls inside that line, even where its dropped bytes end it.
    bool inLine = lines && ring.InLine();
    ring.SetInLine(false);
    bool skipping = lines && ring.SkipLine();
    while (delivered < request.capacity) {
        uint8_t b = 0;
        const TReceiveRing::TNext next = ring.TakeNext(b);
        if (next == TReceiveRing::TNext::Empty) {
            const TRingWait waited = request.wait();
            if (waited == TRingWait::Data) continue;
            // A line left unfinished: its rest, when it comes, is no line of
            // its own. A read that took nothing leaves the line as it was.
            if (delivered > 0 && lines) ring.SetSkipLine(true);
            if (delivered == 0) ring.SetInLine(inLine);
            return waited == TRingWait::Aborted ? TRingRead::Aborted : TRingRead::TimedOut;
        }
        if (next == TReceiveRing::TNext::Gap) {
            const bool lineEnded = isEol(b);
            if (skipping) {
                // A skipped line whose rest was dropped with its end is over.
                skipping = !lineEnded;
                ring.SetSkipLine(skipping);
                continue;
            }
            if (lineEnded && delivered == 0 && !inLine) continue;
            return Broken(ring, lines, lineEnded, delivered);
        }
        const bool eol = isEol(b);
        if (skipping) {
            skipping = !eol;
            ring.SetSkipLine(skipping);
            continue;
        }
        if (eol) {
            if (delivered > 0) break;
            inLine = false;  // the line a part left ends here, or none was left
            continue;        // end-of-line bytes in front of a line
        }
        request.buffer[delivered++] = b;
        if (!lines && delivered == request.size) break;
    }
    // A line's other end-of-line bytes go with it, so the next line starts clean.
    if (lines) {
        bool ended = false;
        while (ring.TakeIf(request.isEol)) ended = true;
        if (delivered == request.capacity && !ended) ring.SetInLine(true);
    }
    return TRingRead::Read;
}

}  // namespace calvex
