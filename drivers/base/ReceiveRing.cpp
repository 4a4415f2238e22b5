#include "base/ReceiveRing.h"

#include "base/DataWait.h"
#include "platform/Clock.h"

namespace calvex {

ThwError_t TReceiveRing::Put(const uint8_t* bytes, size_t count) {
    uint32_t w = write_.load(std::memory_order_relaxed);
    const uint32_t r = read_.load(std::memory_order_acquire);
    ThwError_t result = kHwOk;
    size_t stored = 0;
    for (; stored < count; ++stored) {
        const uint32_t next = (w + 1) % kStorage;
        if (next == r) {
            result = kHwRxOverflow;
            break;
        }
        data_[w] = bytes[stored];
        w = next;
    }
    if (stored > 0) {
        write_.store(w, std::memory_order_release);
        dataEvent_.Set();
    }
    return result;
}

bool TReceiveRing::Empty() const {
    return read_.load(std::memory_order_relaxed) == write_.load(std::memory_order_acquire);
}

bool TReceiveRing::TakeIf(const std::function<bool(uint8_t)>& wanted) {
    std::lock_guard<std::mutex> g(readLock_);
    if (Empty()) return false;
    const uint32_t r = read_.load(std::memory_order_relaxed);
    if (!wanted(data_[r])) return false;
    read_.store((r + 1) % kStorage, std::memory_order_release);
    return true;
}

bool TReceiveRing::Take(uint8_t& byte) {
    return TakeIf([&byte](uint8_t b) {
        byte = b;
        return true;
    });
}

void TReceiveRing::Flush() {
    std::lock_guard<std::mutex> g(readLock_);
    read_.store(write_.load(std::memory_order_acquire), std::memory_order_release);
}

namespace {

void DropTerminator(TReceiveRing& ring, const TRingReadRequest& request) {
    if (!request.isEol) return;
    while (ring.TakeIf(request.isEol)) {
    }
}

}  // namespace

ThwError_t ReadRing(TReceiveRing& ring, platform::Event& abort, const TRingReadRequest& request) {
    if (request.count == nullptr || (request.buffer == nullptr && *request.count > 0)) return kHwBadValue;
    if (request.size == 0 && !request.hasEolMode) return kHwNoEolMode;
    const int32_t capacity = *request.count;
    const uint32_t deadline = platform::TickCount() + request.timeoutMs;
    int32_t delivered = 0;
    *request.count = 0;
    while (delivered < capacity) {
        uint8_t b;
        if (!ring.Take(b)) {
            *request.count = delivered;
            const TDataWait outcome = WaitForData(ring, abort, deadline);
            if (outcome == TDataWait::Aborted) return kHwAborted;
            if (outcome == TDataWait::TimedOut) return kHwRxTimeout;
            continue;
        }
        const bool eol = request.isEol && request.isEol(b);
        if (!eol) {
            request.buffer[delivered++] = b;
            if (!request.hasEolMode && delivered == request.size) break;
        } else if (delivered > 0) {
            break;
        }
    }
    DropTerminator(ring, request);
    *request.count = delivered;
    return kHwOk;
}

}  // namespace calvex
