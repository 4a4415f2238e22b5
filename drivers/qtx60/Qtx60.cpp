// The operations of the QTX60 driver: range checks, the I/O objects'
// settings, the command packets and their waits, and the poll cycle.
#include "qtx60/Qtx60.h"

#include <algorithm>

#include "base/ExtensionBytes.h"
#include "platform/Clock.h"

namespace calvex {

using namespace qtx80;

namespace {

constexpr int32_t kGroupBits[TQtx60::kGroups] = {4, 4, 4, 4, 8};
constexpr int32_t kVoltageGroups = 4;
constexpr int32_t kFirstExtensionGroup = TQtx60::kGroups + 1;
constexpr int32_t kFirstExtensionInput = TQtx60::kDigitalInputs + 1;
constexpr int32_t kAutoMode = 1;

bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

template <class T>
void Make(std::vector<std::unique_ptr<T>>& objects, int count) {
    for (int n = 1; n <= count; ++n) objects.push_back(std::make_unique<T>(n));
}

}  // namespace

TQtx60::TQtx60(const TQtxDriverCallbacks* callbacks, const TesterConfigEntry* board)
    : TQtxDriver(callbacks, board, false, false) {
    SetBoardType(kInitialBoardType);
    // The board has no cover input.
    coverState_.store(-1);
    NotifyCoverState(-1);
    Make(supplies_, kSupplies);
    Make(digitalInputs_, kDigitalInputs);
    Make(analogInputs_, kAnalogInputs);
    for (int g = 1; g <= kGroups; ++g)
        groups_.push_back(std::make_unique<TQtxDigitalOutputGroup>(g, kGroupBits[g - 1]));
    Make(analogOutputs_, kAnalogOutputs);
    uart_.SetChangeHandler(&TQtx60::OnUartChange, this);
    // The objects exist before the reader thread can hand over a reply.
    if (board != nullptr) OpenUsbLink(board->address, kBaud);
}

TQtx60::~TQtx60() { CloseLink(); }

std::u16string TQtx60::GetBoardName() { return GetBoardType(0) == kType3Board ? kQtx60Type3Name : kQtx60BoardName; }

// ---- Command path ----

ThwError_t TQtx60::Send(const Packet& packet, TResponse kind, bool wait) {
    return SendCommand(packet.data(), packet.size(), kind, wait);
}

ThwError_t TQtx60::AwaitReport(TResponse kind, bool fresh) {
    if (!fresh) return kHwOk;
    if (ResponsePending(TResponse::SwitchAck)) {
        if (const ThwError_t r = ResultOf(WaitSwitchAck(kAckTimeoutMs)); r != kHwOk) return r;
    }
    return ResultOf(WaitReport(kind, kReportTimeoutMs));
}

int32_t TQtx60::TimeSinceRunStart() const {
    return static_cast<int32_t>(platform::TickCount() - static_cast<uint32_t>(runStart_.load()));
}

void TQtx60::BeginRun(int32_t startTick) {
    runStart_.store(startTick);
    clearLog_.store(true);
}

ThwError_t TQtx60::ResetBoard() {
    Queue(BoardReset());
    for (uint8_t s = 1; s <= kSupplies; ++s) Queue(SupplySwitch(s, 0));
    for (uint8_t s = 1; s <= kSupplies; ++s) Queue(SupplyConfig(s, 0, 0));
    for (uint8_t g = 1; g <= kVoltageGroups; ++g) Queue(GroupVoltage(g, 0));
    for (auto& group : groups_) group->SetAll(0);
    for (auto& output : analogOutputs_) output->SetValue(0);
    {
        std::lock_guard<std::mutex> g(extLock_);
        extInCount_ = 0;
        extOutputs_.clear();
    }
    Queue(ExtensionPacket());
    UartFlush(1);
    return kHwOk;
}

// ---- Configuration ----

ThwError_t TQtx60::ConfigSupply(int32_t supply, int32_t mv, int32_t currentLimit, bool wait) {
    if (!InRange(supply, 1, kSupplies)) return kHwBadChannel;
    if (!InRange(mv, kMinSupplyMv, kMaxSupplyMv) || currentLimit < 0) return kHwBadValue;
    return Send(StoreSupplyConfig(supply, mv, currentLimit), TResponse::Ack, wait);
}

void TQtx60::HandSupplyConfig(int32_t supply, int32_t mv, int32_t currentLimitMa) {
    if (!InRange(supply, 1, kSupplies)) return;
    Queue(StoreSupplyConfig(supply, mv, std::max(currentLimitMa, 0)));
}

Packet TQtx60::StoreSupplyConfig(int32_t supply, int32_t mv, int32_t currentLimit) {
    int32_t ma = std::min(currentLimit, kMaxSupplyMa);
    const bool limited = mv > 0 && static_cast<int64_t>(mv) * ma / 1000000 >= kPowerLimitWatts;
    if (limited) ma = kLimitedWatts * 1000000 / mv;
    powerLimited_[static_cast<size_t>(supply - 1)].store(limited);
    TQtxPowerSupply& s = Supply(supply);
    s.SetVoltage(mv);
    s.SetCurrentLimit(ma);
    return SupplyConfig(static_cast<uint8_t>(supply), static_cast<uint16_t>(mv), static_cast<uint16_t>(ma));
}

// The UART page's "Set" stored new settings: send them, unawaited.
void TQtx60::OnUartChange(int32_t code, void* context) {
    if (code != 0) return;
    auto* self = static_cast<TQtx60*>(context);
    const TQtxSerialChannel::Config c = self->uart_.GetConfig();
    self->ConfigSerial(1, c.baud, c.parity, c.txMode, c.rxMode, c.rxThreshold, c.rxTimeout, c.stxMode, c.eolMode,
                       false);
}

ThwError_t TQtx60::ConfigDigitalGroup(int32_t group, int32_t mv, bool wait) {
    if (!InRange(group, 1, kGroups)) return kHwBadChannel;
    Group(group).SetVoltage(mv);
    return Send(GroupVoltage(static_cast<uint8_t>(group), static_cast<uint16_t>(mv)), TResponse::Ack, wait);
}

ThwError_t TQtx60::ConfigSerial(int32_t channel, int32_t baud, int32_t parity, int32_t txMode, int32_t rxMode,
                                int32_t rxThreshold, int32_t rxTimeout, int32_t stxMode, int32_t eolMode, bool wait) {
    if (channel != 1) return kHwBadChannel;
    uart_.SetConfig({baud, parity, txMode, rxMode, rxThreshold, rxTimeout, stxMode, eolMode});
    return Send(SerialConfig(static_cast<uint16_t>(baud), SerialFlags(parity, rxMode, stxMode),
                             static_cast<uint8_t>(rxThreshold), static_cast<uint8_t>(rxTimeout)),
                TResponse::Ack, wait);
}

ThwError_t TQtx60::ConfigExtIo(int32_t inputBytes, int32_t outputBytes, bool wait) {
    if (!InRange(inputBytes, 0, kMaxExtBytes) || !InRange(outputBytes, 0, kMaxExtBytes)) return kHwBadValue;
    {
        std::lock_guard<std::mutex> g(extLock_);
        extInCount_ = inputBytes;
        extOutputs_.assign(static_cast<size_t>(outputBytes), 0);
    }
    return Send(ExtensionPacket(), TResponse::Ack, wait);
}

Packet TQtx60::ExtensionPacket() const {
    std::lock_guard<std::mutex> g(extLock_);
    return Extension(static_cast<uint8_t>(extInCount_), extOutputs_);
}

int32_t TQtx60::ExtInCount() const {
    std::lock_guard<std::mutex> g(extLock_);
    return extInCount_;
}

int32_t TQtx60::ExtOutCount() const {
    std::lock_guard<std::mutex> g(extLock_);
    return static_cast<int32_t>(extOutputs_.size());
}

ThwError_t TQtx60::ConfigProgrammer(int32_t port, const std::u16string& kind, int32_t supply,
                                    const std::array<int32_t, 6>& settings, int32_t mode, bool flag, bool extra) {
    return SetupProgrammer(port, kind, supply, settings, mode, flag, extra);
}

// ---- Outputs ----

ThwError_t TQtx60::SetSupply(int32_t supply, bool on, bool wait) {
    if (!InRange(supply, 1, kSupplies)) return kHwBadChannel;
    const int32_t state = on ? TQtxPowerSupply::kOn : TQtxPowerSupply::kOff;
    const Packet packet = SupplySwitch(static_cast<uint8_t>(supply), on ? 1 : 0);
    if (!wait) {
        // Awaited all the same: the next fresh reading waits for it.
        QueueCommand(packet.data(), packet.size(), TResponse::SwitchAck);
        Supply(supply).SetState(state);
        return kHwOk;
    }
    const ThwError_t result = Send(packet, TResponse::SwitchAck, true);
    if (result == kHwOk) Supply(supply).SetState(state);
    return result;
}

ThwError_t TQtx60::SetDigital(int32_t group, int32_t firstBit, int32_t lastBit, int32_t value, bool) {
    if (group < 1) return kHwBadChannel;
    if (group >= kFirstExtensionGroup) return SetExtensionBits(group, firstBit, lastBit, value);
    TQtxDigitalOutputGroup& g = Group(group);
    if (!g.SetBits(firstBit, lastBit, value)) return kHwBadChannel;
    Queue(GroupOutput(static_cast<uint8_t>(group), static_cast<uint16_t>(g.GetMask())));
    return kHwOk;
}

ThwError_t TQtx60::SetExtensionBits(int32_t group, int32_t firstBit, int32_t lastBit, int32_t value) {
    Packet packet;
    {
        std::lock_guard<std::mutex> g(extLock_);
        if (group >= kFirstExtensionGroup + static_cast<int32_t>(extOutputs_.size())) return kHwNotSupported;
        uint8_t& byte = extOutputs_[static_cast<size_t>(group - kFirstExtensionGroup)];
        if (const ThwError_t r = SetByteBits(byte, firstBit, lastBit, value); r != kHwOk) return r;
        packet = Extension(static_cast<uint8_t>(extInCount_), extOutputs_);
    }
    Queue(packet);
    return kHwOk;
}

ThwError_t TQtx60::SetAnalog(int32_t channel, int32_t mv, bool) {
    if (!InRange(channel, 1, kAnalogOutputs)) return kHwBadChannel;
    if (!InRange(mv, 0, kMaxAnalogMv)) return kHwBadValue;
    TQtxAnalogOutput& output = AnalogOutput(channel);
    if (output.GetValue() == mv) return kHwOk;
    output.SetValue(mv);
    Queue(qtx80::AnalogOutput(static_cast<uint8_t>(channel), static_cast<uint16_t>(mv)));
    return kHwOk;
}

// ---- Inputs ----

int32_t TQtx60::TestSupplyCurrent(int32_t supply, bool fresh) {
    if (!InRange(supply, 1, kSupplies)) return kHwBadChannel;
    if (const ThwError_t wait = AwaitReport(TResponse::SupplyReport, fresh); wait != kHwOk) return wait;
    return Supply(supply).currentMa.load();
}

int32_t TQtx60::TestDigital(int32_t input, bool fresh) {
    if (InRange(input, 1, kDigitalInputs)) {
        if (const ThwError_t wait = AwaitReport(TResponse::InputReport, fresh); wait != kHwOk) return wait;
        return DigitalInput(input).GetValue();
    }
    const int32_t extBit = input - kFirstExtensionInput;
    if (extBit < 0 || extBit >= 8 * ExtInCount()) return kHwBadChannel;
    if (const ThwError_t wait = AwaitReport(TResponse::InputReport2, fresh); wait != kHwOk) return wait;
    std::lock_guard<std::mutex> g(extLock_);
    return InputBit(extInputs_.data(), extBit);
}

int32_t TQtx60::TestAnalog(int32_t channel, bool fresh) {
    if (!InRange(channel, 1, kAnalogInputs)) return kHwBadChannel;
    if (const ThwError_t wait = AwaitReport(TResponse::InputReport, fresh); wait != kHwOk) return wait;
    return AnalogInput(channel).GetValue();
}

int32_t TQtx60::GetGroupBitCount(int32_t group) { return InRange(group, 1, kGroups) ? kGroupBits[group - 1] : 0; }

// ---- Mappings: a number the board has no object for is ignored ----

void TQtx60::ClearMappings() {
    for (auto& input : digitalInputs_) input->SetAlias(u"");
    for (auto& input : analogInputs_) input->SetAlias(u"");
    for (auto& group : groups_) group->SetAlias(u"");
    for (auto& output : analogOutputs_) output->SetAlias(u"");
}

ThwError_t TQtx60::MapDigitalOut(int32_t group, int32_t bit, const std::u16string& name) {
    if (InRange(group, 1, kGroups)) Group(group).SetBitAlias(bit, name);
    return kHwOk;
}

ThwError_t TQtx60::MapDigitalIn(int32_t input, const std::u16string& name) {
    if (InRange(input, 1, kDigitalInputs)) DigitalInput(input).SetAlias(name);
    return kHwOk;
}

ThwError_t TQtx60::MapAnalogOut(int32_t channel, const std::u16string& name) {
    if (InRange(channel, 1, kAnalogOutputs)) AnalogOutput(channel).SetAlias(name);
    return kHwOk;
}

ThwError_t TQtx60::MapAnalogIn(int32_t channel, const std::u16string& name) {
    if (InRange(channel, 1, kAnalogInputs)) AnalogInput(channel).SetAlias(name);
    return kHwOk;
}

// ---- UART ----

ThwError_t TQtx60::UartWrite(int32_t channel, const uint8_t* bytes, int32_t length, int32_t timeoutMs) {
    if (channel != 1) return kHwBadChannel;
    if (length > kMaxUartData) return kHwPacketTooBig;
    if (length < 0 || (length > 0 && bytes == nullptr)) return kHwBadValue;
    if (uart_.TxMode() == kAutoMode) return kHwAutoTxMode;
    std::vector<uint8_t> data;
    if (length > 0) {
        data.assign(bytes, bytes + length);
        // The two "receive any" modes end received lines only.
        const int32_t mode = uart_.EolMode();
        if (mode != kEolCrRxAny && mode != kEolLfRxAny) {
            const TQtxSerialChannel::EolBytes eol = uart_.TxEol();
            data.insert(data.end(), eol.bytes.begin(), eol.bytes.begin() + eol.count);
        }
    } else {
        data.resize(kMaxUartData);
        data.resize(static_cast<size_t>(GetSerialFieldHandler()->BuildTxPacket(data.data(), kMaxUartData)));
        if (data.empty()) return kHwNoPacketDefinition;
    }
    const Packet packet = UartData(static_cast<uint8_t>(channel), data.data(), data.size());
    QueueCommand(packet.data(), packet.size(), TResponse::UartTx);
    uart_.LogTx(data.data(), static_cast<int32_t>(data.size()), TimeSinceRunStart());
    if (timeoutMs == -1) return kHwOk;
    return ResultOf(AwaitResponse(TResponse::UartTx, static_cast<uint32_t>(std::max(timeoutMs, 0))));
}

// ---- Poll cycle (scheduler thread) ----

int32_t TQtx60::GetNextPacket(const uint8_t** packet) {
    if (poll_.TakeSerialFieldChance()) {
        if (const int32_t length = SerialFieldPoll(packet); length > 0) return length;
    }
    const TPollStep step = poll_.Next();
    Packet poll;
    switch (step.poll) {
    case TPoll::Pause: return 0;
    case TPoll::SupplyPoll: poll = SupplyPoll(step.supply); break;
    case TPoll::StatusPoll: poll = StatusPoll(); break;
    case TPoll::InputPoll: poll = InputPoll(); break;
    case TPoll::ExtensionPoll: poll = ExtensionPacket(); break;
    }
    return HandOut(FramePacket(poll.data(), poll.size()), packet);
}

int32_t TQtx60::SerialFieldPoll(const uint8_t** packet) {
    if (uart_.TxMode() != kAutoMode || !IsTestRunning()) return 0;
    uint8_t data[kMaxUartData];
    const int32_t count = GetSerialFieldHandler()->BuildTxPacket(data, kMaxUartData);
    if (count <= 0) return 0;
    const Packet g = UartData(1, data, static_cast<size_t>(count));
    uart_.LogTx(data, count, TimeSinceRunStart());
    SignalSerialSent();
    return HandOut(FramePacket(g.data(), g.size()), packet);
}

}  // namespace calvex
