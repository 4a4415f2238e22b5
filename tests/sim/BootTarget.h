// A simulated bootloader target for the firmware download: written from
// the wire description, with its own command decoding. It runs its
// application until the enter-boot frames (0x9A) arrive, then answers the
// bootloader commands of its family with their reply lengths and keeps
// flash, configuration and EEPROM memories. Plug it into a SimBoard in
// checksum mode (the frame checksum covers the address byte too).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "SimModel.h"

namespace qtxsim {

// The longest frame content a target takes: address, a 255-block write of
// the 16-bit family with its command bytes, the frame checksum.
inline constexpr size_t kBootFrameLimit = 1 + 7 + 255 * 192 + 1;

struct BootTargetSetup {
    int family = 24;   // 16, 18, 24 (also 25, 30, 33) or 32
    int address = -1;  // address byte of every frame; -1 none
    uint16_t deviceId = 0;
    uint8_t boardType = 0;  // board information of the 16-bit family
    uint8_t boardRevision = 0;
    size_t flashBytes = 0;  // by hex-file byte address
    size_t eepromBytes = 0;
    bool inBootMode = false;  // as if the enter-boot frames had come
};

// Rows the fixtures use: 18F4520 (family 18) and 24HJ256GP610A (family 24).
BootTargetSetup Pic18F4520Target();
BootTargetSetup Pic24HJ256GP610ATarget();

class BootTarget final : public SimModel {
public:
    explicit BootTarget(BootTargetSetup setup);

    std::vector<Bytes> OnPacket(const Bytes& packet) override;

    bool InBootMode() const;
    // Sequence bytes of the enter-boot frames, in arrival order.
    Bytes EnterBootSequences() const;
    // Commands understood in boot mode, without the address byte.
    std::vector<Bytes> Commands() const;
    int Resets() const;
    // Program memory as the chip holds it: every byte the hex file would
    // hold at that address (16-bit family: the fourth byte of each
    // instruction reads 0).
    Bytes Flash() const;
    Bytes Config() const;
    Bytes Eeprom() const;

    // Faults: the next `count` replies carry `address` as their address byte.
    void ReplyFromAddress(int address, int count);
    // Answers `count` more flash writes, then nothing at all.
    void FallSilentAfterWrites(int count);

private:
    Bytes Answer(const Bytes& command);
    Bytes Answer8Bit(const Bytes& command);
    Bytes Answer16Bit(const Bytes& command);
    Bytes Answer32Bit(const Bytes& command);
    void Erase(size_t from, size_t bytes);
    // Flash bits only go from 1 to 0: a write over unerased cells shows.
    void Program(size_t at, uint8_t value);
    bool Is8Bit() const { return setup_.family == 16 || setup_.family == 18; }

    BootTargetSetup setup_;
    mutable std::mutex lock_;
    bool bootMode_;
    Bytes sequences_;
    std::vector<Bytes> commands_;
    int resets_ = 0;
    Bytes flash_, config_, eeprom_;
    int wrongAddress_ = -1, wrongAddressCount_ = 0;
    int writesBeforeSilence_ = -1;
};

}  // namespace qtxsim
