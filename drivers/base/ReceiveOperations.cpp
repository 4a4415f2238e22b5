// The receive buffers' side of TQtxDriver: the writers the models' reply
// dispatchers call on the receive thread, and the read, flush and status
// operations the engine calls on the executer thread.
#include "base/QtxDriver.h"

#include "platform/Clock.h"

namespace calvex {

namespace {

uint32_t TimeoutOf(int32_t ms) { return ms < 0 ? 0u : static_cast<uint32_t>(ms); }

}  // namespace

TReceiveRing* TQtxDriver::UartRing(int32_t channel) {
    if (channel < 1 || channel > kUartChannels) return nullptr;
    return &uartRings_[channel - 1];
}

ThwError_t TQtxDriver::PutUartRx(int32_t channel, const uint8_t* bytes, size_t count) {
    TReceiveRing* ring = UartRing(channel);
    if (ring == nullptr) return kHwBadChannel;
    return ring->Put(bytes, count);
}

ThwError_t TQtxDriver::PutRs485Rx(int32_t channel, const uint8_t* bytes, size_t count) {
    if (channel != 1) return kHwBadChannel;
    return rs485Ring_.Put(bytes, count);
}

ThwError_t TQtxDriver::PutCanRx(int32_t channel, uint32_t identifier, const uint8_t* data, size_t length) {
    if (channel != 1) return kHwBadChannel;
    return canQueue_.Put(identifier, data, length);
}

ThwError_t TQtxDriver::UartRead(int32_t channel, int32_t timeoutMs, uint8_t* buffer, int32_t* count, int32_t size) {
    TReceiveRing* ring = UartRing(channel);
    if (ring == nullptr) return kHwBadChannel;
    TRingReadRequest request;
    request.timeoutMs = TimeoutOf(timeoutMs);
    request.buffer = buffer;
    request.count = count;
    request.size = size;
    request.hasEolMode = GetUartEolMode(channel) != 0;
    request.isEol = [this, channel](uint8_t b) { return UartIsEolByte(channel, b); };
    return ReadRing(*ring, abort_, request);
}

ThwError_t TQtxDriver::Rs485Read(int32_t channel, int32_t timeoutMs, uint8_t* buffer, int32_t* count, int32_t size) {
    if (channel != 1) return kHwBadChannel;
    TRingReadRequest request;
    request.timeoutMs = TimeoutOf(timeoutMs);
    request.buffer = buffer;
    request.count = count;
    request.size = size;
    request.hasEolMode = GetRs485EolMode(channel) != 0;
    request.isEol = [this, channel](uint8_t b) { return Rs485IsEolByte(channel, b); };
    return ReadRing(rs485Ring_, abort_, request);
}

ThwError_t TQtxDriver::UartFlush(int32_t channel) {
    TReceiveRing* ring = UartRing(channel);
    if (ring == nullptr) return kHwBadChannel;
    ring->Flush();
    return kHwOk;
}

ThwError_t TQtxDriver::UartFlushAll() {
    for (int32_t channel = 1; channel <= kUartChannels; ++channel) UartFlush(channel);
    return kHwOk;
}

ThwError_t TQtxDriver::Rs485Flush(int32_t channel) {
    if (channel != 1) return kHwBadChannel;
    rs485Ring_.Flush();
    return kHwOk;
}

ThwError_t TQtxDriver::Rs485FlushAll() {
    Rs485Flush(1);
    return kHwOk;
}

ThwError_t TQtxDriver::CanReceive(int32_t channel, int32_t timeoutMs, TCanMessage* message) {
    if (message == nullptr) return kHwBadValue;
    if (channel != 1) return kHwBadChannel;
    const uint32_t deadline = platform::TickCount() + TimeoutOf(timeoutMs);
    while (!canQueue_.Take(*message)) {
        // Reset first so that only a wake-up or an abort from now on counts;
        // the queue is looked at again before waiting.
        canQueue_.DataEvent().Reset();
        abort_.Reset();
        if (!canQueue_.Empty()) continue;
        const int32_t left = static_cast<int32_t>(deadline - platform::TickCount());
        if (left <= 0) return kHwRxTimeout;
        const int which = platform::Event::WaitAny({&canQueue_.DataEvent(), &abort_}, static_cast<uint32_t>(left));
        if (which == 1) return kHwAborted;
        if (which != 0) return kHwRxTimeout;
    }
    return kHwOk;
}

ThwError_t TQtxDriver::CanFlush(int32_t channel) {
    if (channel != 1) return kHwBadChannel;
    canQueue_.Flush();
    return kHwOk;
}

ThwError_t TQtxDriver::CanFlushAll() {
    CanFlush(1);
    return kHwOk;
}

void TQtxDriver::ClearCanStatus(int32_t channel) {
    if (channel == 1) canStatus_.store(0);
}

int32_t TQtxDriver::GetCanStatus(int32_t channel) { return channel == 1 ? canStatus_.load() : -1; }

}  // namespace calvex
