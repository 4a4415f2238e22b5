// TQtx60: the driver of the QTX60 controller board (board-type codes 3 and
// 4), the smaller sibling of the QTX80 on the same lettered commands:
// 2 supplies, 5 digital output groups (4 x 4 bits, 1 x 8), 20 digital and
// 8 analog inputs, 8 analog outputs, one UART, 2 programmer ports and the
// extension bus. No PWM, counter or I2C operations. Its link is always the
// FTDI USB device. A reading that waits for fresh data first waits for a
// supply switch still in flight, so that it sees the switched supply.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/QtxDriver.h"
#include "io/QtxChannels.h"
#include "io/QtxInputs.h"
#include "io/QtxOutputs.h"
#include "io/QtxPowerSupply.h"
#include "qtx80/Qtx80PollCycle.h"
#include "qtx80/Qtx80Protocol.h"

namespace calvex {

inline constexpr char16_t kQtx60BoardName[] = u"QTX60";
// A QTX60 board that reports board type 3 is the older board of that name.
inline constexpr char16_t kQtx60Type3Name[] = u"QTX50";

class TQtx60 : public TQtxDriver {
public:
    static constexpr int32_t kInitialBoardType = 4;
    static constexpr int32_t kType3Board = 3;
    static constexpr int kSupplies = 2;
    static constexpr int kDigitalInputs = 20;
    static constexpr int kAnalogInputs = 8;
    static constexpr int kGroups = 5;
    static constexpr int kAnalogOutputs = 8;
    static constexpr int kBaud = 76800;
    static constexpr int32_t kPollIntervalMs = 40;
    static constexpr int32_t kReportTimeoutMs = 1000;
    static constexpr int32_t kMinSupplyMv = 1240;
    static constexpr int32_t kMaxSupplyMv = 15000;
    static constexpr int32_t kMaxSupplyMa = 3000;
    // A request of this many watts or more is cut to kLimitedWatts.
    static constexpr int32_t kPowerLimitWatts = 46;
    static constexpr int32_t kLimitedWatts = 45;
    static constexpr int32_t kMaxAnalogMv = 15000;

    // Opens the FTDI USB device named by `board`; without a board entry
    // there is no link.
    TQtx60(const TQtxDriverCallbacks* callbacks, const TesterConfigEntry* board);
    ~TQtx60() override;

    void BeginRun(int32_t startTick) override;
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
    int32_t TestSupplyCurrent(int32_t supply, bool fresh) override;
    int32_t TestDigital(int32_t input, bool fresh) override;
    int32_t TestAnalog(int32_t channel, bool fresh) override;
    void ClearMappings() override;
    ThwError_t MapDigitalOut(int32_t group, int32_t bit, const std::u16string& name) override;
    ThwError_t MapDigitalIn(int32_t input, const std::u16string& name) override;
    ThwError_t MapAnalogOut(int32_t channel, const std::u16string& name) override;
    ThwError_t MapAnalogIn(int32_t channel, const std::u16string& name) override;
    int32_t GetPollInterval() override { return kPollIntervalMs; }
    int32_t GetNextPacket(const uint8_t** packet) override;
    void DispatchReply(const uint8_t* packet, int32_t length) override;
    ThwError_t UpdateFirmware(int32_t) override { return kHwOk; }
    std::u16string GetBoardName() override;
    int32_t GetAnalogInputCount() override { return kAnalogInputs; }
    int32_t GetAnalogOutputCount() override { return kAnalogOutputs; }
    int32_t GetDigitalInputCount() override { return kDigitalInputs; }
    int32_t GetDigitalGroupCount() override { return kGroups; }
    int32_t GetGroupBitCount(int32_t group) override;
    int32_t GetSupplyCount() override { return kSupplies; }
    int32_t GetCounterCount() override { return 1; }
    int32_t GetProgrammerPortCount() override { return 2; }
    int32_t GetUartBufferSize() override { return qtx80::kMaxUartData; }
    ThwError_t UartWrite(int32_t channel, const uint8_t* bytes, int32_t length, int32_t timeoutMs) override;
    bool UartIsEolByte(int32_t channel, uint8_t byte) override { return uart_.IsRxEolByte(byte); }
    int32_t GetUartEolMode(int32_t channel) override { return uart_.EolMode(); }

    // ---- The board's I/O objects and state, for the window and the tests ----
    TQtxSerialChannel& Uart() { return uart_; }
    TQtxPowerSupply& Supply(int n) { return *supplies_.at(static_cast<size_t>(n - 1)); }
    TQtxDigitalInput& DigitalInput(int n) { return *digitalInputs_.at(static_cast<size_t>(n - 1)); }
    TQtxAnalogInput& AnalogInput(int n) { return *analogInputs_.at(static_cast<size_t>(n - 1)); }
    TQtxDigitalOutputGroup& Group(int n) { return *groups_.at(static_cast<size_t>(n - 1)); }
    TQtxAnalogOutput& AnalogOutput(int n) { return *analogOutputs_.at(static_cast<size_t>(n - 1)); }
    bool PowerLimited(int supply) const { return powerLimited_.at(static_cast<size_t>(supply - 1)).load(); }
    int32_t ExtInCount() const;
    // The window's supply "Set": the power rule applies and the setting is
    // stored; queued, never awaited, no range checks.
    void HandSupplyConfig(int32_t supply, int32_t mv, int32_t currentLimitMa);
    // True once after each BeginRun: the window clears its traffic log.
    bool TakeClearLog() { return clearLog_.exchange(false); }
    int32_t ExtOutCount() const;

private:
    ThwError_t Send(const qtx80::Packet& packet, TResponse kind, bool wait);
    void Queue(const qtx80::Packet& packet) { QueuePacket(packet.data(), packet.size()); }
    qtx80::Packet ExtensionPacket() const;
    ThwError_t SetExtensionBits(int32_t group, int32_t firstBit, int32_t lastBit, int32_t value);
    // A fresh reading: the supply switch in flight, then the report.
    ThwError_t AwaitReport(TResponse kind, bool fresh);
    int32_t SerialFieldPoll(const uint8_t** packet);
    int32_t TimeSinceRunStart() const;
    qtx80::Packet StoreSupplyConfig(int32_t supply, int32_t mv, int32_t currentLimit);
    static void OnUartChange(int32_t code, void* context);

    // Replies (receive thread).
    void OnUartData(const uint8_t* packet, int32_t length);
    void OnInputReport(const uint8_t* packet);
    void OnSupplyReport(const uint8_t* packet);
    void OnExtensionInputs(const uint8_t* packet, int32_t length);
    void OnBoardInfo(const uint8_t* packet);

    TQtxSerialChannel uart_{1};
    std::vector<std::unique_ptr<TQtxPowerSupply>> supplies_;
    std::vector<std::unique_ptr<TQtxDigitalInput>> digitalInputs_;
    std::vector<std::unique_ptr<TQtxAnalogInput>> analogInputs_;
    std::vector<std::unique_ptr<TQtxDigitalOutputGroup>> groups_;
    std::vector<std::unique_ptr<TQtxAnalogOutput>> analogOutputs_;
    std::array<std::atomic<bool>, kSupplies> powerLimited_{};

    mutable std::mutex extLock_;
    int32_t extInCount_ = 0;
    std::vector<uint8_t> extOutputs_;
    std::array<uint8_t, qtx80::kMaxExtBytes> extInputs_{};

    std::atomic<int32_t> runStart_{0};
    std::atomic<bool> clearLog_{false};

    // Scheduler thread only.
    qtx80::TQtx80PollCycle poll_{false, kSupplies};
};

}  // namespace calvex
