// TQtx80Family: the code the members of the QTX80 family share (QTX80,
// QTX80E, QTX80U): 3 supplies (the third with an expansion board), 6
// digital output groups, 16 analog inputs and outputs, 5 counters, 2 PWM
// outputs, one UART with the automatic serial-field packets, one I2C bus
// and an extension bus of up to 32 input and 32 output bytes. Each
// operation becomes one lettered command packet; replies are decoded into
// the board's I/O objects on the link's receive thread. Where the members
// differ in data (counts, link, re-laid packets, extra poll and replies)
// the model's row (TModelTable) says so.
#pragma once

#include <array>
#include <memory>
#include <mutex>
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

class TQtx80Family : public TQtxDriver {
public:
    static constexpr int kSupplies = 3;
    static constexpr int kAnalogInputs = 16;
    static constexpr int kGroups = 6;
    static constexpr int kAnalogOutputs = 16;
    static constexpr int kPwmOutputs = 2;
    static constexpr int kCounters = 5;
    static constexpr int32_t kPollIntervalMs = 40;
    static constexpr int32_t kReportTimeoutMs = 1000;
    static constexpr int32_t kMinSupplyMv = 1240;
    static constexpr int32_t kMaxSupplyMv = 24000;
    static constexpr int32_t kMaxSupplyMa = 3000;
    static constexpr int32_t kMaxSupplyWatts = 45;
    static constexpr int32_t kMaxAnalogMv = 24000;

    ~TQtx80Family() override;

    void BeginRun(int32_t startTick) override;
    ThwError_t ResetBoard() override;
    ThwError_t ConfigSupply(int32_t supply, int32_t mv, int32_t currentLimit, bool wait) override;
    ThwError_t ConfigDigitalGroup(int32_t group, int32_t mv, bool wait) override;
    ThwError_t ConfigPwm(int32_t channel, int32_t hz, int32_t dutyPercent, bool wait) override;
    ThwError_t ConfigSerial(int32_t channel, int32_t baud, int32_t parity, int32_t txMode, int32_t rxMode,
                            int32_t rxThreshold, int32_t rxTimeout, int32_t stxMode, int32_t eolMode,
                            bool wait) override;
    ThwError_t ConfigCounter(int32_t counter, int32_t mode, int32_t edge, bool wait) override;
    ThwError_t ConfigExtIo(int32_t inputBytes, int32_t outputBytes, bool wait) override;
    ThwError_t ConfigProgrammer(int32_t port, const std::u16string& kind, int32_t supply,
                                const std::array<int32_t, 6>& settings, int32_t mode, bool flag,
                                bool extra) override;
    ThwError_t SetSupply(int32_t supply, bool on, bool wait) override;
    ThwError_t SetDigital(int32_t group, int32_t firstBit, int32_t lastBit, int32_t value, bool wait) override;
    ThwError_t SetAnalog(int32_t channel, int32_t mv, bool wait) override;
    ThwError_t SetPwm(int32_t channel, bool on, bool wait) override;
    ThwError_t ResetCounter(int32_t counter, bool wait) override;
    ThwError_t I2cStart(int32_t channel, bool wait) override;
    ThwError_t I2cStop(int32_t channel, bool wait) override;
    ThwError_t I2cRead(int32_t channel, uint8_t* byte, bool wait) override;
    ThwError_t I2cWrite(int32_t channel, uint8_t byte, bool* acknowledged, bool wait) override;
    // Tries as every command; a port the board does not have: -2.
    ThwError_t SetUsb(int32_t port, bool on, bool wait) override;
    int32_t TestSupplyCurrent(int32_t supply, bool fresh) override;
    int32_t GetSupplyState(int32_t supply, bool fresh) override;
    int32_t TestDigital(int32_t input, bool fresh) override;
    int32_t TestAnalog(int32_t channel, bool fresh) override;
    int32_t TestCounter(int32_t counter, bool fresh) override;
    int32_t GetCounterUnit(int32_t counter) override;
    void ClearMappings() override;
    ThwError_t MapDigitalOut(int32_t group, int32_t bit, const std::u16string& name) override;
    ThwError_t MapDigitalIn(int32_t input, const std::u16string& name) override;
    ThwError_t MapAnalogOut(int32_t channel, const std::u16string& name) override;
    ThwError_t MapAnalogIn(int32_t channel, const std::u16string& name) override;
    int32_t GetPollInterval() override { return kPollIntervalMs; }
    int32_t GetNextPacket(const uint8_t** packet) override;
    void DispatchReply(const uint8_t* packet, int32_t length) override;
    ThwError_t UpdateFirmware(int32_t) override { return kHwOk; }
    std::u16string GetBoardName() override { return model_.name; }
    int32_t GetAnalogInputCount() override { return kAnalogInputs; }
    int32_t GetAnalogOutputCount() override { return kAnalogOutputs; }
    int32_t GetDigitalInputCount() override { return model_.digitalInputs; }
    int32_t GetDigitalGroupCount() override { return kGroups; }
    int32_t GetGroupBitCount(int32_t group) override;
    int32_t GetSupplyCount() override { return HasExpansionBoard() ? 3 : 2; }
    int32_t GetPwmCount() override { return kPwmOutputs; }
    // One although the counter operations take counters 1 to 5.
    int32_t GetCounterCount() override { return 1; }
    int32_t GetProgrammerPortCount() override { return model_.programmerPorts; }
    int32_t GetSpiCount() override { return 0; }
    int32_t GetI2cCount() override { return 1; }
    int32_t GetCanCount() override { return 0; }
    bool HasExpansionBoard() override { return expansionField_.load() == 1; }
    int32_t GetUartBufferSize() override { return qtx80::kMaxUartData; }
    ThwError_t UartWrite(int32_t channel, const uint8_t* bytes, int32_t length, int32_t timeoutMs) override;
    bool UartIsEolByte(int32_t channel, uint8_t byte) override { return uart_.IsRxEolByte(byte); }
    int32_t GetUartEolMode(int32_t channel) override { return uart_.EolMode(); }

    // One 'm' 8 for `port`, awaited with `wait`: 1 acknowledged (or not
    // awaited), 2 aborted, 0 no acknowledgement within a second. The
    // window's USB check boxes call it without waiting.
    int32_t SendUsbSwitch(int32_t port, bool on, bool wait);

    // ---- The board window's hand controls: queued, never awaited, no
    // range checks beyond what keeps the packet's fields whole ----
    // The supply configuration as the window's "Set" gives it: the 45 W
    // rule applies and the setting is stored.
    void HandSupplyConfig(int32_t supply, int32_t mv, int32_t currentLimitMa);
    // The location text, cut to whole characters.
    void WriteDescription(const std::u16string& text);
    void RequestDescription();

    // ---- The board's I/O objects and state, for the window and the tests ----
    TQtxSerialChannel& Uart() { return uart_; }
    TQtxPowerSupply& Supply(int n) { return *supplies_.at(static_cast<size_t>(n - 1)); }
    TQtxDigitalInput& DigitalInput(int n) { return *digitalInputs_.at(static_cast<size_t>(n - 1)); }
    TQtxAnalogInput& AnalogInput(int n) { return *analogInputs_.at(static_cast<size_t>(n - 1)); }
    TQtxDigitalOutputGroup& Group(int n) { return *groups_.at(static_cast<size_t>(n - 1)); }
    TQtxAnalogOutput& AnalogOutput(int n) { return *analogOutputs_.at(static_cast<size_t>(n - 1)); }
    TQtxPwmOutput& Pwm(int n) { return *pwms_.at(static_cast<size_t>(n - 1)); }
    TQtxCounter& Counter(int n) { return *counters_.at(static_cast<size_t>(n - 1)); }
    TQtxUsb& Usb(int n) { return *usbPorts_.at(static_cast<size_t>(n - 1)); }
    bool PowerLimited(int supply) const { return powerLimited_.at(static_cast<size_t>(supply - 1)).load(); }
    int32_t ExtInCount() const;
    int32_t ExtOutCount() const;
    std::u16string Description() const;
    const qtx80::TModelTable& Model() const { return model_; }
    // The CAN channel of the members that have one.
    virtual TQtxCanChannel* CanChannel() { return nullptr; }

protected:
    // The I/O objects exist once it returns; the model's constructor opens
    // the link (OpenBoardLink) when its own members exist too, so that the
    // reader thread never reaches a half-built driver.
    TQtx80Family(const qtx80::TModelTable& model, const TQtxDriverCallbacks* callbacks,
                 const TesterConfigEntry* board);
    // The row's link to `board`; without a board entry there is no link.
    void OpenBoardLink(const TesterConfigEntry* board);

    // A command of the given response kind, with the tries when `wait`.
    ThwError_t Send(const qtx80::Packet& packet, TResponse kind, bool wait);
    void Queue(const qtx80::Packet& packet) { QueuePacket(packet.data(), packet.size()); }
    int32_t TimeSinceRunStart() const;
    // An 'm' reply of a sub-command the family does not know: true when
    // the model took it (it is then acknowledged).
    virtual bool OnModelMulti(const uint8_t* packet, int32_t length) { return false; }

private:
    qtx80::Packet ExtensionPacket() const;
    // Stores a supply's setting (45 W rule) and builds its 'a'.
    qtx80::Packet StoreSupplyConfig(int32_t supply, int32_t mv, int32_t currentLimit);
    ThwError_t SetExtensionBits(int32_t group, int32_t firstBit, int32_t lastBit, int32_t value);
    ThwError_t I2c(int32_t channel, qtx80::I2cOperation operation, uint8_t data, bool wait);
    // The report wait of the input operations: 0, kHwAborted or kHwNoReply.
    ThwError_t AwaitReport(TResponse kind, bool fresh);
    int32_t SerialFieldPoll(const uint8_t** packet);
    static void OnUartChange(int32_t code, void* context);

    // Replies (receive thread).
    void OnUartData(const uint8_t* packet, int32_t length);
    void OnInputReport(const uint8_t* packet);
    void OnSupplyReport(const uint8_t* packet);
    bool OnExtensionInputs(const uint8_t* packet, int32_t length);
    bool OnMulti(const uint8_t* packet, int32_t length);
    void OnBoardInfo(const uint8_t* packet, int32_t length);

    const qtx80::TModelTable& model_;
    TQtxSerialChannel uart_{1};
    std::vector<std::unique_ptr<TQtxPowerSupply>> supplies_;
    std::vector<std::unique_ptr<TQtxDigitalInput>> digitalInputs_;
    std::vector<std::unique_ptr<TQtxAnalogInput>> analogInputs_;
    std::vector<std::unique_ptr<TQtxDigitalOutputGroup>> groups_;
    std::vector<std::unique_ptr<TQtxAnalogOutput>> analogOutputs_;
    std::vector<std::unique_ptr<TQtxPwmOutput>> pwms_;
    std::vector<std::unique_ptr<TQtxCounter>> counters_;
    std::vector<std::unique_ptr<TQtxUsb>> usbPorts_;
    std::array<std::atomic<bool>, kSupplies> powerLimited_{};

    // The extension bus: counts, output bytes and the last reported inputs,
    // shared by the executer, the scheduler's polls and the receive thread.
    mutable std::mutex extLock_;
    int32_t extInCount_ = 0;
    std::vector<uint8_t> extOutputs_;
    std::array<uint8_t, qtx80::kMaxExtBytes> extInputs_{};

    std::atomic<uint8_t> i2cResult_{0};
    std::atomic<int32_t> runStart_{0};
    mutable std::mutex descriptionLock_;
    std::u16string description_;

    // Scheduler thread only.
    qtx80::TQtx80PollCycle poll_;
};

}  // namespace calvex
