// TQtxCard: the family of the Jigbox cards TQtx21, TQtx22 and TQtx23. Each
// card has its own FTDI USB link, scheduler and reader thread, numbers its
// resources from card * 100 + 1 and shows its I/O objects in the fixture's
// tree (they are tree-bound, with the card as their driver). What differs between the cards is data (TCardShape);
// TQtx22 adds the RS485, CAN and I2C operations.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "base/QtxDriver.h"
#include "io/QtxChannels.h"
#include "io/QtxInputs.h"
#include "io/QtxOutputs.h"
#include "io/QtxPowerSupply.h"
#include "jigbox/CardProtocol.h"
#include "qtx80/Qtx80PollCycle.h"

namespace calvex {

struct TCardGroup {
    int32_t bits;
    bool voltageAdjustable;
};

// What one card model has.
struct TCardShape {
    int32_t card;          // 1..3: the hundreds of its numbers
    int32_t boardType;     // 8, 9, 10
    const char16_t* name;  // "QTX21"
    int32_t digitalInputs;
    int32_t analogInputs;
    std::vector<TCardGroup> groups;
    int32_t analogOutputs;
    int32_t uartRing;      // 0: no UART
    bool busChannels;      // RS485, CAN and I2C
    int32_t counterCount;  // reported only
    int32_t replyCreditCap;
    bool storesStatusByte19;
};

extern const TCardShape kQtx21Shape;
extern const TCardShape kQtx22Shape;
extern const TCardShape kQtx23Shape;

// The labels of the status blocks of cards 1..3 (short in a test head);
// empty for any other card.
std::u16string CardStatusLabel(int32_t card, bool shortForm);

class TQtxCard : public TQtxDriver {
public:
    static constexpr int kBaud = 76800;
    static constexpr int32_t kPollIntervalMs = 40;
    static constexpr int32_t kReportTimeoutMs = 1000;
    static constexpr int32_t kMinSupplyMv = 1240;  // lower requests are raised to it
    static constexpr int32_t kMaxSupplyMv = 24000;
    static constexpr int32_t kMaxSupplyMa = 1000;
    // A request of more than this many watts is cut to kLimitedWatts.
    static constexpr int32_t kPowerLimitWatts = 7;
    static constexpr int32_t kLimitedWatts = 7;
    static constexpr int32_t kMaxAnalogMv = 24000;
    // An output group's voltage spans what the supply gives.
    static constexpr int32_t kMaxGroupMv = 24000;
    static constexpr int32_t kSupplyMinMv = 1260;  // what the card reports as its minimum
    static constexpr int32_t kSupplyMaxCurrent = 1000;

    // `fixture` picks the status block's short label. The card opens no
    // link until Start.
    TQtxCard(const TCardShape& shape, const TQtxDriverCallbacks* callbacks, bool fixture,
             const TesterConfigEntry* board);
    ~TQtxCard() override;

    // Opens the USB device named by the board entry (none without one):
    // its reader and scheduler threads call the model's overrides, so only
    // the whole object is started. Each model's destructor closes the link
    // before any of its members goes.
    void Start();

    void BeginRun(int32_t startTick) override;
    ThwError_t SetRunState(int32_t state) override;
    ThwError_t ResetBoard() override;
    ThwError_t ConfigSupply(int32_t supply, int32_t mv, int32_t currentLimit, bool wait) override;
    ThwError_t ConfigDigitalGroup(int32_t group, int32_t mv, bool wait) override;
    ThwError_t ConfigSerial(int32_t channel, int32_t baud, int32_t parity, int32_t txMode, int32_t rxMode,
                            int32_t rxThreshold, int32_t rxTimeout, int32_t stxMode, int32_t eolMode,
                            bool wait) override;
    ThwError_t SetSupply(int32_t supply, bool on, bool wait) override;
    ThwError_t SetDigital(int32_t group, int32_t firstBit, int32_t lastBit, int32_t value, bool wait) override;
    ThwError_t SetAnalog(int32_t channel, int32_t mv, bool wait) override;
    TReading TestSupplyCurrent(int32_t supply, TSample sample) override;
    TReading GetSupplyState(int32_t supply, TSample sample) override;
    TReading TestDigital(int32_t input, TSample sample) override;
    TReading TestAnalog(int32_t channel, TSample sample) override;
    void ClearMappings() override;
    ThwError_t MapDigitalOut(int32_t group, int32_t bit, const std::u16string& name) override;
    ThwError_t MapDigitalIn(int32_t input, const std::u16string& name) override;
    ThwError_t MapAnalogOut(int32_t channel, const std::u16string& name) override;
    ThwError_t MapAnalogIn(int32_t channel, const std::u16string& name) override;
    int32_t GetPollInterval() override { return kPollIntervalMs; }
    int32_t GetNextPacket(const uint8_t** packet) override;
    void DispatchReply(const uint8_t* packet, int32_t length) override;
    // The card's periodic identification is sent unasked: a card that sends
    // it and answers no poll is silent; so is one whose only replies are
    // those the link held back past later ones.
    bool IsBoardReply(const uint8_t* packet, int32_t length) override;
    // The outputs, the run state and the reset get no reply.
    TReplyMatcher::TReplies RepliesTo(const uint8_t* packet) const override;
    ThwError_t UpdateFirmware(int32_t) override { return kHwOk; }
    std::u16string GetBoardName() override { return shape_.name; }
    int32_t GetAnalogInputCount() override { return shape_.analogInputs; }
    int32_t GetAnalogOutputCount() override { return shape_.analogOutputs; }
    int32_t GetDigitalInputCount() override { return shape_.digitalInputs; }
    int32_t GetDigitalGroupCount() override { return static_cast<int32_t>(shape_.groups.size()); }
    int32_t GetGroupBitCount(int32_t group) override;
    int32_t GetSupplyCount() override { return 1; }
    int32_t GetCounterCount() override { return shape_.counterCount; }
    int32_t GetI2cCount() override { return shape_.busChannels ? 1 : 0; }
    int32_t GetRs485Count() override { return shape_.busChannels ? 1 : 0; }
    int32_t GetCanCount() override { return shape_.busChannels ? 1 : 0; }
    int32_t GetAnalogOutputMaxMv() override { return shape_.analogOutputs > 0 ? kMaxAnalogMv : 0; }
    int32_t GetSupplyRangeMv(int32_t supply) override { return supply == Base() + 1 ? kMaxSupplyMv : 0; }
    int32_t GetSupplyMinMv() override { return kSupplyMinMv; }
    int32_t GetSupplyMaxMv() override { return kMaxSupplyMv; }
    int32_t GetSupplyMaxCurrent(int32_t) override { return kSupplyMaxCurrent; }
    int32_t GetUartBufferSize() override { return HasUart() ? card::kMaxSerialData : 0; }
    ThwError_t UartWrite(int32_t channel, const uint8_t* bytes, int32_t length, int32_t timeoutMs) override;
    ThwError_t UartRead(int32_t channel, int32_t timeoutMs, uint8_t* buffer, int32_t* count, int32_t size) override;
    ThwError_t UartFlushAll() override;
    ThwError_t UartFlush(int32_t channel) override;
    bool UartIsEolByte(int32_t channel, uint8_t byte) override;
    int32_t GetUartEolMode(int32_t channel) override;

    // ---- The card's objects, for the tree and the tests ----
    const TCardShape& Shape() const { return shape_; }
    TQtxStatus& Status() { return status_; }
    TQtxPowerSupply& Supply() { return supply_; }
    // By the fixture-wide number (101, 102, ...).
    TQtxDigitalInput& DigitalInput(int32_t number) { return *digitalInputs_.at(Index(number)); }
    TQtxAnalogInput& AnalogInput(int32_t number) { return *analogInputs_.at(Index(number)); }
    TQtxDigitalOutputGroup& Group(int32_t number) { return *groups_.at(Index(number)); }
    TQtxAnalogOutput& AnalogOutput(int32_t number) { return *analogOutputs_.at(Index(number)); }
    TQtxSerialChannel* Uart() { return uart_.get(); }
    // Every object of the card, in the order it hangs them in the fixture's
    // tree: channels, supply, inputs, groups, analog inputs and outputs, status.
    std::vector<TQtxIo*> Objects();

protected:
    int32_t Base() const { return shape_.card * 100; }
    bool Owns(int32_t number, int32_t count) const { return number > Base() && number <= Base() + count; }
    size_t Index(int32_t number) const { return static_cast<size_t>(number - Base() - 1); }
    uint8_t CardChannel(int32_t number) const { return static_cast<uint8_t>(number - Base()); }
    bool HasUart() const { return shape_.uartRing > 0; }
    int32_t TimeSinceRunStart() const;
    // A command of the given response kind, with the tries when `wait`.
    ThwError_t Send(const card::Packet& packet, TResponse kind, bool wait, int tries = kCommandTries);
    void Queue(const card::Packet& packet) { QueuePacket(packet.data(), packet.size()); }
    // The serial data of a transmit command: the bytes and the channel's
    // end-of-line bytes.
    static std::vector<uint8_t> WithEol(const TQtxSerialChannel& channel, const uint8_t* bytes, int32_t length);
    // The model's further replies ('m' sub-commands of the bus channels):
    // true when handled and to be acknowledged by byte 2.
    virtual bool OnBusReply(const uint8_t* packet, int32_t length) { return false; }
    // The card's further flushes after a reset.
    virtual void ResetChannels() {}
    // The channels a model adds after its UART.
    virtual std::vector<TQtxIo*> BusChannels() { return {}; }

private:
    ThwError_t AwaitReport(TResponse kind, TSample sample);
    int32_t SerialFieldPoll(const uint8_t** packet);
    void OnUartData(const uint8_t* packet, int32_t length);
    void OnInputReport(const uint8_t* packet);
    void OnSupplyReport(const uint8_t* packet);
    void OnCardInfo(const uint8_t* packet);
    void Acknowledge(uint8_t sequence, bool plain);

    const TCardShape& shape_;
    std::unique_ptr<TQtxSerialChannel> uart_;
    TQtxPowerSupply supply_;
    // The last input report's digital inputs in one word, so that a reading
    // takes them all from that report even while the next one is applied;
    // each input object shows its bit.
    std::atomic<uint32_t> digitalWord_{0};
    std::vector<std::unique_ptr<TQtxDigitalInput>> digitalInputs_;
    std::vector<std::unique_ptr<TQtxDigitalOutputGroup>> groups_;
    std::vector<std::unique_ptr<TQtxAnalogInput>> analogInputs_;
    std::vector<std::unique_ptr<TQtxAnalogOutput>> analogOutputs_;
    TQtxStatus status_;
    std::atomic<int32_t> runStart_{0};

    // Scheduler thread only.
    qtx80::TQtx80PollCycle poll_{false, 1, false};
};

}  // namespace calvex
