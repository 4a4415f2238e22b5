// The bus channels of the QTX22: RS485 (ring 1), CAN (queue 1) and I2C,
// all numbered 201.
#include "jigbox/JigboxCards.h"

#include <algorithm>

namespace calvex {

using namespace card;

namespace {

// The base driver's CAN queue and RS485 ring index for this card: once a caller's channel has
// matched Channel(), the CAN calls and the RS485 receive path use 1 in its place.
constexpr int kBusRing = 1;

}  // namespace

// Both bus channels get card * 100 + 1, which is 201 for card 2 of kQtx22Shape, the same number
// Channel() checks against.
TQtx22::TQtx22(const TQtxDriverCallbacks* callbacks, bool fixture, const TesterConfigEntry* board)
    : TQtxCard(kQtx22Shape, callbacks, fixture, board),
      rs485_(kQtx22Shape.card * 100 + 1, TIoBinding::Tree, this, true),
      can_(kQtx22Shape.card * 100 + 1, TIoBinding::Tree, this) {}

// The base step runs first because it stores the run start that TimeSinceRunStart uses. The two
// bus channels, which the base does not know, are refreshed after it.
void TQtx22::BeginRun(int32_t startTick) {
    TQtxCard::BeginRun(startTick);
    rs485_.RefreshTerminal();
    can_.RefreshTerminal();
}

// ResetBoard reaches this last. It empties both receive paths and clears the CAN configured state;
// while that state is off, OnBusReply drops CAN error reports.
void TQtx22::ResetChannels() {
    Rs485FlushAll();
    CanFlushAll();
    can_.ClearConfigured();
}

// A timeout of -1 returns kHwOk at once, because the packet is already queued. Any other negative
// value waits 0 ms, so -5 becomes max(-5, 0) = 0.
ThwError_t TQtx22::AwaitTransmit(TResponse kind, int32_t timeoutMs) {
    if (timeoutMs == -1) return kHwOk;
    return ResultOf(AwaitResponse(kind, static_cast<uint32_t>(std::max(timeoutMs, 0))));
}

// ---- Configuration ----

ThwError_t TQtx22::ConfigCan(int32_t channel, int32_t baud, bool extended, bool wait) {
    // The channel and the rate are checked before SetConfig, so a rejected call leaves the stored
    // CAN settings as they were.
    if (channel != Channel()) return kHwBadChannel;
    if (!TQtxCanChannel::RateFits(baud)) return kHwBadValue;
    can_.SetConfig(baud, extended);
    return Send(card::CanConfig(0, static_cast<uint32_t>(baud), extended), TResponse::Ack, wait);
}

ThwError_t TQtx22::ConfigRs485(int32_t channel, int32_t baud, int32_t parity, int32_t rxThreshold, int32_t rxTimeout,
                               int32_t eolMode, bool wait) {
    if (channel != Channel()) return kHwBadChannel;
    // Both checks run before the two rx fields are narrowed to one byte each in the packet below.
    if (!TQtxSerialChannel::RateFits(baud) || !TQtxSerialChannel::RxFieldsFit(rxThreshold, rxTimeout))
        return kHwBadValue;
    // RS485 has no tx, rx or STX mode, so those fields are stored as 0. Only the rate, parity, rx
    // fields and eolMode carry over.
    rs485_.SetConfig({baud, parity, 0, 0, rxThreshold, rxTimeout, 0, eolMode});
    return Send(card::Rs485Config(0, parity, static_cast<uint8_t>(rxThreshold), static_cast<uint32_t>(baud),
                                  static_cast<uint8_t>(rxTimeout)),
                TResponse::Ack, wait);
}

// ---- I2C: answered by the card's 'm' 1 ----

ThwError_t TQtx22::I2c(int32_t channel, I2cOperation operation, uint8_t data, bool wait) {
    if (channel != Channel()) return kHwBadChannel;
    // Every transfer goes to the card's I2C unit 1, waits on the I2c response kind and may be sent
    // up to kTransferTries times.
    return Send(card::I2c(1, operation, data), TResponse::I2c, wait, kTransferTries);
}

ThwError_t TQtx22::I2cStart(int32_t channel, bool wait) { return I2c(channel, kI2cStart, 0, wait); }

ThwError_t TQtx22::I2cStop(int32_t channel, bool wait) { return I2c(channel, kI2cStop, 0, wait); }

ThwError_t TQtx22::I2cRead(int32_t channel, uint8_t* byte, bool wait) {
    // The byte read comes from the single answer byte that OnBusReply carries from offset 5 of the
    // kI2cResult reply.
    return I2cReadOutcome(I2c(channel, kI2cRead, 0, wait), wait, byte);
}

ThwError_t TQtx22::I2cWrite(int32_t channel, uint8_t byte, bool* acknowledged, bool wait) {
    return I2cWriteOutcome(I2c(channel, kI2cWrite, byte, wait), wait, acknowledged);
}

// ---- RS485 ----

ThwError_t TQtx22::Rs485Write(int32_t channel, const uint8_t* bytes, int32_t length, int32_t timeoutMs) {
    // The checks run in this order: wrong channel, then too long, then a negative length or null
    // data with a nonzero length. A zero length with null data passes and sends only the EOL
    // bytes.
    if (channel != Channel()) return kHwBadChannel;
    if (length > kMaxSerialData) return kHwPacketTooBig;
    if (length < 0 || (length > 0 && bytes == nullptr)) return kHwBadValue;
    // The receive ring is emptied before sending, so a later Rs485Read sees only bytes that arrive
    // after this write.
    Rs485Flush(channel);
    const std::vector<uint8_t> data = WithEol(rs485_, bytes, length);
    const Packet packet = Rs485Data(1, data.data(), data.size());
    // The packet is queued before it is logged, so the log time is the queue time. The wait below
    // is on the Rs485Tx reply.
    QueueCommand(packet.data(), packet.size(), TResponse::Rs485Tx);
    rs485_.LogTx(data.data(), static_cast<int32_t>(data.size()), TimeSinceRunStart());
    return AwaitTransmit(TResponse::Rs485Tx, timeoutMs);
}

ThwError_t TQtx22::Rs485Read(int32_t channel, int32_t timeoutMs, uint8_t* buffer, int32_t* count, int32_t size) {
    if (channel != Channel()) return kHwBadChannel;
    return ReadRs485Ring(channel, timeoutMs, buffer, count, size);
}

ThwError_t TQtx22::Rs485FlushAll() { return TQtxDriver::Rs485FlushAll(); }

ThwError_t TQtx22::Rs485Flush(int32_t channel) {
    if (channel != Channel()) return kHwBadChannel;
    return FlushRs485Ring(channel);
}

// A channel other than 201 gets false, and 0 from GetRs485EolMode, rather than an error.
bool TQtx22::Rs485IsEolByte(int32_t channel, uint8_t byte) { return channel == Channel() && rs485_.IsRxEolByte(byte); }

int32_t TQtx22::GetRs485EolMode(int32_t channel) { return channel == Channel() ? rs485_.EolMode() : 0; }

// ---- CAN ----

ThwError_t TQtx22::CanSend(int32_t channel, const TCanMessage& message, int32_t timeoutMs) {
    if (channel != Channel()) return kHwBadChannel;
    // The identifier is checked by can_, the channel whose settings ConfigCan stored.
    if (message.length > static_cast<uint32_t>(kCanDataBytes) || !can_.IdentifierFits(message.identifier))
        return kHwBadValue;
    // As in Rs485Write, pending received frames are dropped before sending.
    CanFlush(channel);
    const size_t length = message.length;
    const Packet packet = card::CanSend(1, message.identifier, message.data, length);
    QueueCommand(packet.data(), packet.size(), TResponse::CanTx);
    can_.LogTxFrame(message.data, static_cast<int32_t>(length), static_cast<int32_t>(message.identifier),
                    TimeSinceRunStart());
    return AwaitTransmit(TResponse::CanTx, timeoutMs);
}

ThwError_t TQtx22::CanReceive(int32_t channel, int32_t timeoutMs, TCanMessage* message) {
    if (channel != Channel()) return kHwBadChannel;
    return TQtxDriver::CanReceive(kBusRing, timeoutMs, message);
}

ThwError_t TQtx22::CanFlushAll() { return TQtxDriver::CanFlush(kBusRing); }

ThwError_t TQtx22::CanFlush(int32_t channel) {
    if (channel != Channel()) return kHwBadChannel;
    return TQtxDriver::CanFlush(kBusRing);
}

void TQtx22::ClearCanStatus(int32_t channel) {
    if (channel == Channel()) TQtxDriver::ClearCanStatus(kBusRing);
}

int32_t TQtx22::GetCanStatus(int32_t channel) {
    // For another channel, kHwNoReply is returned as the status value.
    return channel == Channel() ? TQtxDriver::GetCanStatus(kBusRing) : kHwNoReply;
}

// ---- Replies (receive thread) ----

bool TQtx22::OnBusReply(const uint8_t* packet, int32_t length) {
    // packet[1] selects the reply type; the payload offsets below are fixed per type.
    switch (packet[1]) {
    case kI2cResult:
        // The transfer's wait ends on the reply that answers its own packet
        // (the card's acknowledgement path), not on any result that comes.
        CarryAnswer(TResponse::I2c, packet + 5, 1);
        return true;
    case kRs485Received: {
        // No sequence number: handled here, never acknowledged.
        const int32_t count = length - 3;
        // The bytes are logged and counted only when the ring takes them; a refused put counts an
        // overflow, and an empty payload counts as neither.
        if (count > 0 && PutRs485Rx(kBusRing, packet + 2, static_cast<size_t>(count)) == kHwOk) {
            rs485_.LogRx(packet + 2, count, TimeSinceRunStart());
            rs485_.CountPacket(true);
        } else if (count > 0) {
            rs485_.CountOverflow();
        }
        return false;
    }
    case kCanFrame: {
        // The length byte is bounded by what the packet holds.
        const size_t room = static_cast<size_t>(length) - kCanFrameData - 1;
        const size_t count = std::min<size_t>({packet[8], room, kCanDataBytes});
        const uint32_t identifier = ReadLong(packet + 4);
        PutCanRx(kBusRing, identifier, packet + kCanFrameData, count);
        can_.LogRxFrame(packet + kCanFrameData, static_cast<int32_t>(count), static_cast<int32_t>(identifier),
                        TimeSinceRunStart());
        return true;
    }
    case kCanError: {
        const int32_t errors = static_cast<int32_t>(ReadLong(packet + 4));
        // A zero error word, or a CAN channel that is not configured, is dropped. Otherwise the
        // callback hears of channel 201 and the bits are added to the status that GetCanStatus
        // returns.
        if (errors == 0 || !can_.Configured()) return true;
        NotifyCanError(Channel(), errors);
        AddCanStatus(errors);
        return true;
    }
    default: return false;
    }
}

}  // namespace calvex
