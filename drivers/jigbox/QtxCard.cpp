// The operations and the poll cycle of the Jigbox cards.
#include "jigbox/QtxCard.h"

#include <algorithm>
#include <utility>

#include "jigbox/JigboxStrings.h"
#include "platform/Clock.h"
#include "platform/Text.h"

namespace calvex {

using namespace card;

namespace {

// The tx mode value in which UartWrite refuses manual writes. It is also the mode that
// SerialFieldPoll passes to AutoSerialFieldPoll as true.
constexpr int32_t kAutoMode = 1;

// Appends objects numbered base + 1 through base + count, so the first object of each kind is base
// + 1; a count of 0 adds nothing.
template <class T>
void MakeTree(std::vector<std::unique_ptr<T>>& objects, int32_t base, int32_t count, TQtxDriver* driver) {
    for (int32_t n = 1; n <= count; ++n) objects.push_back(std::make_unique<T>(base + n, TIoBinding::Tree, driver));
}

}  // namespace

const TCardShape kQtx21Shape{1, 8, u"QTX21", 4, 4, {{4, true}, {4, false}}, 4, 1, false, 1, 100, true};
const TCardShape kQtx22Shape{2,   9, u"QTX22", 4, 2, {{4, true}, {4, false}}, 0, 2, true, 1, TQtxDriver::kCreditCap,
                             true};
const TCardShape kQtx23Shape{3, 10, u"QTX23", 7, 8, {{7, true}}, 4, 0, false, 0, TQtxDriver::kCreditCap, false};

// Card numbers outside 1..3 get an empty label. Otherwise shortForm picks the T labels and its
// absence the Type labels: card 2 in short form gives kCardT2.
std::u16string CardStatusLabel(int32_t card, bool shortForm) {
    const auto& labels = shortForm ? kCardShortLabels : kCardLongLabels;
    if (card < 1 || card > static_cast<int32_t>(labels.size())) return {};
    return JigboxStrings().Text16(labels[card - 1]);
}

// The supply, like the UART and the first input, group and output of each kind, takes number card
// * 100 + 1. The status label is the short one when fixture is true.
TQtxCard::TQtxCard(const TCardShape& shape, const TQtxDriverCallbacks* callbacks, bool fixture,
                   const TesterConfigEntry* board)
    : TQtxDriver(callbacks, board, false, fixture),
      shape_(shape),
      supply_(shape.card * 100 + 1, TIoBinding::Tree, this),
      status_(this, CardStatusLabel(shape.card, fixture)) {
    SetBoardType(shape.boardType);
    SetReplyCreditCap(shape.replyCreditCap);
    // Only shapes with a UART get one, so every UART method checks HasUart before using uart_.
    if (HasUart()) uart_ = std::make_unique<TQtxSerialChannel>(Base() + 1, TIoBinding::Tree, this);
    MakeTree(digitalInputs_, Base(), shape.digitalInputs, this);
    // Input k reads bit k of the shared digitalWord_, the same word that TestDigital passes to
    // RangeSample.
    for (size_t k = 0; k < digitalInputs_.size(); ++k) digitalInputs_[k]->ReadFrom(digitalWord_, static_cast<int>(k));
    // Group g, counted from 0, gets number Base() + 1 + g, so a two-group shape numbers them
    // Base() + 1 and Base() + 2. Each group takes its bit count and voltage flag from the shape.
    for (size_t g = 0; g < shape.groups.size(); ++g)
        groups_.push_back(std::make_unique<TQtxDigitalOutputGroup>(Base() + 1 + static_cast<int32_t>(g),
                                                                   shape.groups[g].bits, TIoBinding::Tree, this,
                                                                   shape.groups[g].voltageAdjustable));
    MakeTree(analogInputs_, Base(), shape.analogInputs, this);
    MakeTree(analogOutputs_, Base(), shape.analogOutputs, this);
    // Start values before any reply arrives: -1 for the status and cover state, and false for
    // board detect.
    statusValue_.store(-1);
    boardDetect_.store(false);
    coverState_.store(-1);
}

// The USB link opens only when a board config entry exists; without one, nothing is opened.
void TQtxCard::Start() {
    if (const TesterConfigEntry* board = BoardParameter()) OpenUsbLink(board->address, kBaud);
}

// The derived cards close the link in their own destructors first, while their overrides still
// exist; this call runs after theirs.
TQtxCard::~TQtxCard() { CloseLink(); }

// The order is UART, bus channels, supply, digital inputs, groups, analog inputs, analog outputs,
// and status last.
std::vector<TQtxIo*> TQtxCard::Objects() {
    std::vector<TQtxIo*> objects;
    if (uart_) objects.push_back(uart_.get());
    for (TQtxIo* channel : BusChannels()) objects.push_back(channel);
    objects.push_back(&supply_);
    const auto add = [&objects](auto& list) {
        for (auto& object : list) objects.push_back(object.get());
    };
    add(digitalInputs_);
    add(groups_);
    add(analogInputs_);
    add(analogOutputs_);
    objects.push_back(&status_);
    return objects;
}

// ---- Command path ----

ThwError_t TQtxCard::Send(const Packet& packet, TResponse kind, bool wait, int tries) {
    return SendCommand(packet.data(), packet.size(), kind, wait, tries);
}

// Waits for a report of the given kind and sample, bounded by kReportTimeoutMs.
ThwError_t TQtxCard::AwaitReport(TResponse kind, TSample sample) {
    return AwaitReading(kind, sample, kReportTimeoutMs);
}

int32_t TQtxCard::TimeSinceRunStart() const {
    // The unsigned subtraction stays right across a tick wrap: a start of 0xFFFFFF00 and a tick of
    // 0x100 give 0x200, which is 512 ms.
    return static_cast<int32_t>(platform::TickCount() - static_cast<uint32_t>(runStart_.load()));
}

void TQtxCard::BeginRun(int32_t startTick) {
    runStart_.store(startTick);
    if (uart_) uart_->RefreshTerminal();
}

ThwError_t TQtxCard::SetRunState(int32_t state) {
    // The packet is only queued, so kHwOk means it was queued, not that the card answered.
    Queue(RunState(static_cast<uint8_t>(state)));
    return kHwOk;
}

// The card clears its outputs on the reset packet: the objects follow
// without further packets. Nothing here waits, so a reset may come from a
// receive thread.
ThwError_t TQtxCard::ResetBoard() {
    // The packets go out in queue order: reset, supply off, supply config 0/0, group voltage 0.
    // front() needs at least one group, which each of the three shapes has.
    ForgetSuppliesOn();
    Queue(BoardReset());
    Queue(SupplySwitch(1, false));
    Queue(SupplyConfig(1, 0, 0));
    Queue(GroupVoltage(1, 0));
    supply_.SetVoltage(0);
    supply_.SetCurrentLimit(0);
    groups_.front()->SetVoltage(0);
    for (auto& group : groups_) group->SetAll(0);
    for (auto& output : analogOutputs_) output->SetValue(0);
    // The UART ring is cleared, then the card's bus channels through ResetChannels, which the
    // QTX22 overrides.
    UartFlushAll();
    ResetChannels();
    return kHwOk;
}

// ---- Configuration ----

ThwError_t TQtxCard::ConfigSupply(int32_t supply, int32_t mv, int32_t currentLimit, bool wait) {
    if (supply != Base() + 1) return kHwBadChannel;
    // Below the least voltage the card is raised to it; a negative one is no voltage.
    if (mv < 0 || mv > kMaxSupplyMv || currentLimit < 0) return kHwBadValue;
    mv = std::max(mv, kMinSupplyMv);
    int32_t ma = std::min(currentLimit, kMaxSupplyMa);
    // The power check uses whole watts, mv * ma / 1000000. When that exceeds kPowerLimitWatts, the
    // current becomes kLimitedWatts * 1000000 / mv; 12000 mV at 5000 mA is 60 W before that check.
    if (mv * ma / 1000000 > kPowerLimitWatts) ma = kLimitedWatts * 1000000 / mv;
    supply_.SetVoltage(mv);
    supply_.SetCurrentLimit(ma);
    // The packet carries the values stored in supply_, so the clamped pair goes out rather than
    // the caller's numbers.
    return Send(
        SupplyConfig(1, static_cast<uint16_t>(supply_.Voltage()), static_cast<uint16_t>(supply_.CurrentLimit())),
        TResponse::Ack, wait);
}

ThwError_t TQtxCard::ConfigDigitalGroup(int32_t group, int32_t mv, bool wait) {
    if (!Owns(group, GetDigitalGroupCount())) return kHwBadChannel;
    // The packet carries 16 bits: a value outside the card's range would go out cut.
    if (mv < 0 || mv > kMaxGroupMv) return kHwBadValue;
    // The voltage is stored before the send, so it stays changed even when the send fails.
    Group(group).SetVoltage(mv);
    return Send(GroupVoltage(CardChannel(group), static_cast<uint16_t>(mv)), TResponse::Ack, wait);
}

ThwError_t TQtxCard::ConfigSerial(int32_t channel, int32_t baud, int32_t parity, int32_t txMode, int32_t rxMode,
                                  int32_t rxThreshold, int32_t rxTimeout, int32_t stxMode, int32_t eolMode, bool wait) {
    // A card without a UART reports kHwNotSupported before any channel or value check.
    if (!HasUart()) return kHwNotSupported;
    if (channel != Base() + 1) return kHwBadChannel;
    if (!TQtxSerialChannel::RateFits(baud) || !TQtxSerialChannel::RxFieldsFit(rxThreshold, rxTimeout))
        return kHwBadValue;
    uart_->SetConfig({baud, parity, txMode, rxMode, rxThreshold, rxTimeout, stxMode, eolMode});
    // The field handler learns whether the board transmits by itself. Its last rx packet is
    // forgotten because it came under the old settings.
    GetSerialFieldHandler()->SetBoardTransmits(txMode == kAutoMode);
    GetSerialFieldHandler()->ForgetRxPacket();
    return Send(SerialConfig(0, SerialFlags(parity, rxMode, stxMode), static_cast<uint32_t>(baud),
                             static_cast<uint8_t>(rxThreshold), static_cast<uint8_t>(rxTimeout)),
                TResponse::Ack, wait);
}

// ---- Outputs ----

ThwError_t TQtxCard::SetSupply(int32_t supply, bool on, bool wait) {
    if (supply != Base() + 1) return kHwBadChannel;
    // Switching is announced before the send. It is confirmed only for an acknowledged on-switch
    // that was waited for, since only then has the card answered.
    SupplySwitching(1);
    const ThwError_t result = Send(SupplySwitch(1, on), TResponse::SwitchAck, wait);
    if (result == kHwOk) supply_.SetState(on ? TQtxPowerSupply::kOn : TQtxPowerSupply::kOff);
    if (result == kHwOk && on && wait) SupplyConfirmedOn(1);
    return result;
}

ThwError_t TQtxCard::SetDigital(int32_t group, int32_t firstBit, int32_t lastBit, int32_t value, bool) {
    if (!Owns(group, GetDigitalGroupCount())) return kHwNotSupported;
    TQtxDigitalOutputGroup& g = Group(group);
    // The lock makes changing the bits and queuing the mask one step, so two callers cannot queue
    // masks in an order that differs from the stored state.
    std::lock_guard<std::mutex> hold(outputLock_);
    if (!g.SetBits(firstBit, lastBit, value)) return kHwBadChannel;
    // The whole group mask is sent, not only the changed bits, so the card always gets the full
    // state.
    Queue(GroupOutput(CardChannel(group), static_cast<uint16_t>(g.GetMask())));
    return kHwOk;
}

ThwError_t TQtxCard::SetAnalog(int32_t channel, int32_t mv, bool) {
    if (shape_.analogOutputs == 0) return kHwNotSupported;
    if (!Owns(channel, shape_.analogOutputs)) return kHwBadChannel;
    if (mv < 0 || mv > kMaxAnalogMv) return kHwBadValue;
    TQtxAnalogOutput& output = AnalogOutput(channel);
    std::lock_guard<std::mutex> hold(outputLock_);
    // An unchanged value queues no packet.
    if (output.GetValue() == mv) return kHwOk;
    output.SetValue(mv);
    Queue(card::AnalogOutput(CardChannel(channel), static_cast<uint16_t>(mv)));
    return kHwOk;
}

// ---- Inputs ----

TReading TQtxCard::TestSupplyCurrent(int32_t supply, TSample sample) {
    if (supply != Base() + 1) return TReading::Failed(kHwBadChannel);
    // A fresh supply report is awaited per sample before the stored current is read.
    if (const ThwError_t wait = AwaitReport(TResponse::SupplyReport, sample); wait != kHwOk)
        return TReading::Failed(wait);
    return TReading::Of(supply_.currentMa.load());
}

TReading TQtxCard::GetSupplyState(int32_t supply, TSample sample) {
    if (supply != Base() + 1) return TReading::Failed(kHwBadChannel);
    if (const ThwError_t wait = AwaitReport(TResponse::SupplyReport, sample); wait != kHwOk)
        return TReading::Failed(wait);
    return TReading::Of(supply_.GetState());
}

TReading TQtxCard::TestDigital(int32_t input, TSample sample) {
    if (!Owns(input, shape_.digitalInputs)) return TReading::Failed(kHwBadChannel);
    // RangeSample awaits an input report, then takes bit Index(input) from the bytes of
    // digitalWord_.
    return RangeSample().Read(
        TRangeSample::TInputs::Main, static_cast<int32_t>(Index(input)), sample,
        [this](TSample s) { return AwaitReport(TResponse::InputReport, s); },
        [this] { return TRangeSample::WordBytes(digitalWord_.load()); });
}

TReading TQtxCard::TestAnalog(int32_t channel, TSample sample) {
    if (!Owns(channel, shape_.analogInputs)) return TReading::Failed(kHwBadChannel);
    if (const ThwError_t wait = AwaitReport(TResponse::InputReport, sample); wait != kHwOk)
        return TReading::Failed(wait);
    return TReading::Of(AnalogInput(channel).GetValue());
}

int32_t TQtxCard::GetGroupBitCount(int32_t group) {
    // A group this card does not own has 0 bits.
    return Owns(group, GetDigitalGroupCount()) ? shape_.groups[Index(group)].bits : 0;
}

// ---- Mappings: a number of another card is ignored ----

void TQtxCard::ClearMappings() {
    supply_.SetAlias(u"");
    for (auto& input : digitalInputs_) input->SetAlias(u"");
    for (auto& input : analogInputs_) input->SetAlias(u"");
    for (auto& group : groups_) group->SetAlias(u"");
    for (auto& output : analogOutputs_) output->SetAlias(u"");
}

ThwError_t TQtxCard::MapDigitalOut(int32_t group, int32_t bit, const std::u16string& name) {
    if (Owns(group, GetDigitalGroupCount())) Group(group).SetBitAlias(bit, name);
    return kHwOk;
}

ThwError_t TQtxCard::MapDigitalIn(int32_t input, const std::u16string& name) {
    if (Owns(input, shape_.digitalInputs)) DigitalInput(input).SetAlias(name);
    return kHwOk;
}

ThwError_t TQtxCard::MapAnalogOut(int32_t channel, const std::u16string& name) {
    if (Owns(channel, shape_.analogOutputs)) AnalogOutput(channel).SetAlias(name);
    return kHwOk;
}

ThwError_t TQtxCard::MapAnalogIn(int32_t channel, const std::u16string& name) {
    if (Owns(channel, shape_.analogInputs)) AnalogInput(channel).SetAlias(name);
    return kHwOk;
}

// ---- UART ----

std::vector<uint8_t> TQtxCard::WithEol(const TQtxSerialChannel& channel, const uint8_t* bytes, int32_t length) {
    std::vector<uint8_t> data;
    // With a zero length the data stays empty, so bytes may be null. The EOL bytes are appended: 3
    // bytes with a 2-byte EOL give 5.
    if (length > 0) data.assign(bytes, bytes + length);
    const TQtxSerialChannel::EolBytes eol = channel.TxEol();
    data.insert(data.end(), eol.bytes.begin(), eol.bytes.begin() + eol.count);
    return data;
}

ThwError_t TQtxCard::UartWrite(int32_t channel, const uint8_t* bytes, int32_t length, int32_t timeoutMs) {
    if (!HasUart()) return kHwNotSupported;
    if (channel != Base() + 1) return kHwBadChannel;
    if (length > kMaxSerialData) return kHwPacketTooBig;
    if (length < 0 || (length > 0 && bytes == nullptr)) return kHwBadValue;
    // In auto tx mode the board sends by itself, so a manual write is refused.
    if (uart_->TxMode() == kAutoMode) return kHwAutoTxMode;
    std::vector<uint8_t> data;
    if (length > 0) {
        data = WithEol(*uart_, bytes, length);
    } else {
        // With a zero length, the field handler builds the packet into a kMaxSerialData buffer,
        // which is then cut to the length it returns; a length of 0 means no packet is defined.
        data.resize(kMaxSerialData);
        data.resize(static_cast<size_t>(GetSerialFieldHandler()->BuildTxPacket(data.data(), kMaxSerialData)));
        if (data.empty()) return kHwNoPacketDefinition;
        // What the unit answered to the packet before is no answer to this one.
        GetSerialFieldHandler()->ForgetRxPacket();
    }
    const Packet packet = UartData(1, data.data(), data.size());
    QueueCommand(packet.data(), packet.size(), TResponse::UartTx);
    uart_->LogTx(data.data(), static_cast<int32_t>(data.size()), TimeSinceRunStart());
    // -1 returns without waiting; other negative timeouts wait 0 ms.
    if (timeoutMs == -1) return kHwOk;
    return ResultOf(AwaitResponse(TResponse::UartTx, static_cast<uint32_t>(std::max(timeoutMs, 0))));
}

// A card without a UART keeps the base's answers.
ThwError_t TQtxCard::UartRead(int32_t channel, int32_t timeoutMs, uint8_t* buffer, int32_t* count, int32_t size) {
    if (!HasUart()) return TQtxDriver::UartRead(channel, timeoutMs, buffer, count, size);
    if (channel != Base() + 1) return kHwBadChannel;
    return ReadUartRing(shape_.uartRing, channel, timeoutMs, buffer, count, size);
}

ThwError_t TQtxCard::UartFlush(int32_t channel) {
    if (!HasUart()) return TQtxDriver::UartFlush(channel);
    if (channel != Base() + 1) return kHwBadChannel;
    return FlushUartRing(shape_.uartRing, channel);
}

ThwError_t TQtxCard::UartFlushAll() {
    // Resets the ring, if the card has a UART, rather than flushing by channel, and always reports
    // kHwOk.
    if (HasUart()) ResetUartRing(shape_.uartRing);
    return kHwOk;
}

bool TQtxCard::UartIsEolByte(int32_t channel, uint8_t byte) {
    return HasUart() && channel == Base() + 1 && uart_->IsRxEolByte(byte);
}

int32_t TQtxCard::GetUartEolMode(int32_t channel) {
    if (!HasUart()) return TQtxDriver::GetUartEolMode(channel);
    return channel == Base() + 1 ? uart_->EolMode() : 0;
}

// ---- Poll cycle (scheduler thread) ----

int32_t TQtxCard::GetNextPacket(const uint8_t** packet) {
    // The serial field poll gets its turn first when the schedule offers one. If it yields
    // nothing, the regular poll rotation runs.
    if (HasUart() && poll_.TakeSerialFieldChance()) {
        if (const int32_t length = SerialFieldPoll(packet); length > 0) return length;
    }
    Packet poll;
    // A poll kind outside these three returns 0, meaning there is no packet this cycle.
    switch (poll_.Next().poll) {
    case qtx80::TPoll::SupplyPoll: poll = SupplyPoll(1); break;
    case qtx80::TPoll::StatusPoll: poll = StatusPoll(); break;
    case qtx80::TPoll::InputPoll: poll = InputPoll(); break;
    default: return 0;
    }
    // The poll packet is framed, and HandOut points *packet at it and returns its length.
    return HandOut(FramePacket(poll.data(), poll.size()), packet);
}

int32_t TQtxCard::SerialFieldPoll(const uint8_t** packet) {
    const auto logSent = [this](const uint8_t* data, int32_t count) { uart_->LogTx(data, count, TimeSinceRunStart()); };
    // UartData builds the packet and logSent logs what goes out; true is passed only in auto tx
    // mode.
    return AutoSerialFieldPoll(uart_->TxMode() == kAutoMode, kMaxSerialData, UartData, logSent, packet);
}

}  // namespace calvex
