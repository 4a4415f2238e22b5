// The QTX80 command set: the layouts of the command packets the driver
// sends and of the replies it decodes. Every packet starts with its letter
// and ends with a checksum byte; the sequence byte sits at offset 1, for
// 'm' packets at offset 2 behind the sub-command. The builders leave the
// sequence and checksum bytes 0 for the driver to fill. Multi-byte fields
// are little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/BoardStatus.h"
#include "base/CommandPacket.h"

namespace calvex::qtx80 {

using Packet = std::vector<uint8_t>;

// The builders of lettered packets, shared with the protocols that speak
// the same letters in other layouts (the QTX80E's, the Jigbox cards').
// Byte `n` of `v`, counted from the least significant.
constexpr uint8_t ByteOf(uint32_t v, int n) { return static_cast<uint8_t>(v >> (8 * n)); }
// Letter, sequence placeholder, `payload`, checksum placeholder.
Packet Command(uint8_t letter, std::initializer_list<uint8_t> payload = {});
// 'm', sub-command, sequence placeholder, `payload`, checksum placeholder.
Packet MultiCommand(uint8_t sub, std::initializer_list<uint8_t> payload);

enum Letter : uint8_t {
    kSupplyConfig = 'a',
    kGroupVoltage = 'b',
    kSerialConfig = 'c',
    kAnalogOutput = 'd',
    kGroupOutput = 'e',
    kSupplySwitch = 'f',
    kUartData = 'g',
    kBoardReset = 0x60,
    kStatusPoll = 'h',
    kInputPoll = 'i',
    kSupplyPoll = 'j',
    kExtension = 'l',
    kMulti = kMultiLetter,
    kAck = 'o',
};

// Sub-commands of 'm' packets; replies reuse some numbers.
enum Multi : uint8_t {
    kBoardInfo = 0,  // reply
    kPwmConfig = 1,  // command; as a reply: the I2C result
    kPwmSwitch = 2,
    kCounterConfig = 3,
    kCounterReset = 4,  // command; as a reply: the description text
    kI2c = 5,
    kCanStatus = 7,  // poll, and its reply
    kUsbSwitch = 8,
    kWriteDescription = 9,
    kReadDescription = 10,
};
inline constexpr uint8_t kI2cResult = kPwmConfig;
inline constexpr uint8_t kExpansionId = kCounterConfig;
inline constexpr uint8_t kDescription = kCounterReset;

enum I2cOperation : uint8_t { kI2cStart = 0, kI2cStop = 1, kI2cRead = 2, kI2cWrite = 3 };

inline constexpr int kMaxUartData = 64;
inline constexpr int kMaxExtBytes = 32;

Packet SupplyConfig(uint8_t supply, uint16_t mv, uint16_t currentLimitMa);
Packet GroupVoltage(uint8_t group, uint16_t mv);
// Flags: bit 0 parity on, bit 1 parity bit 1, bit 2 rx mode, bit 3 STX mode.
// Carries the low 16 bits of `baud`.
Packet SerialConfig(uint32_t baud, uint8_t flags, uint8_t rxThreshold, uint8_t rxTimeout);
uint8_t SerialFlags(int32_t parity, int32_t rxMode, int32_t stxMode);
Packet AnalogOutput(uint8_t channel, uint16_t mv);
Packet GroupOutput(uint8_t group, uint16_t word);
Packet SupplySwitch(uint8_t supply, uint8_t on);
Packet UartData(uint8_t channel, const uint8_t* data, size_t count);
Packet BoardReset();
Packet StatusPoll();
Packet InputPoll();
Packet SupplyPoll(uint8_t supply);
Packet Extension(uint8_t inputCount, const std::vector<uint8_t>& outputs);
Packet PwmConfig(uint8_t channel, uint32_t hz, uint8_t duty);
Packet PwmSwitch(uint8_t channel, uint8_t on);
Packet CounterConfig(uint8_t counter, uint8_t mode, uint8_t edge);
Packet CounterReset(uint8_t counter);
Packet I2c(uint8_t channel, I2cOperation operation, uint8_t data);
Packet CanStatusPoll();
// Port, on, then seven reserved bytes.
Packet UsbSwitch(uint8_t port, uint8_t on);
// The board's location text: its UTF-8 bytes cut to kMaxDescriptionBytes at
// a character boundary, then a zero byte; the count (zero included) at 4,
// the text from 8.
inline constexpr size_t kMaxDescriptionBytes = 32;
Packet DescriptionWrite(const std::string& utf8);
// Asks for the description reply.
Packet DescriptionRequest();

// ---- Replies (lengths count the checksum byte) ----

// The shortest reply that can carry what its letter (and sub-command)
// stands for; 0 for a packet that is not a known reply. An 'm' reply of
// another sub-command gets its header's length: its model checks the rest.
size_t MinReplyLength(const uint8_t* packet, size_t length);

struct InputReport {
    std::array<uint8_t, 3> digital{};      // inputs 1-8, 9-16, 17-24; bit 0 the lowest
    std::array<uint16_t, 16> analogMv{};
    std::array<uint32_t, 5> counters{};
};
inline constexpr size_t kInputReplyLength = 61;
InputReport DecodeInputReport(const uint8_t* packet);

struct SupplyReport {
    int32_t supply = 0;
    int32_t currentMa = 0;
    bool overload = false;
    bool on = false;
};
inline constexpr size_t kSupplyReplyLength = 7;
SupplyReport DecodeSupplyReport(const uint8_t* packet);

// The board information reply ('m' 0): serial number at 3-6, hardware
// version 9, unsigned firmware version 10-11, then the status fields.
inline constexpr size_t kBoardInfoLength = 27;
TBoardStatus DecodeBoardInfo(const uint8_t* packet);

// The description reply (byte 3 is 0): the length its text needs, and the
// text, which is empty when byte 8 is 255. Decode after the length check.
size_t DescriptionLength(const uint8_t* packet, size_t length);
std::string DecodeDescription(const uint8_t* packet, size_t length);

inline constexpr size_t kExtReplyHeader = 3;   // letter, sequence, input count

// The expansion board's identity ('m' 3): bytes 4-5, signed.
inline constexpr size_t kExpansionIdLength = 7;
int32_t DecodeExpansionId(const uint8_t* packet);

}  // namespace calvex::qtx80
