// The replies the lettered boards decode alike, on the link's receive
// thread: UART data, supply reports and the extension bus's inputs. Each
// model's DispatchReply checks a reply's length before it comes here.
#include "qtx80/LetteredBoard.h"

#include <algorithm>

namespace calvex {

using namespace qtx80;

TReplyMatcher::TReplies TLetteredBoard::RepliesTo(const uint8_t* packet) const {
    switch (packet[0]) {
    case kAnalogOutput:
    case kGroupOutput:
    case kBoardReset: return TReplyMatcher::TReplies::Maybe;
    default: return TReplyMatcher::TReplies::Always;
    }
}

void TLetteredBoard::OnUartData(const uint8_t* packet, int32_t length) {
    const uint8_t* data = packet + 1;
    const int32_t count = length - 2;
    if (count <= 0) return;
    if (uart_.RxMode() == 1) {
        const TPacketHandler::RxOutcome outcome = GetSerialFieldHandler()->AcceptRxPacket(data, count);
        uart_.CountPacket(outcome != TPacketHandler::RxOutcome::Refused);
        if (outcome == TPacketHandler::RxOutcome::Accepted) SignalSerialReceived();
    } else if (PutUartRx(1, data, static_cast<size_t>(count)) == kHwOk) {
        uart_.CountPacket(true);
        SignalSerialReceived();
    } else {
        uart_.CountOverflow();
    }
    uart_.LogRx(data, count, TimeSinceRunStart());
}

void TLetteredBoard::ApplyInputs(uint32_t digital, std::span<const uint16_t> analogMv) {
    digitalWord_.store(digital);
    for (size_t n = 0; n < analogMv.size(); ++n) analogInputs_[n]->SetValue(analogMv[n]);
}

int32_t TLetteredBoard::OnSupplyReport(const uint8_t* packet) {
    const SupplyReport report = shape_.layout->decodeSupplyReport(packet);
    if (report.supply < 1 || report.supply > shape_.supplies) return 0;
    TQtxPowerSupply& supply = Supply(report.supply);
    supply.currentMa.store(report.currentMa);
    if (report.overload) {
        SupplySwitching(report.supply);  // off by its fault, not by a reset
        // Reported once per overload: again only after the supply left it.
        if (supply.GetState() != TQtxPowerSupply::kOverload) {
            NotifySupplyOverload(report.supply, report.currentMa);
            supply.SetState(TQtxPowerSupply::kOverload);
        }
    } else {
        supply.SetState(report.on ? TQtxPowerSupply::kOn : TQtxPowerSupply::kOff);
        SupplyReported(report.supply, report.on);
    }
    return report.supply;
}

// A reply for another input count than the one set, or one that answers no
// packet, is stale; a short one is counted.
TExtensionReply TLetteredBoard::TakeExtensionInputs(const uint8_t* packet, int32_t length) {
    const bool answers = AnswersAPacket(packet[SequenceOffset(packet)]);
    {
        std::lock_guard<std::mutex> g(extLock_);
        if (packet[2] != extInCount_) return TExtensionReply::Stale;
        if (CountShortPacket(length, static_cast<int32_t>(kExtReplyHeader) + extInCount_ + 1))
            return TExtensionReply::Short;
        if (!answers) return TExtensionReply::Stale;
        std::copy(packet + kExtReplyHeader, packet + kExtReplyHeader + extInCount_, extInputs_.begin());
    }
    SignalReport(TResponse::InputReport2, packet[SequenceOffset(packet)]);
    return TExtensionReply::Taken;
}

}  // namespace calvex
