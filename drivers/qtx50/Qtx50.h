// TQtx50: the driver of the QTX50 controller board (board-type code 80),
// the oldest of the family. Its packets carry no sequence numbers and are
// not queued: an operation updates the driver's copy of the board's
// settings and marks a packet pending; the 100 ms poll sends a pending
// packet first and otherwise cycles through the status request, the
// serial-field data, the outputs and the extension outputs. The board
// acknowledges a configuration and the extension packet with '[', in the
// order they came; a waiting operation waits up to 1000 ms for the
// acknowledgement of the packet that carries its change, without a second
// try, and a waiting output as long for
// the reply to the outputs or extension packet that carries it. A reading takes a reply less than
// two poll intervals old; one that asks for a fresh sample waits, as long,
// until the output and extension packets pending when it began were
// answered and then for a reply to a packet of its kind sent after them.
// Everything the board reports and everything the operations set lives
// here, for the scripts and the window.
#pragma once

#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/QtxDriver.h"
#include "io/QtxOutputs.h"
#include "platform/Event.h"
#include "qtx50/AnsweredPackets.h"
#include "qtx50/Qtx50Protocol.h"

namespace calvex {

inline constexpr char16_t kQtx50BoardName[] = u"QTX50";

class TQtx50 : public TQtxDriver {
public:
    static constexpr int32_t kBoardType = 3;
    static constexpr int kDigitalInputs = 20;
    static constexpr int kAnalogInputs = 8;
    static constexpr int kBaud = 76800;
    static constexpr int32_t kPollIntervalMs = 100;
    static constexpr uint32_t kAckTimeoutMs = 1000;
    static constexpr int32_t kMaxFieldValue = 0xFFFF;

    // What the window counts.
    struct Counters {
        std::atomic<int32_t> configSent{0};
        std::atomic<int32_t> outputsSent{0};
        std::atomic<int32_t> statusRequests{0};
        std::atomic<int32_t> acks{0};
        std::atomic<int32_t> statusReplies{0};
        std::atomic<int32_t> inputReplies{0};
    };

    // Opens the FTDI USB device named by `board`; without a board entry
    // there is no link.
    TQtx50(const TQtxDriverCallbacks* callbacks, const TesterConfigEntry* board);
    ~TQtx50() override;

    ThwError_t ResetBoard() override;
    ThwError_t ConfigSupply(int32_t supply, int32_t mv, int32_t currentLimit, bool wait) override;
    ThwError_t ConfigDigitalGroup(int32_t group, int32_t mv, bool wait) override;
    ThwError_t ConfigSerial(int32_t channel, int32_t baud, int32_t parity, int32_t txMode, int32_t rxMode,
                            int32_t rxThreshold, int32_t rxTimeout, int32_t stxMode, int32_t eolMode,
                            bool wait) override;
    ThwError_t ConfigExtIo(int32_t inputBytes, int32_t outputBytes, bool wait) override;
    ThwError_t ConfigProgrammer(int32_t port, const std::u16string& kind, int32_t supply,
                                const std::array<int32_t, 6>& settings, int32_t mode, bool flag, bool extra) override;
    ThwError_t SetSupply(int32_t supply, bool on, bool wait) override;
    ThwError_t SetDigital(int32_t group, int32_t firstBit, int32_t lastBit, int32_t value, bool wait) override;
    ThwError_t SetAnalog(int32_t channel, int32_t mv, bool wait) override;
    TReading TestSupplyCurrent(int32_t supply, TSample sample) override;
    TReading TestDigital(int32_t input, TSample sample) override;
    TReading TestAnalog(int32_t channel, TSample sample) override;
    int32_t GetPollInterval() override { return kPollIntervalMs; }
    int32_t GetNextPacket(const uint8_t** packet) override;
    void DispatchReply(const uint8_t* packet, int32_t length) override;
    std::u16string GetBoardName() override { return kQtx50BoardName; }
    int32_t GetAnalogInputCount() override { return kAnalogInputs; }
    int32_t GetAnalogOutputCount() override { return qtx50::kAnalogOutputs; }
    int32_t GetDigitalInputCount() override { return kDigitalInputs; }
    int32_t GetDigitalGroupCount() override { return qtx50::kGroups; }
    int32_t GetGroupBitCount(int32_t group) override;
    // One, although the supply operations take supplies 1 and 2.
    int32_t GetSupplyCount() override { return 1; }
    int32_t GetCounterCount() override { return 1; }
    int32_t GetProgrammerPortCount() override { return 2; }

    // ---- State for the window and the tests ----
    TQtxDigitalOutputGroup& Group(int n) { return *groups_.at(static_cast<size_t>(n - 1)); }
    int32_t SupplyVoltage(int supply) const;
    // The last reported readings, without waiting for a report (0 before
    // any): the window's timer runs on the GUI thread, which must not wait
    // for a silent board.
    bool LastDigital(int input) const { return ((digital_.load() >> (input - 1)) & 1u) != 0; }
    int32_t LastAnalog(int channel) const { return analogInMv_.at(static_cast<size_t>(channel - 1)).load(); }
    int32_t LastSupplyCurrent(int supply) const { return currentMa_.at(static_cast<size_t>(supply - 1)).load(); }
    // A supply's voltage with the count of its configurations, so that the
    // window shows each one, even one that repeats the voltage.
    struct SupplySetting {
        int32_t mv = 0;
        uint32_t configured = 0;
    };
    SupplySetting SupplySettingOf(int supply) const;
    // The UART settings with the count of their configurations, likewise.
    struct SerialSetting {
        int32_t baud = 0;
        bool stxEtx = false;
        int32_t rxThreshold = 0;
        int32_t rxTimeout = 0;
        uint32_t configured = 0;
    };
    SerialSetting SerialSettingOf() const;
    bool SupplyOn(int supply) const;
    int32_t GroupVoltage(int group) const;
    int32_t AnalogOutput(int channel) const;
    int32_t BoardVoltage() const { return statusValue20_.load(); }
    const Counters& Count() const { return counters_; }
    // The window's "Reset" of the six counts.
    void ResetCounts();

private:
    enum Pending { kSupplyPending, kSerialPending, kSwitchPending, kGroupPending, kExtPending, kPendingKinds };

    // Marks `kind` for the next poll; returns the count of acknowledged
    // packets handed out so far, which its packet comes after.
    uint32_t MarkPending(Pending kind);
    // 0 on the acknowledgement of a packet of `kind` handed out after
    // `handedOut`; kHwNoReply after the time-out or an abort.
    ThwError_t AwaitAck(Pending kind, uint32_t handedOut);
    bool Acknowledged(Pending kind, uint32_t handedOut) const;  // lock held
    // Notes a packet, numbered `packet` among those its reply answers, that
    // the board answers with `reply` (lock held).
    void ExpectReply(uint8_t reply, uint32_t packet);
    // Numbers a packet of `kind` the board acknowledges and notes its '['
    // (lock held).
    void ExpectAck(Pending kind);
    struct ReplyMark;
    // A reply came: the mark of the packet it answers, nothing for a stray
    // one; what was handed out before that packet was answered or will
    // never be (lock held).
    std::optional<ReplyMark> Answered(uint8_t reply);
    bool OnTime(const ReplyMark& mark) const;  // lock held
    // Until the link was quiet a while, nothing goes out (lock held).
    void Resynchronise();
    void GoOnResynchronising();  // at a drained tick, lock held
    bool Resynchronising() const;
    // No room for a packet's marks: the host is far behind (scheduler thread).
    bool MarksFull() const;
    bool AckOwedLast() const;  // lock held
    ThwError_t MarkAndMaybeWait(Pending kind, bool wait);
    ThwError_t SetExtensionBits(int32_t group, int32_t firstBit, int32_t lastBit, int32_t value, bool wait);
    uint32_t MarkOf(const TAnsweredPackets& packets) const;
    // Until a packet of `packets` counted after `mark` was answered.
    ThwError_t AwaitCarried(const TAnsweredPackets& packets, uint32_t mark);
    // The poll's packet (empty: nothing this poll); scheduler thread.
    qtx50::Packet NextPoll();
    // At a tick's start that finds the link drained: the marks of packets
    // the board would have answered within the loss rule's silence go.
    void ForgetUnanswered();
    qtx50::Packet TakePending();
    std::optional<Pending> NextPending() const;  // lock held
    qtx50::Packet SerialFieldPacket();
    qtx50::Packet BuildPending(Pending kind) const;  // lock held
    bool NothingPending() const;                     // lock held
    qtx50::Packet OutputsPacket();
    qtx50::Packet ExtensionPacket();  // lock held

    // The readings `packets` brought from the board as it is linked now:
    // those of a reply less than two poll intervals old, or for a fresh
    // sample those of a reply to a packet sent after the other kind's
    // packets pending now were answered. Waits for them up to the board
    // wait (a sample at hand not at all): kHwNoReply when none comes,
    // kHwAborted on an abort.
    ThwError_t AwaitReadings(const TAnsweredPackets& packets, TSample sample);
    // Until `ready` (asked under the lock) holds on a live link, at most
    // `waitMs`; a time-out is noted as the board's possible silence.
    ThwError_t AwaitReply(const std::function<bool()>& ready, uint32_t waitMs = kAckTimeoutMs);
    // Both waits: until `ready` (asked under the lock) holds, `woken` set
    // when it may; `aborted` on an abort, kHwNoReply after `waitMs` (within
    // the board wait's cap) and the hand-over of what arrived.
    ThwError_t AwaitUnderLock(platform::Event& woken, ThwError_t aborted, const std::function<bool()>& ready,
                              uint32_t waitMs = kAckTimeoutMs);
    // The verdict's wait: the loss bound, as the other boards', so that a
    // board the loss watch would not name is not named by the verdict.
    bool AwaitAnswerAfterQueued(uint32_t timeoutMs) override;
    // The extension packet goes out each cycle (lock held).
    bool ExtensionInUse() const;
    // The extension's input bytes of its last reply.
    TRangeSample::TBytes ExtensionInputs() const;
    void ForgetReadings() override;

    // Replies (receive thread).
    void OnAck();
    void OnInputs(const uint8_t* packet);
    void OnStatus(const uint8_t* packet);
    void OnUartData(const uint8_t* packet, int32_t length);
    void OnExtensionInputs(const uint8_t* packet, int32_t length);

    std::vector<std::unique_ptr<TQtxDigitalOutputGroup>> groups_;
    platform::Event ack_;  // auto-reset, set by '['
    platform::Event& abort_;
    Counters counters_;

    // The settings the packets are built from, their pending marks and the
    // extension inputs: written by the executer, sent by the scheduler,
    // filled by the receive thread.
    mutable std::mutex lock_;
    std::array<bool, kPendingKinds> pending_{};
    // No reply carries an identity, but the board answers each packet as it
    // comes: each reply the packets handed out wait for is marked in order,
    // and a reply takes the oldest mark of its letter, so that a reply the
    // host handles late is not taken for a later packet's. A mark goes only
    // once the board must have answered it: a later packet's reply came, or
    // the loss rule's silence passed since it went out. A reply a late link
    // or a stalled board holds back then still finds its own mark, never a
    // later packet's.
    struct ReplyMark {
        uint8_t reply;       // the reply's letter
        uint32_t packet;     // its packet's number among those its reply answers
        Pending kind;        // an acknowledged packet's kind
        uint32_t drainedAt;  // drainedTicks_ when it went out
    };
    uint32_t drainedTicks_ = 0;  // ticks that found every reply that came handled
    bool resynchronising_ = false;
    bool marksOutlived_ = false;  // marks went unanswered past the loss rule's silence
    uint32_t repliesCame_ = 0;    // every reply of a marked letter
    uint32_t repliesAtLastTick_ = 0;
    uint32_t quietTicks_ = 0;  // drained ticks without a reply while resynchronising
    uint32_t ackedHandedOut_ = 0;
    std::array<uint32_t, kPendingKinds> ackedOf_{};  // each kind's last acknowledged packet
    uint32_t servedThisRound_ = 0;                   // a bit per pending kind sent this round
    std::deque<ReplyMark> replyMarks_;
    std::array<uint16_t, qtx50::kSupplies> supplyMv_{};
    std::array<uint32_t, qtx50::kSupplies> supplyConfigured_{};
    std::array<bool, qtx50::kSupplies> supplyOn_{};
    std::array<uint16_t, qtx50::kVoltageGroups> groupMv_{};
    std::array<uint16_t, qtx50::kAnalogOutputs> analogMv_{};
    uint16_t baud_ = 0;
    bool stxEtx_ = false;
    uint8_t rxThreshold_ = 0;
    uint8_t rxTimeout_ = 0;
    uint32_t serialConfigured_ = 0;
    int32_t extInCount_ = 0;
    std::vector<uint8_t> extOutputs_;
    std::array<uint8_t, qtx50::kMaxExtInputs> extInputs_{};
    // The packets the readings answer; a reading is known once a reply came
    // since the link was (re)gained.
    TAnsweredPackets outputPackets_;
    TAnsweredPackets extensionPackets_;
    platform::Event replied_;  // auto-reset, set by every reading reply

    // The last input reply.
    std::atomic<uint32_t> digital_{0};
    std::array<std::atomic<int32_t>, kAnalogInputs> analogInMv_{};
    std::array<std::atomic<int32_t>, qtx50::kSupplies> currentMa_{};

    int step_ = -1;         // scheduler thread only; -1 so that the first poll is 'V'
    bool inBatch_ = false;  // scheduler thread only: a tick's batch is going out
};

}  // namespace calvex
