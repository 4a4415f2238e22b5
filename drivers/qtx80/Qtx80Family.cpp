// The operations of the QTX80 family: range checks, the I/O objects'
// settings, the command packets and their waits, and the poll cycle.
#include "qtx80/Qtx80Family.h"

#include <algorithm>

#include "platform/Clock.h"
#include "platform/Text.h"

namespace calvex {

using namespace qtx80;

namespace {

constexpr int32_t kGroupBits[TQtx80Family::kGroups] = {8, 8, 8, 4, 16, 8};
constexpr int32_t kFirstExtensionGroup = TQtx80Family::kGroups + 1;
constexpr int32_t kAutoMode = 1;

bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

// What a wait gives the caller: 0, kHwAborted or kHwNoReply.
template <class T>
void Make(std::vector<std::unique_ptr<T>>& objects, int count) {
    for (int n = 1; n <= count; ++n) objects.push_back(std::make_unique<T>(n));
}

}  // namespace

TQtx80Family::TQtx80Family(const TModelTable& model, const TQtxDriverCallbacks* callbacks,
                           const TesterConfigEntry* board)
    : TQtxDriver(callbacks, board, false, false), model_(model), poll_(model.canStatusPoll) {
    SetBoardType(model_.boardType);
    uart_.SetAlias(u"UART");
    uart_.SetChangeHandler(&TQtx80Family::OnUartChange, this);
    Make(supplies_, kSupplies);
    Make(digitalInputs_, model_.digitalInputs);
    Make(analogInputs_, kAnalogInputs);
    for (int g = 1; g <= kGroups; ++g) groups_.push_back(std::make_unique<TQtxDigitalOutputGroup>(g, kGroupBits[g - 1]));
    Make(analogOutputs_, kAnalogOutputs);
    Make(pwms_, kPwmOutputs);
    for (int c = 1; c <= kCounters; ++c) counters_.push_back(std::make_unique<TQtxCounter>(c, 0, 1));
    Make(usbPorts_, model_.usbPorts);
}

TQtx80Family::~TQtx80Family() { CloseLink(); }

void TQtx80Family::OpenBoardLink(const TesterConfigEntry* board) {
    if (board == nullptr) return;
    if (model_.link == TLinkKind::Tcp) {
        OpenTcpLink(board->address, kTcpPort);
    } else if (board->connectionKind == ConnectionComPort) {
        OpenComLink(board->address, kSerialBaud);
    } else {
        OpenUsbLink(board->address, kSerialBaud);
    }
}

// ---- Command path ----

ThwError_t TQtx80Family::Send(const Packet& packet, TResponse kind, bool wait) {
    return SendCommand(packet.data(), packet.size(), kind, wait);
}

ThwError_t TQtx80Family::AwaitReport(TResponse kind, bool fresh) {
    return fresh ? ResultOf(WaitReport(kind, kReportTimeoutMs)) : kHwOk;
}

int32_t TQtx80Family::TimeSinceRunStart() const {
    return static_cast<int32_t>(platform::TickCount() - static_cast<uint32_t>(runStart_.load()));
}

void TQtx80Family::BeginRun(int32_t startTick) {
    runStart_.store(startTick);
    uart_.RefreshTerminal();
}

ThwError_t TQtx80Family::ResetBoard() {
    Queue(BoardReset());
    for (uint8_t s = 1; s <= 3; ++s) Queue(SupplySwitch(s, 0));
    for (uint8_t s = 1; s <= 2; ++s) Queue(model_.layout->supplyConfig(s, 0, 0));
    for (uint8_t g = 1; g <= 4; ++g) Queue(model_.layout->groupVoltage(g, 0));
    for (uint8_t c = 1; c <= kPwmOutputs; ++c) Queue(PwmConfig(c, 0, 0));
    for (auto& group : groups_) group->SetAll(0);
    for (auto& output : analogOutputs_) output->SetValue(0);
    {
        std::lock_guard<std::mutex> g(extLock_);
        extInCount_ = 0;
        extOutputs_.clear();
    }
    Queue(ExtensionPacket());
    UartFlushAll();
    return kHwOk;
}

// ---- Configuration ----

ThwError_t TQtx80Family::ConfigSupply(int32_t supply, int32_t mv, int32_t currentLimit, bool wait) {
    if (!InRange(supply, 1, 2)) return kHwBadChannel;
    if (!InRange(mv, kMinSupplyMv, kMaxSupplyMv) || currentLimit < 0) return kHwBadValue;
    return Send(StoreSupplyConfig(supply, mv, currentLimit), TResponse::Ack, wait);
}

void TQtx80Family::HandSupplyConfig(int32_t supply, int32_t mv, int32_t currentLimitMa) {
    if (!InRange(supply, 1, 2)) return;
    Queue(StoreSupplyConfig(supply, mv, std::max(currentLimitMa, 0)));
}

Packet TQtx80Family::StoreSupplyConfig(int32_t supply, int32_t mv, int32_t currentLimit) {
    int32_t ma = std::min(currentLimit, kMaxSupplyMa);
    const bool limited = mv > 0 && static_cast<int64_t>(mv) * ma / 1000000 > kMaxSupplyWatts;
    if (limited) ma = kMaxSupplyWatts * 1000000 / mv;
    powerLimited_[static_cast<size_t>(supply - 1)].store(limited);
    TQtxPowerSupply& s = Supply(supply);
    s.SetVoltage(mv);
    s.SetCurrentLimit(ma);
    return model_.layout->supplyConfig(static_cast<uint8_t>(supply), static_cast<uint16_t>(mv),
                                       static_cast<uint16_t>(ma));
}

void TQtx80Family::WriteDescription(const std::u16string& text) { Queue(DescriptionWrite(platform::ToUtf8(text))); }

void TQtx80Family::RequestDescription() { Queue(DescriptionRequest()); }

ThwError_t TQtx80Family::ConfigDigitalGroup(int32_t group, int32_t mv, bool wait) {
    if (!InRange(group, 1, kGroups)) return kHwBadChannel;
    Group(group).SetVoltage(mv);
    return Send(model_.layout->groupVoltage(static_cast<uint8_t>(group), static_cast<uint16_t>(mv)), TResponse::Ack,
                wait);
}

ThwError_t TQtx80Family::ConfigPwm(int32_t channel, int32_t hz, int32_t dutyPercent, bool wait) {
    if (!InRange(channel, 1, kPwmOutputs)) return kHwBadChannel;
    if (model_.pwmSharesFrequency) {
        for (auto& pwm : pwms_) pwm->SetFrequency(hz);
    } else {
        Pwm(channel).SetFrequency(hz);
    }
    Pwm(channel).SetDuty(dutyPercent);
    return Send(PwmConfig(static_cast<uint8_t>(channel), static_cast<uint32_t>(hz), static_cast<uint8_t>(dutyPercent)),
                TResponse::Ack, wait);
}

ThwError_t TQtx80Family::ConfigSerial(int32_t channel, int32_t baud, int32_t parity, int32_t txMode, int32_t rxMode,
                                int32_t rxThreshold, int32_t rxTimeout, int32_t stxMode, int32_t eolMode,
                                bool wait) {
    if (channel != 1) return kHwBadChannel;
    uart_.SetConfig({baud, parity, txMode, rxMode, rxThreshold, rxTimeout, stxMode, eolMode});
    return Send(model_.layout->serialConfig(static_cast<uint32_t>(baud), SerialFlags(parity, rxMode, stxMode),
                                            static_cast<uint8_t>(rxThreshold), static_cast<uint8_t>(rxTimeout)),
                TResponse::Ack, wait);
}

// The window's terminal changed the settings: send them again, unawaited.
void TQtx80Family::OnUartChange(int32_t code, void* context) {
    if (code != 0) return;
    auto* self = static_cast<TQtx80Family*>(context);
    const TQtxSerialChannel::Config c = self->uart_.GetConfig();
    self->ConfigSerial(1, c.baud, c.parity, c.txMode, c.rxMode, c.rxThreshold, c.rxTimeout, c.stxMode, kEolCrLf,
                       false);
}

ThwError_t TQtx80Family::ConfigCounter(int32_t counter, int32_t mode, int32_t edge, bool wait) {
    if (!InRange(counter, 1, kCounters)) return kHwBadChannel;
    const int32_t other = counter == 1 ? TQtxCounter::kFrequency : TQtxCounter::kPulseWidth;
    if (mode != TQtxCounter::kCount && mode != other) return kHwCounterMode;
    TQtxCounter& c = Counter(counter);
    c.mode.store(mode);
    c.edge.store(edge);
    return Send(CounterConfig(static_cast<uint8_t>(counter), static_cast<uint8_t>(mode), static_cast<uint8_t>(edge)),
                TResponse::Ack, wait);
}

ThwError_t TQtx80Family::ConfigExtIo(int32_t inputBytes, int32_t outputBytes, bool wait) {
    if (!InRange(inputBytes, 0, kMaxExtBytes) || !InRange(outputBytes, 0, kMaxExtBytes)) return kHwBadValue;
    {
        std::lock_guard<std::mutex> g(extLock_);
        extInCount_ = inputBytes;
        extOutputs_.assign(static_cast<size_t>(outputBytes), 0);
    }
    return Send(ExtensionPacket(), TResponse::Ack, wait);
}

Packet TQtx80Family::ExtensionPacket() const {
    std::lock_guard<std::mutex> g(extLock_);
    return Extension(static_cast<uint8_t>(extInCount_), extOutputs_);
}

int32_t TQtx80Family::ExtInCount() const {
    std::lock_guard<std::mutex> g(extLock_);
    return extInCount_;
}

int32_t TQtx80Family::ExtOutCount() const {
    std::lock_guard<std::mutex> g(extLock_);
    return static_cast<int32_t>(extOutputs_.size());
}

ThwError_t TQtx80Family::ConfigProgrammer(int32_t port, const std::u16string& kind, int32_t supply,
                                          const std::array<int32_t, 6>& settings, int32_t mode, bool flag,
                                          bool extra) {
    return SetupProgrammer(port, kind, supply, settings, mode, flag, extra);
}

// ---- Outputs ----

ThwError_t TQtx80Family::SetSupply(int32_t supply, bool on, bool wait) {
    if (!InRange(supply, 1, kSupplies)) return kHwBadChannel;
    const int32_t state = on ? TQtxPowerSupply::kOn : TQtxPowerSupply::kOff;
    if (!wait) Supply(supply).SetState(state);
    const ThwError_t result = Send(SupplySwitch(static_cast<uint8_t>(supply), on ? 1 : 0), TResponse::SwitchAck, wait);
    if (wait && result == kHwOk) Supply(supply).SetState(state);
    return result;
}

ThwError_t TQtx80Family::SetDigital(int32_t group, int32_t firstBit, int32_t lastBit, int32_t value, bool) {
    if (group < 1) return kHwBadChannel;
    if (group >= kFirstExtensionGroup) return SetExtensionBits(group, firstBit, lastBit, value);
    TQtxDigitalOutputGroup& g = Group(group);
    if (!g.SetBits(firstBit, lastBit, value)) return kHwBadChannel;
    Queue(GroupOutput(static_cast<uint8_t>(group), static_cast<uint16_t>(g.GetMask())));
    return kHwOk;
}

ThwError_t TQtx80Family::SetExtensionBits(int32_t group, int32_t firstBit, int32_t lastBit, int32_t value) {
    Packet packet;
    {
        std::lock_guard<std::mutex> g(extLock_);
        if (group >= kFirstExtensionGroup + static_cast<int32_t>(extOutputs_.size())) return kHwNotSupported;
        if (!InRange(firstBit, 1, 8) || !InRange(lastBit, firstBit, 8)) return kHwBadBit;
        const uint32_t mask = (1u << (lastBit - firstBit + 1)) - 1u;
        const int shift = firstBit - 1;
        uint8_t& byte = extOutputs_[static_cast<size_t>(group - kFirstExtensionGroup)];
        byte = static_cast<uint8_t>((byte & ~(mask << shift)) | ((static_cast<uint32_t>(value) & mask) << shift));
        packet = Extension(static_cast<uint8_t>(extInCount_), extOutputs_);
    }
    Queue(packet);
    return kHwOk;
}

ThwError_t TQtx80Family::SetAnalog(int32_t channel, int32_t mv, bool) {
    if (!InRange(channel, 1, kAnalogOutputs)) return kHwBadChannel;
    if (!InRange(mv, 0, kMaxAnalogMv)) return kHwBadValue;
    TQtxAnalogOutput& output = AnalogOutput(channel);
    if (output.GetValue() == mv) return kHwOk;
    output.SetValue(mv);
    Queue(model_.layout->analogOutput(static_cast<uint8_t>(channel), static_cast<uint16_t>(mv)));
    return kHwOk;
}

ThwError_t TQtx80Family::SetPwm(int32_t channel, bool on, bool wait) {
    if (!InRange(channel, 1, kPwmOutputs)) return kHwBadChannel;
    Pwm(channel).SetEnabled(on);
    return Send(PwmSwitch(static_cast<uint8_t>(channel), on ? 1 : 0), TResponse::SwitchAck, wait);
}

ThwError_t TQtx80Family::ResetCounter(int32_t counter, bool wait) {
    if (!InRange(counter, 1, kCounters)) return kHwBadChannel;
    TQtxCounter& c = Counter(counter);
    if (c.mode.load() != TQtxCounter::kCount) return kHwCounterNotCounting;
    const ThwError_t result = Send(CounterReset(static_cast<uint8_t>(counter)), TResponse::Ack, wait);
    if (result == kHwOk || result == kHwNoReply) c.SetValue(0);
    return result;
}

// ---- I2C ----

ThwError_t TQtx80Family::I2c(int32_t channel, I2cOperation operation, uint8_t data, bool wait) {
    if (!InRange(channel, 0, model_.i2cChannels - 1)) return kHwBadChannel;
    return Send(qtx80::I2c(static_cast<uint8_t>(channel), operation, data), TResponse::I2c, wait);
}

ThwError_t TQtx80Family::I2cStart(int32_t channel, bool wait) { return I2c(channel, kI2cStart, 0, wait); }

ThwError_t TQtx80Family::I2cStop(int32_t channel, bool wait) { return I2c(channel, kI2cStop, 0, wait); }

ThwError_t TQtx80Family::I2cRead(int32_t channel, uint8_t* byte, bool wait) {
    const ThwError_t result = I2c(channel, kI2cRead, 0, wait);
    if (wait && result != kHwBadChannel && byte != nullptr) *byte = i2cResult_.load();
    return result;
}

ThwError_t TQtx80Family::I2cWrite(int32_t channel, uint8_t byte, bool* acknowledged, bool wait) {
    const ThwError_t result = I2c(channel, kI2cWrite, byte, wait);
    if (wait && result != kHwBadChannel && acknowledged != nullptr) *acknowledged = i2cResult_.load() != 0;
    return result;
}

// ---- Inputs ----

// ---- USB ports ----

ThwError_t TQtx80Family::SetUsb(int32_t port, bool on, bool wait) {
    if (model_.usbPorts == 0) return TQtxDriver::SetUsb(port, on, wait);
    if (!InRange(port, 1, model_.usbPorts)) return kHwBadChannel;
    Usb(port).on.store(on);
    return Send(UsbSwitch(static_cast<uint8_t>(port), on ? 1 : 0), TResponse::SwitchAck, wait);
}

int32_t TQtx80Family::SendUsbSwitch(int32_t port, bool on, bool wait) {
    if (!InRange(port, 1, model_.usbPorts)) return 0;
    Usb(port).on.store(on);
    const Packet packet = UsbSwitch(static_cast<uint8_t>(port), on ? 1 : 0);
    switch (SendCommand(packet.data(), packet.size(), TResponse::SwitchAck, wait, 1)) {
        case kHwOk: return 1;
        case kHwAborted: return 2;
        default: return 0;
    }
}

int32_t TQtx80Family::TestSupplyCurrent(int32_t supply, bool fresh) {
    if (!InRange(supply, 1, kSupplies)) return kHwBadChannel;
    if (const ThwError_t wait = AwaitReport(TResponse::SupplyReport, fresh); wait != kHwOk) return wait;
    return Supply(supply).currentMa.load();
}

int32_t TQtx80Family::GetSupplyState(int32_t supply, bool fresh) {
    if (!InRange(supply, 1, kSupplies)) return kHwBadChannel;
    if (const ThwError_t wait = AwaitReport(TResponse::SupplyReport, fresh); wait != kHwOk) return wait;
    return Supply(supply).GetState();
}

int32_t TQtx80Family::TestDigital(int32_t input, bool fresh) {
    if (InRange(input, 1, model_.digitalInputs)) {
        if (const ThwError_t wait = AwaitReport(TResponse::InputReport, fresh); wait != kHwOk) return wait;
        return DigitalInput(input).GetValue();
    }
    const int32_t extBit = input - (model_.digitalInputs + 1);
    if (extBit < 0 || extBit >= 8 * ExtInCount()) return kHwBadChannel;
    if (const ThwError_t wait = AwaitReport(TResponse::InputReport2, fresh); wait != kHwOk) return wait;
    std::lock_guard<std::mutex> g(extLock_);
    return (extInputs_[static_cast<size_t>(extBit / 8)] >> (extBit % 8)) & 1;
}

int32_t TQtx80Family::TestAnalog(int32_t channel, bool fresh) {
    if (!InRange(channel, 1, kAnalogInputs)) return kHwBadChannel;
    if (const ThwError_t wait = AwaitReport(TResponse::InputReport, fresh); wait != kHwOk) return wait;
    return AnalogInput(channel).GetValue();
}

int32_t TQtx80Family::TestCounter(int32_t counter, bool fresh) {
    if (!InRange(counter, 1, kCounters)) return kHwBadChannel;
    if (const ThwError_t wait = AwaitReport(TResponse::InputReport, fresh); wait != kHwOk) return wait;
    return Counter(counter).GetValue();
}

int32_t TQtx80Family::GetCounterUnit(int32_t counter) {
    if (!InRange(counter, 1, kCounters)) return kHwNoReply;
    return Counter(counter).mode.load();
}

int32_t TQtx80Family::GetGroupBitCount(int32_t group) { return InRange(group, 1, kGroups) ? kGroupBits[group - 1] : 0; }

// ---- Mappings ----

void TQtx80Family::ClearMappings() {
    for (auto& input : digitalInputs_) input->SetAlias(u"");
    for (auto& input : analogInputs_) input->SetAlias(u"");
    for (auto& group : groups_) group->SetAlias(u"");
    for (auto& output : analogOutputs_) output->SetAlias(u"");
}

ThwError_t TQtx80Family::MapDigitalOut(int32_t group, int32_t bit, const std::u16string& name) {
    if (!InRange(group, 1, kGroups)) return kHwBadChannel;
    Group(group).SetBitAlias(bit, name);
    return kHwOk;
}

ThwError_t TQtx80Family::MapDigitalIn(int32_t input, const std::u16string& name) {
    if (!InRange(input, 1, model_.digitalInputs)) return kHwBadChannel;
    DigitalInput(input).SetAlias(name);
    return kHwOk;
}

ThwError_t TQtx80Family::MapAnalogOut(int32_t channel, const std::u16string& name) {
    if (!InRange(channel, 1, kAnalogOutputs)) return kHwBadChannel;
    AnalogOutput(channel).SetAlias(name);
    return kHwOk;
}

ThwError_t TQtx80Family::MapAnalogIn(int32_t channel, const std::u16string& name) {
    if (!InRange(channel, 1, kAnalogInputs)) return kHwBadChannel;
    AnalogInput(channel).SetAlias(name);
    return kHwOk;
}

// ---- UART ----

ThwError_t TQtx80Family::UartWrite(int32_t channel, const uint8_t* bytes, int32_t length, int32_t timeoutMs) {
    if (!InRange(channel, 0, 1)) return kHwBadChannel;
    if (length > kMaxUartData) return kHwPacketTooBig;
    if (length < 0 || (length > 0 && bytes == nullptr)) return kHwBadValue;
    if (uart_.TxMode() == kAutoMode) return kHwAutoTxMode;
    std::vector<uint8_t> data;
    if (length > 0) {
        data.assign(bytes, bytes + length);
        const TQtxSerialChannel::EolBytes eol = uart_.TxEol();
        data.insert(data.end(), eol.bytes.begin(), eol.bytes.begin() + eol.count);
    } else {
        data.resize(kMaxUartData);
        data.resize(static_cast<size_t>(GetSerialFieldHandler()->BuildTxPacket(data.data(), kMaxUartData)));
        if (data.empty()) return kHwNoPacketDefinition;
    }
    const Packet packet = UartData(static_cast<uint8_t>(channel), data.data(), data.size());
    // The slot is armed before the packet is queued, so a quick
    // acknowledgement is not lost.
    QueueCommand(packet.data(), packet.size(), TResponse::UartTx);
    uart_.LogTx(data.data(), static_cast<int32_t>(data.size()), TimeSinceRunStart());
    if (timeoutMs == -1) return kHwOk;
    return ResultOf(AwaitResponse(TResponse::UartTx, static_cast<uint32_t>(std::max(timeoutMs, 0))));
}

// ---- Poll cycle (scheduler thread) ----

int32_t TQtx80Family::GetNextPacket(const uint8_t** packet) {
    if (poll_.TakeSerialFieldChance()) {
        if (const int32_t length = SerialFieldPoll(packet); length > 0) return length;
    }
    const TPollStep step = poll_.Next();
    Packet poll;
    switch (step.poll) {
        case TPoll::Pause: return 0;
        case TPoll::SupplyPoll: poll = SupplyPoll(step.supply); break;
        case TPoll::StatusPoll: poll = StatusPoll(); break;
        case TPoll::CanStatusPoll: poll = CanStatusPoll(); break;
        case TPoll::InputPoll: poll = InputPoll(); break;
        case TPoll::ExtensionPoll: poll = ExtensionPacket(); break;
    }
    return HandOut(FramePacket(poll.data(), poll.size()), packet);
}

int32_t TQtx80Family::SerialFieldPoll(const uint8_t** packet) {
    if (uart_.TxMode() != kAutoMode || !IsTestRunning()) return 0;
    uint8_t data[kMaxUartData];
    const int32_t count = GetSerialFieldHandler()->BuildTxPacket(data, kMaxUartData);
    if (count <= 0) return 0;
    const Packet g = UartData(1, data, static_cast<size_t>(count));
    uart_.LogTx(data, count, TimeSinceRunStart());
    SignalSerialSent();
    return HandOut(FramePacket(g.data(), g.size()), packet);
}

std::u16string TQtx80Family::Description() const {
    std::lock_guard<std::mutex> g(descriptionLock_);
    return description_;
}

}  // namespace calvex
