// The QTX80 family's replies, decoded on the link's receive thread. A reply is
// checked against its letter's length before any field is read; a short
// one is dropped (and counted) without being acknowledged.
#include "qtx80/Qtx80Family.h"

#include "base/CommandPacket.h"
#include "platform/Text.h"

namespace calvex {

using namespace qtx80;

void TQtx80Family::DispatchReply(const uint8_t* packet, int32_t length) {
    if (packet == nullptr || length <= 0 || !ChecksumOk(packet, static_cast<size_t>(length))) return;
    const size_t needed = MinReplyLength(packet, static_cast<size_t>(length));
    if (needed == 0) return;   // not a reply of this board
    if (CountShortPacket(length, static_cast<int32_t>(needed))) return;
    switch (packet[0]) {
        case kUartData: OnUartData(packet, length); return;   // carries no sequence
        case kStatusPoll: ProcessStatus(packet, length); break;
        case kInputPoll:
            OnInputReport(packet);
            SignalReport(TResponse::InputReport);
            break;
        case kSupplyPoll: OnSupplyReport(packet); break;
        case kExtension:
            if (!OnExtensionInputs(packet, length)) return;
            break;
        case kMulti:
            if (!OnMulti(packet, length)) return;
            break;
        default: break;   // 'o': a plain acknowledgement
    }
    AcknowledgeSequence(packet[SequenceOffset(packet)]);
}

void TQtx80Family::OnUartData(const uint8_t* packet, int32_t length) {
    const uint8_t* data = packet + 1;
    const int32_t count = length - 2;
    if (count <= 0) return;
    if (uart_.RxMode() == 1) {
        const bool accepted = GetSerialFieldHandler()->AcceptRxPacket(data, count);
        uart_.CountPacket(accepted);
        if (accepted) SignalSerialReceived();
    } else if (PutUartRx(1, data, static_cast<size_t>(count)) == kHwOk) {
        uart_.CountPacket(true);
        SignalSerialReceived();
    } else {
        uart_.CountOverflow();
    }
    uart_.LogRx(data, count, TimeSinceRunStart());
}

void TQtx80Family::OnInputReport(const uint8_t* packet) {
    const InputReport report = DecodeInputReport(packet);
    for (int n = 0; n < model_.digitalInputs; ++n)
        digitalInputs_[static_cast<size_t>(n)]->SetValue((report.digital[static_cast<size_t>(n / 8)] >> (n % 8)) & 1);
    for (size_t n = 0; n < report.analogMv.size(); ++n) analogInputs_[n]->SetValue(report.analogMv[n]);
    for (size_t n = 0; n < report.counters.size(); ++n)
        counters_[n]->SetValue(static_cast<int32_t>(report.counters[n]));
}

void TQtx80Family::OnSupplyReport(const uint8_t* packet) {
    const SupplyReport report = model_.layout->decodeSupplyReport(packet);
    if (report.supply < 1 || report.supply > kSupplies) return;
    TQtxPowerSupply& supply = Supply(report.supply);
    supply.currentMa.store(report.currentMa);
    if (report.overload) {
        // Reported once per overload: again only after the supply left it.
        if (supply.GetState() != TQtxPowerSupply::kOverload) {
            NotifySupplyOverload(report.supply, report.currentMa);
            supply.SetState(TQtxPowerSupply::kOverload);
        }
    } else {
        supply.SetState(report.on ? TQtxPowerSupply::kOn : TQtxPowerSupply::kOff);
    }
    SignalReport(TResponse::SupplyReport);
}

bool TQtx80Family::OnExtensionInputs(const uint8_t* packet, int32_t length) {
    {
        std::lock_guard<std::mutex> g(extLock_);
        if (packet[2] != extInCount_) return true;   // a stale layout: acknowledged only
        if (CountShortPacket(length, static_cast<int32_t>(kExtReplyHeader) + extInCount_ + 1)) return false;
        std::copy(packet + kExtReplyHeader, packet + kExtReplyHeader + extInCount_, extInputs_.begin());
    }
    SignalReport(TResponse::InputReport2);
    return true;
}

bool TQtx80Family::OnMulti(const uint8_t* packet, int32_t length) {
    switch (packet[1]) {
        case kBoardInfo: OnBoardInfo(packet, length); return true;
        case kI2cResult: i2cResult_.store(packet[5]); return true;
        case kExpansionId:
            if (!model_.expansionBoardId) return false;
            expansionBoardId_.store(DecodeExpansionId(packet));
            return true;
        case kDescription: {
            if (!model_.descriptionText) return false;
            if (packet[3] != 0) return true;
            const size_t needed = DescriptionLength(packet, static_cast<size_t>(length));
            if (CountShortPacket(length, static_cast<int32_t>(needed))) return false;
            std::u16string text = platform::ToUtf16(DecodeDescription(packet, static_cast<size_t>(length)));
            std::lock_guard<std::mutex> g(descriptionLock_);
            description_ = std::move(text);
            return true;
        }
        default: return OnModelMulti(packet, length);
    }
}

void TQtx80Family::OnBoardInfo(const uint8_t* packet, int32_t length) {
    if (model_.boardInfo == TBoardInfoLayout::Shared) {
        ProcessStatusPacket(packet, length);
    } else {
        ApplyBoardStatus(DecodeBoardInfo(packet));
    }
}

}  // namespace calvex
