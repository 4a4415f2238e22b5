// IScriptHardware: the tester hardware as the interpreter and the
// statements see it: the board operations a script drives (each one waits
// for the board's answer where the board gives one) and the facts about
// the board a script reads. The host's TTesterHardware implements it over
// the board driver; the statements never see the driver or the host.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/Reading.h"
#include "base/ResultCodes.h"

namespace calvex {

class TPacketHandler;

class IScriptHardware {
public:
    virtual ~IScriptHardware() = default;

    virtual bool HasDriver() const = 0;
    // Sets (true) or clears the process-wide abort of every board wait.
    virtual void Abort(bool set) = 0;
    virtual int32_t GetModuleId() const = 0;
    virtual int32_t WaitPacketReceived(int32_t channel, uint32_t timeoutMs) = 0;
    virtual int32_t WaitPacketSent(int32_t channel, uint32_t timeoutMs) = 0;

    // ---- Configuration ----
    virtual ThwError_t ConfigSupply(int32_t channel, int32_t mv, int32_t ma) = 0;
    virtual ThwError_t ConfigDigitalGroup(int32_t group, int32_t mv) = 0;
    virtual ThwError_t ConfigPwm(int32_t channel, int32_t hz, int32_t duty) = 0;
    virtual ThwError_t ConfigSerial(int32_t channel, int32_t baud, int32_t parity, int32_t txMode, int32_t rxMode,
                                    int32_t rxThreshold, int32_t rxTimeout, int32_t stxMode, int32_t eolMode) = 0;
    virtual ThwError_t ConfigRs485(int32_t channel, int32_t baud, int32_t parity, int32_t rxThreshold,
                                   int32_t rxTimeout, int32_t eolMode) = 0;
    virtual ThwError_t ConfigCan(int32_t channel, int32_t baud, bool extended) = 0;
    virtual ThwError_t ConfigSpi(int32_t channel, int32_t baud, int32_t clockIdle, int32_t txEdge) = 0;
    virtual ThwError_t ConfigCounter(int32_t channel, int32_t mode, int32_t edge) = 0;
    virtual ThwError_t ConfigProgrammer(int32_t port, const std::u16string& kind, int32_t supply,
                                        const std::array<int32_t, 6>& settings, int32_t mode, bool flag) = 0;
    virtual ThwError_t ConfigExtIo(int32_t in, int32_t out) = 0;

    // ---- Outputs ----
    virtual ThwError_t SetSupply(int32_t channel, bool on) = 0;
    virtual ThwError_t SetDigital(int32_t group, int32_t firstBit, int32_t lastBit, int32_t value) = 0;
    virtual ThwError_t SetAnalog(int32_t channel, int32_t mv) = 0;
    virtual ThwError_t SetPwm(int32_t channel, bool on) = 0;
    virtual ThwError_t SetUsb(int32_t port, bool on) = 0;
    virtual ThwError_t ResetCounter(int32_t channel) = 0;

    // ---- Buses ----
    virtual ThwError_t I2cStart(int32_t channel) = 0;
    virtual ThwError_t I2cStop(int32_t channel) = 0;
    virtual ThwError_t I2cRead(int32_t channel, uint8_t* byte) = 0;
    // A value outside a byte: kHwBadValue, nothing sent.
    virtual ThwError_t I2cWrite(int32_t channel, int32_t value, bool* acknowledged) = 0;
    virtual ThwError_t UartWrite(int32_t channel, const uint8_t* bytes, int32_t length, int32_t timeoutMs) = 0;
    virtual ThwError_t Rs485Write(int32_t channel, const uint8_t* bytes, int32_t length, int32_t timeoutMs) = 0;
    virtual ThwError_t UartRead(int32_t channel, int32_t timeoutMs, uint8_t* buffer, int32_t* count, int32_t size) = 0;
    virtual ThwError_t Rs485Read(int32_t channel, int32_t timeoutMs, uint8_t* buffer, int32_t* count, int32_t size) = 0;
    virtual ThwError_t UartFlushAll() = 0;
    virtual ThwError_t UartFlush(int32_t channel) = 0;
    virtual int32_t UartGetMode(int32_t channel) = 0;
    virtual int32_t Rs485GetMode(int32_t channel) = 0;
    // More than 8 data bytes: kHwBadValue, nothing sent.
    virtual ThwError_t CanSend(int32_t channel, uint32_t id, const uint8_t* data, int32_t length,
                               int32_t timeoutMs) = 0;
    // Copies at most 8 and at most `capacity` bytes; `length` is 0 on failure.
    virtual ThwError_t CanReceive(int32_t channel, int32_t timeoutMs, uint8_t* data, int32_t capacity, int32_t* length,
                                  uint32_t* id) = 0;
    virtual void CanClearStatus(int32_t channel) = 0;
    virtual int32_t CanGetStatus(int32_t channel) = 0;
    virtual ThwError_t SpiTransmit(int32_t channel, const uint8_t* bytes, int32_t length, int32_t timeoutMs) = 0;
    virtual ThwError_t SpiReceive(int32_t channel, const uint8_t** bytes, int32_t* count) = 0;

    // ---- Inputs ----
    // A reading's status travels beside its value: a value may be negative.
    virtual TReading TestSupplyCurrent(int32_t channel, TSample sample) = 0;
    virtual TReading TestDigital(int32_t input, TSample sample) = 0;
    virtual TReading TestAnalog(int32_t channel, TSample sample) = 0;
    virtual TReading TestCounter(int32_t channel, TSample sample) = 0;
    virtual int32_t GetCounterUnit(int32_t channel) = 0;

    // ---- Names, packets and programmers ----
    virtual void ClearMappings() = 0;
    // The board's serial packet definitions; null without a driver.
    virtual TPacketHandler* GetPacketHandler() = 0;
    virtual ThwError_t MapDigitalOut(const std::u16string& name, int32_t group, int32_t bits) = 0;
    virtual ThwError_t MapDigitalIn(const std::u16string& name, int32_t input) = 0;
    virtual ThwError_t MapAnalogOut(const std::u16string& name, int32_t channel) = 0;
    virtual ThwError_t MapAnalogIn(const std::u16string& name, int32_t channel) = 0;
    virtual int32_t GetProgrammerState(int32_t port) = 0;
    // PROGRAM: a production run takes the host's hex file of the slot.
    virtual ThwError_t Program(int32_t slot, std::u16string& fileName, bool production) = 0;

    // ---- Facts that answer without a driver ----
    virtual std::u16string GetBoardName() = 0;
    virtual int32_t GetProgrammerPortCount() = 0;
    virtual int32_t GetFirmwareVersion(int32_t board) = 0;
    virtual int32_t GetSerialNumber(int32_t board) = 0;
    virtual int32_t GetHardwareVersion(int32_t board) = 0;
    virtual int32_t GetExpansionBoardId() = 0;
    // Board 0 answers the state last reported by the driver.
    virtual int32_t GetBoardDetect(int32_t board) = 0;
    virtual int32_t GetConnected(int32_t board) = 0;
};

}  // namespace calvex
