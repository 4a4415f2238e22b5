// The simulated QTX80, written from the board's command description: every
// numbered command is answered with its sequence number ('o' for most);
// the status, input, supply and extension polls get their reports, an I2C
// command gets its 'm' 1 result. Inputs, supply currents and states, the
// I2C data and the UART data toward the driver are set by the test. The
// idle poll order (j 1, j 2, j 3, h, i, l, ...) is checked as it arrives.
// Programmer packets (first byte 15 or less) go to a pluggable function;
// the UART data and the group outputs are seen by pluggable devices.
// Payloads exclude the frame's checksum byte.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "SimModel.h"

namespace qtxsim {

class Qtx80Model : public SimModel {
public:
    using ProgrammerModel = std::function<std::vector<Bytes>(const Bytes&)>;
    // The device on the UART: the data bytes of each 'g' command.
    using UartDevice = std::function<void(const Bytes&)>;
    // Each digital group output command: group and its whole output word.
    using OutputObserver = std::function<void(uint8_t group, uint16_t word)>;

    std::vector<Bytes> OnPacket(const Bytes& packet) override;

    // ---- What the board reports ----
    void SetDigitalInputs(uint32_t bits);              // bit 0 = input 1
    void SetAnalogInput(int channel, uint16_t mv);     // 1..16
    void SetCounter(int counter, uint32_t value);      // 1..5
    void SetSupply(int supply, int16_t currentMa, bool on, bool overload);
    void SetExtensionInputs(const Bytes& bytes);
    void SetI2cResult(uint8_t result) { i2cResult_.store(result); }
    void SetProgrammerModel(ProgrammerModel model);
    void SetUartDevice(UartDevice device);
    void SetOutputObserver(OutputObserver observer);
    // While set, commands are recorded but not acknowledged (polls still are).
    void SetIgnoreCommands(bool ignore) { ignoreCommands_.store(ignore); }

    // ---- Unsolicited packets for SimBoard::SendPacket ----
    static Bytes UartPacket(const Bytes& data);
    struct BoardInfo {
        uint32_t serial = 0;
        uint8_t hardware = 0;
        uint16_t firmware = 0;
        uint32_t status = 0;
        bool detect = false;
        int16_t supplyMv = 0;
        uint8_t expansion = 0;
        bool coverClosed = false;
        uint8_t sequence = 0;
    };
    static Bytes BoardInfoPacket(const BoardInfo& info);

    // ---- What the board saw ----
    // Polls received out of the idle order, and commands whose length does
    // not fit their letter.
    int PollOrderErrors() const { return pollOrderErrors_.load(); }
    int Malformed() const { return malformed_.load(); }
    int Polls() const { return polls_.load(); }
    // The extension layout last configured by the driver.
    int ExtensionInputCount() const { return extInCount_.load(); }
    Bytes ExtensionOutputs() const;

private:
    Bytes Acknowledge(uint8_t sequence) const { return {'o', sequence}; }
    bool LengthFits(const Bytes& packet) const;
    void CheckPollOrder(const Bytes& packet);
    Bytes InputReport(uint8_t sequence) const;
    Bytes SupplyReport(uint8_t sequence, uint8_t supply) const;
    Bytes ExtensionReport(uint8_t sequence) const;
    std::vector<Bytes> OnMulti(const Bytes& packet);
    void NotifyOutputs(const Bytes& packet);
    void ToUartDevice(const Bytes& packet);

    mutable std::mutex lock_;   // the test's values against the simulator's thread
    uint32_t digital_ = 0;
    std::array<uint16_t, 16> analog_{};
    std::array<uint32_t, 5> counters_{};
    struct Supply {
        int16_t currentMa = 0;
        bool on = false;
        bool overload = false;
    };
    std::array<Supply, 3> supplies_{};
    Bytes extInputs_;
    Bytes extOutputs_;
    ProgrammerModel programmer_;
    UartDevice uartDevice_;
    OutputObserver outputObserver_;

    std::atomic<uint8_t> i2cResult_{0};
    std::atomic<bool> ignoreCommands_{false};
    std::atomic<int> extInCount_{0};
    std::atomic<int> pollOrderErrors_{0};
    std::atomic<int> malformed_{0};
    std::atomic<int> polls_{0};
    int expectedPoll_ = -1;   // simulator's thread only; -1 until the first poll
};

}  // namespace qtxsim
