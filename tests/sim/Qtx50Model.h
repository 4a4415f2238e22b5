// The simulated QTX50, written from the board's command description: no
// sequence numbers; 'V' (check byte 0xAA) is answered with the 12-byte
// status, 'T' with the 25-byte input reply, 'Q' 'S' 'U' 'R' with '[', the
// extension packet '\' (its bytes summing to 0) with the extension inputs
// and '['. The check bytes the driver sends as 0 are not looked at. The
// test sets what the board reports (a load on a supply reports its current
// while the supply is switched on; wired back, the inputs follow the
// outputs), can withhold '[' (all or one packet kind's) or the readings, and reads back what the board
// was told. Payloads are frames without a link checksum.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "SimModel.h"

namespace qtxsim {

class Qtx50Model : public SimModel {
public:
    std::vector<Bytes> OnPacket(const Bytes& packet) override;
    // Its replies carry no number: it answers each packet as it comes.
    bool AnswersInOrder() const override { return true; }

    // ---- What the board reports ----
    void SetDigitalInputs(uint32_t bits);           // bit 0 = input 1
    void SetAnalogInput(int channel, int16_t mv);   // 1..8
    void SetSupplyCurrent(int supply, int16_t ma);  // 1..2
    // While supply `supply` is on, it reports `ma` in place of the above.
    void SetLoad(int supply, int16_t ma);
    // While set, inputs 1..8 read group 5's outputs, inputs 9..16 the first
    // extension output byte, each analog input its analog output and the
    // extension inputs the extension outputs.
    void WireOutputsBack(bool wired) { wiredBack_.store(wired); }
    struct Status {
        uint8_t status = 0;
        bool detect = false;
        uint16_t firmware = 0;
        int16_t boardMv = 24000;
    };
    void SetStatus(const Status& status);
    void SetExtensionInputs(const Bytes& bytes);
    // While set, '[' is not sent.
    void WithholdAcks(bool withhold) { withholdAcks_.store(withhold); }
    // While set (0: none), '[' is not sent for packets beginning `letter`;
    // the others are acknowledged.
    void WithholdAcksOf(uint8_t letter) { withheldLetter_.store(letter); }
    // While set, 'T' and '\' are not answered.
    void WithholdReadings(bool withhold) { withholdReadings_.store(withhold); }
    static Bytes StrayAck() { return {'['}; }

    // ---- What the board was told ----
    Bytes LastOutputs() const;  // the last 'T' packet
    Bytes LastConfig(uint8_t letter) const;
    int Malformed() const { return malformed_.load(); }

private:
    bool LengthFits(const Bytes& packet) const;
    Bytes InputReply() const;
    Bytes StatusReply() const;
    Bytes ExtensionReply(const Bytes& packet) const;
    int16_t SupplyCurrent(size_t supply) const;  // lock held
    std::vector<Bytes> Acknowledged(uint8_t letter, Bytes before = {}) const;

    mutable std::mutex lock_;
    uint32_t digital_ = 0;
    std::array<int16_t, 8> analog_{};
    std::array<int16_t, 2> current_{};
    std::array<int16_t, 2> load_{};
    Status status_;
    Bytes extInputs_;
    Bytes lastOutputs_;
    std::array<Bytes, 5> lastConfig_;  // 'Q' 'S' 'U' 'R' '\'
    std::atomic<bool> withholdAcks_{false};
    std::atomic<uint8_t> withheldLetter_{0};
    std::atomic<bool> withholdReadings_{false};
    std::atomic<bool> wiredBack_{false};
    std::atomic<int> malformed_{0};
};

}  // namespace qtxsim
