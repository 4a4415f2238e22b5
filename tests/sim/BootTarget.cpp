/*
 * Simulates a bootloader target for tests. OnPacket takes each frame's content and accepts
 * enter-boot frames in any mode. In boot mode it strips the address byte, records the command and
 * passes it to Answer, which checks the command and picks the 8-bit, 16-bit or 32-bit decoder by
 * family. The decoders change flash, configuration and EEPROM through Erase and Program, which
 * model cells that an erase sets to 0xFF and a write can only clear. ReplyFromAddress and
 * FallSilentAfterWrites shape later replies, and all state is shared under lock_, which the
 * decoders run inside.
 */
#include "BootTarget.h"

#include <algorithm>

namespace qtxsim {

namespace {

constexpr uint8_t kEnterBoot = 0x9A;
constexpr uint8_t kVersionMajor = 1, kVersionMinor = 4;
// 8-bit family: configuration bytes from 0x300000, device id at 0x3FFFFE.
constexpr uint32_t kConfigBase = 0x300000;
constexpr size_t kConfigBytes = 16;
constexpr uint32_t kDeviceIdAddress8 = 0x3FFFFE;
constexpr uint32_t kDeviceIdAddress16 = 0xFF0000;
constexpr size_t kEraseBlock8 = 64;
constexpr size_t kErasePageWords16 = 1024;

// Reads n bytes from `at`, lowest first: {0x00, 0x10, 0x30} gives 0x301000. Callers test the
// command's size before calling.
uint32_t LittleEndian(const Bytes& b, size_t at, size_t n) {
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
    return v;
}

// A command passes when all its bytes, check byte included, add up to a multiple of 256: {0x02,
// 0x01, 0xFD} sums to 0x100 and passes.
bool SumsToZero(const Bytes& b) {
    unsigned sum = 0;
    for (uint8_t x : b) sum += x;
    return sum % 256 == 0;
}

// CRC-16/XMODEM, bit by bit.
uint16_t Crc(const uint8_t* data, size_t n) {
    uint16_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        // Each byte enters the top of the register, then its 8 bits shift out, folding in the
        // polynomial whenever the top bit was set.
        crc ^= static_cast<uint16_t>(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

}  // namespace

// Both fixture setups leave address at -1 and inBootMode false, so their frames carry no address
// byte and an enter-boot frame must come first.
BootTargetSetup Pic18F4520Target() {
    BootTargetSetup s;
    s.family = 18;
    s.deviceId = 0x080;
    s.flashBytes = 0x8000;
    s.eepromBytes = 256;
    return s;
}

BootTargetSetup Pic24HJ256GP610ATarget() {
    BootTargetSetup s;
    s.family = 24;
    s.deviceId = 0x00FF;
    s.boardType = 9;
    s.boardRevision = 3;
    s.flashBytes = 0x55800;
    return s;
}

// bootMode_ starts from setup.inBootMode, so a target can skip the enter-boot frames;
// configuration reads 0xFF and EEPROM 0x00 until written.
BootTarget::BootTarget(BootTargetSetup setup)
    : setup_(setup),
      bootMode_(setup.inBootMode),
      // Old firmware, not erased cells: a write without an erase shows.
      flash_(setup.flashBytes, 0x00),
      config_(kConfigBytes, 0xFF),
      eeprom_(setup.eepromBytes, 0x00) {}

bool BootTarget::InBootMode() const {
    std::lock_guard<std::mutex> g(lock_);
    return bootMode_;
}

Bytes BootTarget::EnterBootSequences() const {
    std::lock_guard<std::mutex> g(lock_);
    return sequences_;
}

std::vector<Bytes> BootTarget::Commands() const {
    std::lock_guard<std::mutex> g(lock_);
    return commands_;
}

int BootTarget::Resets() const {
    std::lock_guard<std::mutex> g(lock_);
    return resets_;
}

Bytes BootTarget::Flash() const {
    std::lock_guard<std::mutex> g(lock_);
    return flash_;
}

Bytes BootTarget::Config() const {
    std::lock_guard<std::mutex> g(lock_);
    return config_;
}

Bytes BootTarget::Eeprom() const {
    std::lock_guard<std::mutex> g(lock_);
    return eeprom_;
}

void BootTarget::ReplyFromAddress(int address, int count) {
    std::lock_guard<std::mutex> g(lock_);
    wrongAddress_ = address;
    wrongAddressCount_ = count;
}

// The initial -1 means no limit; at 0, OnPacket drops every boot-mode command unrecorded. Only
// accepted flash writes count down, so with count 2 the first two writes are answered and
// afterwards nothing is, not even version queries.
void BootTarget::FallSilentAfterWrites(int count) {
    std::lock_guard<std::mutex> g(lock_);
    writesBeforeSilence_ = count;
}

std::vector<Bytes> BootTarget::OnPacket(const Bytes& packet) {
    std::lock_guard<std::mutex> g(lock_);
    const bool addressed = setup_.address >= 0;
    const size_t addressBytes = addressed ? 1 : 0;
    // Enter-boot frame: 0x9A, [address], sequence.
    if (packet.size() == 2 + addressBytes && packet[0] == kEnterBoot &&
        (!addressed || packet[1] == static_cast<uint8_t>(setup_.address))) {
        // The enter-boot frame is tested before the boot-mode check, so it is accepted and
        // recorded again while already in boot mode.
        sequences_.push_back(packet.back());
        bootMode_ = true;
        return {};
    }
    if (!bootMode_ || packet.size() <= addressBytes) return {};
    if (addressed && packet[0] != static_cast<uint8_t>(setup_.address)) return {};
    const Bytes command(packet.begin() + static_cast<long>(addressBytes), packet.end());
    // Silence is tested before recording, so Commands() lists only commands that reached a
    // decoder.
    if (writesBeforeSilence_ == 0) return {};
    commands_.push_back(command);
    Bytes reply = Answer(command);
    // An empty answer means a rejected command or one without a reply; nothing is sent and no
    // wrong-address reply is used up.
    if (reply.empty()) return {};
    if (addressed) {
        int address = setup_.address;
        // Each of the next wrongAddressCount_ sent replies carries wrongAddress_, cast to a byte,
        // instead of the real address.
        if (wrongAddressCount_ > 0) {
            --wrongAddressCount_;
            address = wrongAddress_;
        }
        reply.insert(reply.begin(), static_cast<uint8_t>(address));
    }
    return {reply};
}

Bytes BootTarget::Answer(const Bytes& command) {
    // Family 32 commands carry a CRC rather than a sum, so they skip the sum test.
    if (setup_.family == 32) return Answer32Bit(command);
    // Resets carry no check byte; every other command sums to 0.
    const bool reset = command.size() >= 2 && command[0] == 0x08 && command[1] == 0x00;
    if (!reset && !SumsToZero(command)) return {};
    // Is8Bit covers families 16 and 18; every other family, 24 included, uses the 16-bit decoder.
    return Is8Bit() ? Answer8Bit(command) : Answer16Bit(command);
}

void BootTarget::Erase(size_t from, size_t bytes) {
    const size_t end = std::min(flash_.size(), from + bytes);
    for (size_t i = from; i < end; ++i) flash_[i] = 0xFF;
}

void BootTarget::Program(size_t at, uint8_t value) {
    // Bits only clear: 0xF0 written over 0x3C leaves 0x30. Offsets past flash are ignored.
    if (at < flash_.size()) flash_[at] &= value;
}

// Command layout: code, count, address (3 bytes), data, check.
Bytes BootTarget::Answer8Bit(const Bytes& c) {
    // Version and reset are decided on three bytes; everything else needs code, count, 3 address
    // bytes and the check byte.
    if (c.size() < 3) return {};
    const uint8_t code = c[0];
    if (code == 0x00) return {0x00, 0x02, kVersionMajor, kVersionMinor};
    if (code == 0x08) {
        ++resets_;
        bootMode_ = false;
        return {};  // restarts without a word
    }
    if (c.size() < 6) return {};
    const size_t count = c[1];
    const uint32_t address = LittleEndian(c, 2, 3);
    const size_t dataBytes = c.size() - 6;
    switch (code) {
    case 0x06: {
        // Only a 2-byte read at the device id address answers. The reply echoes the address and
        // packs the id: deviceId 0x080 gives devid1 0x00 and devid2 0x10.
        if (address != kDeviceIdAddress8 || count != 2) return {};
        const uint8_t devid1 = static_cast<uint8_t>((setup_.deviceId & 0x7) << 5);
        const uint8_t devid2 = static_cast<uint8_t>(setup_.deviceId >> 3);
        return {0x06, 0x02, c[2], c[3], c[4], devid1, devid2};
    }
    // Count blocks of 64 bytes from the address, clipped by Erase: count 2 at 0x1000 clears 0x1000
    // to 0x107F.
    case 0x03: Erase(address, count * kEraseBlock8); return {0x03};
    case 0x02: {
        // Family 18 writes 64-byte blocks at a byte address. Family 16 writes 8-byte blocks at a
        // word address, doubled to a byte offset, so address 0x100 programs from 0x200.
        const size_t block = setup_.family == 18 ? 64 : 8;
        const size_t at = setup_.family == 18 ? address : address * 2;
        if (dataBytes != count * block) return {};
        if (writesBeforeSilence_ > 0) --writesBeforeSilence_;
        for (size_t i = 0; i < dataBytes; ++i) Program(at + i, c[5 + i]);
        return {0x02};
    }
    case 0x07: {
        // offset is computed before the range test, but an address below kConfigBase fails the
        // first condition. Address 0x300004 with count 2 writes configuration bytes 4 and 5 of 16.
        const size_t offset = address - kConfigBase;
        if (address < kConfigBase || dataBytes != count || offset + count > config_.size()) return {};
        std::copy(c.begin() + 5, c.begin() + 5 + static_cast<long>(count), config_.begin() + static_cast<long>(offset));
        return {0x07};
    }
    case 0x05: {
        if (dataBytes != count || address + count > eeprom_.size()) return {};
        std::copy(c.begin() + 5, c.begin() + 5 + static_cast<long>(count),
                  eeprom_.begin() + static_cast<long>(address));
        return {0x05};
    }
    default: return {};
    }
}

// Command layout: code, count, word address (4 bytes), data, check.
Bytes BootTarget::Answer16Bit(const Bytes& c) {
    if (c.size() < 2) return {};
    const uint8_t code = c[0];
    if (code == 0x00) return {0x00, 0x02, kVersionMajor, kVersionMinor};
    if (code == 0x08) {
        ++resets_;
        bootMode_ = false;
        // Unlike the 8-bit family, a reset here is acknowledged with 0x08.
        return {0x08};
    }
    if (code == 0x0C) return {0x0C, 0x02, setup_.boardType, setup_.boardRevision, 0, 0, 0, 0};
    if (c.size() < 7) return {};
    const size_t count = c[1];
    const uint32_t wordAddress = LittleEndian(c, 2, 4);
    const size_t dataBytes = c.size() - 7;
    switch (code) {
    case 0x06:
        if (wordAddress != kDeviceIdAddress16) return {};
        // Device id low byte first, then two zero bytes; count is not checked.
        return {0x06, static_cast<uint8_t>(setup_.deviceId), static_cast<uint8_t>(setup_.deviceId >> 8), 0, 0};
    // Count pages of 1024 words, two bytes per word: count 1 at word 0x400 clears bytes 0x800 to
    // 0xFFF.
    case 0x03: Erase(size_t{wordAddress} * 2, count * kErasePageWords16 * 2); return {0x03};
    case 0x02: {
        if (dataBytes != count * 192) return {};
        if (writesBeforeSilence_ > 0) --writesBeforeSilence_;
        // Each instruction: 3 bytes sent, 4 byte addresses in the hex file.
        for (size_t k = 0; k < dataBytes / 3; ++k) {
            // Data starts at c[6]. With word address 0x400, instruction 1 fills bytes 0x804 to
            // 0x806 and clears 0x807.
            const size_t at = size_t{wordAddress} * 2 + 4 * k;
            for (size_t j = 0; j < 3; ++j) Program(at + j, c[6 + 3 * k + j]);
            Program(at + 3, 0x00);
        }
        return {0x02};
    }
    default: return {};
    }
}

Bytes BootTarget::Answer32Bit(const Bytes& c) {
    // Only the 3-byte command 0x01 is known: the code, then the CRC of the code byte, low byte
    // first. The reply gives the version and echoes that CRC.
    if (c.size() != 3 || c[0] != 0x01) return {};
    const uint16_t crc = Crc(c.data(), 1);
    if (c[1] != static_cast<uint8_t>(crc) || c[2] != static_cast<uint8_t>(crc >> 8)) return {};
    return {0x01, kVersionMajor, kVersionMinor, c[1], c[2]};
}

}  // namespace qtxsim
