// The QTX50's own command set: unnumbered packets, each a letter, its
// fields (little-endian) and one check byte, except 'Z', which carries the
// script's serial-field packet as it is. The check byte of 'V' and '\' is
// 0 minus the sum of the other bytes; the board does not look at the check
// byte of the other packets, which is sent as 0. Replies: 'T' inputs, 'V'
// status, 'Z' serial data, '[' acknowledgement, '\' extension inputs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "link/LinkFrame.h"

namespace calvex::qtx50 {

using Packet = std::vector<uint8_t>;

enum Letter : uint8_t {
    kOutputs = 'T',
    kStatus = 'V',
    kUartData = 'Z',
    kAck = '[',
    kExtension = '\\',
    kSupplyConfig = 'Q',
    kSerialConfig = 'S',
    kSupplySwitches = 'U',
    kGroupVoltages = 'R',
};

inline constexpr int kAnalogOutputs = 8;
inline constexpr int kGroups = 5;
inline constexpr int kVoltageGroups = 4;
inline constexpr int kSupplies = 2;
inline constexpr int kMaxUartData = 30;
// The extension counts travel as one byte each; the '\' packet (letter,
// two counts, the output bytes, check byte) must fit one link packet, and
// so must its reply (letter, count, the input bytes, check byte), or the
// inputs would be accepted but never read.
inline constexpr size_t kExtReplyOverhead = 3;  // letter, input count, check byte
inline constexpr int kMaxExtInputs = static_cast<int>(kFrameReceiveBufferSize - kExtReplyOverhead);
inline constexpr int kExtPacketOverhead = 4;
inline constexpr int kMaxExtOutputs = static_cast<int>(kTxPacketComTxBufferSize) - 1 - kExtPacketOverhead;

struct Outputs {
    std::array<uint16_t, kAnalogOutputs> analogMv{};
    std::array<uint8_t, kGroups> groupBytes{};  // bit 0 = bit 1 of the group
};

Packet StatusRequest();
Packet OutputPacket(const Outputs& outputs);
Packet SupplyConfig(const std::array<uint16_t, kSupplies>& mv);
Packet SerialConfig(uint16_t baud, bool stxEtx, uint8_t rxThreshold, uint8_t rxTimeout);
Packet SupplySwitches(const std::array<bool, kSupplies>& on);
Packet GroupVoltages(const std::array<uint16_t, kVoltageGroups>& mv);
Packet Extension(uint8_t inputCount, const std::vector<uint8_t>& outputs);
Packet UartData(const uint8_t* data, size_t count);

// ---- Replies (lengths count the last byte) ----

// The shortest reply that carries what its letter stands for; 0 for a
// letter the driver does not act on.
size_t MinReplyLength(uint8_t letter);

struct InputReply {
    uint32_t digital = 0;  // bit 0 = input 1, inputs 1..20
    std::array<int32_t, 8> analogMv{};
    std::array<int32_t, kSupplies> currentMa{};
};
inline constexpr size_t kInputReplyLength = 25;
InputReply DecodeInputReply(const uint8_t* packet);

struct StatusReply {
    int32_t status = 0;
    bool boardDetect = false;
    int32_t firmwareVersion = 0;
    uint8_t txBufferSize = 0;
    uint8_t rxBufferSize = 0;
    uint8_t flags = 0;
    int32_t boardMv = 0;
};
inline constexpr size_t kStatusReplyLength = 12;
StatusReply DecodeStatusReply(const uint8_t* packet);

}  // namespace calvex::qtx50
