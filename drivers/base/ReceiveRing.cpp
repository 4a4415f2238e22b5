/*
 * A single-writer byte ring that keeps drop marks, together with the line and block reader built
 * on it. Put runs on the receive thread and publishes its write index with release order only
 * after each byte and its mark are stored. TakeNext, TakeIf and Flush move the read index under
 * readLock_. ReadRing pulls one byte at a time through NextByte, waiting on the data event when
 * the ring is empty. The ring's skip-line flag carries a line that was broken or left unfinished
 * over to the next read.
 */
#include "base/ReceiveRing.h"

#include "base/DataWait.h"
#include "platform/Clock.h"

namespace calvex {

ThwError_t TReceiveRing::Put(const uint8_t* bytes, size_t count) {
    // Only this writer stores write_, so a relaxed load is enough here. The acquire load sees the
    // slots the reader has freed.
    uint32_t w = write_.load(std::memory_order_relaxed);
    const uint32_t r = read_.load(std::memory_order_acquire);
    ThwError_t result = kHwOk;
    size_t stored = 0;
    for (; stored < count; ++stored) {
        const uint32_t next = (w + 1) % kStorage;
        // One slot stays free. With r=0 and w=1020, a 5-byte Put stores slots 1020 to 1022; at
        // w=1023 next is 0, equal to r, so the last 2 bytes are dropped.
        if (next == r) {
            dropPending_.store(true);
            // The mark waits for the next stored byte, which may arrive in a later Put. Since
            // every byte from the first one that does not fit is dropped, bytes[count-1] is the
            // last one dropped.
            lastDrop_ = bytes[count - 1];
            result = kHwRxOverflow;
            break;
        }
        data_[w] = bytes[stored];
        // exchange clears the pending flag, so only the first byte stored after a drop carries the
        // mark.
        gapBefore_[w] = dropPending_.exchange(false);
        droppedLast_[w] = lastDrop_;
        w = next;
    }
    // write_ is published only after the data and marks are written; its release pairs with the
    // reader's acquire loads. The event is set only when something was stored.
    if (stored > 0) {
        write_.store(w, std::memory_order_release);
        dataEvent_.Set();
    }
    return result;
}

bool TReceiveRing::Empty() const {
    return read_.load(std::memory_order_relaxed) == write_.load(std::memory_order_acquire);
}

TReceiveRing::TNext TReceiveRing::TakeNext(uint8_t& byte) {
    std::lock_guard<std::mutex> g(readLock_);
    if (Empty()) return TNext::Empty;
    const uint32_t r = read_.load(std::memory_order_relaxed);
    // The mark is consumed without moving read_: the byte stays in place and the next call returns
    // it.
    if (gapBefore_[r]) {
        gapBefore_[r] = false;
        byte = droppedLast_[r];
        return TNext::Gap;
    }
    byte = data_[r];
    read_.store((r + 1) % kStorage, std::memory_order_release);
    return TNext::Byte;
}

bool TReceiveRing::TakeIf(const std::function<bool(uint8_t)>& wanted) {
    std::lock_guard<std::mutex> g(readLock_);
    if (Empty()) return false;
    const uint32_t r = read_.load(std::memory_order_relaxed);
    // A mark stops the take, so skipping terminators never swallows a drop.
    if (gapBefore_[r] || !wanted(data_[r])) return false;
    read_.store((r + 1) % kStorage, std::memory_order_release);
    return true;
}

void TReceiveRing::Flush(const std::function<bool(uint8_t)>& isEol) {
    std::lock_guard<std::mutex> g(readLock_);
    const uint32_t w = write_.load(std::memory_order_acquire);
    // With no test, lineEnded starts true and the skip is cleared. With a test, stored "cd\nx"
    // clears the skip, but stored "cd" leaves it as it was.
    bool lineEnded = !isEol;
    for (uint32_t r = read_.load(std::memory_order_relaxed); r != w && !lineEnded; r = (r + 1) % kStorage)
        lineEnded = isEol(data_[r]);
    read_.store(w, std::memory_order_release);
    dropPending_.store(false);
    if (lineEnded) skipLine_.store(false);
}

namespace {

void DropTerminator(TReceiveRing& ring, const TRingReadRequest& request) {
    if (!request.isEol) return;
    // Consumes a run of terminators such as "\r\n", stopping at a mark or at a byte the test
    // rejects.
    while (ring.TakeIf(request.isEol)) {}
}

enum class TRingByte { Byte, Gap, Aborted, TimedOut };

// The next byte of `ring`, waiting for one until `deadline`.
TRingByte NextByte(TReceiveRing& ring, platform::Event& abort, uint32_t deadline, uint8_t& byte) {
    for (;;) {
        switch (ring.TakeNext(byte)) {
        case TReceiveRing::TNext::Byte: return TRingByte::Byte;
        case TReceiveRing::TNext::Gap: return TRingByte::Gap;
        case TReceiveRing::TNext::Empty: break;
        }
        // After a wake the loop tries TakeNext again, so a wake that finds nothing just waits
        // again.
        switch (WaitForData(ring, abort, deadline)) {
        case TDataWait::Data: break;
        case TDataWait::Aborted: return TRingByte::Aborted;
        case TDataWait::TimedOut: return TRingByte::TimedOut;
        }
    }
}

// A capture that is not what the board sent in a row: nothing of it is
// delivered, and the rest of its line is no line of its own.
ThwError_t Broken(TReceiveRing& ring, const TRingReadRequest& request) {
    *request.count = 0;
    // Only line mode sets the skip; a block read has no line rest to discard.
    if (request.hasEolMode) ring.SetSkipLine(true);
    return kHwRxOverflow;
}

}  // namespace

ThwError_t ReadRing(TReceiveRing& ring, platform::Event& abort, const TRingReadRequest& request) {
    if (request.count == nullptr || (request.buffer == nullptr && *request.count > 0)) return kHwBadValue;
    if (request.size == 0 && !request.hasEolMode) return kHwNoEolMode;
    const int32_t capacity = *request.count;
    const uint32_t deadline = platform::TickCount() + request.timeoutMs;
    int32_t delivered = 0;
    *request.count = 0;
    // Starts from the flag an earlier failed read left on the ring.
    bool skipping = request.hasEolMode && ring.SkipLine();
    while (capacity > 0) {
        uint8_t b = 0;
        const TRingByte next = NextByte(ring, abort, deadline, b);
        if (next == TRingByte::Aborted || next == TRingByte::TimedOut) {
            // A line left unfinished: its rest, when it comes, is no line of its own.
            if (delivered > 0 && request.hasEolMode) ring.SetSkipLine(true);
            *request.count = delivered;
            return next == TRingByte::Aborted ? kHwAborted : kHwRxTimeout;
        }
        if (next == TRingByte::Gap) {
            // A mark is passed over while skipping, since that line is discarded anyway. It is
            // also passed over before the first byte when the last dropped byte was an end-of-line
            // byte.
            if (skipping || (delivered == 0 && request.hasEolMode && request.isEol && request.isEol(b))) continue;
            return Broken(ring, request);
        }
        const bool eol = request.isEol && request.isEol(b);
        if (skipping) {
            // The skip is stored on every byte, so an abort in the middle of a skip keeps it for
            // the next read.
            skipping = !eol;
            ring.SetSkipLine(skipping);
            continue;
        }
        // Leading end-of-line bytes are skipped; the first one after data ends the line.
        if (eol) {
            if (delivered > 0) break;
            continue;
        }
        // A line goes on past the buffer: it would be delivered cut.
        if (delivered == capacity) return Broken(ring, request);
        request.buffer[delivered++] = b;
        // In block mode, size 4 with capacity 10 stops after 4 bytes, and capacity 3 stops after
        // 3. This break comes before the cut-line check can fire.
        if (!request.hasEolMode && (delivered == request.size || delivered == capacity)) break;
    }
    DropTerminator(ring, request);
    *request.count = delivered;
    return kHwOk;
}

}  // namespace calvex
