// A simulated LPC2000 device behind the UART of the simulated board, in
// its serial boot loader: synchronisation, echo, version and part id,
// unlock, prepare, erase, RAM transfer of uuencoded lines with their
// checksums, copy to flash. It enters the boot loader when its reset input
// is released while boot-select is high, and runs otherwise. Output goes
// back through a sender, from a thread of its own so that a reply can
// come late. Faults: silence, late or short replies, a wrong part id, a
// flipped cell, RESEND for a checksum, a slow "C".
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SimFrame.h"

namespace qtxsim {

class LpcIspModel {
public:
    // Device output, at most 64 bytes at a time.
    using Sender = std::function<void(const Bytes&)>;

    // `sectorSizes`: the flash sectors in order.
    LpcIspModel(uint32_t partId, std::vector<uint32_t> sectorSizes, Sender sender);
    ~LpcIspModel();
    LpcIspModel(const LpcIspModel&) = delete;
    LpcIspModel& operator=(const LpcIspModel&) = delete;

    // Bytes the board's UART sent to the device.
    void OnUartData(const Bytes& data);
    // The board's output pins wired to reset and boot-select.
    void OnPins(bool reset, bool bootSelect);

    // ---- Faults ----
    void SetSilent(bool silent);
    void SetPartId(uint32_t id);
    void DelayReplies(int ms);       // every reply
    void DelayCopy(int ms);          // the answer to "C"
    void ShortenSync(bool shorten);  // "Synchronized" cut short
    void ResendChecksum(int which);  // the which-th checksum (1-based) gets RESEND
    void FlipCell(uint32_t address, uint8_t mask);

    // ---- What it holds and saw ----
    uint8_t Flash(uint32_t address) const;
    bool InBootLoader() const;
    int Resets() const;  // reset releases seen
    bool WaitForResets(int count, int ms) const;
    int BootEntries() const;                    // releases with boot-select high
    bool Running() const;                       // released with boot-select low
    std::vector<std::string> Lines() const;     // command lines received
    std::vector<std::string> Crystals() const;  // crystal frequency lines received, as sent
    int ChecksumExchanges() const;

private:
    enum class State { Off, AwaitQuestion, AwaitSyncWord, AwaitCrystal, Commands, Data, Running };
    void Line(const std::string& line);
    void Command(const std::string& line);
    void DataLine(const std::string& line);
    void Checksum(const std::string& line);
    void Reply(const std::string& text, int extraDelayMs = 0);
    int SectorOf(uint32_t address) const;
    void Output();

    std::vector<std::string> crystals_;  // under lock_

    mutable std::mutex lock_;
    std::condition_variable wake_;
    mutable std::condition_variable pinsChanged_;
    struct Pending {
        std::chrono::steady_clock::time_point due;
        Bytes bytes;
    };
    std::deque<Pending> out_;
    bool stop_ = false;
    std::thread outputThread_;
    Sender sender_;

    std::vector<uint32_t> sectorStarts_, sectorSizes_;
    std::vector<uint8_t> flash_;
    std::vector<uint8_t> ram_;
    std::vector<bool> prepared_;
    State state_ = State::Off;
    bool echo_ = true;
    bool unlocked_ = false;
    bool resetPin_ = false, bootPin_ = false;
    std::string partial_;
    // RAM transfer in progress.
    uint32_t ramAddress_ = 0;
    uint32_t ramRemaining_ = 0;
    uint32_t ramOffset_ = 0;
    int linesSinceChecksum_ = 0;
    uint32_t lineSum_ = 0;
    bool awaitingChecksum_ = false;
    std::vector<uint8_t> pendingBytes_;

    uint32_t partId_;
    bool silent_ = false;
    int delayMs_ = 0, copyDelayMs_ = 0;
    bool shortSync_ = false;
    int resendAt_ = 0, checksums_ = 0;
    std::vector<std::pair<uint32_t, uint8_t>> flips_;
    int resets_ = 0, bootEntries_ = 0;
    std::vector<std::string> lines_;
};

}  // namespace qtxsim
