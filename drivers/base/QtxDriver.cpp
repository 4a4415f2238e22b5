#include "base/QtxDriver.h"

#include "base/BoardClock.h"
#include "base/CommandPacket.h"
#include "base/LinkLossWatch.h"
#include "base/PacketScheduler.h"
#include "link/PacketCom.h"
#include "link/VelPicComm.h"
#include "platform/Clock.h"
#include "platform/StallAwareDeadline.h"
#include "programmers/Lpc21xxProgrammer.h"
#include "programmers/PicProgrammer.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <utility>

namespace calvex {

namespace {

constexpr int32_t kOldStatusLength = 12;  // up to status value 20 at bytes 10-11
constexpr int32_t kNewStatusLength = 26;  // up to status value 25 at byte 25

// Whether a reply carrying `sequence` acknowledges `packet`: the matcher
// took it for that packet's answer, or for no packet's while the board had
// answered later ones (`passedThrough`, the last it answered).
bool Acknowledges(uint32_t packet, uint8_t sequence, const std::optional<TReplyMatcher::TPacket>& answered,
                  const std::optional<uint32_t>& passedThrough) {
    if (answered) return answered->index == packet;
    return static_cast<uint8_t>(packet) == sequence && passedThrough && *passedThrough > packet;
}

}  // namespace

TQtxDriver::TQtxDriver(const TQtxDriverCallbacks* callbacks, const TesterConfigEntry* board, bool light, bool extra)
    : callbacks_(callbacks),
      board_(board),
      light_(light),
      extra_(extra),
      abort_(platform::NamedEvent("ABORT", false, false)),
      serialFields_(std::make_shared<TPacketHandler>(callbacks ? callbacks->logLine : nullptr,
                                                     callbacks ? callbacks->context : nullptr)) {
    if (light_) return;
    // Checksum mode off: every packet carries its own checksum as its last
    // byte, so the link sends and delivers the bytes unchanged (the 0xFF
    // probe included, and a reply with a bad checksum still shows that the
    // board is there).
    link_ = std::make_unique<TPacketCom>(false, &TQtxDriver::LinkPacket, this);
}

TQtxDriver::~TQtxDriver() {
    // The window reads this object's state: it goes first.
    window_.reset();
    CloseLink();
}

// ---- Link and scheduler ----

void TQtxDriver::LinkPacket(void* context, const uint8_t* packet, int count) {
    static_cast<TQtxDriver*>(context)->OnLinkPacket(packet, count);
}

template <class Open>
void TQtxDriver::OpenLink(Open open) {
    if (!link_ || scheduler_) return;
    // The channel exists before the reader thread can hand it a packet.
    if (GetProgrammerPortCount() > 0)
        programmer_ = std::make_unique<TVelPicComm>(
            link_.get(), kProgrammerReplyTimeoutMs,
            [this] {
                // While a device is programmed the board is not polled: its
                // silence then says nothing about the link.
                if (!ProgrammingBusy()) NoteTimedOutWait();
            },
            HandOver());
    const bool opened = open(*link_);
    linkOpen_.store(opened);
    if (!opened) {
        programmer_.reset();
        link_.reset();
        return;
    }
    scheduler_ = std::make_unique<TPacketScheduler>(*this, *link_);
    scheduler_->Start();
}

void TQtxDriver::OpenComLink(std::u16string_view port, int baud) {
    OpenLink([&](TPacketCom& link) { return link.OpenComPort(port, baud); });
}

void TQtxDriver::OpenTcpLink(std::u16string_view host, int port) {
    OpenLink([&](TPacketCom& link) { return link.OpenTcp(host, port); });
}

void TQtxDriver::OpenUsbLink(std::u16string_view device, int baud) {
    OpenLink([&](TPacketCom& link) { return link.OpenUsb(device, baud); });
}

bool TQtxDriver::SchedulerRunning() const { return scheduler_ && scheduler_->Running(); }

void TQtxDriver::StopScheduler() {
    if (scheduler_) scheduler_->Stop();
}

void TQtxDriver::CloseLink() {
    // A board that reads nothing holds the scheduler's write, and one that
    // answers nothing the programmer's wait: both end before the joins.
    if (link_) link_->BeginClose();
    if (programmer_) programmer_->Abort();
    StopScheduler();
    scheduler_.reset();
    // The programmers talk through the channel and the link.
    DropProgrammers();
    // The link's reader feeds the programmer channel: it ends first.
    link_.reset();
    programmer_.reset();
    linkAlive_.store(false);
}

TDriverWindowMaker& DriverWindowMaker() {
    static TDriverWindowMaker maker = nullptr;
    return maker;
}

void TQtxDriver::AttachWindow(std::unique_ptr<TDriverWindow> window) { window_.reset(window.release()); }

void TQtxDriver::SetBoardType(int32_t code) { boardType_.store(code); }

void TQtxDriver::ShowManualScreen() {
    if (window_) window_->Show();
}

int32_t TQtxDriver::GetCoverState(int32_t board) {
    const int32_t state = coverState_.load();
    return state == -1 ? 0 : state;
}

// The abort belongs to the run: it stays until the next run clears it, so
// one that comes just before a programmer's request still ends it.
void TQtxDriver::Abort(bool set) {
    std::lock_guard<std::mutex> g(runningLock_);
    runAborted_ = set;
    if (!set) {
        abort_.Reset();
        if (programmer_) programmer_->ClearAbort();
        return;
    }
    abort_.Set();
    if (programmer_) programmer_->Abort();
    if (runningPic_) runningPic_->Abort();
    if (runningLpc_) runningLpc_->Abort();
}

// ---- Programmer slots ----

void TQtxDriver::ClearHexFiles() {
    std::lock_guard lock(hexFileLock_);
    for (auto& f : hexFiles_) f.clear();
}

std::u16string TQtxDriver::GetHexFile(int32_t port) const {
    if (port < 0 || port > 2) return {};
    std::lock_guard lock(hexFileLock_);
    return hexFiles_[port];
}

void TQtxDriver::StoreHexFile(int32_t port, std::u16string name) {
    if (port < 0 || port > 2) return;
    std::lock_guard lock(hexFileLock_);
    hexFiles_[port] = std::move(name);
}

// ---- Command path ----

std::vector<uint8_t> TQtxDriver::FramePacket(const uint8_t* bytes, size_t length) {
    std::lock_guard<std::mutex> g(sequenceLock_);
    framedPoll_ = framed_.load();
    return FrameLocked(bytes, length);
}

std::vector<uint8_t> TQtxDriver::FrameLocked(const uint8_t* bytes, size_t length) {
    std::vector<uint8_t> packet(bytes, bytes + length);
    answerMark_.Framed(framed_.load(), queue_.Size() == 0);
    replies_.Framed(framed_.load(), BoardTick(), RepliesTo(bytes));
    packet[SequenceOffset(packet.data())] = static_cast<uint8_t>(framed_.load());
    framed_.fetch_add(1);
    packet.back() = PacketChecksum(packet.data(), packet.size());
    return packet;
}

int32_t TQtxDriver::QueuePacket(const uint8_t* bytes, size_t length) { return Enqueue(bytes, length, nullptr); }

int32_t TQtxDriver::QueueCommand(const uint8_t* bytes, size_t length, TResponse kind) {
    return Enqueue(bytes, length, &kind);
}

int32_t TQtxDriver::Enqueue(const uint8_t* bytes, size_t length, const TResponse* awaited) {
    if (bytes == nullptr || length < kMinCommandPacket) return -1;
    int32_t sequence = 0;
    {
        std::lock_guard<std::mutex> g(sequenceLock_);
        const uint32_t place = framed_.load();
        std::vector<uint8_t> packet = FrameLocked(bytes, length);
        sequence = packet[SequenceOffset(packet.data())];
        everFramed_ = true;
        if (awaited != nullptr) {
            // The slot holds the packet and waits before the packet can
            // reach the board, so an acknowledgement cannot overtake it.
            slots_[SlotOf(*awaited)].packet.store(place);
            ArmResponse(*awaited);
        }
        queue_.Append(place, std::move(packet));
        queuedThrough_.store(framed_.load());
    }
    queued_.Set();
    return sequence;
}

int32_t TQtxDriver::DequeuePacket(std::vector<uint8_t>& packet) {
    if (!queue_.Take(packet)) return 0;
    return static_cast<int32_t>(packet.size());
}

int32_t TQtxDriver::DequeueFramedBefore(uint32_t place, std::vector<uint8_t>& packet) {
    if (!queue_.TakeFramedBefore(place, packet)) return 0;
    return static_cast<int32_t>(packet.size());
}

int TQtxDriver::SlotOf(TResponse kind) {
    static constexpr int kSlot[kResponseEvents] = {0, 1, 2, 3, 4, 5, kNoSlot, kNoSlot, kNoSlot, 6};
    return kSlot[static_cast<int>(kind)];
}

void TQtxDriver::ArmResponse(TResponse kind) {
    responseEvents_[static_cast<int>(kind)].Reset();
    abort_.Reset();
    const int slot = SlotOf(kind);
    if (slot == kNoSlot) return;
    answers_.Armed(slot);
    slots_[slot].answered.store(false);
}

uint32_t& BoardWaitCapMs() {
    static uint32_t cap = UINT32_MAX;
    return cap;
}

TWaitOutcome TQtxDriver::AwaitResponse(TResponse kind, uint32_t timeoutMs) {
    platform::StallAwareDeadline deadline(std::min(timeoutMs, BoardWaitCapMs()));
    return AwaitResponseUntil(kind, deadline);
}

TWaitOutcome TQtxDriver::AwaitResponseUntil(TResponse kind, platform::StallAwareDeadline& deadline) {
    platform::Event& event = responseEvents_[static_cast<int>(kind)];
    int which = platform::WaitAnyUntil({&event, &abort_}, deadline);
    if (which == platform::kWaitTimeout) {
        HandOverArrived([&event] { return event.IsSet(); });
        which = platform::Event::WaitAny({&event, &abort_}, 0);
    }
    if (const int slot = SlotOf(kind); slot != kNoSlot) slots_[slot].answered.store(true);
    if (which == 0) return TWaitOutcome::Answered;
    if (which == 1) return TWaitOutcome::Aborted;
    NoteTimedOutWait();
    return TWaitOutcome::TimedOut;
}

// A board that answered before and has sent nothing for two poll
// intervals is gone, not slow: the statement that waited for it fails now,
// and the host learns which head before the test's verdict, rather than
// once the reply credit runs out, possibly after the run.
void TQtxDriver::NoteTimedOutWait() {
    if (packetsReceived_.load() == 0) return;
    const auto answeredLately = [this] { return Recent(lastPacketTick_.load()) || ResumedRecently(); };
    HandOverArrived(answeredLately);
    if (!answeredLately()) OnLinkLost();
}

// The link's drained state has no event of its own: a poll interval
// without a hand-over only brings the wait back to look at it again.
void TQtxDriver::HandOverArrived(const std::function<bool()>& done) {
    platform::StallAwareDeadline bound(LossBoundMs());
    const uint32_t step = static_cast<uint32_t>(GetPollInterval());
    while (!done() && !LinkDrained()) {
        const uint32_t left = bound.LeftMs();
        if (left == 0) return;
        handedOver_.Wait(std::min(step, left));
    }
}

uint32_t TQtxDriver::LossBoundMs() {
    const uint32_t ticks = TLinkLossWatch::kSilentTicksBeforeLoss + 1;
    return std::min(ticks * static_cast<uint32_t>(GetPollInterval()), BoardWaitCapMs());
}

// A loss told before the verdict's wait and before this run is named in
// this run's log too; one this run told already is not named again.
bool TQtxDriver::ConfirmAnswered() {
    {
        std::lock_guard<std::mutex> g(sequenceLock_);
        if (!everFramed_) return true;
    }
    const bool toldBefore = lossTold_.load();
    if (AwaitAnswerAfterQueued(LossBoundMs())) return true;
    if (toldBefore) {
        if (!lossToldInRun_.load()) TellLoss();
    } else {
        OnLinkLost();
    }
    return false;
}

bool TQtxDriver::ConfirmNotLost() {
    if (!lossTold_.load()) return true;
    if (!lossToldInRun_.load()) TellLoss();
    return false;
}

bool TQtxDriver::AwaitAnswerAfterQueued(uint32_t timeoutMs) {
    {
        std::lock_guard<std::mutex> g(sequenceLock_);
        answerMark_.Arm();
        markAnswered_.Reset();
    }
    platform::StallAwareDeadline deadline(timeoutMs);
    if (platform::WaitAnyUntil({&markAnswered_}, deadline) == platform::kWaitTimeout)
        HandOverArrived([this] { return markAnswered_.IsSet(); });
    std::lock_guard<std::mutex> g(sequenceLock_);
    answerMark_.Disarm();
    return markAnswered_.IsSet();
}

bool TQtxDriver::LinkDrained() { return !link_ || link_->Drained(); }

bool TQtxDriver::Recent(uint32_t tick) { return BoardTick() - tick < 2 * static_cast<uint32_t>(GetPollInterval()); }

bool TQtxDriver::ResumedRecently() {
    const platform::HostStalls seen = platform::SeenHostStalls();
    return seen.count > 0 && seen.lookedAt - seen.resumedAt < 2 * std::chrono::milliseconds(GetPollInterval());
}

TQtxDriver::ReportDate* TQtxDriver::DateOf(TResponse kind, int32_t channel) {
    if (channel < 0 || channel >= kReportChannels) return nullptr;
    return &reportDates_[static_cast<size_t>(kind)][static_cast<size_t>(channel)];
}

const TQtxDriver::ReportDate* TQtxDriver::DateOf(TResponse kind, int32_t channel) const {
    return const_cast<TQtxDriver*>(this)->DateOf(kind, channel);
}

bool TQtxDriver::ReportRecent(TResponse kind, int32_t channel) {
    const ReportDate* date = DateOf(kind, channel);
    return date != nullptr && date->known.load() && Recent(date->tick.load());
}

bool TQtxDriver::ReportAsRecentAsLastAnswer(TResponse kind, int32_t channel) {
    const ReportDate* date = DateOf(kind, channel);
    if (date == nullptr || !date->known.load()) return false;
    std::lock_guard<std::mutex> g(sequenceLock_);
    const std::optional<TReplyMatcher::TPacket>& last = replies_.LastAnswered();
    if (!last) return false;
    return last->tick - date->tick.load() < 2 * static_cast<uint32_t>(GetPollInterval());
}

bool TQtxDriver::ReportAnswersAfter(TResponse kind, uint32_t framed, int32_t channel) const {
    const ReportDate* date = DateOf(kind, channel);
    return date != nullptr && date->answersThrough.load() > framed;
}

// Every packet queued before the call is queued now, and the scheduler
// sends a poll only after what was queued before it was framed: a report
// that answers a packet framed from now on shows the board after them,
// however late it reaches the host, while an earlier one answers a poll
// that may have gone out before the stimulus.
ThwError_t TQtxDriver::AwaitReading(TResponse kind, TSample sample, uint32_t timeoutMs, int32_t channel) {
    const uint32_t begun = framed_.load();
    if (sample == TSample::AtHand) return ReportRecent(kind, channel) ? kHwOk : kHwNoReply;
    // A range's later bit takes the sample its first bit took, however late
    // the link brought it; waiting again would join later samples to it.
    if (sample == TSample::Along && ReportAsRecentAsLastAnswer(kind, channel)) return kHwOk;
    // A recent sample holds when it answers the last queued packet itself
    // (the extension packet's reply) or a later poll.
    const uint32_t queued = queuedThrough_.load();
    if (sample != TSample::Fresh && ReportRecent(kind, channel) &&
        (queued == 0 || ReportAnswersAfter(kind, queued - 1, channel)))
        return kHwOk;
    return ResultOf(WaitReport(kind, begun, timeoutMs, channel));
}

ThwError_t TQtxDriver::AfterReceiveWait(ThwError_t result) {
    if (result == kHwRxTimeout) NoteTimedOutWait();
    return result;
}

// A report that answers an earlier packet, or is of another channel, wakes
// the wait, which then goes on until the deadline. One deadline for the
// whole wait: a stall in it gives the board a full interval after the
// resume, also when a report in flight during the stall wakes it.
TWaitOutcome TQtxDriver::WaitReport(TResponse kind, uint32_t framed, uint32_t timeoutMs, int32_t channel) {
    ArmResponse(kind);
    platform::StallAwareDeadline deadline(std::min(timeoutMs, BoardWaitCapMs()));
    for (;;) {
        if (ReportAnswersAfter(kind, framed, channel)) return TWaitOutcome::Answered;
        const TWaitOutcome outcome = AwaitResponseUntil(kind, deadline);
        if (outcome != TWaitOutcome::Answered) return outcome;
    }
}

ThwError_t TQtxDriver::SendCommand(const uint8_t* bytes, size_t length, TResponse kind, bool wait, int tries,
                                   uint32_t timeoutMs) {
    if (bytes == nullptr || length < kMinCommandPacket) return kHwBadValue;
    if (!wait) {
        // No slot: a window's command must not disturb a wait in progress.
        QueuePacket(bytes, length);
        return kHwOk;
    }
    for (int attempt = 0; attempt < tries; ++attempt) {
        QueueCommand(bytes, length, kind);
        const TWaitOutcome outcome = AwaitResponse(kind, timeoutMs);
        if (outcome != TWaitOutcome::TimedOut) return ResultOf(outcome);
    }
    return kHwNoReply;
}

ThwError_t TQtxDriver::ResultOf(TWaitOutcome outcome) {
    switch (outcome) {
    case TWaitOutcome::Answered: return kHwOk;
    case TWaitOutcome::Aborted: return kHwAborted;
    case TWaitOutcome::TimedOut: break;
    }
    return kHwNoReply;
}

// A command's slot is ended by the reply the matcher takes for the answer
// to the slot's own packet: with the host framing 256 packets or more
// ahead of the board, the acknowledgement of an older packet carrying the
// same number is no answer to the command. A reply that answers no packet
// ends the slot whose packet carries its number and was passed by later
// replies: the board acknowledged it after answering later packets (a
// supply switch that takes its time). What a reading shows is told by the
// order, not by the acknowledgement.
void TQtxDriver::AcknowledgeSequence(uint8_t sequence, bool plain) {
    const std::optional<TReplyMatcher::TPacket> answered = AnsweredPacket(
        sequence, plain ? TReplyMatcher::TReplyKind::PlainAcknowledgement : TReplyMatcher::TReplyKind::Report);
    const std::optional<uint32_t> passedThrough = answered ? std::nullopt : LastAnsweredIndex();
    const int32_t previous = lastAcknowledged_.exchange(sequence);
    if (static_cast<uint8_t>(previous + 1) != sequence) sequenceGaps_.fetch_add(1);
    static constexpr int kEventOfSlot[kResponseSlots] = {0, 1, 2, 3, 4, 5, 9};
    for (int slot = 0; slot < kResponseSlots; ++slot) {
        ResponseSlot& s = slots_[slot];
        if (s.answered.load()) {
            if (answered && answered->index == s.packet.load()) answers_.AnsweredAgain(slot);
            continue;
        }
        if (!Acknowledges(s.packet.load(), sequence, answered, passedThrough)) continue;
        answers_.Ended(slot);
        s.answered.store(true);
        responseEvents_[kEventOfSlot[slot]].Set();
    }
    answers_.ReplyHandled();
}

void TQtxDriver::CarryAnswer(TResponse kind, const uint8_t* bytes, size_t count) {
    answers_.Carry(SlotOf(kind), bytes, count);
}

std::optional<std::vector<uint8_t>> TQtxDriver::CommandAnswer(TResponse kind) const {
    return answers_.Answer(SlotOf(kind));
}

ThwError_t TQtxDriver::I2cReadOutcome(ThwError_t sent, bool wait, uint8_t* byte) const {
    if (!wait || sent != kHwOk) return sent;
    const std::optional<std::vector<uint8_t>> answer = CommandAnswer(TResponse::I2c);
    if (!answer || answer->empty()) return kHwNoReply;
    if (byte != nullptr) *byte = answer->front();
    return kHwOk;
}

ThwError_t TQtxDriver::I2cWriteOutcome(ThwError_t sent, bool wait, bool* acknowledged) const {
    uint8_t answer = 0;
    const ThwError_t outcome = I2cReadOutcome(sent, wait, &answer);
    if (wait && outcome == kHwOk && acknowledged != nullptr) *acknowledged = answer != 0;
    return outcome;
}

std::optional<uint32_t> TQtxDriver::LastAnsweredIndex() {
    std::lock_guard<std::mutex> g(sequenceLock_);
    const std::optional<TReplyMatcher::TPacket>& last = replies_.LastAnswered();
    if (!last) return std::nullopt;
    return last->index;
}

// The verdict's mark is answered by the same match that dates a reading.
// A reply the number cannot place is a loss, which lets the matcher place
// it; it is told unless it is the loss already told.
std::optional<TReplyMatcher::TPacket> TQtxDriver::AnsweredPacket(uint8_t sequence, TReplyMatcher::TReplyKind kind) {
    TReplyMatcher::TMatch match;
    bool newLoss = false;
    {
        std::lock_guard<std::mutex> g(sequenceLock_);
        const uint32_t now = BoardTick();
        match = replies_.Match(sequence, now, kind);
        if (match.ambiguous) {
            newLoss = replies_.Resynchronise();
            match = replies_.Match(sequence, now, kind);
        }
        if (match.answered && answerMark_.Answers(match.answered->index)) markAnswered_.Set();
    }
    if (newLoss) {
        lossTold_.store(true);
        ForgetLink();
    }
    return match.answered;
}

bool TQtxDriver::HeldBackPastLaterReplies(uint8_t sequence) {
    std::lock_guard<std::mutex> g(sequenceLock_);
    return replies_.LastAnswered() && !replies_.Fits(sequence, TReplyMatcher::TReplyKind::PlainAcknowledgement);
}

bool TQtxDriver::AnswersAPacket(uint8_t sequence) {
    std::lock_guard<std::mutex> g(sequenceLock_);
    return replies_.Fits(sequence, TReplyMatcher::TReplyKind::Report);
}

// Dated before it is signalled: a waiter that wakes finds it recent. A
// report is as old as the packet it answers, not its arrival: behind a
// late link the board sampled when it took the poll. One that fits no
// packet framed since the last one answered (held back past later replies,
// or older than the driver) answers none and keeps the older date, so no
// reading takes it as recent.
void TQtxDriver::SignalReport(TResponse kind, uint8_t sequence, int32_t channel) {
    ReportDate* date = DateOf(kind, channel);
    if (date == nullptr) return;
    const std::optional<TReplyMatcher::TPacket> packet = AnsweredPacket(sequence, TReplyMatcher::TReplyKind::Report);
    date->answersThrough.store(packet ? packet->index + 1 : 0);
    if (packet) date->tick.store(packet->tick);
    date->known.store(true);
    responseEvents_[static_cast<int>(kind)].Set();
}

// A poll without a number of its own stands after everything framed so far.
int32_t TQtxDriver::HandOut(std::vector<uint8_t> packet, const uint8_t** out) {
    {
        std::lock_guard<std::mutex> g(sequenceLock_);
        everFramed_ = true;
        handedOutPlace_ = framedPoll_.value_or(framed_.load());
        framedPoll_.reset();
    }
    handedOut_ = std::move(packet);
    *out = handedOut_.data();
    return static_cast<int32_t>(handedOut_.size());
}

void TQtxDriver::ForgetAnswers() {
    serialFields_->RunOpens();
    answers_.Forget();
}

void TQtxDriver::OpenRun() {
    unwrittenTold_.store(false);
    lossToldInRun_.store(false);
    ForgetAnswers();
    runGate_.Open();
}

std::vector<uint8_t> TQtxDriver::SerialFieldOfRun(const std::function<std::vector<uint8_t>()>& build) {
    std::vector<uint8_t> packet = runGate_.TakeOut(build);
    if (!packet.empty()) serialFieldHandedOut_ = true;
    return packet;
}

int32_t TQtxDriver::AutoSerialFieldPoll(bool autoMode, int32_t maxData, TUartPacket toUart, const TSentLog& logSent,
                                        const uint8_t** packet) {
    if (!autoMode || !IsTestRunning()) return 0;
    std::vector<uint8_t> framed = SerialFieldOfRun([&] {
        std::vector<uint8_t> data(static_cast<size_t>(std::max(maxData, 0)));
        const int32_t count = GetSerialFieldHandler()->BuildTxPacket(data.data(), maxData);
        if (count <= 0) return std::vector<uint8_t>{};
        const std::vector<uint8_t> uart = toUart(1, data.data(), static_cast<size_t>(count));
        logSent(data.data(), count);
        return FramePacket(uart.data(), uart.size());
    });
    if (framed.empty()) return 0;
    return HandOut(std::move(framed), packet);
}

void TQtxDriver::HandedOutWritten(bool written) {
    if (!std::exchange(serialFieldHandedOut_, false)) return;
    runGate_.Written();
    if (written) SignalSerialSent();
}

int32_t TQtxDriver::GetNextPacket(const uint8_t** packet) {
    pollToggle_ = !pollToggle_;
    if (!pollToggle_) return 0;
    return HandOut({0xFF}, packet);
}

// ---- Factory packets ----

ThwError_t TQtxDriver::QueueFactoryPacket(uint8_t subCommand, uint8_t channel, uint8_t mode, uint32_t value) {
    uint8_t packet[11] = {kMultiLetter, 6, 0, subCommand, channel, mode};
    for (int i = 0; i < 4; ++i) packet[6 + i] = static_cast<uint8_t>(value >> (8 * i));
    QueuePacket(packet, sizeof packet);
    return kHwOk;
}

ThwError_t TQtxDriver::CalibrateSupplyNull(int32_t supply, int32_t board) {
    return QueueFactoryPacket(1, static_cast<uint8_t>(supply), 0, 0);
}

ThwError_t TQtxDriver::CalibrateSupplyFullScale(int32_t supply, int32_t current, int32_t board) {
    return QueueFactoryPacket(1, static_cast<uint8_t>(supply), 2, static_cast<uint32_t>(current));
}

ThwError_t TQtxDriver::SupplyCalibrationStep5(int32_t supply, int32_t board) {
    return QueueFactoryPacket(1, static_cast<uint8_t>(supply), 5, 0);
}

ThwError_t TQtxDriver::FactoryCalibrate4(int32_t channel, bool flag, int32_t value, int32_t board) {
    return QueueFactoryPacket(4, static_cast<uint8_t>(channel), flag ? 3 : 1, static_cast<uint32_t>(value));
}

ThwError_t TQtxDriver::FactoryCalibrate5(int32_t channel, bool flag, int32_t value, int32_t board) {
    return QueueFactoryPacket(5, static_cast<uint8_t>(channel), flag ? 3 : 1, static_cast<uint32_t>(value));
}

ThwError_t TQtxDriver::WriteSerialNumber(uint32_t serialNumber, int32_t board) {
    return QueueFactoryPacket(2, 0, 0, serialNumber);
}

ThwError_t TQtxDriver::WriteVref(uint32_t mv, int32_t board) { return QueueFactoryPacket(3, 0, 4, mv); }

// ---- Received packets ----

void TQtxDriver::OnLinkPacket(const uint8_t* packet, int32_t length) {
    if (packet == nullptr || length <= 0) return;
    if (IsBoardReply(packet, length)) NoteBoardAnswered();
    if (packet[0] > kLastProgrammerLetter) {
        DispatchReply(packet, length);
    } else if (programmer_) {
        programmer_->ReceivedPacket(packet, length);
    }
    // Without a programmer channel a programmer packet is dropped.
    handedOver_.Set();
}

// Alive before the reply is applied: what the reply tells the host comes
// from a board that answered.
void TQtxDriver::NoteBoardAnswered() {
    if (replyCredit_.load() < creditCap_.load()) replyCredit_.fetch_add(kCreditPerPacket);
    linkAlive_.store(true);
    lastPacketTick_.store(BoardTick());
    lossTold_.store(false);
    packetsReceived_.fetch_add(1);
}

// Told once until the board answers again, whether the scheduler or a
// statement's wait found the silence first.
void TQtxDriver::OnLinkLost() {
    if (lossTold_.exchange(true)) return;
    {
        std::lock_guard<std::mutex> g(sequenceLock_);
        replies_.Lost(framed_.load());
    }
    ForgetLink();
}

void TQtxDriver::ForgetLink() {
    for (auto& dates : reportDates_)
        for (ReportDate& date : dates) date.known.store(false);
    ForgetReadings();
    TellLoss();
}

void TQtxDriver::TellLoss() {
    lossToldInRun_.store(true);
    ReportInterruption(TInterruption::LinkLost);
}

// A loss told before this run is told again for the packet the run lost;
// one this run told already is the same loss (a write fails on a link whose
// reader found it gone).
void TQtxDriver::OnPacketNotWritten() {
    if (unwrittenTold_.exchange(true)) return;
    if (!lossToldInRun_.load()) lossTold_.store(false);
    OnLinkLost();
}

std::u16string TQtxDriver::HeadName() {
    std::u16string name = GetBoardName();
    if (board_ == nullptr) return name;
    const auto& field = board_->address;
    const std::u16string_view address(field, std::find(std::begin(field), std::end(field), u'\0') - std::begin(field));
    if (address.empty()) return name;
    return name + u" (" + std::u16string(address) + u")";
}

bool TQtxDriver::CountShortPacket(int32_t length, int32_t needed) {
    if (length >= needed) return false;
    shortPackets_.fetch_add(1);
    return true;
}

void TQtxDriver::ProcessStatus(const uint8_t* packet, int32_t length) {
    if (CountShortPacket(length, kOldStatusLength)) return;
    const int32_t status = packet[2];
    if (status != statusValue_.load()) {
        statusValue_.store(status);
        NotifyStatus(status);
    }
    const bool placed = packet[3] & 1;
    if (placed != boardDetect_.load()) {
        boardDetect_.store(placed);
        NotifyBoardDetect(placed);
    }
    const int32_t firmware = ReadWord(packet + 4);
    if (firmware != firmwareVersion_.load()) {
        firmwareVersion_.store(firmware);
        NotifyFirmwareInfo(boardType_.load(), 0, firmware);
    }
    statusValue20_.store(static_cast<int16_t>(ReadWord(packet + 10)));
    statusByte17_.store(packet[7]);
    statusByte18_.store(packet[8]);
    statusByte19_.store(packet[9]);
}

void TQtxDriver::ProcessStatusPacket(const uint8_t* packet, int32_t length) {
    if (CountShortPacket(length, kNewStatusLength)) return;
    TBoardStatus board;
    board.serialNumber = static_cast<int32_t>(ReadLong(packet + 4));
    board.hardwareVersion = packet[3];
    board.firmwareVersion = static_cast<int16_t>(ReadWord(packet + 10));
    DecodeStatusBody(packet, board);
    ApplyBoardStatus(board);
}

void TQtxDriver::ApplyBoardStatus(const TBoardStatus& board) {
    if (board.status != statusValue_.load()) {
        statusValue_.store(board.status);
        NotifyStatus(board.status);
        boardDetect_.store(board.boardDetect);
        NotifyBoardDetect(board.boardDetect);
    }
    if (board.boardDetect != boardDetect_.load()) {
        boardDetect_.store(board.boardDetect);
        NotifyBoardDetect(board.boardDetect);
    }
    serialNumber_.store(board.serialNumber);
    hardwareVersion_.store(board.hardwareVersion);
    statusValue22_.store(board.value22);
    statusValue20_.store(board.value20);
    statusByte17_.store(board.statusBytes[0]);
    statusByte18_.store(board.statusBytes[1]);
    statusByte19_.store(board.statusBytes[2]);
    expansionField_.store(board.expansionField);
    statusValue25_.store(board.value25);
    const int32_t cover = board.expansionField == 1 ? board.cover : -1;
    if (cover != coverState_.exchange(cover)) NotifyCoverState(cover);
    if (board.firmwareVersion != firmwareVersion_.load()) {
        firmwareVersion_.store(board.firmwareVersion);
        NotifyFirmwareInfo(GetBoardType(0), board.hardwareVersion, board.firmwareVersion);
    }
}

// ---- Host callback invokers ----

void TQtxDriver::NotifyStatus(int32_t status) {
    ResetBoard();
    ReportStatusChange(status);
}

void TQtxDriver::ReportStatusChange(int32_t status) {
    if (callbacks_ && callbacks_->statusChanged) callbacks_->statusChanged(status, callbacks_->context);
}

void TQtxDriver::NotifyBoardDetect(bool placed) {
    if (callbacks_ && callbacks_->boardDetectChanged) callbacks_->boardDetectChanged(placed, callbacks_->context);
}

void TQtxDriver::NotifyFirmwareInfo(int32_t boardType, int32_t hardwareVersion, int32_t firmwareVersion) {
    if (callbacks_ && callbacks_->firmwareInfo)
        callbacks_->firmwareInfo(boardType, hardwareVersion, firmwareVersion, callbacks_->context);
}

void TQtxDriver::NotifySupplyOverload(int32_t supply, int32_t milliamperes) {
    if (callbacks_ && callbacks_->supplyOverload) callbacks_->supplyOverload(supply, milliamperes, callbacks_->context);
}

void TQtxDriver::NotifyUsbVoltageLow(int32_t fixtureCardType) {
    if (callbacks_ && callbacks_->usbVoltageLow) callbacks_->usbVoltageLow(fixtureCardType, callbacks_->context);
}

void TQtxDriver::NotifyCanError(int32_t channel, int32_t errorBits) {
    if (callbacks_ && callbacks_->canError) callbacks_->canError(channel, errorBits, callbacks_->context);
    if (channel == 1) AddCanStatus(errorBits);
}

void TQtxDriver::LogLine(std::u16string_view text, VelLogKind kind, int32_t value) {
    if (callbacks_ && callbacks_->logLine) callbacks_->logLine(text, kind, value, callbacks_->context);
}

void TQtxDriver::ReportProgress(std::u16string_view text, int32_t value, bool clear) {
    if (!callbacks_ || !callbacks_->progress) return;
    if (clear) {
        callbacks_->progress(std::u16string_view(), 0, callbacks_->context);
    } else {
        callbacks_->progress(text, value, callbacks_->context);
    }
}

void TQtxDriver::ReportStatusRecord(bool linkAlive) {
    if (!callbacks_ || !callbacks_->statusRecord) return;
    ReportStatusRecord(linkAlive, statusValue_.load(), boardDetect_.load(), coverState_.load(), GetBoardName(),
                       serialNumber_.load(), firmwareVersion_.load());
}

void TQtxDriver::ReportStatusRecord(bool linkAlive, int32_t status, bool placed, int32_t cover,
                                    std::u16string_view name, int32_t serialNumber, int32_t firmwareVersion) {
    if (callbacks_ && callbacks_->statusRecord)
        callbacks_->statusRecord(linkAlive, status, placed, cover, name, serialNumber, firmwareVersion,
                                 callbacks_->context);
}

void TQtxDriver::NotifyCoverState(int32_t state) {
    if (callbacks_ && callbacks_->coverState) callbacks_->coverState(state, callbacks_->context);
}

std::u16string TQtxDriver::GetHostHexFile(int32_t port) {
    if (!callbacks_ || !callbacks_->hexFile) return {};
    return callbacks_->hexFile(port, callbacks_->context);
}

int32_t TQtxDriver::GetHostValue() {
    if (!callbacks_ || !callbacks_->engineValue) return 0;
    return callbacks_->engineValue(callbacks_->context);
}

void TQtxDriver::SignalSerialReceived() {
    if (callbacks_ && callbacks_->serialReceived) callbacks_->serialReceived(callbacks_->context);
}

void TQtxDriver::SignalSerialSent() {
    if (callbacks_ && callbacks_->serialSent) callbacks_->serialSent(callbacks_->context);
}

void TQtxDriver::SupplySwitching(int32_t supply) {
    if (supply >= 1 && supply <= kWatchedSupplies) suppliesOn_[static_cast<size_t>(supply - 1)].store(false);
}

void TQtxDriver::SupplyConfirmedOn(int32_t supply) {
    if (supply >= 1 && supply <= kWatchedSupplies) suppliesOn_[static_cast<size_t>(supply - 1)].store(true);
}

void TQtxDriver::ForgetSuppliesOn() {
    for (auto& on : suppliesOn_) on.store(false);
}

// Told once: the supply is then no longer known to be on.
void TQtxDriver::SupplyReported(int32_t supply, bool on) {
    if (on || supply < 1 || supply > kWatchedSupplies) return;
    if (suppliesOn_[static_cast<size_t>(supply - 1)].exchange(false)) ReportInterruption(TInterruption::BoardReset);
}

void TQtxDriver::ReportInterruption(TInterruption what) { ReportInterruption(what, HeadName()); }

void TQtxDriver::ReportInterruption(TInterruption what, std::u16string_view head) {
    if (callbacks_ && callbacks_->interrupted)
        callbacks_->interrupted(static_cast<int32_t>(what), head, callbacks_->context);
}

bool TQtxDriver::IsTestRunning() {
    if (!callbacks_ || !callbacks_->testRunning) return false;
    return callbacks_->testRunning(callbacks_->context);
}

}  // namespace calvex
