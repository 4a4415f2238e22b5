// The simulated Jigbox cards (QTX21, QTX22, QTX23), written from the cards'
// command description: numbered commands that wait ('a' 'b' 'c' 'f' 'g',
// 'm' 11 to 14) are answered with 'o' and their sequence number, an I2C
// command ('m' 5) only with its 'm' 1 result; 'd' 'e' 'k' and the reset
// packet get no answer; the polls get their reports ('j' 1, 'i'). The
// supply is on from an acknowledged 'f' on until 'f' off or the reset
// packet; while on, its report says so and carries the current the unit
// under test draws. When the card information ('m' 0) is sent is a choice
// of the test: once with the first reply, in answer to each 'h', or never
// ('h' is then acknowledged with 'o'). Payloads exclude the frame's
// checksum byte.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "I2cBus.h"
#include "SimModel.h"

namespace qtxsim {

class CardModel : public SimModel {
public:
    enum class InfoMode { Once, OnStatusPoll, Never };

    // `card`: 1 QTX21, 2 QTX22, 3 QTX23.
    explicit CardModel(int card, InfoMode mode = InfoMode::OnStatusPoll);
    std::vector<Bytes> OnPacket(const Bytes& packet) override;

    // ---- What the card reports ----
    void SetDigitalInputs(uint8_t bits);          // bit 0 = the first input
    void SetAnalogInput(int index, uint16_t mv);  // from 0
    // The current the unit under test draws while the supply is on.
    void SetLoad(int16_t currentMa);
    void SetI2cResult(uint8_t result) { i2c_.SetResult(result); }
    I2cBus& I2c() { return i2c_; }
    struct Info {
        uint8_t hardware = 1;
        uint32_t serial = 0;
        uint16_t firmware = 0x0100;
        bool detect = false;
    };
    void SetInfo(const Info& info);
    // What the identification frame says besides the card's type and serial.
    void SetLocation(const std::string& location);
    // 0xFE, the board-type code (8 to 10) at 2, the serial number at 4 to 7
    // (little-endian), the location from 8 (NUL-terminated, at most 31).
    Bytes Identification() const override;
    static constexpr int kIdentificationPeriodMs = 100;
    // While set, commands are recorded but not answered (polls still are).
    void SetIgnoreCommands(bool ignore) { ignoreCommands_.store(ignore); }

    // ---- Unsolicited packets for SimBoard::SendPacket ----
    Bytes InfoPacket(uint8_t sequence) const;
    static Bytes UartPacket(const Bytes& data);
    static Bytes Rs485Packet(const Bytes& data);
    static Bytes CanPacket(uint8_t sequence, uint32_t identifier, const Bytes& data, uint8_t length);

    // ---- What the card saw ----
    int Malformed() const { return malformed_.load(); }
    int Resets() const { return resets_.load(); }
    int Polls() const { return polls_.load(); }
    bool SupplyOn() const;

private:
    bool LengthFits(const Bytes& packet) const;
    Bytes InputReport(uint8_t sequence) const;
    Bytes SupplyReport(uint8_t sequence) const;
    std::vector<Bytes> OnMulti(const Bytes& packet);
    std::vector<Bytes> WithInfoOnce(std::vector<Bytes> replies);
    void SwitchSupply(bool on);

    const int card_;
    const InfoMode mode_;
    mutable std::mutex lock_;
    uint8_t digital_ = 0;
    std::array<uint16_t, 8> analog_{};
    int16_t loadMa_ = 0;
    bool supplyOn_ = false;
    Info info_;
    std::string location_;
    bool infoSent_ = false;  // simulator's thread only
    I2cBus i2c_;
    std::atomic<bool> ignoreCommands_{false};
    std::atomic<int> malformed_{0};
    std::atomic<int> resets_{0};
    std::atomic<int> polls_{0};
};

}  // namespace qtxsim
