// The QTX80E's own packets: the re-laid supply, group, serial and analog
// commands (16- and 32-bit fields at even offsets, a 32-bit baud rate), the
// moved supply report, and the CAN and SPI commands and replies. Builders
// leave the sequence and checksum bytes 0 for the driver to fill.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/CanMessage.h"
#include "qtx80/Qtx80ModelTable.h"
#include "qtx80/Qtx80Protocol.h"

namespace calvex::qtx80e {

using qtx80::Packet;

// Sub-commands of the 'm' packets the QTX80E adds.
enum Multi : uint8_t {
    kCanConfig = 13,
    kCanTransmit = 14,
    kSpiConfig = 15,
    kSpiTransmit = 16,
};
// Replies.
enum MultiReply : uint8_t {
    kCanFrame = 6,
    kCanStatus = qtx80::kCanStatus,
    kSpiData = qtx80::kUsbSwitch,  // the same number as the USB switch command
};

inline constexpr int kMaxCanData = 8;
inline constexpr int kMaxSpiData = 248;  // the framed packet stays within the link's 256 bytes
inline constexpr size_t kCanTransmitLength = 18;
inline constexpr size_t kCanDataOffset = 9;

Packet SupplyConfig(uint8_t supply, uint16_t mv, uint16_t currentLimitMa);
Packet GroupVoltage(uint8_t group, uint16_t mv);
Packet SerialConfig(uint32_t baud, uint8_t flags, uint8_t rxThreshold, uint8_t rxTimeout);
Packet AnalogOutput(uint8_t channel, uint16_t mv);
Packet CanConfig(uint8_t channel, uint32_t baud, bool extended);
// Bit 0 always, bit 1 a transmit edge, bit 2 a clock idle level: 1, 3, 5 or 7.
uint8_t SpiModeFlags(int32_t clockIdle, int32_t txEdge);
Packet SpiConfig(uint8_t channel, uint32_t baud, uint8_t modeFlags);
Packet SpiTransmit(uint8_t channel, const uint8_t* data, uint8_t count);
// Writes a message's header and its data bytes into `buffer`; the bytes
// behind a short message keep what an earlier one left there.
void FillCanTransmit(uint8_t (&buffer)[kCanTransmitLength], uint8_t channel, const TCanMessage& message);

// State bits at byte 3, the current at bytes 4-5.
qtx80::SupplyReport DecodeSupplyReport(const uint8_t* packet);

// ---- Replies, checked against the packet's own length ----

inline constexpr size_t kCanFrameHeader = 9;  // up to the data length at byte 8
inline constexpr size_t kCanStatusLength = 9;
inline constexpr size_t kSpiDataHeader = 5;  // up to the count at byte 4

// The length an 'm' 6 or 'm' 8 reply needs for the data it announces, or
// its header's when too short to announce any.
size_t CanFrameLength(const uint8_t* packet, size_t length);
size_t SpiDataLength(const uint8_t* packet, size_t length);
// Decode after the length check. The data stay in the packet.
struct CanFrame {
    uint32_t identifier = 0;
    const uint8_t* data = nullptr;
    uint8_t length = 0;
};
CanFrame DecodeCanFrame(const uint8_t* packet);
uint32_t DecodeCanStatus(const uint8_t* packet);
struct SpiData {
    const uint8_t* data = nullptr;
    uint8_t count = 0;
};
SpiData DecodeSpiData(const uint8_t* packet);

extern const qtx80::TCommandLayout kLayout;

}  // namespace calvex::qtx80e
