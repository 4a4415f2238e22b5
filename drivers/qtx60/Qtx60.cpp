// The operations in which the QTX60 differs from the other lettered boards:
// its shape, its reset, a supply switch that a fresh reading waits for, and
// its name by the board type it reports.
#include "qtx60/Qtx60.h"

namespace calvex {

using namespace qtx80;

namespace {

constexpr int32_t kGroupBits[TQtx60::kGroups] = {4, 4, 4, 4, 8};

constexpr TBoardShape kShape = {.supplies = TQtx60::kSupplies,
                                .configurableSupplies = TQtx60::kSupplies,
                                .digitalInputs = TQtx60::kDigitalInputs,
                                .analogInputs = TQtx60::kAnalogInputs,
                                .groupBits = kGroupBits,
                                .groups = TQtx60::kGroups,
                                .analogOutputs = TQtx60::kAnalogOutputs,
                                .maxSupplyMv = TQtx60::kMaxSupplyMv,
                                .maxAnalogMv = TQtx60::kMaxAnalogMv,
                                .maxGroupMv = TQtx60::kMaxGroupMv,
                                .canStatusPoll = false,
                                .eolInRxAnyModes = false,
                                .terminalSendsCrLf = false,
                                .mappingRejectsUnknown = false,
                                .layout = &kQtx80Layout};

}  // namespace

TQtx60::TQtx60(const TQtxDriverCallbacks* callbacks, const TesterConfigEntry* board)
    : TLetteredBoard(kShape, callbacks, board) {
    SetBoardType(kInitialBoardType);
    // The board has no cover input.
    coverState_.store(-1);
    NotifyCoverState(-1);
    // The objects exist before the reader thread can hand over a reply.
    if (board != nullptr) OpenUsbLink(board->address, kBaud);
}

TQtx60::~TQtx60() { CloseLink(); }

std::u16string TQtx60::GetBoardName() { return GetBoardType(0) == kType3Board ? kQtx60Type3Name : kQtx60BoardName; }

ThwError_t TQtx60::AwaitReport(TResponse kind, TSample sample, int32_t channel) {
    if (sample == TSample::Fresh && ResponsePending(TResponse::SwitchAck)) {
        if (const ThwError_t r = ResultOf(WaitSwitchAck(kAckTimeoutMs)); r != kHwOk) return r;
    }
    return TLetteredBoard::AwaitReport(kind, sample, channel);
}

void TQtx60::BeginRun(int32_t startTick) {
    TLetteredBoard::BeginRun(startTick);
    clearLog_.store(true);
}

ThwError_t TQtx60::ResetBoard() {
    QueueResetPackets();
    ResetOutputs();
    UartFlush(1);
    return kHwOk;
}

ThwError_t TQtx60::SetSupply(int32_t supply, bool on, bool wait) {
    if (supply < 1 || supply > kSupplies) return kHwBadChannel;
    const int32_t state = on ? TQtxPowerSupply::kOn : TQtxPowerSupply::kOff;
    const Packet packet = SupplySwitch(static_cast<uint8_t>(supply), on ? 1 : 0);
    SupplySwitching(supply);
    if (!wait) {
        // Awaited all the same: the next fresh reading waits for it.
        QueueCommand(packet.data(), packet.size(), TResponse::SwitchAck);
        Supply(supply).SetState(state);
        return kHwOk;
    }
    const ThwError_t result = Send(packet, TResponse::SwitchAck, true);
    if (result == kHwOk) Supply(supply).SetState(state);
    if (result == kHwOk && on) SupplyConfirmedOn(supply);
    return result;
}

}  // namespace calvex
