// The QTX60's replies, decoded on the link's receive thread. A reply is
// checked against its letter's length before any field is read; a short
// one is dropped (and counted) without being acknowledged.
#include "qtx60/Qtx60.h"

#include "base/CommandPacket.h"
#include "qtx60/Qtx60Protocol.h"

namespace calvex {

using namespace qtx80;

void TQtx60::DispatchReply(const uint8_t* packet, int32_t length) {
    if (packet == nullptr || length <= 0 || !ChecksumOk(packet, static_cast<size_t>(length))) return;
    const size_t needed = qtx60::MinReplyLength(packet, static_cast<size_t>(length));
    if (needed == 0) return;  // not a reply this driver acts on
    if (CountShortPacket(length, static_cast<int32_t>(needed))) return;
    switch (packet[0]) {
    case kUartData: OnUartData(packet, length); return;  // carries no sequence
    case kStatusPoll: ProcessStatus(packet, length); break;
    case kInputPoll:
        if (!AnswersAPacket(packet[SequenceOffset(packet)])) break;
        OnInputReport(packet);
        SignalReport(TResponse::InputReport, packet[SequenceOffset(packet)]);
        break;
    case kSupplyPoll:
        if (!AnswersAPacket(packet[SequenceOffset(packet)])) break;
        if (const int32_t supply = OnSupplyReport(packet); supply != 0)
            SignalReport(TResponse::SupplyReport, packet[SequenceOffset(packet)], supply);
        break;
    case kExtension:
        TakeExtensionInputs(packet, length);  // a short one is acknowledged too
        break;
    case kMulti: OnBoardInfo(packet); break;  // sub-command 0, the only one taken
    default: break;                           // 'o': a plain acknowledgement
    }
    AcknowledgeSequence(packet[SequenceOffset(packet)], packet[0] == kAck);
}

void TQtx60::OnInputReport(const uint8_t* packet) {
    const qtx60::InputReport report = qtx60::DecodeInputReport(packet);
    ApplyInputs(report.digital, report.analogMv);
}

// Unlike the QTX80's, a changed status value is only reported (the board
// is not reset), the board type comes from the reply and there is no cover.
void TQtx60::OnBoardInfo(const uint8_t* packet) {
    const qtx60::BoardInfo info = qtx60::DecodeBoardInfo(packet);
    const TBoardStatus& board = info.status;
    serialNumber_.store(board.serialNumber);
    SetBoardType(info.boardType);
    hardwareVersion_.store(board.hardwareVersion);
    if (board.firmwareVersion != firmwareVersion_.load()) {
        firmwareVersion_.store(board.firmwareVersion);
        NotifyFirmwareInfo(info.boardType, board.hardwareVersion, board.firmwareVersion);
    }
    if (board.status != statusValue_.exchange(board.status)) ReportStatusChange(board.status);
    if (board.boardDetect != boardDetect_.exchange(board.boardDetect)) NotifyBoardDetect(board.boardDetect);
    statusByte17_.store(board.statusBytes[0]);
    statusByte18_.store(board.statusBytes[1]);
    statusByte19_.store(board.statusBytes[2]);
    statusValue20_.store(board.value20);
    statusValue22_.store(board.value22);
    coverState_.store(-1);
}

}  // namespace calvex
