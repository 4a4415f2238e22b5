// The operations and the poll of the QTX50 driver.
#include "qtx50/Qtx50.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/BoardClock.h"
#include "base/CommandPacket.h"
#include "base/ExtensionBytes.h"
#include "base/LinkLossWatch.h"
#include "io/QtxChannels.h"
#include "platform/StallAwareDeadline.h"

namespace calvex {

using namespace qtx50;

namespace {

constexpr int32_t kGroupBits[kGroups] = {4, 4, 4, 4, 8};
constexpr int32_t kFirstExtensionGroup = kGroups + 1;
constexpr int32_t kFirstExtensionInput = TQtx50::kDigitalInputs + 1;

bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }
bool FitsField(int32_t value) { return InRange(value, 0, TQtx50::kMaxFieldValue); }

// The cycle: status request, serial-field data (or the outputs at once),
// outputs, extension outputs (or a pause), pause.
enum Step { kStatusStep = 0, kSerialFieldStep, kOutputStep, kExtensionStep, kPauseStep };
// After a pending packet the next poll is quiet and the one after it asks
// for the status.
constexpr int kAfterPending = kExtensionStep;
// The most marks one packet makes (its reply and its '[').
constexpr size_t kMarksPerPacket = 2;
// Replies outstanding at most: a cycle's, many times over. A host that
// falls further behind gets no packets until it catches up, so that no
// mark is given up while its reply may still come.
constexpr size_t kMaxReplyMarks = 64;
// The most drained ticks a late link holds a reply back.
constexpr uint32_t kLateLinkTicks = 2;
// Drained ticks a mark waits for its reply: a board silent that long is
// told lost, so one that answers later may have its replies taken as stray.
constexpr uint32_t kMarkLifeTicks = TLinkLossWatch::kSilentTicksBeforeLoss + 1;

}  // namespace

TQtx50::TQtx50(const TQtxDriverCallbacks* callbacks, const TesterConfigEntry* board)
    : TQtxDriver(callbacks, board, false, false),
      ack_(false, false),
      abort_(platform::NamedEvent("ABORT", false, false)),
      replied_(false, false) {
    SetBoardType(kBoardType);
    // The board knows no manual transmit mode.
    GetSerialFieldHandler()->SetBoardTransmits(true);
    for (int g = 1; g <= kGroups; ++g)
        groups_.push_back(std::make_unique<TQtxDigitalOutputGroup>(g, kGroupBits[g - 1]));
    if (board != nullptr) OpenUsbLink(board->address, kBaud);
}

TQtx50::~TQtx50() { CloseLink(); }

// ---- Acknowledgements ----

uint32_t TQtx50::MarkPending(Pending kind) {
    std::lock_guard<std::mutex> g(lock_);
    pending_[kind] = true;
    return ackedHandedOut_;
}

// Every packet of the kind handed out after the mark carries this change;
// an acknowledgement of an earlier one, or of another kind's packet (the
// extension packet's of each cycle), says nothing of it.
bool TQtx50::Acknowledged(Pending kind, uint32_t handedOut) const { return ackedOf_[kind] > handedOut; }

// An abort ends the wait as the time-out does: no reply. Its mark stays on
// a time-out: a host that is behind or a late link may still hand its '['
// in.
ThwError_t TQtx50::AwaitAck(Pending kind, uint32_t handedOut) {
    return AwaitUnderLock(ack_, kHwNoReply, [&] { return Acknowledged(kind, handedOut); });
}

ThwError_t TQtx50::MarkAndMaybeWait(Pending kind, bool wait) {
    const uint32_t handedOut = MarkPending(kind);
    return wait ? AwaitAck(kind, handedOut) : kHwOk;
}

void TQtx50::ExpectReply(uint8_t reply, uint32_t packet) {
    replyMarks_.push_back({reply, packet, kPendingKinds, drainedTicks_});
}

void TQtx50::ExpectAck(Pending kind) { replyMarks_.push_back({kAck, ++ackedHandedOut_, kind, drainedTicks_}); }

// The board answers each packet in order, and the host may handle a reply
// late, so a reply answers the oldest packet of its letter still waiting;
// the marks before it were answered before it, or never. One that a late
// link cannot explain, or the first after marks outlived the loss rule's
// silence (a stalled board's backlog may follow), starts a
// resynchronisation; until it ends the replies answer packets the driver
// cannot tell, and are taken as stray.
std::optional<TQtx50::ReplyMark> TQtx50::Answered(uint8_t reply) {
    ++repliesCame_;
    const auto found = std::find_if(replyMarks_.begin(), replyMarks_.end(),
                                    [reply](const ReplyMark& mark) { return mark.reply == reply; });
    if (found == replyMarks_.end()) return std::nullopt;
    const ReplyMark mark = *found;
    replyMarks_.erase(replyMarks_.begin(), found + 1);
    if (!OnTime(mark) || std::exchange(marksOutlived_, false)) Resynchronise();
    if (resynchronising_) return std::nullopt;
    return mark;
}

// Within a late link's delay of its packet. Later, the reply may answer
// that packet after the board stalled, or a later one after the board
// dropped whole ticks' packets in a silence: the two look alike.
bool TQtx50::OnTime(const ReplyMark& mark) const { return drainedTicks_ - mark.drainedAt <= kLateLinkTicks; }

void TQtx50::Resynchronise() {
    resynchronising_ = true;
    quietTicks_ = 0;
}

// The poll sends nothing until the link has been quiet longer than a late
// link's delay: every reply still to come has come, and the marks left
// answer packets the board dropped.
void TQtx50::GoOnResynchronising() {
    if (!resynchronising_) return;
    quietTicks_ = repliesCame_ == repliesAtLastTick_ ? quietTicks_ + 1 : 0;
    repliesAtLastTick_ = repliesCame_;
    if (quietTicks_ <= kLateLinkTicks) return;
    replyMarks_.clear();
    resynchronising_ = false;
}

// ---- Operations ----

ThwError_t TQtx50::ResetBoard() {
    // The output packet is built from the groups, so it follows them.
    for (auto& group : groups_) group->SetAll(0);
    for (int channel = 1; channel <= kAnalogOutputs; ++channel) SetAnalog(channel, 0, false);
    for (int supply = 1; supply <= kSupplies; ++supply) SetSupply(supply, false, true);
    UartFlush(1);
    return kHwOk;
}

void TQtx50::ResetCounts() {
    for (std::atomic<int32_t>* count : {&counters_.configSent, &counters_.outputsSent, &counters_.statusRequests,
                                        &counters_.acks, &counters_.statusReplies, &counters_.inputReplies})
        count->store(0);
}

ThwError_t TQtx50::ConfigSupply(int32_t supply, int32_t mv, int32_t, bool wait) {
    if (!InRange(supply, 1, kSupplies)) return kHwBadChannel;
    if (!FitsField(mv)) return kHwBadValue;
    {
        std::lock_guard<std::mutex> g(lock_);
        supplyMv_[static_cast<size_t>(supply - 1)] = static_cast<uint16_t>(mv);
        ++supplyConfigured_[static_cast<size_t>(supply - 1)];
    }
    return MarkAndMaybeWait(kSupplyPending, wait);
}

ThwError_t TQtx50::ConfigDigitalGroup(int32_t group, int32_t mv, bool wait) {
    if (!InRange(group, 1, kVoltageGroups)) return kHwBadChannel;
    if (!FitsField(mv)) return kHwBadValue;
    Group(group).SetVoltage(mv);
    {
        std::lock_guard<std::mutex> g(lock_);
        groupMv_[static_cast<size_t>(group - 1)] = static_cast<uint16_t>(mv);
    }
    return MarkAndMaybeWait(kGroupPending, wait);
}

ThwError_t TQtx50::ConfigSerial(int32_t channel, int32_t baud, int32_t, int32_t, int32_t, int32_t rxThreshold,
                                int32_t rxTimeout, int32_t stxMode, int32_t, bool wait) {
    if (channel != 1) return kHwBadChannel;
    if (!FitsField(baud) || !TQtxSerialChannel::RxFieldsFit(rxThreshold, rxTimeout)) return kHwBadValue;
    {
        std::lock_guard<std::mutex> g(lock_);
        baud_ = static_cast<uint16_t>(baud);
        stxEtx_ = stxMode != 0;
        rxThreshold_ = static_cast<uint8_t>(rxThreshold);
        rxTimeout_ = static_cast<uint8_t>(rxTimeout);
        ++serialConfigured_;
    }
    GetSerialFieldHandler()->ForgetRxPacket();
    return MarkAndMaybeWait(kSerialPending, wait);
}

ThwError_t TQtx50::ConfigExtIo(int32_t inputBytes, int32_t outputBytes, bool wait) {
    if (!InRange(inputBytes, 0, kMaxExtInputs) || !InRange(outputBytes, 0, kMaxExtOutputs)) return kHwBadValue;
    {
        std::lock_guard<std::mutex> g(lock_);
        extInCount_ = inputBytes;
        extOutputs_.assign(static_cast<size_t>(outputBytes), 0);
        // The inputs read so far had the old layout.
        extensionPackets_.Forget();
    }
    return MarkAndMaybeWait(kExtPending, wait);
}

ThwError_t TQtx50::ConfigProgrammer(int32_t port, const std::u16string& kind, int32_t supply,
                                    const std::array<int32_t, 6>& settings, int32_t mode, bool flag, bool extra) {
    return SetupProgrammer(port, kind, supply, settings, mode, flag, extra);
}

// A supply number the board does not have is "not supported" here.
ThwError_t TQtx50::SetSupply(int32_t supply, bool on, bool wait) {
    if (!InRange(supply, 1, kSupplies)) return kHwNotSupported;
    {
        std::lock_guard<std::mutex> g(lock_);
        supplyOn_[static_cast<size_t>(supply - 1)] = on;
    }
    return MarkAndMaybeWait(kSwitchPending, wait);
}

// The outputs go out with the next cycle's output or extension packet;
// waiting, the operation ends once that packet was answered.
ThwError_t TQtx50::SetDigital(int32_t group, int32_t firstBit, int32_t lastBit, int32_t value, bool wait) {
    if (group < 1) return kHwBadChannel;
    if (group >= kFirstExtensionGroup) return SetExtensionBits(group, firstBit, lastBit, value, wait);
    if (!Group(group).SetBits(firstBit, lastBit, value)) return kHwBadChannel;
    return wait ? AwaitCarried(outputPackets_, MarkOf(outputPackets_)) : kHwOk;
}

ThwError_t TQtx50::SetExtensionBits(int32_t group, int32_t firstBit, int32_t lastBit, int32_t value, bool wait) {
    uint32_t mark = 0;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (group >= kFirstExtensionGroup + static_cast<int32_t>(extOutputs_.size())) return kHwNotSupported;
        const ThwError_t set =
            SetByteBits(extOutputs_[static_cast<size_t>(group - kFirstExtensionGroup)], firstBit, lastBit, value);
        if (set != kHwOk || !wait) return set;
        mark = extensionPackets_.Mark();
    }
    return AwaitCarried(extensionPackets_, mark);
}

ThwError_t TQtx50::SetAnalog(int32_t channel, int32_t mv, bool wait) {
    if (!InRange(channel, 1, kAnalogOutputs)) return kHwBadChannel;
    if (!FitsField(mv)) return kHwBadValue;
    uint32_t mark = 0;
    {
        std::lock_guard<std::mutex> g(lock_);
        analogMv_[static_cast<size_t>(channel - 1)] = static_cast<uint16_t>(mv);
        mark = outputPackets_.Mark();
    }
    return wait ? AwaitCarried(outputPackets_, mark) : kHwOk;
}

uint32_t TQtx50::MarkOf(const TAnsweredPackets& packets) const {
    std::lock_guard<std::mutex> g(lock_);
    return packets.Mark();
}

// A packet counted after `mark` was built after the value was stored, so
// its answer shows that the board holds the value: until then a success
// would claim a value that a run's end or a reset may still replace.
ThwError_t TQtx50::AwaitCarried(const TAnsweredPackets& packets, uint32_t mark) {
    return AwaitReply([&packets, mark] { return packets.AnsweredSince(mark); });
}

// A board that has not (or no longer) answered has no readings, which a
// reading must not take for 0; nor may a reading take a reply older than
// two poll intervals, or after a stimulus one that does not reflect it.
// The board answers each packet as it comes, so a reply reflects what
// came before its packet: a fresh reading first waits until the other
// kind's packets pending now were answered (extension outputs drive main
// inputs and back), and then for a reply to a packet of its own kind sent
// after that.
ThwError_t TQtx50::AwaitReadings(const TAnsweredPackets& packets, TSample sample) {
    const auto recent = [this, &packets] { return packets.Known() && Recent(packets.AnsweredAt()); };
    if (sample == TSample::AtHand) {
        std::lock_guard<std::mutex> g(lock_);
        return recent() && IsConnected(0) ? kHwOk : kHwNoReply;
    }
    // A range's later bit takes the reply its first bit took, however late
    // the link brought it: waiting again would join a later reply to it.
    if (sample == TSample::Along) {
        std::lock_guard<std::mutex> g(lock_);
        if (packets.Known() && IsConnected(0)) return kHwOk;
    }
    if (sample != TSample::Fresh) return AwaitReply(recent);
    const TAnsweredPackets& other = &packets == &outputPackets_ ? extensionPackets_ : outputPackets_;
    uint32_t otherMark = 0;
    {
        std::lock_guard<std::mutex> g(lock_);
        otherMark = other.Mark();
    }
    std::optional<uint32_t> ownMark;
    return AwaitReply([&] {
        if (!ownMark) {
            const bool otherUnused = &other == &extensionPackets_ && !ExtensionInUse();
            if (!otherUnused && !other.AnsweredSince(otherMark)) return false;
            ownMark = packets.Mark();
        }
        return packets.AnsweredSince(*ownMark);
    });
}

bool TQtx50::ExtensionInUse() const { return !extOutputs_.empty() || extInCount_ != 0; }

// Its packets carry no number: a clean output packet counted after the mark
// went out after every pending configuration, and the extension packet
// after it carries the extension outputs; the board answers in order.
bool TQtx50::AwaitAnswerAfterQueued(uint32_t timeoutMs) {
    uint32_t outputs = 0, extension = 0;
    bool extensionInUse = false;
    {
        std::lock_guard<std::mutex> g(lock_);
        outputs = outputPackets_.Mark();
        extension = extensionPackets_.Mark();
        extensionInUse = ExtensionInUse();
    }
    return AwaitReply(
               [&] {
                   return outputPackets_.AnsweredSince(outputs) &&
                          (!extensionInUse || extensionPackets_.AnsweredSince(extension));
               },
               timeoutMs) == kHwOk;
}

ThwError_t TQtx50::AwaitReply(const std::function<bool()>& ready, uint32_t waitMs) {
    return AwaitUnderLock(
        replied_, kHwAborted, [&] { return ready() && IsConnected(0); }, waitMs);
}

ThwError_t TQtx50::AwaitUnderLock(platform::Event& woken, ThwError_t aborted, const std::function<bool()>& ready,
                                  uint32_t waitMs) {
    platform::StallAwareDeadline deadline(std::min(waitMs, BoardWaitCapMs()));
    abort_.Reset();
    const auto holds = [&] {
        std::lock_guard<std::mutex> g(lock_);
        return ready();
    };
    for (;;) {
        if (holds()) return kHwOk;
        const int event = platform::WaitAnyUntil({&woken, &abort_}, deadline);
        if (event == 1) return aborted;
        if (event == platform::kWaitTimeout) break;
    }
    HandOverArrived(holds);
    if (holds()) return kHwOk;
    NoteTimedOutWait();
    return kHwNoReply;
}

void TQtx50::ForgetReadings() {
    std::lock_guard<std::mutex> g(lock_);
    outputPackets_.Forget();
    extensionPackets_.Forget();
    // The marks stay: a reply the host handles after the loss answers a
    // packet from before it.
}

TReading TQtx50::TestSupplyCurrent(int32_t supply, TSample sample) {
    if (!InRange(supply, 1, kSupplies)) return TReading::Failed(kHwBadChannel);
    if (const ThwError_t r = AwaitReadings(outputPackets_, sample); r != kHwOk) return TReading::Failed(r);
    return TReading::Of(currentMa_[static_cast<size_t>(supply - 1)].load());
}

TReading TQtx50::TestDigital(int32_t input, TSample sample) {
    if (InRange(input, 1, kDigitalInputs)) {
        return RangeSample().Read(
            TRangeSample::TInputs::Main, input - 1, sample,
            [this](TSample s) { return AwaitReadings(outputPackets_, s); },
            [this] { return TRangeSample::WordBytes(digital_.load()); });
    }
    const int32_t extBit = input - kFirstExtensionInput;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (extBit < 0 || extBit >= 8 * extInCount_) return TReading::Failed(kHwBadChannel);
    }
    // An extension configured anew during the wait may no longer carry the bit: kHwBadChannel.
    return RangeSample().Read(
        TRangeSample::TInputs::Extension, extBit, sample,
        [this](TSample s) { return AwaitReadings(extensionPackets_, s); }, [this] { return ExtensionInputs(); });
}

TRangeSample::TBytes TQtx50::ExtensionInputs() const {
    std::lock_guard<std::mutex> g(lock_);
    return {extInputs_.begin(), extInputs_.begin() + extInCount_};
}

// Signed millivolts: a negative value is a reading like any other.
TReading TQtx50::TestAnalog(int32_t channel, TSample sample) {
    if (!InRange(channel, 1, kAnalogInputs)) return TReading::Failed(kHwBadChannel);
    if (const ThwError_t r = AwaitReadings(outputPackets_, sample); r != kHwOk) return TReading::Failed(r);
    return TReading::Of(analogInMv_[static_cast<size_t>(channel - 1)].load());
}

int32_t TQtx50::GetGroupBitCount(int32_t group) { return InRange(group, 1, kGroups) ? kGroupBits[group - 1] : 0; }

int32_t TQtx50::SupplyVoltage(int supply) const {
    std::lock_guard<std::mutex> g(lock_);
    return supplyMv_.at(static_cast<size_t>(supply - 1));
}

TQtx50::SupplySetting TQtx50::SupplySettingOf(int supply) const {
    const auto i = static_cast<size_t>(supply - 1);
    std::lock_guard<std::mutex> g(lock_);
    return {supplyMv_.at(i), supplyConfigured_.at(i)};
}

TQtx50::SerialSetting TQtx50::SerialSettingOf() const {
    std::lock_guard<std::mutex> g(lock_);
    return {baud_, stxEtx_, rxThreshold_, rxTimeout_, serialConfigured_};
}

bool TQtx50::SupplyOn(int supply) const {
    std::lock_guard<std::mutex> g(lock_);
    return supplyOn_.at(static_cast<size_t>(supply - 1));
}

int32_t TQtx50::GroupVoltage(int group) const {
    std::lock_guard<std::mutex> g(lock_);
    return groupMv_.at(static_cast<size_t>(group - 1));
}

int32_t TQtx50::AnalogOutput(int channel) const {
    std::lock_guard<std::mutex> g(lock_);
    return analogMv_.at(static_cast<size_t>(channel - 1));
}

// ---- Poll (scheduler thread) ----

int32_t TQtx50::GetNextPacket(const uint8_t** packet) {
    if (!inBatch_) {
        inBatch_ = true;
        ForgetUnanswered();
    }
    Packet next = MarksFull() || Resynchronising() ? Packet{} : NextPoll();
    if (next.empty()) {
        // The tick's batch ends here.
        inBatch_ = false;
        return 0;
    }
    return HandOut(std::move(next), packet);
}

// A drained link cannot be told from a late one or a stalled board: a mark
// goes only once the board, linked at all, must have answered it. Ticks
// while replies still wait for the host do not count: the host, not the
// board, was behind.
void TQtx50::ForgetUnanswered() {
    if (!LinkDrained()) return;
    std::lock_guard<std::mutex> g(lock_);
    ++drainedTicks_;
    GoOnResynchronising();
    while (!replyMarks_.empty() && drainedTicks_ - replyMarks_.front().drainedAt > kMarkLifeTicks) {
        replyMarks_.pop_front();
        marksOutlived_ = true;
    }
}

bool TQtx50::MarksFull() const {
    std::lock_guard<std::mutex> g(lock_);
    return replyMarks_.size() + kMarksPerPacket > kMaxReplyMarks;
}

bool TQtx50::Resynchronising() const {
    std::lock_guard<std::mutex> g(lock_);
    return resynchronising_;
}

bool TQtx50::AckOwedLast() const { return !replyMarks_.empty() && replyMarks_.back().reply == kAck; }

Packet TQtx50::NextPoll() {
    if (Packet pending = TakePending(); !pending.empty()) {
        step_ = kAfterPending;
        return pending;
    }
    switch (++step_) {
    case kStatusStep: {
        // Its reply too is marked, so that each cycle's replies of other
        // letters drop the mark of one the board lost.
        counters_.statusRequests.fetch_add(1);
        std::lock_guard<std::mutex> g(lock_);
        ExpectReply(kStatus, 0);
        return StatusRequest();
    }
    case kSerialFieldStep:
        if (Packet data = SerialFieldPacket(); !data.empty()) return data;
        step_ = kOutputStep;
        [[fallthrough]];
    case kOutputStep: counters_.outputsSent.fetch_add(1); return OutputsPacket();
    case kExtensionStep: {
        // Without an extension this poll is quiet and the pause still
        // follows: the scheduler's batch ends here, the next one pauses.
        // Extension inputs alone are asked for each cycle as well.
        std::lock_guard<std::mutex> g(lock_);
        if (!ExtensionInUse()) return {};
        return ExtensionPacket();
    }
    default: break;
    }
    step_ = -1;
    return {};
}

// Two '[' owed side by side cannot be told apart when one is lost: while
// the last mark is a '[', a pending packet waits until the status request
// goes, whose reply, coming between the two, tells them apart.
Packet TQtx50::TakePending() {
    std::lock_guard<std::mutex> g(lock_);
    if (AckOwedLast()) return {};
    const std::optional<Pending> next = NextPending();
    if (!next) return {};
    const Pending kind = *next;
    pending_[kind] = false;
    const uint32_t bit = 1U << kind;
    if ((servedThisRound_ & bit) != 0) servedThisRound_ = 0;
    servedThisRound_ |= bit;
    if (kind == kExtPending) return ExtensionPacket();
    counters_.configSent.fetch_add(1);
    ExpectAck(kind);
    return BuildPending(kind);
}

// The first pending kind in the board's order that has not gone since each
// pending kind last had its turn, so that kinds changed at every tick (the
// window's sliders) hold no other back; when each has, a new round starts.
std::optional<TQtx50::Pending> TQtx50::NextPending() const {
    std::optional<Pending> first;
    for (int k = 0; k < kPendingKinds; ++k) {
        const auto kind = static_cast<Pending>(k);
        if (!pending_[kind]) continue;
        if ((servedThisRound_ & (1U << kind)) == 0) return kind;
        if (!first) first = kind;
    }
    return first;
}

bool TQtx50::NothingPending() const {
    return std::none_of(pending_.begin(), pending_.end(), [](bool pending) { return pending; });
}

Packet TQtx50::ExtensionPacket() {
    extensionPackets_.Sent(NothingPending(), BoardTick());
    // Its reply comes before its acknowledgement.
    ExpectReply(kExtension, extensionPackets_.Mark());
    ExpectAck(kExtPending);
    return Extension(static_cast<uint8_t>(extInCount_), extOutputs_);
}

Packet TQtx50::BuildPending(Pending kind) const {
    switch (kind) {
    case kSupplyPending: return SupplyConfig(supplyMv_);
    case kSerialPending: return SerialConfig(baud_, stxEtx_, rxThreshold_, rxTimeout_);
    case kSwitchPending: return SupplySwitches(supplyOn_);
    case kGroupPending:
    case kExtPending:
    case kPendingKinds: break;
    }
    return GroupVoltages(groupMv_);
}

Packet TQtx50::SerialFieldPacket() {
    return SerialFieldOfRun([this] {
        uint8_t data[kMaxUartData];
        const int32_t count = GetSerialFieldHandler()->BuildTxPacket(data, kMaxUartData);
        if (count <= 0) return Packet{};
        return UartData(data, static_cast<size_t>(count));
    });
}

// Counted before the outputs are read: a reading marked before the count
// sees outputs set before it.
Packet TQtx50::OutputsPacket() {
    std::lock_guard<std::mutex> g(lock_);
    outputPackets_.Sent(NothingPending(), BoardTick());
    ExpectReply(kOutputs, outputPackets_.Mark());
    Outputs outputs;
    for (size_t i = 0; i < groups_.size(); ++i) outputs.groupBytes[i] = static_cast<uint8_t>(groups_[i]->GetMask());
    outputs.analogMv = analogMv_;
    return OutputPacket(outputs);
}

// ---- Replies (receive thread) ----

void TQtx50::DispatchReply(const uint8_t* packet, int32_t length) {
    if (packet == nullptr || length <= 0) return;
    const size_t needed = MinReplyLength(packet[0]);
    if (needed == 0) return;
    if (CountShortPacket(length, static_cast<int32_t>(needed))) return;
    switch (packet[0]) {
    case kOutputs: OnInputs(packet); break;
    case kStatus: OnStatus(packet); break;
    case kUartData: OnUartData(packet, length); break;
    case kAck: OnAck(); break;
    case kExtension: OnExtensionInputs(packet, length); break;
    default: break;
    }
}

// A reply that answers no packet still waiting is a stray one: its inputs
// are of no known time.
void TQtx50::OnInputs(const uint8_t* packet) {
    counters_.inputReplies.fetch_add(1);
    const InputReply reply = DecodeInputReply(packet);
    {
        std::lock_guard<std::mutex> g(lock_);
        const std::optional<ReplyMark> answered = Answered(kOutputs);
        if (!answered) return;
        digital_.store(reply.digital);
        for (size_t i = 0; i < analogInMv_.size(); ++i) analogInMv_[i].store(reply.analogMv[i]);
        for (size_t i = 0; i < currentMa_.size(); ++i) currentMa_[i].store(reply.currentMa[i]);
        outputPackets_.Answered(answered->packet);
    }
    replied_.Set();
}

// An acknowledgement that answers no packet still waiting is a stray one.
void TQtx50::OnAck() {
    counters_.acks.fetch_add(1);
    {
        std::lock_guard<std::mutex> g(lock_);
        const std::optional<ReplyMark> answered = Answered(kAck);
        if (!answered) return;
        ackedOf_[answered->kind] = answered->packet;
    }
    ack_.Set();
}

// A changed status value is reported only; the board is not reset.
void TQtx50::OnStatus(const uint8_t* packet) {
    const StatusReply reply = DecodeStatusReply(packet);
    {
        std::lock_guard<std::mutex> g(lock_);
        Answered(kStatus);
    }
    if (reply.status != statusValue_.exchange(reply.status)) ReportStatusChange(reply.status);
    if (reply.boardDetect != boardDetect_.exchange(reply.boardDetect)) NotifyBoardDetect(reply.boardDetect);
    if (reply.firmwareVersion != firmwareVersion_.exchange(reply.firmwareVersion))
        NotifyFirmwareInfo(kBoardType, 0, reply.firmwareVersion);
    statusValue20_.store(reply.boardMv);
    statusByte17_.store(reply.txBufferSize);
    statusByte18_.store(reply.rxBufferSize);
    statusByte19_.store(reply.flags);
    counters_.statusReplies.fetch_add(1);
}

void TQtx50::OnUartData(const uint8_t* packet, int32_t length) {
    if (GetSerialFieldHandler()->AcceptRxPacket(packet + 1, length - 2) == TPacketHandler::RxOutcome::Accepted)
        SignalSerialReceived();
}

void TQtx50::OnExtensionInputs(const uint8_t* packet, int32_t length) {
    if (!ChecksumOk(packet, static_cast<size_t>(length))) return;
    {
        std::lock_guard<std::mutex> g(lock_);
        const std::optional<ReplyMark> answered = Answered(kExtension);
        if (!answered) return;
        if (packet[1] != extInCount_ || length != extInCount_ + static_cast<int32_t>(kExtReplyOverhead)) return;
        std::copy(packet + 2, packet + 2 + extInCount_, extInputs_.begin());
        extensionPackets_.Answered(answered->packet);
    }
    replied_.Set();
}

}  // namespace calvex
