// TLetteredBoard: what the controller boards on the QTX80's lettered
// commands share (the QTX80 family and the QTX60): supplies, digital output
// groups, digital and analog inputs, analog outputs, one UART with the
// automatic serial-field packets, the extension bus and the idle poll
// cycle. Where the boards differ only in data (counts, group bits, limits,
// a few rules) their TBoardShape says so; each model adds what the others
// lack and decodes its own replies.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "base/QtxDriver.h"
#include "io/QtxChannels.h"
#include "io/QtxInputs.h"
#include "io/QtxOutputs.h"
#include "io/QtxPowerSupply.h"
#include "qtx80/Qtx80ModelTable.h"
#include "qtx80/Qtx80PollCycle.h"
#include "qtx80/Qtx80Protocol.h"

namespace calvex {

namespace qtx80 {

// What a lettered board carries and the limits and rules of its
// operations, as data.
struct TBoardShape {
    int supplies;              // switched, polled and reported: 1..supplies
    int configurableSupplies;  // 'a' takes 1..this
    int digitalInputs;
    int analogInputs;
    const int32_t* groupBits;  // the bits of groups 1..groups
    int groups;
    int analogOutputs;
    int32_t maxSupplyMv;
    int32_t maxAnalogMv;
    int32_t maxGroupMv;          // an output group's voltage: 0..this
    bool canStatusPoll;          // the poll cycle's 'm' 7
    bool eolInRxAnyModes;        // the two "receive any" modes end written lines too
    bool terminalSendsCrLf;      // the terminal's settings go out with CR LF line ends
    bool mappingRejectsUnknown;  // a mapping of a number the board lacks: kHwBadChannel, else ignored
    const TCommandLayout* layout;
};

// What the extension bus's input reply did.
enum class TExtensionReply { Taken, Stale, Short };

}  // namespace qtx80

class TLetteredBoard : public TQtxDriver {
public:
    static constexpr int kMaxSupplies = 3;
    static constexpr int kVoltageGroups = 4;  // the groups a reset sets to 0 V
    static constexpr int32_t kPollIntervalMs = 40;
    static constexpr int32_t kReportTimeoutMs = 1000;
    static constexpr int32_t kMinSupplyMv = 1240;
    static constexpr int32_t kMaxSupplyMa = 3000;
    // A request of more watts is cut to this many.
    static constexpr int32_t kMaxSupplyWatts = 45;

    void BeginRun(int32_t startTick) override;
    ThwError_t ConfigSupply(int32_t supply, int32_t mv, int32_t currentLimit, bool wait) override;
    ThwError_t ConfigDigitalGroup(int32_t group, int32_t mv, bool wait) override;
    ThwError_t ConfigSerial(int32_t channel, int32_t baud, int32_t parity, int32_t txMode, int32_t rxMode,
                            int32_t rxThreshold, int32_t rxTimeout, int32_t stxMode, int32_t eolMode,
                            bool wait) override;
    ThwError_t ConfigExtIo(int32_t inputBytes, int32_t outputBytes, bool wait) override;
    ThwError_t ConfigProgrammer(int32_t port, const std::u16string& kind, int32_t supply,
                                const std::array<int32_t, 6>& settings, int32_t mode, bool flag, bool extra) override;
    ThwError_t SetDigital(int32_t group, int32_t firstBit, int32_t lastBit, int32_t value, bool wait) override;
    ThwError_t SetAnalog(int32_t channel, int32_t mv, bool wait) override;
    TReading TestSupplyCurrent(int32_t supply, TSample sample) override;
    TReading TestDigital(int32_t input, TSample sample) override;
    TReading TestAnalog(int32_t channel, TSample sample) override;
    void ClearMappings() override;
    ThwError_t MapDigitalOut(int32_t group, int32_t bit, const std::u16string& name) override;
    ThwError_t MapDigitalIn(int32_t input, const std::u16string& name) override;
    ThwError_t MapAnalogOut(int32_t channel, const std::u16string& name) override;
    ThwError_t MapAnalogIn(int32_t channel, const std::u16string& name) override;
    int32_t GetPollInterval() override { return kPollIntervalMs; }
    // The outputs and the reset have no acknowledgement slot: a board may
    // acknowledge them or leave them be.
    TReplyMatcher::TReplies RepliesTo(const uint8_t* packet) const override;
    int32_t GetNextPacket(const uint8_t** packet) override;
    ThwError_t UpdateFirmware(int32_t) override { return kHwOk; }
    int32_t GetAnalogInputCount() override { return shape_.analogInputs; }
    int32_t GetAnalogOutputCount() override { return shape_.analogOutputs; }
    int32_t GetDigitalInputCount() override { return shape_.digitalInputs; }
    int32_t GetDigitalGroupCount() override { return shape_.groups; }
    int32_t GetGroupBitCount(int32_t group) override;
    int32_t GetUartBufferSize() override { return qtx80::kMaxUartData; }
    ThwError_t UartWrite(int32_t channel, const uint8_t* bytes, int32_t length, int32_t timeoutMs) override;
    bool UartIsEolByte(int32_t channel, uint8_t byte) override { return uart_.IsRxEolByte(byte); }
    int32_t GetUartEolMode(int32_t channel) override { return uart_.EolMode(); }

    // The supply configuration as the window's "Set" gives it: the power
    // rule applies and the setting is stored; queued, never awaited, no
    // range checks beyond the supply's number.
    void HandSupplyConfig(int32_t supply, int32_t mv, int32_t currentLimitMa);

    // ---- The board's I/O objects and state, for the window and the tests ----
    TQtxSerialChannel& Uart() { return uart_; }
    TQtxPowerSupply& Supply(int n) { return *supplies_.at(static_cast<size_t>(n - 1)); }
    TQtxDigitalInput& DigitalInput(int n) { return *digitalInputs_.at(static_cast<size_t>(n - 1)); }
    TQtxAnalogInput& AnalogInput(int n) { return *analogInputs_.at(static_cast<size_t>(n - 1)); }
    TQtxDigitalOutputGroup& Group(int n) { return *groups_.at(static_cast<size_t>(n - 1)); }
    TQtxAnalogOutput& AnalogOutput(int n) { return *analogOutputs_.at(static_cast<size_t>(n - 1)); }
    bool PowerLimited(int supply) const { return powerLimited_.at(static_cast<size_t>(supply - 1)).load(); }
    int32_t ExtInCount() const;
    int32_t ExtOutCount() const;

protected:
    // The I/O objects exist once it returns; the model opens its link when
    // its own members exist too.
    TLetteredBoard(const qtx80::TBoardShape& shape, const TQtxDriverCallbacks* callbacks,
                   const TesterConfigEntry* board);

    const qtx80::TBoardShape& Shape() const { return shape_; }
    // A command of the given response kind, with the tries when `wait`.
    ThwError_t Send(const qtx80::Packet& packet, TResponse kind, bool wait, int tries = kCommandTries);
    void Queue(const qtx80::Packet& packet) { QueuePacket(packet.data(), packet.size()); }
    int32_t TimeSinceRunStart() const;
    // The report wait of the input operations (AwaitReading; `channel`: the
    // supply of a supply report): 0, kHwAborted or kHwNoReply.
    virtual ThwError_t AwaitReport(TResponse kind, TSample sample, int32_t channel = 0);

    // The reset's first packets: the reset, every supply off, the
    // configurable supplies and the voltage groups at 0.
    void QueueResetPackets();
    // The objects follow a reset: outputs at 0, the extension bus emptied
    // and sent so.
    void ResetOutputs();

    // Replies (receive thread).
    void OnUartData(const uint8_t* packet, int32_t length);
    // An input report's digital inputs (bit 0 the first) and analog
    // readings, one per analog input.
    void ApplyInputs(uint32_t digital, std::span<const uint16_t> analogMv);
    // A supply report ('j') of a supply the board has: applied (an
    // overload is reported once); the supply, or 0 for a report of none.
    int32_t OnSupplyReport(const uint8_t* packet);
    qtx80::TExtensionReply TakeExtensionInputs(const uint8_t* packet, int32_t length);

private:
    qtx80::Packet ExtensionPacket() const;
    // The extension's input bytes of its last report.
    TRangeSample::TBytes ExtensionInputs() const;
    // Stores a supply's setting (power rule) and builds its 'a'.
    qtx80::Packet StoreSupplyConfig(int32_t supply, int32_t mv, int32_t currentLimit);
    ThwError_t SetExtensionBits(int32_t group, int32_t firstBit, int32_t lastBit, int32_t value);
    // A mapping's answer for a number the board lacks.
    ThwError_t UnknownMapping() const { return shape_.mappingRejectsUnknown ? kHwBadChannel : kHwOk; }
    int32_t SerialFieldPoll(const uint8_t** packet);
    static void OnUartChange(int32_t code, void* context);

    const qtx80::TBoardShape shape_;
    TQtxSerialChannel uart_{1};
    std::vector<std::unique_ptr<TQtxPowerSupply>> supplies_;
    // The last input report's digital inputs in one word, so that a reading
    // takes them all from that report even while the next one is applied;
    // each input object shows its bit.
    std::atomic<uint32_t> digitalWord_{0};
    std::vector<std::unique_ptr<TQtxDigitalInput>> digitalInputs_;
    std::vector<std::unique_ptr<TQtxAnalogInput>> analogInputs_;
    std::vector<std::unique_ptr<TQtxDigitalOutputGroup>> groups_;
    std::vector<std::unique_ptr<TQtxAnalogOutput>> analogOutputs_;
    std::array<std::atomic<bool>, kMaxSupplies> powerLimited_{};

    // The extension bus: counts, output bytes and the last reported inputs,
    // shared by the executer, the scheduler's polls and the receive thread;
    // held too while a change of the output bytes is queued.
    mutable std::mutex extLock_;
    int32_t extInCount_ = 0;
    std::vector<uint8_t> extOutputs_;
    std::array<uint8_t, qtx80::kMaxExtBytes> extInputs_{};

    std::atomic<int32_t> runStart_{0};

    // Scheduler thread only.
    qtx80::TQtx80PollCycle poll_;
};

}  // namespace calvex
