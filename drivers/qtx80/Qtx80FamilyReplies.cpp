// The QTX80 family's replies, decoded on the link's receive thread. A reply is
// checked against its letter's length before any field is read; a short
// one is dropped (and counted) without being acknowledged.
#include "qtx80/Qtx80Family.h"

#include "base/CommandPacket.h"
#include "platform/Text.h"

namespace calvex {

using namespace qtx80;

void TQtx80Family::DispatchReply(const uint8_t* packet, int32_t length) {
    // A null or empty packet, or one with a bad checksum, is dropped without being counted or
    // acknowledged.
    if (packet == nullptr || length <= 0 || !ChecksumOk(packet, static_cast<size_t>(length))) return;
    const size_t needed = MinReplyLength(packet, static_cast<size_t>(length));
    if (needed == 0) return;   // not a reply of this board
    // A reply shorter than its letter requires is counted and dropped, so it is never
    // acknowledged.
    if (CountShortPacket(length, static_cast<int32_t>(needed))) return;
    switch (packet[0]) {
        case kUartData: OnUartData(packet, length); return;   // carries no sequence
        case kStatusPoll: ProcessStatus(packet, length); break;
        case kInputPoll:
            // An input report that answers no sent packet is neither applied nor signalled, but it
            // is still acknowledged below.
            if (!AnswersAPacket(packet[SequenceOffset(packet)])) break;
            OnInputReport(packet);
            SignalReport(TResponse::InputReport, packet[SequenceOffset(packet)]);
            break;
        case kSupplyPoll:
            if (!AnswersAPacket(packet[SequenceOffset(packet)])) break;
            // A report for a supply the board lacks comes back as 0, is not signalled, and is
            // still acknowledged.
            if (const int32_t supply = OnSupplyReport(packet); supply != 0)
                SignalReport(TResponse::SupplyReport, packet[SequenceOffset(packet)], supply);
            break;
        case kExtension:
            // Only a short extension reply goes unacknowledged; a stale one is still acknowledged.
            if (TakeExtensionInputs(packet, length) == TExtensionReply::Short) return;
            break;
        case kMulti:
            if (!OnMulti(packet, length)) return;
            break;
        default: break;   // 'o': a plain acknowledgement
    }
    // The second argument is true only for a plain 'o' acknowledgement.
    AcknowledgeSequence(packet[SequenceOffset(packet)], packet[0] == kAck);
}

void TQtx80Family::OnInputReport(const uint8_t* packet) {
    const InputReport report = DecodeInputReport(packet);
    // Three bytes form one word, with byte 0 holding inputs 1 to 8. For example, bytes {0x01,
    // 0x00, 0x80} give 0x800001, which means inputs 1 and 24 are set.
    ApplyInputs(report.digital[0] | (report.digital[1] << 8) | (report.digital[2] << 16), report.analogMv);
    for (size_t n = 0; n < report.counters.size(); ++n)
        counters_[n]->SetValue(static_cast<int32_t>(report.counters[n]));
}

bool TQtx80Family::OnMulti(const uint8_t* packet, int32_t length) {
    switch (packet[1]) {
        case kBoardInfo: OnBoardInfo(packet, length); return true;
        case kI2cResult: CarryAnswer(TResponse::I2c, packet + 5, 1); return true;
        case kExpansionId:
            // A member without an expansion ID returns false, so this reply is not acknowledged.
            if (!model_.expansionBoardId) return false;
            expansionBoardId_.store(DecodeExpansionId(packet));
            return true;
        case kDescription: {
            if (!model_.descriptionText) return false;
            // When this byte is nonzero, the reply is taken and acknowledged, but the stored text
            // is left unchanged.
            if (packet[3] != 0) return true;
            const size_t needed = DescriptionLength(packet, static_cast<size_t>(length));
            if (CountShortPacket(length, static_cast<int32_t>(needed))) return false;
            std::u16string text = platform::ToUtf16(DecodeDescription(packet, static_cast<size_t>(length)));
            // The text is decoded before the lock is taken, so the lock covers only the swap.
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
