// The simulated QTX80, written from the board's command description: every
// numbered command is answered with its sequence number ('o' for most);
// the status, input, supply and extension polls get their reports, an I2C
// command gets its 'm' 1 result. Inputs, supply currents and states, the
// board's status, the I2C data and the UART data toward the driver are set
// by the test. The idle poll order (j 1, j 2, j 3, h, i, l, ...) is checked
// as it arrives. Programmer packets (first byte 15 or less) go to a
// pluggable function; the UART data and the group outputs are seen by
// pluggable devices. Payloads exclude the frame's checksum byte.
//
// The other members of the family derive from it: they change the lengths
// of some commands, the layouts of some replies, and add polls and
// commands. Unsolicited 'm' replies the test queues take the place and the
// sequence number of the next idle poll's reply, so the driver sees no
// sequence gap.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "CounterBank.h"
#include "I2cBus.h"
#include "SimModel.h"

namespace qtxsim {

// Little-endian fields of the family's packets.
void PutWord(Bytes& p, size_t at, uint16_t v);
void PutLong(Bytes& p, size_t at, uint32_t v);

class Qtx80Model : public SimModel {
public:
    using ProgrammerModel = std::function<std::vector<Bytes>(const Bytes&)>;
    // The device on the UART: the data bytes of each 'g' command.
    using UartDevice = std::function<void(const Bytes&)>;
    // Each digital group output command: group and its whole output word.
    using OutputObserver = std::function<void(uint8_t group, uint16_t word)>;

    Qtx80Model();
    std::vector<Bytes> OnPacket(const Bytes& packet) override;

    // ---- What the board reports ----
    void SetDigitalInputs(uint32_t bits);              // bit 0 = input 1
    void SetAnalogInput(int channel, uint16_t mv);     // 1..16
    void SetCounter(int counter, uint32_t value) { counters_.Set(counter, value); }  // 1..5
    CounterBank& Counters() { return counters_; }
    void SetSupply(int supply, int16_t currentMa, bool on, bool overload);
    void SetExtensionInputs(const Bytes& bytes);
    void SetI2cResult(uint8_t result) { i2c_.SetResult(result); }
    I2cBus& I2c() { return i2c_; }
    void SetProgrammerModel(ProgrammerModel model);
    // Replacing a hook waits for a call of the old one in progress, so that
    // what the old one reaches may go once these return.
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
    // The QTX80's layout of the board information ('m' 0).
    static Bytes BoardInfoPacket(const BoardInfo& info);

    // ---- The board's own state, reported by 'h' and 'm' 0 alike ----
    // The status is one byte wide in 'h': it stays at most 255.
    void SetBoardState(const BoardInfo& info);
    // Queues an 'm' 0 with the board's state for the next idle poll.
    void ReportBoardInfo();
    // An 'm' reply (sequence byte at 2 filled in) for the next idle poll.
    void QueueUnsolicited(Bytes packet);
    // The expansion board's identity ('m' 3), for the members that report it.
    void QueueExpansionId(int16_t id);

    // ---- What the board saw ----
    // Polls received out of the idle order, and commands whose length does
    // not fit their letter.
    int PollOrderErrors() const { return pollOrderErrors_.load(); }
    int Malformed() const { return malformed_.load(); }
    int Polls() const { return polls_.load(); }
    // Idle poll replies given up for a queued unsolicited one.
    int UnsolicitedSent() const { return unsolicitedSent_.load(); }
    // The extension layout last configured by the driver.
    int ExtensionInputCount() const { return extInCount_.load(); }
    Bytes ExtensionOutputs() const;
    // The members with USB ports: the state last switched ('m' 8), -1 never.
    int UsbState(int port) const;

protected:
    // A poll of the idle cycle: its letter and, for 'j' the supply, for
    // 'm' the sub-command.
    struct PollStep {
        uint8_t letter;
        uint8_t detail;
    };
    explicit Qtx80Model(std::vector<PollStep> pollOrder);

    static Bytes Acknowledge(uint8_t sequence) { return {'o', sequence}; }
    // The command's length from letter to checksum fits its letter.
    virtual bool LengthFits(const Bytes& packet) const;
    virtual Bytes SupplyReport(uint8_t sequence, uint8_t supply) const;
    virtual Bytes BoardInfoReply(const BoardInfo& info) const { return BoardInfoPacket(info); }
    // The 'm' commands; an idle 'm' poll goes through IdleReply first.
    virtual std::vector<Bytes> OnMulti(const Bytes& packet);
    // The reply to an idle poll, or a queued unsolicited reply in its place.
    Bytes IdleReply(const Bytes& poll, Bytes reply);
    bool IgnoringCommands() const { return ignoreCommands_.load(); }
    // 'm' 8 on the members with USB ports: recorded, answered by 'o' only.
    std::vector<Bytes> OnUsbSwitch(const Bytes& packet);
    // True for a poll of the idle cycle, counted and checked against its
    // order.
    bool CheckPollOrder(const Bytes& packet);

    mutable std::mutex lock_;   // the test's values against the simulator's thread

private:
    Bytes InputReport(uint8_t sequence) const;
    Bytes StatusReport(uint8_t sequence) const;
    Bytes ExtensionReport(uint8_t sequence) const;
    void NotifyOutputs(const Bytes& packet);
    void SwitchSupply(uint8_t supply, bool on);
    void ToUartDevice(const Bytes& packet);
    std::mutex hookCallLock_;  // held while the UART device or the output observer runs

    const std::vector<PollStep> pollOrder_;
    uint32_t digital_ = 0;
    std::array<uint16_t, 16> analog_{};
    struct Supply {
        int16_t currentMa = 0;
        bool on = false;
        bool overload = false;
    };
    std::array<Supply, 3> supplies_{};
    Bytes extInputs_;
    Bytes extOutputs_;
    ProgrammerModel programmer_;
    BoardInfo state_;
    std::array<int, 3> usb_{-1, -1, -1};
    std::deque<Bytes> unsolicited_;
    UartDevice uartDevice_;
    OutputObserver outputObserver_;

    CounterBank counters_;
    I2cBus i2c_;
    std::atomic<bool> ignoreCommands_{false};
    std::atomic<int> extInCount_{0};
    std::atomic<int> pollOrderErrors_{0};
    std::atomic<int> malformed_{0};
    std::atomic<int> polls_{0};
    std::atomic<int> unsolicitedSent_{0};
    int expectedPoll_ = -1;   // simulator's thread only; -1 until the first poll
};

// Firmware version, status, board detect, the board's supply, expansion
// field and cover at bytes 10 to 24, alike in every member's 'm' 0.
void PutStatusBody(Bytes& p, const Qtx80Model::BoardInfo& info);

}  // namespace qtxsim
