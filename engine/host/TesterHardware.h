// TTesterHardware: the engine's one gateway to the controller board. It
// creates the board driver from the first configuration entry's board-type
// code (probing the board when the code is 0), hands the driver the
// callback record through which the driver's threads report to the
// executer, and forwards the statements' operations to the driver.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "base/QtxDriver.h"
#include "base/StatusPublisher.h"
#include "host/HardwareListener.h"
#include "interpreter/ScriptHardware.h"
#include "platform/Event.h"

namespace calvex {

class TTesterHardware final : public IScriptHardware {
public:
    // `configuration` (may be null: code 0 without a probe) is the host's
    // array; a probed code is written into its first entry. `fixture` is
    // for the fixture driver, which is not built yet.
    // `owner`: the host's widget the driver's window may show its controls in.
    TTesterHardware(IHardwareListener& listener, TesterConfigEntry* configuration, bool fixture, void* owner = nullptr);
    ~TTesterHardware() override;
    TTesterHardware(const TTesterHardware&) = delete;
    TTesterHardware& operator=(const TTesterHardware&) = delete;

    bool HasDriver() const override { return driver_ != nullptr; }
    bool IsStandalone() const { return standalone_; }
    TQtxDriver* Driver() const { return driver_.get(); }

    // ---- Own operations ----
    void Abort(bool set) override;
    int32_t SetModuleId(int32_t id);
    int32_t GetModuleId() const override { return moduleId_.load(); }
    int32_t WaitPacketReceived(int32_t channel, uint32_t timeoutMs) override;
    int32_t WaitPacketSent(int32_t channel, uint32_t timeoutMs) override;

    // ---- Forwarded to the driver; waited ones pass the wait flag ----
    void ShowBoard();
    void ClearHexFiles() { driver_->ClearHexFiles(); }
    std::u16string GetHexFileName(int32_t slot) { return driver_->GetHexFile(slot); }
    void BeginRun(uint32_t startTick) { driver_->BeginRun(static_cast<int32_t>(startTick)); }
    ThwError_t SetRunState(int32_t state) { return driver_->SetRunState(state); }
    ThwError_t ResetBoard() { return driver_->ResetBoard(); }
    // The automatic serial-field packet goes out only from a run's opening
    // to its closing, which comes before the run's end reset.
    void OpenRun() { driver_->OpenRun(); }
    void CloseRun() { driver_->CloseRun(); }
    void ForgetAnswers() { driver_->ForgetAnswers(); }
    // A test starts with the RS485 line and the CAN queue empty, as with the
    // UART rings: what came before it is no answer of its unit.
    ThwError_t Rs485FlushAll() { return driver_->Rs485FlushAll(); }
    ThwError_t CanFlushAll() { return driver_->CanFlushAll(); }
    // The verdict's check: every board answered after the run's last
    // stimulus (the driver names a head that did not).
    bool ConfirmAnswered() { return !driver_ || driver_->ConfirmAnswered(); }
    // Every test's check: no board's told loss stands.
    bool ConfirmNotLost() { return !driver_ || driver_->ConfirmNotLost(); }
    ThwError_t ConfigSupply(int32_t channel, int32_t mv, int32_t ma) override {
        return driver_->ConfigSupply(channel, mv, ma, true);
    }
    ThwError_t ConfigDigitalGroup(int32_t group, int32_t mv) override {
        return driver_->ConfigDigitalGroup(group, mv, true);
    }
    ThwError_t ConfigPwm(int32_t channel, int32_t hz, int32_t duty) override {
        return driver_->ConfigPwm(channel, hz, duty, true);
    }
    ThwError_t ConfigSerial(int32_t channel, int32_t baud, int32_t parity, int32_t txMode, int32_t rxMode,
                            int32_t rxThreshold, int32_t rxTimeout, int32_t stxMode, int32_t eolMode) override {
        return driver_->ConfigSerial(channel, baud, parity, txMode, rxMode, rxThreshold, rxTimeout, stxMode, eolMode, true);
    }
    ThwError_t ConfigRs485(int32_t channel, int32_t baud, int32_t parity, int32_t rxThreshold, int32_t rxTimeout,
                           int32_t eolMode) override {
        return driver_->ConfigRs485(channel, baud, parity, rxThreshold, rxTimeout, eolMode, true);
    }
    ThwError_t ConfigCan(int32_t channel, int32_t baud, bool extended) override {
        return driver_->ConfigCan(channel, baud, extended, true);
    }
    ThwError_t ConfigSpi(int32_t channel, int32_t baud, int32_t clockIdle, int32_t txEdge) override {
        return driver_->ConfigSpi(channel, baud, clockIdle, txEdge, true);
    }
    ThwError_t ConfigCounter(int32_t channel, int32_t mode, int32_t edge) override {
        return driver_->ConfigCounter(channel, mode, edge, true);
    }
    ThwError_t ConfigProgrammer(int32_t port, const std::u16string& kind, int32_t supply,
                                const std::array<int32_t, 6>& settings, int32_t mode, bool flag) override {
        return driver_->ConfigProgrammer(port, kind, supply, settings, mode, flag, true);
    }
    ThwError_t ConfigExtIo(int32_t in, int32_t out) override { return driver_->ConfigExtIo(in, out, true); }
    ThwError_t SetSupply(int32_t channel, bool on) override { return driver_->SetSupply(channel, on, true); }
    ThwError_t SetDigital(int32_t group, int32_t firstBit, int32_t lastBit, int32_t value) override {
        return driver_->SetDigital(group, firstBit, lastBit, value, true);
    }
    ThwError_t SetAnalog(int32_t channel, int32_t mv) override { return driver_->SetAnalog(channel, mv, true); }
    ThwError_t SetPwm(int32_t channel, bool on) override { return driver_->SetPwm(channel, on, true); }
    ThwError_t SetUsb(int32_t port, bool on) override { return driver_->SetUsb(port, on, true); }
    ThwError_t ResetCounter(int32_t channel) override { return driver_->ResetCounter(channel, true); }
    ThwError_t I2cStart(int32_t channel) override { return driver_->I2cStart(channel, true); }
    ThwError_t I2cStop(int32_t channel) override { return driver_->I2cStop(channel, true); }
    ThwError_t I2cRead(int32_t channel, uint8_t* byte) override { return driver_->I2cRead(channel, byte, true); }
    // A value outside a byte: kHwBadValue, nothing sent.
    ThwError_t I2cWrite(int32_t channel, int32_t value, bool* acknowledged) override;
    ThwError_t UartWrite(int32_t channel, const uint8_t* bytes, int32_t length, int32_t timeoutMs) override {
        return driver_->UartWrite(channel, bytes, length, timeoutMs);
    }
    ThwError_t Rs485Write(int32_t channel, const uint8_t* bytes, int32_t length, int32_t timeoutMs) override {
        return driver_->Rs485Write(channel, bytes, length, timeoutMs);
    }
    ThwError_t UartRead(int32_t channel, int32_t timeoutMs, uint8_t* buffer, int32_t* count, int32_t size) override {
        return driver_->UartRead(channel, timeoutMs, buffer, count, size);
    }
    ThwError_t Rs485Read(int32_t channel, int32_t timeoutMs, uint8_t* buffer, int32_t* count, int32_t size) override {
        return driver_->Rs485Read(channel, timeoutMs, buffer, count, size);
    }
    ThwError_t UartFlushAll() override { return driver_->UartFlushAll(); }
    ThwError_t UartFlush(int32_t channel) override { return driver_->UartFlush(channel); }
    int32_t UartGetMode(int32_t channel) override { return driver_->GetUartEolMode(channel); }
    int32_t Rs485GetMode(int32_t channel) override { return driver_->GetRs485EolMode(channel); }
    // More than 8 data bytes: kHwBadValue, nothing sent.
    ThwError_t CanSend(int32_t channel, uint32_t id, const uint8_t* data, int32_t length, int32_t timeoutMs) override;
    // Copies at most 8 and at most `capacity` bytes; `length` is 0 on failure.
    ThwError_t CanReceive(int32_t channel, int32_t timeoutMs, uint8_t* data, int32_t capacity, int32_t* length,
                          uint32_t* id) override;
    void CanClearStatus(int32_t channel) override { driver_->ClearCanStatus(channel); }
    int32_t CanGetStatus(int32_t channel) override { return driver_->GetCanStatus(channel); }
    ThwError_t SpiTransmit(int32_t channel, const uint8_t* bytes, int32_t length, int32_t timeoutMs) override {
        return driver_->SpiTransmit(channel, bytes, length, timeoutMs);
    }
    ThwError_t SpiReceive(int32_t channel, const uint8_t** bytes, int32_t* count) override {
        return driver_->SpiReceive(channel, bytes, count);
    }
    TReading TestSupplyCurrent(int32_t channel, TSample sample) override {
        return driver_->TestSupplyCurrent(channel, sample);
    }
    TReading TestDigital(int32_t input, TSample sample) override { return driver_->TestDigital(input, sample); }
    TReading TestAnalog(int32_t channel, TSample sample) override { return driver_->TestAnalog(channel, sample); }
    TReading TestCounter(int32_t channel, TSample sample) override { return driver_->TestCounter(channel, sample); }
    int32_t GetCounterUnit(int32_t channel) override { return driver_->GetCounterUnit(channel); }
    void ClearMappings() override { driver_->ClearMappings(); }
    // The board's serial packet definitions; null without a driver.
    TPacketHandler* GetPacketHandler() override { return driver_ ? driver_->GetSerialFieldHandler() : nullptr; }
    ThwError_t MapDigitalOut(const std::u16string& name, int32_t group, int32_t bits) override {
        return driver_->MapDigitalOut(group, bits, name);
    }
    ThwError_t MapDigitalIn(const std::u16string& name, int32_t input) override {
        return driver_->MapDigitalIn(input, name);
    }
    ThwError_t MapAnalogOut(const std::u16string& name, int32_t channel) override {
        return driver_->MapAnalogOut(channel, name);
    }
    ThwError_t MapAnalogIn(const std::u16string& name, int32_t channel) override {
        return driver_->MapAnalogIn(channel, name);
    }
    ThwError_t UpdateFirmware(int32_t board) { return driver_->UpdateFirmware(board); }
    int32_t GetProgrammerState(int32_t port) override { return driver_->GetProgrammerState(port); }
    // PROGRAM: a production run takes the host's hex file of the slot.
    ThwError_t Program(int32_t slot, std::u16string& fileName, bool production) override {
        return driver_->Program(slot, fileName, production);
    }

    // ---- Getters that answer without a driver ----
    std::u16string GetBoardName() override;
    int32_t GetProgrammerPortCount() override;
    int32_t GetFirmwareVersion(int32_t board) override;
    int32_t GetSerialNumber(int32_t board) override;
    int32_t GetHardwareVersion(int32_t board) override;
    int32_t GetExpansionBoardId() override;
    // Board 0 answers the state last reported by the driver's callback.
    int32_t GetBoardDetect(int32_t board) override;
    int32_t GetConnected(int32_t board) override;

    // ---- The driver's callback entries (driver threads) ----
    void OnModuleIdChanged(int32_t moduleId);
    void OnBoardDetect(bool placed);
    void OnFirmwareInfo(int32_t boardKind, int32_t boardVariant, int32_t firmware);
    void OnCoverState(int32_t state);
    void OnInterrupted(TInterruption what, std::u16string_view head);
    void OnPacketReceived() { received_.Set(); }
    void OnPacketSent() { sent_.Set(); }

    const TQtxDriverCallbacks& Callbacks() const { return callbacks_; }

private:
    // What the executer is told of the board, posted in the order it changed.
    struct TStatus {
        int32_t connected = 0, moduleId = 0, placed = 0, cover = 0;
        std::u16string boardName;
        int32_t serial = -1, firmware = 0;
    };

    void FillCallbacks();
    void OnStatusRecord(bool connected, int32_t moduleId, bool placed, int32_t cover, std::u16string_view name,
                        int32_t serial, int32_t firmware);
    // Driver threads: they may report while the driver's constructor is
    // still running, so they reach it only once it is published.
    void ReportStatus(int32_t firmware);
    int32_t PublishedFirmware() const;
    int32_t WaitPacket(platform::Event& event, int32_t channel, uint32_t timeoutMs);

    IHardwareListener& listener_;
    platform::Event abort_{false, false};
    platform::Event received_{false, false};
    platform::Event sent_{false, false};
    TQtxDriverCallbacks callbacks_;
    std::unique_ptr<TQtxDriver> driver_;
    std::atomic<TQtxDriver*> published_{nullptr};
    std::atomic<int32_t> moduleId_{0};
    std::atomic<bool> placed_{false};
    std::atomic<int32_t> cover_{0};
    // The link state the driver's scheduler reported last: connected only
    // once the board answered.
    std::atomic<bool> connected_{false};
    // A report made of the parts above reads them under the publisher's
    // lock, where the status record changes `connected_`.
    TStatusPublisher<TStatus> status_{[this](const TStatus& s) {
        listener_.ReportStatus(s.connected, s.moduleId, s.placed, s.cover, s.boardName, s.serial, s.firmware);
    }};
    bool standalone_ = false;
};

}  // namespace calvex
