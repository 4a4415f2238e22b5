// The cards' replies, decoded on the link's receive thread. A reply is
// checked against its letter's length before any field is read; a short
// one is dropped (and counted) without being acknowledged.
#include "jigbox/QtxCard.h"

namespace calvex {

using namespace card;

void TQtxCard::DispatchReply(const uint8_t* packet, int32_t length) {
    if (packet == nullptr || length <= 0 || !ChecksumOk(packet, static_cast<size_t>(length))) return;
    const size_t needed = MinReplyLength(packet, static_cast<size_t>(length), shape_.analogInputs);
    if (needed == 0) return;  // not a reply of the cards
    if (CountShortPacket(length, static_cast<int32_t>(needed))) return;
    switch (packet[0]) {
    case kUartData:
        if (HasUart()) OnUartData(packet, length);
        return;  // carries no sequence
    case kStatusPoll: ProcessStatus(packet, length); break;
    case kInputPoll:
        if (!AnswersAPacket(packet[SequenceOffset(packet)])) break;
        OnInputReport(packet);
        SignalReport(TResponse::InputReport, packet[SequenceOffset(packet)]);
        break;
    case kSupplyPoll:
        if (packet[2] != 1) return;  // the one supply only; its waiter times out
        if (!AnswersAPacket(packet[SequenceOffset(packet)])) break;
        OnSupplyReport(packet);
        SignalReport(TResponse::SupplyReport, packet[SequenceOffset(packet)]);
        break;
    case kMulti:
        if (packet[1] == kCardInfo) {
            OnCardInfo(packet);
        } else if (!shape_.busChannels || !OnBusReply(packet, length)) {
            return;
        }
        break;
    default: break;  // 'o': a plain acknowledgement
    }
    Acknowledge(packet[SequenceOffset(packet)], packet[0] == kAck);
}

// A reply the link held back past later ones (a busy converter) answers a
// poll the card took long ago: were it taken for an answer now, a card
// silent since would not be told lost when a reading waits for it in vain.
bool TQtxCard::IsBoardReply(const uint8_t* packet, int32_t length) {
    if (packet[0] <= kLastProgrammerLetter) return true;
    if (MinReplyLength(packet, static_cast<size_t>(length), shape_.analogInputs) == 0) return false;
    const size_t sequenceAt = SequenceOffset(packet);
    if (packet[0] == kUartData || static_cast<size_t>(length) <= sequenceAt) return true;
    return !HeldBackPastLaterReplies(packet[sequenceAt]);
}

TReplyMatcher::TReplies TQtxCard::RepliesTo(const uint8_t* packet) const {
    switch (packet[0]) {
    case kAnalogOutput:
    case kGroupOutput:
    case kRunState:
    case kBoardReset: return TReplyMatcher::TReplies::Never;
    default: return TReplyMatcher::TReplies::Always;
    }
}

void TQtxCard::Acknowledge(uint8_t sequence, bool plain) {
    AcknowledgeSequence(sequence, plain);
    status_.commStatus.store(sequence);
    status_.sequenceGaps.store(SequenceGapCount());
}

void TQtxCard::OnUartData(const uint8_t* packet, int32_t length) {
    const uint8_t* data = packet + 1;
    const int32_t count = length - 2;
    if (count <= 0) return;
    if (uart_->RxMode() == 1) {
        const TPacketHandler::RxOutcome outcome = GetSerialFieldHandler()->AcceptRxPacket(data, count);
        uart_->CountPacket(outcome != TPacketHandler::RxOutcome::Refused);
        if (outcome == TPacketHandler::RxOutcome::Accepted) SignalSerialReceived();
    } else if (PutUartRx(shape_.uartRing, data, static_cast<size_t>(count)) == kHwOk) {
        uart_->CountPacket(true);
        SignalSerialReceived();
    } else {
        uart_->CountOverflow();
    }
    uart_->LogRx(data, count, TimeSinceRunStart());
}

// Digital inputs in byte 5 (bit 0 the first), analog inputs from byte 6.
void TQtxCard::OnInputReport(const uint8_t* packet) {
    digitalWord_.store(packet[5]);
    for (size_t k = 0; k < analogInputs_.size(); ++k) analogInputs_[k]->SetValue(ReadWord(packet + 6 + 2 * k));
}

void TQtxCard::OnSupplyReport(const uint8_t* packet) {
    const SupplyReport report = DecodeSupplyReport(packet);
    supply_.currentMa.store(report.currentMa);
    const int32_t state = supply_.GetState();
    // Off by a fault is not a reset.
    if (report.flags & (kSupplyOverload | kSupplyInputLow)) SupplySwitching(1);
    if (report.flags & kSupplyOverload) {
        // Reported once per overload: again only after the supply left it.
        if (state != TQtxPowerSupply::kOverload) NotifySupplyOverload(report.supply, report.currentMa);
        supply_.SetState(TQtxPowerSupply::kOverload);
    } else if (report.flags & kSupplyInputLow) {
        if (state != TQtxPowerSupply::kInputTooLow) NotifyUsbVoltageLow(shape_.card);
        supply_.SetState(TQtxPowerSupply::kInputTooLow);
    } else {
        supply_.SetState((report.flags & kSupplyOn) ? TQtxPowerSupply::kOn : TQtxPowerSupply::kOff);
        SupplyReported(1, (report.flags & kSupplyOn) != 0);
    }
}

// The first report makes the status known (-2), which resets the card and
// through the fixture every card.
void TQtxCard::OnCardInfo(const uint8_t* packet) {
    const CardInfo info = DecodeCardInfo(packet);
    if (info.boardDetect != boardDetect_.exchange(info.boardDetect)) {
        status_.boardDetected.store(info.boardDetect);
        NotifyBoardDetect(info.boardDetect);
    }
    int32_t unknown = -1;
    if (statusValue_.compare_exchange_strong(unknown, -2)) {
        NotifyStatus(-2);
        NotifyBoardDetect(boardDetect_.load());
    }
    serialNumber_.store(info.serialNumber);
    status_.serialNumber.store(info.serialNumber);
    hardwareVersion_.store(info.hardwareVersion);
    if (shape_.storesStatusByte19) statusByte19_.store(info.statusByte19);
    if (info.firmwareVersion != firmwareVersion_.exchange(info.firmwareVersion)) {
        status_.firmwareVersion.store(info.firmwareVersion);
        NotifyFirmwareInfo(GetBoardType(0), info.hardwareVersion, info.firmwareVersion);
    }
}

}  // namespace calvex
