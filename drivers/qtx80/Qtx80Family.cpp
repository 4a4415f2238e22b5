// The operations the members of the QTX80 family add to the lettered
// boards' (PWM, counters, I2C, USB ports, the description text), their
// reset and their supply switching.
#include "qtx80/Qtx80Family.h"

#include "platform/Text.h"

namespace calvex {

using namespace qtx80;

namespace {

// The width of each output group 1 to 6, in order; the shape's groupBits points here, so
// GetGroupBitCount and the bit range checks read these.
constexpr int32_t kGroupBits[TQtx80Family::kGroups] = {8, 8, 8, 4, 16, 8};

// Both ends are inclusive: InRange(3, 1, 3) is true, InRange(0, 1, 3) is false.
bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

// Creates objects numbered 1 to count, stored at index n - 1, which is what the accessors' n - 1
// expects. A count of 0 leaves the vector empty, so any accessor call on it throws through at().
template <class T>
void Make(std::vector<std::unique_ptr<T>>& objects, int count) {
    for (int n = 1; n <= count; ++n) objects.push_back(std::make_unique<T>(n));
}

// The family's shape with the member's inputs and packet layouts.
TBoardShape ShapeOf(const TModelTable& model) {
    // Only supplies 1 and 2 take an 'a' configuration, even though three supplies are switched and
    // polled.
    return {.supplies = TQtx80Family::kSupplies,
            .configurableSupplies = 2,
            .digitalInputs = model.digitalInputs,
            .analogInputs = TQtx80Family::kAnalogInputs,
            .groupBits = kGroupBits,
            .groups = TQtx80Family::kGroups,
            .analogOutputs = TQtx80Family::kAnalogOutputs,
            .maxSupplyMv = TQtx80Family::kMaxSupplyMv,
            .maxAnalogMv = TQtx80Family::kMaxAnalogMv,
            .maxGroupMv = TQtx80Family::kMaxGroupMv,
            .canStatusPoll = model.canStatusPoll,
            .eolInRxAnyModes = true,
            .terminalSendsCrLf = true,
            .mappingRejectsUnknown = true,
            .layout = model.layout};
}

}  // namespace

TQtx80Family::TQtx80Family(const TModelTable& model, const TQtxDriverCallbacks* callbacks,
                           const TesterConfigEntry* board)
    : TLetteredBoard(ShapeOf(model), callbacks, board), model_(model) {
    SetBoardType(model_.boardType);
    Uart().SetAlias(u"UART");
    Make(pwms_, kPwmOutputs);
    for (int c = 1; c <= kCounters; ++c) counters_.push_back(std::make_unique<TQtxCounter>(c, 0, 1));
    // On a model whose usbPorts is 0 this creates nothing, and every USB operation then turns away
    // before calling Usb(n).
    Make(usbPorts_, model_.usbPorts);
}

TQtx80Family::~TQtx80Family() { CloseLink(); }

void TQtx80Family::OpenBoardLink(const TesterConfigEntry* board) {
    // With no board entry the driver is built but never opens a link.
    if (board == nullptr) return;
    // A TCP model ignores the entry's connection kind. Any other model opens a COM port only for
    // ConnectionComPort; every other kind opens the USB device, at the same baud rate.
    if (model_.link == TLinkKind::Tcp) {
        OpenTcpLink(board->address, kTcpPort);
    } else if (board->connectionKind == ConnectionComPort) {
        OpenComLink(board->address, kSerialBaud);
    } else {
        OpenUsbLink(board->address, kSerialBaud);
    }
}

// ---- Run and reset ----

void TQtx80Family::BeginRun(int32_t startTick) {
    // The base run start happens first, then the terminal settings are refreshed on top of it.
    TLetteredBoard::BeginRun(startTick);
    Uart().RefreshTerminal();
}

ThwError_t TQtx80Family::ResetBoard() {
    // Every step is only queued, in this order: the shared reset packets, both PWM outputs at
    // frequency 0 and duty 0, the objects' reset, then the UART buffers are flushed. Nothing is
    // awaited, so the result is always kHwOk.
    QueueResetPackets();
    for (uint8_t c = 1; c <= kPwmOutputs; ++c) Queue(PwmConfig(c, 0, 0));
    ResetOutputs();
    UartFlushAll();
    return kHwOk;
}

// ---- Description, PWM and counters ----

void TQtx80Family::WriteDescription(const std::u16string& text) { Queue(DescriptionWrite(platform::ToUtf8(text))); }

void TQtx80Family::RequestDescription() { Queue(DescriptionRequest()); }

ThwError_t TQtx80Family::ConfigPwm(int32_t channel, int32_t hz, int32_t dutyPercent, bool wait) {
    if (!InRange(channel, 1, kPwmOutputs)) return kHwBadChannel;
    // The frequency travels as an unsigned 32-bit count and the duty in a byte:
    // a value outside either would reach the board as another.
    if (hz < 0 || !InRange(dutyPercent, 0, kMaxDutyPercent)) return kHwBadValue;
    // On a model that shares one frequency, such as the QTX80, ConfigPwm(2, 1000, 50) stores 1000
    // Hz in both PWM objects but the duty of 50 only in PWM 2.
    if (model_.pwmSharesFrequency) {
        for (auto& pwm : pwms_) pwm->SetFrequency(hz);
    } else {
        Pwm(channel).SetFrequency(hz);
    }
    // The objects are updated before the send, so they keep the new values even when the send
    // fails.
    Pwm(channel).SetDuty(dutyPercent);
    return Send(PwmConfig(static_cast<uint8_t>(channel), static_cast<uint32_t>(hz), static_cast<uint8_t>(dutyPercent)),
                TResponse::Ack, wait);
}

ThwError_t TQtx80Family::ConfigCounter(int32_t counter, int32_t mode, int32_t edge, bool wait) {
    if (!InRange(counter, 1, kCounters)) return kHwBadChannel;
    // Every counter can count. Counter 1 can also measure frequency, and counters 2 to 5 can also
    // measure pulse width, so ConfigCounter(3, kFrequency, ...) returns kHwCounterMode.
    const int32_t other = counter == 1 ? TQtxCounter::kFrequency : TQtxCounter::kPulseWidth;
    if (mode != TQtxCounter::kCount && mode != other) return kHwCounterMode;
    TQtxCounter& c = Counter(counter);
    c.mode.store(mode);
    // The edge is stored and sent without a range check; it goes out narrowed to a byte.
    c.edge.store(edge);
    return Send(CounterConfig(static_cast<uint8_t>(counter), static_cast<uint8_t>(mode), static_cast<uint8_t>(edge)),
                TResponse::Ack, wait);
}

// ---- Outputs ----

ThwError_t TQtx80Family::SetSupply(int32_t supply, bool on, bool wait) {
    if (!InRange(supply, 1, kSupplies)) return kHwBadChannel;
    const int32_t state = on ? TQtxPowerSupply::kOn : TQtxPowerSupply::kOff;
    // Without waiting, the object shows the new state at once. With waiting, it changes only after
    // a successful acknowledgement, and SupplyConfirmedOn runs only when the supply was switched
    // on.
    if (!wait) Supply(supply).SetState(state);
    SupplySwitching(supply);
    const ThwError_t result = Send(SupplySwitch(static_cast<uint8_t>(supply), on ? 1 : 0), TResponse::SwitchAck, wait);
    if (wait && result == kHwOk) {
        Supply(supply).SetState(state);
        if (on) SupplyConfirmedOn(supply);
    }
    return result;
}

ThwError_t TQtx80Family::SetPwm(int32_t channel, bool on, bool wait) {
    if (!InRange(channel, 1, kPwmOutputs)) return kHwBadChannel;
    Pwm(channel).SetEnabled(on);
    return Send(PwmSwitch(static_cast<uint8_t>(channel), on ? 1 : 0), TResponse::SwitchAck, wait);
}

ThwError_t TQtx80Family::ResetCounter(int32_t counter, bool wait) {
    if (!InRange(counter, 1, kCounters)) return kHwBadChannel;
    TQtxCounter& c = Counter(counter);
    // Only a counter in counting mode can be reset; the mode is the one ConfigCounter last stored.
    if (c.mode.load() != TQtxCounter::kCount) return kHwCounterNotCounting;
    // Once: a repeat would zero the counter again and lose the pulses counted
    // since the first reset.
    const ThwError_t result = Send(CounterReset(static_cast<uint8_t>(counter)), TResponse::Ack, wait, kTransferTries);
    // The shown value is zeroed even when no reply came, so it reads 0 whether or not the board
    // applied the reset.
    if (result == kHwOk || result == kHwNoReply) c.SetValue(0);
    return result;
}

// ---- I2C ----

ThwError_t TQtx80Family::I2c(int32_t channel, I2cOperation operation, uint8_t data, bool wait) {
    // I2C channels are numbered from 0, so a model with 2 channels accepts 0 and 1.
    if (!InRange(channel, 0, model_.i2cChannels - 1)) return kHwBadChannel;
    return Send(qtx80::I2c(static_cast<uint8_t>(channel), operation, data), TResponse::I2c, wait, kTransferTries);
}

ThwError_t TQtx80Family::I2cStart(int32_t channel, bool wait) { return I2c(channel, kI2cStart, 0, wait); }

ThwError_t TQtx80Family::I2cStop(int32_t channel, bool wait) { return I2c(channel, kI2cStop, 0, wait); }

ThwError_t TQtx80Family::I2cRead(int32_t channel, uint8_t* byte, bool wait) {
    return I2cReadOutcome(I2c(channel, kI2cRead, 0, wait), wait, byte);
}

ThwError_t TQtx80Family::I2cWrite(int32_t channel, uint8_t byte, bool* acknowledged, bool wait) {
    return I2cWriteOutcome(I2c(channel, kI2cWrite, byte, wait), wait, acknowledged);
}

// ---- USB ports ----

ThwError_t TQtx80Family::SetUsb(int32_t port, bool on, bool wait) {
    // A model without USB ports hands the call to the base driver unchanged.
    if (model_.usbPorts == 0) return TQtxDriver::SetUsb(port, on, wait);
    if (!InRange(port, 1, model_.usbPorts)) return kHwBadChannel;
    Usb(port).on.store(on);
    return Send(UsbSwitch(static_cast<uint8_t>(port), on ? 1 : 0), TResponse::SwitchAck, wait);
}

int32_t TQtx80Family::SendUsbSwitch(int32_t port, bool on, bool wait) {
    // A port out of range, or any port on a model without USB ports, gives 0 and sends nothing.
    if (!InRange(port, 1, model_.usbPorts)) return 0;
    Usb(port).on.store(on);
    const Packet packet = UsbSwitch(static_cast<uint8_t>(port), on ? 1 : 0);
    // This is a single try. kHwOk maps to 1, kHwAborted maps to 2, and every other result maps to
    // 0.
    switch (SendCommand(packet.data(), packet.size(), TResponse::SwitchAck, wait, 1)) {
    case kHwOk: return 1;
    case kHwAborted: return 2;
    default: return 0;
    }
}

TReading TQtx80Family::GetSupplyState(int32_t supply, TSample sample) {
    if (!InRange(supply, 1, kSupplies)) return TReading::Failed(kHwBadChannel);
    // The stored state is read only after a supply report for this same supply has arrived for the
    // requested sample.
    if (const ThwError_t wait = AwaitReport(TResponse::SupplyReport, sample, supply); wait != kHwOk)
        return TReading::Failed(wait);
    return TReading::Of(Supply(supply).GetState());
}

TReading TQtx80Family::TestCounter(int32_t counter, TSample sample) {
    if (!InRange(counter, 1, kCounters)) return TReading::Failed(kHwBadChannel);
    // Counter values come in the input report, so this waits for that report and not for a
    // counter-specific one.
    if (const ThwError_t wait = AwaitReport(TResponse::InputReport, sample); wait != kHwOk)
        return TReading::Failed(wait);
    return TReading::Of(Counter(counter).GetValue());
}

int32_t TQtx80Family::GetCounterUnit(int32_t counter) {
    // A bad counter number returns kHwNoReply; otherwise the counter's stored mode serves as its
    // unit.
    if (!InRange(counter, 1, kCounters)) return kHwNoReply;
    return Counter(counter).mode.load();
}

std::u16string TQtx80Family::Description() const {
    // The receive thread replaces the text under the same lock, so the copy returned here is
    // always a whole text.
    std::lock_guard<std::mutex> g(descriptionLock_);
    return description_;
}

}  // namespace calvex
