// The receive buffers' side of TQtxDriver: the writers the models' reply
// dispatchers call on the receive thread, and the read, flush and status
// operations the engine calls on the executer thread.
#include "base/QtxDriver.h"

#include "base/DataWait.h"
#include "platform/StallAwareDeadline.h"

namespace calvex {

namespace {

// A negative time-out is clamped to 0 rather than converted, where -1 would become 4294967295 ms.
uint32_t TimeoutOf(int32_t ms) { return ms < 0 ? 0u : static_cast<uint32_t>(ms); }

// A ring read that came back Broken, and any value the switch does not name, is reported as
// kHwRxOverflow.
ThwError_t ReadResult(TRingRead read) {
    switch (read) {
    case TRingRead::Read: return kHwOk;
    case TRingRead::Aborted: return kHwAborted;
    case TRingRead::TimedOut: return kHwRxTimeout;
    case TRingRead::Broken: break;
    }
    return kHwRxOverflow;
}

// RS485 and CAN have channel 1 only.
template <class Buffer>
Buffer* OnlyChannel(Buffer& buffer, int32_t channel) {
    // Any channel but 1 gives null, which FlushChannel and CanReceive turn into kHwBadChannel.
    return channel == 1 ? &buffer : nullptr;
}

// Resets a buffer by calling Flush with no end-of-line test. A null buffer, as UartRing or
// OnlyChannel give for a bad channel, is reported as kHwBadChannel.
template <class Buffer>
ThwError_t FlushChannel(Buffer* buffer) {
    if (buffer == nullptr) return kHwBadChannel;
    buffer->Flush();
    return kHwOk;
}

}  // namespace

// Channels are 1-based: channel 1 maps to uartRings_[0] and channel kUartChannels to the last
// ring. 0, negatives and anything above kUartChannels give null.
TReceiveRing* TQtxDriver::UartRing(int32_t channel) {
    if (channel < 1 || channel > kUartChannels) return nullptr;
    return &uartRings_[channel - 1];
}

ThwError_t TQtxDriver::PutUartRx(int32_t channel, const uint8_t* bytes, size_t count) {
    TReceiveRing* ring = UartRing(channel);
    if (ring == nullptr) return kHwBadChannel;
    // Runs on the receive thread. A Put that reports failure becomes kHwRxOverflow for the reply
    // dispatcher.
    return ring->Put({bytes, count}) ? kHwOk : kHwRxOverflow;
}

ThwError_t TQtxDriver::PutRs485Rx(int32_t channel, const uint8_t* bytes, size_t count) {
    if (channel != 1) return kHwBadChannel;
    return rs485Ring_.Put({bytes, count}) ? kHwOk : kHwRxOverflow;
}

ThwError_t TQtxDriver::PutCanRx(int32_t channel, uint32_t identifier, const uint8_t* data, size_t length) {
    if (channel != 1) return kHwBadChannel;
    // The CAN queue's own result is passed through unchanged.
    return canQueue_.Put(identifier, data, length);
}

THandOver TQtxDriver::HandOver() {
    // The returned callable captures this, so it must not outlive the driver. Each wait uses it to
    // pass its done test to HandOverArrived.
    return [this](const std::function<bool()>& done) { HandOverArrived(done); };
}

ThwError_t TQtxDriver::UartRead(int32_t channel, int32_t timeoutMs, uint8_t* buffer, int32_t* count, int32_t size) {
    // The ring read and the end-of-line settings both come from the same channel. ReadUartRing
    // lets the two differ.
    return ReadUartRing(channel, channel, timeoutMs, buffer, count, size);
}

ThwError_t TQtxDriver::ReadUartRing(int32_t ring, int32_t channel, int32_t timeoutMs, uint8_t* buffer, int32_t* count,
                                    int32_t size) {
    TReceiveRing* uart = UartRing(ring);
    if (uart == nullptr) return kHwBadChannel;
    // `ring` picks the buffer, while `channel` picks the end-of-line mode and the bytes that end a
    // line.
    return ReadLine(*uart, timeoutMs, buffer, count, size, GetUartEolMode(channel) != 0,
                    [this, channel](uint8_t b) { return UartIsEolByte(channel, b); });
}

ThwError_t TQtxDriver::Rs485Read(int32_t channel, int32_t timeoutMs, uint8_t* buffer, int32_t* count, int32_t size) {
    if (channel != 1) return kHwBadChannel;
    return ReadRs485Ring(channel, timeoutMs, buffer, count, size);
}

ThwError_t TQtxDriver::ReadRs485Ring(int32_t channel, int32_t timeoutMs, uint8_t* buffer, int32_t* count,
                                     int32_t size) {
    return ReadLine(rs485Ring_, timeoutMs, buffer, count, size, GetRs485EolMode(channel) != 0,
                    [this, channel](uint8_t b) { return Rs485IsEolByte(channel, b); });
}

ThwError_t TQtxDriver::ReadLine(TReceiveRing& ring, int32_t timeoutMs, uint8_t* buffer, int32_t* count, int32_t size,
                                bool hasEolMode, std::function<bool(uint8_t)> isEol) {
    // No count, or a missing buffer with a positive capacity, is kHwBadValue. A block size of 0
    // with no end-of-line mode is kHwNoEolMode.
    if (count == nullptr || (buffer == nullptr && *count > 0)) return kHwBadValue;
    if (size == 0 && !hasEolMode) return kHwNoEolMode;
    // The time-out bounds the whole read.
    platform::StallAwareDeadline deadline(TimeoutOf(timeoutMs));
    // The ring calls `wait` whenever it runs dry. Each call waits against the same deadline, and
    // any outcome other than data or abort counts as a time-out.
    const TRingReadRequest request{
        .buffer = buffer,
        .capacity = *count,
        .isEol = hasEolMode ? std::move(isEol) : nullptr,
        .size = size,
        .wait =
            [&] {
                switch (WaitForArrived(ring, abort_, deadline, HandOver())) {
                case TDataWait::Data: return TRingWait::Data;
                case TDataWait::Aborted: return TRingWait::Aborted;
                case TDataWait::TimedOut: break;
                }
                return TRingWait::TimedOut;
            },
    };
    return AfterReceiveWait(ReadResult(ReadRing(ring, request, *count)));
}

ThwError_t TQtxDriver::UartFlush(int32_t channel) { return FlushUartRing(channel, channel); }

ThwError_t TQtxDriver::FlushUartRing(int32_t ring, int32_t channel) {
    TReceiveRing* uart = UartRing(ring);
    if (uart == nullptr) return kHwBadChannel;
    // Passing the channel's end-of-line test keeps an unfinished line marked for skipping, unless
    // its end was among the bytes dropped.
    uart->Flush([this, channel](uint8_t b) { return UartIsEolByte(channel, b); });
    return kHwOk;
}

// With no end-of-line test the ring starts afresh, which also clears any line left to skip.
ThwError_t TQtxDriver::ResetUartRing(int32_t ring) { return FlushChannel(UartRing(ring)); }

ThwError_t TQtxDriver::UartFlushAll() {
    // Each call's result is ignored, since every channel from 1 to kUartChannels names a ring.
    for (int32_t channel = 1; channel <= kUartChannels; ++channel) ResetUartRing(channel);
    return kHwOk;
}

ThwError_t TQtxDriver::Rs485Flush(int32_t channel) {
    if (channel != 1) return kHwBadChannel;
    return FlushRs485Ring(channel);
}

ThwError_t TQtxDriver::FlushRs485Ring(int32_t channel) {
    // This does not check the channel itself; Rs485Flush checks it before calling.
    rs485Ring_.Flush([this, channel](uint8_t b) { return Rs485IsEolByte(channel, b); });
    return kHwOk;
}

// Unlike Rs485Flush, this starts the ring afresh and drops a pending line skip.
ThwError_t TQtxDriver::Rs485FlushAll() { return FlushChannel(&rs485Ring_); }

ThwError_t TQtxDriver::CanReceive(int32_t channel, int32_t timeoutMs, TCanMessage* message) {
    if (message == nullptr) return kHwBadValue;
    TCanQueue* queue = OnlyChannel(canQueue_, channel);
    if (queue == nullptr) return kHwBadChannel;
    platform::StallAwareDeadline deadline(TimeoutOf(timeoutMs));
    // Queued messages are taken before any wait, so they return at once. The deadline is fixed
    // before the loop, so repeated wake-ups do not extend it.
    for (;;) {
        const TCanQueue::TNext next = queue->Take(*message);
        if (next == TCanQueue::TNext::Message) return kHwOk;
        // Messages were lost before the next one: this receive reports it.
        if (next == TCanQueue::TNext::Gap) return kHwRxOverflow;
        switch (WaitForArrived(*queue, abort_, deadline, HandOver())) {
        case TDataWait::Data: break;
        case TDataWait::Aborted: return kHwAborted;
        // Only a time-out goes through AfterReceiveWait; an abort returns directly.
        case TDataWait::TimedOut: return AfterReceiveWait(kHwRxTimeout);
        }
    }
}

ThwError_t TQtxDriver::CanFlush(int32_t channel) { return FlushChannel(OnlyChannel(canQueue_, channel)); }

ThwError_t TQtxDriver::CanFlushAll() {
    // The CAN queue has only channel 1, so flushing it flushes everything.
    CanFlush(1);
    return kHwOk;
}

void TQtxDriver::ClearCanStatus(int32_t channel) {
    // Channels other than 1 are ignored here, and GetCanStatus reads them as -1.
    if (channel == 1) canStatus_.store(0);
}

int32_t TQtxDriver::GetCanStatus(int32_t channel) { return channel == 1 ? canStatus_.load() : -1; }

}  // namespace calvex
