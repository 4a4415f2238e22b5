/*
 * Adds the QTX80E's CAN and SPI channels on top of the family driver, which keeps the link, the
 * polling and the common replies. Caller-side methods check the channel and the value, build a
 * packet with the qtx80e builders and queue it. Given a timeout other than -1, they then block in
 * AwaitResponse for the matching TResponse. The receive thread routes unknown 'm' replies through
 * OnModelMulti, which checks lengths with CountShortPacket before storing CAN frames, reporting
 * CAN error bits, or handing SPI data to CarryAnswer for SpiReceive. Window edits come back
 * through the static change handlers, which resend the configuration without waiting.
 */
#include "qtx80e/Qtx80e.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace calvex {

using namespace qtx80e;

namespace {

constexpr int32_t kCanChannel = 1;
constexpr int32_t kSpiChannel = 1;

}  // namespace

// The change handlers receive this driver as their context pointer, which OnCanChange and
// OnSpiChange cast back.
TQtx80e::TQtx80e(const TQtxDriverCallbacks* callbacks, const TesterConfigEntry* board)
    : TQtx80Family(kModel, callbacks, board) {
    can_.SetAlias(u"CAN");
    can_.SetChangeHandler(&TQtx80e::OnCanChange, this);
    spi_.SetAlias(u"SPI");
    spi_.SetChangeHandler(&TQtx80e::OnSpiChange, this);
    OpenBoardLink(board);
}

// CloseLink runs in the derived destructor, before can_, spi_ and the locks are destroyed.
TQtx80e::~TQtx80e() { CloseLink(); }

void TQtx80e::BeginRun(int32_t startTick) {
    TQtx80Family::BeginRun(startTick);
    can_.RefreshTerminal();
}

// Returns kHwOk whatever the family reset returned. The CAN queues are emptied and the configured
// flag is cleared, so OnCanStatus reports no error bits until the channel is configured again.
ThwError_t TQtx80e::ResetBoard() {
    TQtx80Family::ResetBoard();
    CanFlushAll();
    can_.ClearConfigured();
    return kHwOk;
}

// The settings are stored in can_ before sending, so they stand even when the Ack wait fails.
ThwError_t TQtx80e::ConfigCan(int32_t channel, int32_t baud, bool extended, bool wait) {
    if (channel != kCanChannel) return kHwBadChannel;
    if (!TQtxCanChannel::RateFits(baud)) return kHwBadValue;
    can_.SetConfig(baud, extended);
    return Send(CanConfig(kCanChannel, static_cast<uint32_t>(baud), extended), TResponse::Ack, wait);
}

ThwError_t TQtx80e::ConfigSpi(int32_t channel, int32_t baud, int32_t clockIdle, int32_t txEdge, bool wait) {
    if (channel != kSpiChannel) return kHwBadChannel;
    if (!TQtxSpiChannel::RateFits(baud)) return kHwBadValue;
    spi_.SetConfig(baud, clockIdle, txEdge);
    return Send(SpiConfig(kSpiChannel, static_cast<uint32_t>(baud), SpiModeFlags(clockIdle, txEdge)), TResponse::Ack,
                wait);
}

// The window changed the settings: send them again, unawaited.
void TQtx80e::OnCanChange(int32_t code, void* context) {
    if (code != 0) return;
    auto* self = static_cast<TQtx80e*>(context);
    self->ConfigCan(kCanChannel, self->can_.BitRate(), self->can_.ExtendedId(), false);
}

void TQtx80e::OnSpiChange(int32_t code, void* context) {
    if (code != 0) return;
    auto* self = static_cast<TQtx80e*>(context);
    self->ConfigSpi(kSpiChannel, self->spi_.BitRate(), self->spi_.ClockIdle(), self->spi_.TxEdge(), false);
}

// Channel 0 is accepted beside 1 and is written into the packet as given.
ThwError_t TQtx80e::CanSend(int32_t channel, const TCanMessage& message, int32_t timeoutMs) {
    if (channel != 0 && channel != kCanChannel) return kHwBadChannel;
    if (message.length > kMaxCanData || !can_.IdentifierFits(message.identifier)) return kHwBadValue;
    // What was received before this message cannot be its answer.
    CanFlush(channel);
    {
        // canTx_ is one shared buffer, so filling and queueing it happen under one lock.
        std::lock_guard<std::mutex> g(canTxLock_);
        FillCanTransmit(canTx_, static_cast<uint8_t>(channel), message);
        QueueCommand(canTx_, sizeof canTx_, TResponse::CanTx);
    }
    can_.LogTxFrame(message.data, static_cast<int32_t>(message.length), static_cast<int32_t>(message.identifier),
                    TimeSinceRunStart());
    // -1 returns at once after queueing. Any other negative timeout becomes a zero-length wait.
    if (timeoutMs == -1) return kHwOk;
    return ResultOf(AwaitResponse(TResponse::CanTx, static_cast<uint32_t>(std::max(timeoutMs, 0))));
}

// Checking against kMaxSpiData first keeps the length cast to one byte exact. A zero length with
// null bytes is allowed.
ThwError_t TQtx80e::SpiTransmit(int32_t channel, const uint8_t* bytes, int32_t length, int32_t timeoutMs) {
    if (channel != kSpiChannel) return kHwBadChannel;
    if (length > kMaxSpiData) return kHwPacketTooBig;
    if (length < 0 || (length > 0 && bytes == nullptr)) return kHwBadValue;
    const Packet packet = qtx80e::SpiTransmit(kSpiChannel, bytes, static_cast<uint8_t>(length));
    QueueCommand(packet.data(), packet.size(), TResponse::SpiTx);
    spi_.LogTx(bytes, length, TimeSinceRunStart());
    if (timeoutMs == -1) return kHwOk;
    return ResultOf(AwaitResponse(TResponse::SpiTx, static_cast<uint32_t>(std::max(timeoutMs, 0))));
}

ThwError_t TQtx80e::SpiReceive(int32_t channel, const uint8_t** bytes, int32_t* count) {
    if (channel != kSpiChannel) return kHwBadChannel;
    if (bytes == nullptr || count == nullptr) return kHwBadValue;
    // The answer is fetched before spiLock_ is taken. With no answer, the count is 0 and spiOut_
    // keeps its earlier bytes behind the pointer.
    const std::optional<std::vector<uint8_t>> answer = CommandAnswer(TResponse::SpiTx);
    std::lock_guard<std::mutex> g(spiLock_);
    // The buffer handed out is never empty storage: its pointer stays valid.
    const size_t taken = answer ? std::min(answer->size(), spiOut_.size()) : 0;
    if (answer) std::copy_n(answer->begin(), taken, spiOut_.begin());
    *bytes = spiOut_.data();
    *count = static_cast<int32_t>(taken);
    return answer ? kHwOk : kHwRxTimeout;
}

// ---- Replies (receive thread) ----

bool TQtx80e::OnModelMulti(const uint8_t* packet, int32_t length) {
    switch (packet[1]) {
    case kCanFrame: return OnCanFrame(packet, length);
    case kCanStatus:
        if (CountShortPacket(length, static_cast<int32_t>(kCanStatusLength))) return false;
        OnCanStatus(packet);
        return true;
    case kSpiData: return OnSpiData(packet, length);
    default: return false;
    }
}

bool TQtx80e::OnCanFrame(const uint8_t* packet, int32_t length) {
    const size_t needed = CanFrameLength(packet, static_cast<size_t>(length));
    if (CountShortPacket(length, static_cast<int32_t>(needed))) return false;
    const CanFrame frame = DecodeCanFrame(packet);
    // A full receive queue is counted as an overflow, yet the frame is still logged as received.
    if (PutCanRx(kCanChannel, frame.identifier, frame.data, frame.length) != kHwOk) can_.CountOverflow();
    can_.LogRxFrame(frame.data, frame.length, static_cast<int32_t>(frame.identifier), TimeSinceRunStart());
    return true;
}

void TQtx80e::OnCanStatus(const uint8_t* packet) {
    const uint32_t bits = DecodeCanStatus(packet);
    // A board that was never configured for CAN reports its idle bus.
    if (bits != 0 && can_.Configured()) NotifyCanError(kCanChannel, static_cast<int32_t>(bits));
}

bool TQtx80e::OnSpiData(const uint8_t* packet, int32_t length) {
    const size_t needed = SpiDataLength(packet, static_cast<size_t>(length));
    if (CountShortPacket(length, static_cast<int32_t>(needed))) return false;
    const SpiData data = DecodeSpiData(packet);
    // Becomes the SpiTx answer that SpiReceive later copies out.
    CarryAnswer(TResponse::SpiTx, data.data, static_cast<size_t>(data.count));
    spi_.LogRx(data.data, data.count, TimeSinceRunStart());
    return true;
}

}  // namespace calvex
