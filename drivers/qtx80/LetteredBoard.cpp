// The operations the lettered boards share: range checks by the board's
// shape, the I/O objects' settings, the command packets and their waits,
// the UART, the extension bus and the poll cycle.
#include "qtx80/LetteredBoard.h"

#include <algorithm>
#include <utility>

#include "base/ExtensionBytes.h"
#include "platform/Clock.h"

namespace calvex {

using namespace qtx80;

namespace {

// A serial mode of 1 means the board transmits by itself: as a txMode it makes UartWrite refuse,
// and it sets the serial-field handler to board transmission.
constexpr int32_t kAutoMode = 1;
// A UART write names the board's one UART as channel 0 or 1.
constexpr int32_t kFirstUartChannel = 0;

// Both ends are inclusive: InRange(20, 1, 20) is true.
bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

// The objects are numbered 1..count in order, so object number n sits at index n - 1.
template <class T>
void Make(std::vector<std::unique_ptr<T>>& objects, int count) {
    for (int n = 1; n <= count; ++n) objects.push_back(std::make_unique<T>(n));
}

}  // namespace

// The TQtxDriver base gets two false flags, and the poll schedule gets whether the board takes a
// CAN status poll and how many supplies to poll.
TLetteredBoard::TLetteredBoard(const TBoardShape& shape, const TQtxDriverCallbacks* callbacks,
                               const TesterConfigEntry* board)
    : TQtxDriver(callbacks, board, false, false),
      shape_(shape),
      poll_(shape.canStatusPoll, static_cast<uint32_t>(shape.supplies)) {
    // The handler is registered with this as its context, which is how the static OnUartChange
    // reaches the board.
    uart_.SetChangeHandler(&TLetteredBoard::OnUartChange, this);
    Make(supplies_, shape_.supplies);
    Make(digitalInputs_, shape_.digitalInputs);
    // Each digital input reads position n of the shared digitalWord_, so one stored input word
    // serves all of them.
    for (size_t n = 0; n < digitalInputs_.size(); ++n) digitalInputs_[n]->ReadFrom(digitalWord_, static_cast<int>(n));
    Make(analogInputs_, shape_.analogInputs);
    // groupBits must hold at least shape_.groups entries; the QTX60 gives 4, 4, 4, 4 and 8.
    for (int g = 1; g <= shape_.groups; ++g)
        groups_.push_back(std::make_unique<TQtxDigitalOutputGroup>(g, shape_.groupBits[g - 1]));
    Make(analogOutputs_, shape_.analogOutputs);
}

// ---- Command path ----

ThwError_t TLetteredBoard::Send(const Packet& packet, TResponse kind, bool wait, int tries) {
    return SendCommand(packet.data(), packet.size(), kind, wait, tries);
}

// By default a report is awaited for kReportTimeoutMs, and a derived board may wait for something
// else first.
ThwError_t TLetteredBoard::AwaitReport(TResponse kind, TSample sample, int32_t channel) {
    return AwaitReading(kind, sample, kReportTimeoutMs, channel);
}

int32_t TLetteredBoard::TimeSinceRunStart() const {
    // Unsigned subtraction keeps the result right across a tick-counter wrap: a start of
    // 0xFFFFFFF0 and a current tick of 0x10 give 32.
    return static_cast<int32_t>(platform::TickCount() - static_cast<uint32_t>(runStart_.load()));
}

void TLetteredBoard::BeginRun(int32_t startTick) { runStart_.store(startTick); }

// All these packets are queued without waiting, in this order: board reset, each supply switched
// off, each configurable supply set to 0 mV and 0 mA, then the group voltages set to 0.
void TLetteredBoard::QueueResetPackets() {
    ForgetSuppliesOn();
    Queue(BoardReset());
    for (uint8_t s = 1; s <= shape_.supplies; ++s) Queue(SupplySwitch(s, 0));
    for (uint8_t s = 1; s <= shape_.configurableSupplies; ++s) Queue(shape_.layout->supplyConfig(s, 0, 0));
    // This loop runs over kVoltageGroups, not shape_.groups.
    for (uint8_t g = 1; g <= kVoltageGroups; ++g) Queue(shape_.layout->groupVoltage(g, 0));
}

// The group and analog output objects are zeroed, and the extension configuration is dropped under
// extLock_. The resulting empty extension packet is then queued.
void TLetteredBoard::ResetOutputs() {
    for (auto& group : groups_) group->SetAll(0);
    for (auto& output : analogOutputs_) output->SetValue(0);
    {
        std::lock_guard<std::mutex> g(extLock_);
        extInCount_ = 0;
        extOutputs_.clear();
    }
    // ExtensionPacket locks extLock_ itself, so it must run after the block above has released it;
    // locking a std::mutex twice on one thread deadlocks or is undefined.
    Queue(ExtensionPacket());
}

// ---- Configuration ----

ThwError_t TLetteredBoard::ConfigSupply(int32_t supply, int32_t mv, int32_t currentLimit, bool wait) {
    // The channel is checked before the value, so a bad supply number together with a bad voltage
    // reports kHwBadChannel.
    if (!InRange(supply, 1, shape_.configurableSupplies)) return kHwBadChannel;
    if (!InRange(mv, kMinSupplyMv, shape_.maxSupplyMv) || currentLimit < 0) return kHwBadValue;
    return Send(StoreSupplyConfig(supply, mv, currentLimit), TResponse::Ack, wait);
}

// Only the supply number is checked: the voltage is taken as given, a negative current limit
// becomes 0, and the packet is queued without a wait.
void TLetteredBoard::HandSupplyConfig(int32_t supply, int32_t mv, int32_t currentLimitMa) {
    if (!InRange(supply, 1, shape_.configurableSupplies)) return;
    Queue(StoreSupplyConfig(supply, mv, std::max(currentLimitMa, 0)));
}

// The current is clamped to kMaxSupplyMa, then checked against the watt limit. For example, 12000
// mV × 2000 mA / 1000000 gives 24 W; if that exceeds kMaxSupplyWatts, ma becomes kMaxSupplyWatts ×
// 1000000 / 12000. The supply object and the packet both get the final current.
Packet TLetteredBoard::StoreSupplyConfig(int32_t supply, int32_t mv, int32_t currentLimit) {
    int32_t ma = std::min(currentLimit, kMaxSupplyMa);
    // mv > 0 keeps the division below from dividing by zero, and the 64-bit product keeps mV × mA
    // from overflowing 32 bits.
    const bool limited = mv > 0 && static_cast<int64_t>(mv) * ma / 1000000 > kMaxSupplyWatts;
    if (limited) ma = kMaxSupplyWatts * 1000000 / mv;
    // Supply numbers start at 1, so supply 1 uses powerLimited_[0].
    powerLimited_[static_cast<size_t>(supply - 1)].store(limited);
    TQtxPowerSupply& s = Supply(supply);
    s.SetVoltage(mv);
    s.SetCurrentLimit(ma);
    return shape_.layout->supplyConfig(static_cast<uint8_t>(supply), static_cast<uint16_t>(mv),
                                       static_cast<uint16_t>(ma));
}

ThwError_t TLetteredBoard::ConfigDigitalGroup(int32_t group, int32_t mv, bool wait) {
    if (!InRange(group, 1, shape_.groups)) return kHwBadChannel;
    // The packet carries 16 bits: a value outside the board's range would go out cut.
    if (!InRange(mv, 0, shape_.maxGroupMv)) return kHwBadValue;
    // The object takes the voltage before Send, so it keeps it even when the command fails.
    Group(group).SetVoltage(mv);
    return Send(shape_.layout->groupVoltage(static_cast<uint8_t>(group), static_cast<uint16_t>(mv)), TResponse::Ack,
                wait);
}

ThwError_t TLetteredBoard::ConfigSerial(int32_t channel, int32_t baud, int32_t parity, int32_t txMode, int32_t rxMode,
                                        int32_t rxThreshold, int32_t rxTimeout, int32_t stxMode, int32_t eolMode,
                                        bool wait) {
    // Channel 1 is the only channel this method takes.
    if (channel != 1) return kHwBadChannel;
    if (!TQtxSerialChannel::RateFits(baud) || !TQtxSerialChannel::RxFieldsFit(rxThreshold, rxTimeout))
        return kHwBadValue;
    // The local settings, the handler's transmit mode and its forgotten receive packet all change
    // before the packet is sent, so they stand even if the send fails or times out.
    uart_.SetConfig({baud, parity, txMode, rxMode, rxThreshold, rxTimeout, stxMode, eolMode});
    GetSerialFieldHandler()->SetBoardTransmits(txMode == kAutoMode);
    GetSerialFieldHandler()->ForgetRxPacket();
    // SerialFlags packs parity, receive mode and STX mode into one flags value, and the layout
    // takes the baud as 32 bits.
    return Send(shape_.layout->serialConfig(static_cast<uint32_t>(baud), SerialFlags(parity, rxMode, stxMode),
                                            static_cast<uint8_t>(rxThreshold), static_cast<uint8_t>(rxTimeout)),
                TResponse::Ack, wait);
}

// The window's terminal changed the settings: send them again, unawaited.
void TLetteredBoard::OnUartChange(int32_t code, void* context) {
    // Only code 0 re-sends. On a board whose terminal sends CR LF, the end-of-line mode is forced
    // to kEolCrLf instead of the stored one.
    if (code != 0) return;
    auto* self = static_cast<TLetteredBoard*>(context);
    const TQtxSerialChannel::Config c = self->uart_.GetConfig();
    const int32_t eolMode = self->shape_.terminalSendsCrLf ? int32_t{kEolCrLf} : c.eolMode;
    // wait is false, so the caller does not block on an acknowledgement, and the returned error is
    // dropped.
    self->ConfigSerial(1, c.baud, c.parity, c.txMode, c.rxMode, c.rxThreshold, c.rxTimeout, c.stxMode, eolMode, false);
}

// Both counts must be 0..kMaxExtBytes. Each configuration resets the output bytes to zero, and the
// counts are stored before the packet is built from them.
ThwError_t TLetteredBoard::ConfigExtIo(int32_t inputBytes, int32_t outputBytes, bool wait) {
    if (!InRange(inputBytes, 0, kMaxExtBytes) || !InRange(outputBytes, 0, kMaxExtBytes)) return kHwBadValue;
    {
        std::lock_guard<std::mutex> g(extLock_);
        extInCount_ = inputBytes;
        extOutputs_.assign(static_cast<size_t>(outputBytes), 0);
    }
    return Send(ExtensionPacket(), TResponse::Ack, wait);
}

// The packet is built under extLock_ so the input count and the output bytes belong to one
// configuration; the cast keeps only the low byte of the count.
Packet TLetteredBoard::ExtensionPacket() const {
    std::lock_guard<std::mutex> g(extLock_);
    return Extension(static_cast<uint8_t>(extInCount_), extOutputs_);
}

int32_t TLetteredBoard::ExtInCount() const {
    std::lock_guard<std::mutex> g(extLock_);
    return extInCount_;
}

int32_t TLetteredBoard::ExtOutCount() const {
    std::lock_guard<std::mutex> g(extLock_);
    return static_cast<int32_t>(extOutputs_.size());
}

ThwError_t TLetteredBoard::ConfigProgrammer(int32_t port, const std::u16string& kind, int32_t supply,
                                            const std::array<int32_t, 6>& settings, int32_t mode, bool flag,
                                            bool extra) {
    return SetupProgrammer(port, kind, supply, settings, mode, flag, extra);
}

// ---- Outputs ----

ThwError_t TLetteredBoard::SetDigital(int32_t group, int32_t firstBit, int32_t lastBit, int32_t value, bool) {
    // Group numbers above the board's own groups go to the extension bus. Bits are set and the
    // packet queued under outputLock_, so the queued mask matches the bits just set.
    if (group < 1) return kHwBadChannel;
    if (group > shape_.groups) return SetExtensionBits(group, firstBit, lastBit, value);
    TQtxDigitalOutputGroup& g = Group(group);
    std::lock_guard<std::mutex> hold(outputLock_);
    if (!g.SetBits(firstBit, lastBit, value)) return kHwBadChannel;
    // The whole group mask is sent, not just the changed bits.
    Queue(GroupOutput(static_cast<uint8_t>(group), static_cast<uint16_t>(g.GetMask())));
    return kHwOk;
}

// The extension bus's output bytes are the groups behind the board's own.
ThwError_t TLetteredBoard::SetExtensionBits(int32_t group, int32_t firstBit, int32_t lastBit, int32_t value) {
    // With five board groups, group 6 is extension output byte 0 and group 8 is byte 2.
    const int32_t index = group - (shape_.groups + 1);
    std::lock_guard<std::mutex> g(extLock_);
    // A group beyond the configured output bytes gives kHwNotSupported; index is not negative,
    // because SetDigital only comes here for groups above shape_.groups.
    if (index >= static_cast<int32_t>(extOutputs_.size())) return kHwNotSupported;
    if (const ThwError_t r = SetByteBits(extOutputs_[static_cast<size_t>(index)], firstBit, lastBit, value); r != kHwOk)
        return r;
    // Extension is called directly because ExtensionPacket would lock extLock_ again while it is
    // held.
    Queue(Extension(static_cast<uint8_t>(extInCount_), extOutputs_));
    return kHwOk;
}

ThwError_t TLetteredBoard::SetAnalog(int32_t channel, int32_t mv, bool) {
    if (!InRange(channel, 1, shape_.analogOutputs)) return kHwBadChannel;
    if (!InRange(mv, 0, shape_.maxAnalogMv)) return kHwBadValue;
    TQtxAnalogOutput& output = AnalogOutput(channel);
    std::lock_guard<std::mutex> hold(outputLock_);
    // A value equal to the current one queues nothing.
    if (output.GetValue() == mv) return kHwOk;
    output.SetValue(mv);
    Queue(shape_.layout->analogOutput(static_cast<uint8_t>(channel), static_cast<uint16_t>(mv)));
    return kHwOk;
}

// ---- Inputs ----

TReading TLetteredBoard::TestSupplyCurrent(int32_t supply, TSample sample) {
    // The wait is for a supply report on this supply, as sample asks, and then the current stored
    // by the reply path is read.
    if (!InRange(supply, 1, shape_.supplies)) return TReading::Failed(kHwBadChannel);
    if (const ThwError_t wait = AwaitReport(TResponse::SupplyReport, sample, supply); wait != kHwOk)
        return TReading::Failed(wait);
    return TReading::Of(Supply(supply).currentMa.load());
}

// The extension bus's input bits count on from the board's own inputs.
TReading TLetteredBoard::TestDigital(int32_t input, TSample sample) {
    // Board inputs read bit input - 1 of digitalWord_ after an InputReport wait, while higher
    // numbers are extension bits after an InputReport2 wait.
    if (InRange(input, 1, shape_.digitalInputs)) {
        return RangeSample().Read(
            TRangeSample::TInputs::Main, input - 1, sample,
            [this](TSample s) { return AwaitReport(TResponse::InputReport, s); },
            [this] { return TRangeSample::WordBytes(digitalWord_.load()); });
    }
    // With 20 board inputs and 2 extension input bytes, input 21 is extension bit 0 and input 36
    // is bit 15; input 37 fails because 8 × 2 = 16 bits.
    const int32_t extBit = input - (shape_.digitalInputs + 1);
    if (extBit < 0 || extBit >= 8 * ExtInCount()) return TReading::Failed(kHwBadChannel);
    return RangeSample().Read(
        TRangeSample::TInputs::Extension, extBit, sample,
        [this](TSample s) { return AwaitReport(TResponse::InputReport2, s); }, [this] { return ExtensionInputs(); });
}

TRangeSample::TBytes TLetteredBoard::ExtensionInputs() const {
    std::lock_guard<std::mutex> g(extLock_);
    // Only the first extInCount_ bytes are copied, under the lock, so the count and the bytes come
    // from one configuration.
    return {extInputs_.begin(), extInputs_.begin() + extInCount_};
}

TReading TLetteredBoard::TestAnalog(int32_t channel, TSample sample) {
    if (!InRange(channel, 1, shape_.analogInputs)) return TReading::Failed(kHwBadChannel);
    if (const ThwError_t wait = AwaitReport(TResponse::InputReport, sample); wait != kHwOk)
        return TReading::Failed(wait);
    return TReading::Of(AnalogInput(channel).GetValue());
}

// Any number outside the board's groups, extension groups included, gives 0.
int32_t TLetteredBoard::GetGroupBitCount(int32_t group) {
    return InRange(group, 1, shape_.groups) ? shape_.groupBits[group - 1] : 0;
}

// ---- Mappings ----

void TLetteredBoard::ClearMappings() {
    for (auto& input : digitalInputs_) input->SetAlias(u"");
    for (auto& input : analogInputs_) input->SetAlias(u"");
    for (auto& group : groups_) group->SetAlias(u"");
    for (auto& output : analogOutputs_) output->SetAlias(u"");
}

ThwError_t TLetteredBoard::MapDigitalOut(int32_t group, int32_t bit, const std::u16string& name) {
    if (!InRange(group, 1, shape_.groups)) return UnknownMapping();
    // The bit number is passed to the group unchecked.
    Group(group).SetBitAlias(bit, name);
    return kHwOk;
}

ThwError_t TLetteredBoard::MapDigitalIn(int32_t input, const std::u16string& name) {
    if (!InRange(input, 1, shape_.digitalInputs)) return UnknownMapping();
    DigitalInput(input).SetAlias(name);
    return kHwOk;
}

ThwError_t TLetteredBoard::MapAnalogOut(int32_t channel, const std::u16string& name) {
    if (!InRange(channel, 1, shape_.analogOutputs)) return UnknownMapping();
    AnalogOutput(channel).SetAlias(name);
    return kHwOk;
}

ThwError_t TLetteredBoard::MapAnalogIn(int32_t channel, const std::u16string& name) {
    if (!InRange(channel, 1, shape_.analogInputs)) return UnknownMapping();
    AnalogInput(channel).SetAlias(name);
    return kHwOk;
}

// ---- UART ----

ThwError_t TLetteredBoard::UartWrite(int32_t channel, const uint8_t* bytes, int32_t length, int32_t timeoutMs) {
    // The checks run in this order: channel 0 or 1, length at most kMaxUartData, a non-negative
    // length with data, and then a transmit mode other than the board's own.
    if (!InRange(channel, kFirstUartChannel, 1)) return kHwBadChannel;
    // The limit applies to the caller's bytes before the end-of-line bytes are appended.
    if (length > kMaxUartData) return kHwPacketTooBig;
    if (length < 0 || (length > 0 && bytes == nullptr)) return kHwBadValue;
    if (uart_.TxMode() == kAutoMode) return kHwAutoTxMode;
    std::vector<uint8_t> data;
    if (length > 0) {
        data.assign(bytes, bytes + length);
        const int32_t mode = uart_.EolMode();
        // The end-of-line is appended unless the mode is one of the two RxAny modes; a board whose
        // shape sets eolInRxAnyModes gets it in those modes too.
        if (shape_.eolInRxAnyModes || (mode != kEolCrRxAny && mode != kEolLfRxAny)) {
            const TQtxSerialChannel::EolBytes eol = uart_.TxEol();
            data.insert(data.end(), eol.bytes.begin(), eol.bytes.begin() + eol.count);
        }
    } else {
        // A zero length sends the serial-field packet instead: the buffer is sized to the most it
        // may hold, then shrunk to what BuildTxPacket wrote, and zero bytes means no packet is
        // defined.
        data.resize(kMaxUartData);
        data.resize(static_cast<size_t>(GetSerialFieldHandler()->BuildTxPacket(data.data(), kMaxUartData)));
        if (data.empty()) return kHwNoPacketDefinition;
        // What the unit answered to the packet before is no answer to this one.
        GetSerialFieldHandler()->ForgetRxPacket();
    }
    const Packet packet = UartData(static_cast<uint8_t>(channel), data.data(), data.size());
    // The slot is armed before the packet is queued, so a quick
    // acknowledgement is not lost.
    QueueCommand(packet.data(), packet.size(), TResponse::UartTx);
    // The log records the data as queued, end-of-line included, timed from the run start.
    uart_.LogTx(data.data(), static_cast<int32_t>(data.size()), TimeSinceRunStart());
    // A timeout of -1 returns at once with the slot still armed, and any other negative timeout is
    // waited as 0 ms.
    if (timeoutMs == -1) return kHwOk;
    return ResultOf(AwaitResponse(TResponse::UartTx, static_cast<uint32_t>(std::max(timeoutMs, 0))));
}

// ---- Poll cycle (scheduler thread) ----

int32_t TLetteredBoard::GetNextPacket(const uint8_t** packet) {
    // When the schedule gives the serial field a turn and it has something to send, that packet
    // goes first. Otherwise the same call falls through to the next regular poll.
    if (poll_.TakeSerialFieldChance()) {
        if (const int32_t length = SerialFieldPoll(packet); length > 0) return length;
    }
    const TPollStep step = poll_.Next();
    Packet poll;
    switch (step.poll) {
    // Pause hands out nothing, so the length is 0.
    case TPoll::Pause: return 0;
    case TPoll::SupplyPoll: poll = SupplyPoll(step.supply); break;
    case TPoll::StatusPoll: poll = StatusPoll(); break;
    case TPoll::CanStatusPoll: poll = CanStatusPoll(); break;
    case TPoll::InputPoll: poll = InputPoll(); break;
    // The extension poll re-sends the current configuration packet, which is built under extLock_.
    case TPoll::ExtensionPoll: poll = ExtensionPacket(); break;
    }
    // Every other step's packet is framed and handed out through packet.
    return HandOut(FramePacket(poll.data(), poll.size()), packet);
}

int32_t TLetteredBoard::SerialFieldPoll(const uint8_t** packet) {
    const auto logSent = [this](const uint8_t* data, int32_t count) { uart_.LogTx(data, count, TimeSinceRunStart()); };
    // The call passes whether the board transmits by itself, the data limit, the UartData builder
    // and a logger, so automatic sends appear in the UART log timed like UartWrite's.
    return AutoSerialFieldPoll(uart_.TxMode() == kAutoMode, kMaxUartData, UartData, logSent, packet);
}

}  // namespace calvex
