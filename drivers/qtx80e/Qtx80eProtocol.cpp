/*
 * Builds the QTX80E's re-laid packets and its CAN and SPI packets, and decodes its CAN frame, SPI
 * data, CAN status and supply replies. The four re-laid builders put a zero byte behind the
 * channel, supply or group; the serial packet moves the flags ahead and sends all four baud bytes.
 * kLayout hands these builders and the supply decoder to the family code in place of the QTX80
 * ones.
 */
#include "qtx80e/Qtx80eProtocol.h"

#include <algorithm>
#include <initializer_list>

#include "base/CommandPacket.h"

namespace calvex::qtx80e {

using qtx80::ByteOf;
using qtx80::Command;
using qtx80::MultiCommand;

namespace {

// The offsets of the CAN data-length byte and the SPI count byte in their packets.
constexpr size_t kCanLengthAt = 8;
constexpr size_t kSpiCountAt = 4;

}  // namespace

Packet SupplyConfig(uint8_t supply, uint16_t mv, uint16_t currentLimitMa) {
    return Command(qtx80::kSupplyConfig,
                   {supply, 0, ByteOf(mv, 0), ByteOf(mv, 1), ByteOf(currentLimitMa, 0), ByteOf(currentLimitMa, 1)});
}

Packet GroupVoltage(uint8_t group, uint16_t mv) {
    return Command(qtx80::kGroupVoltage, {group, 0, ByteOf(mv, 0), ByteOf(mv, 1)});
}

// Unlike the QTX80 packet, all four baud bytes go out, so 115200 arrives whole.
Packet SerialConfig(uint32_t baud, uint8_t flags, uint8_t rxThreshold, uint8_t rxTimeout) {
    // Channel 1, the only one.
    return Command(qtx80::kSerialConfig, {1, flags, ByteOf(baud, 0), ByteOf(baud, 1), ByteOf(baud, 2), ByteOf(baud, 3),
                                          rxThreshold, rxTimeout});
}

Packet AnalogOutput(uint8_t channel, uint16_t mv) {
    return Command(qtx80::kAnalogOutput, {channel, 0, ByteOf(mv, 0), ByteOf(mv, 1)});
}

Packet CanConfig(uint8_t channel, uint32_t baud, bool extended) {
    return MultiCommand(kCanConfig, {channel, ByteOf(baud, 0), ByteOf(baud, 1), ByteOf(baud, 2), ByteOf(baud, 3),
                                     static_cast<uint8_t>(extended ? 1 : 0)});
}

// Bit 0 is always set. txEdge adds 2 and clockIdle adds 4, so clockIdle 1 with txEdge 0 gives 5.
uint8_t SpiModeFlags(int32_t clockIdle, int32_t txEdge) {
    uint8_t flags = 1;
    if (txEdge != 0) flags |= 2;
    if (clockIdle != 0) flags |= 4;
    return flags;
}

// Eight zero bytes separate the baud from the mode flags.
Packet SpiConfig(uint8_t channel, uint32_t baud, uint8_t modeFlags) {
    return MultiCommand(kSpiConfig, {channel, ByteOf(baud, 0), ByteOf(baud, 1), ByteOf(baud, 2), ByteOf(baud, 3), 0, 0,
                                     0, 0, 0, 0, 0, 0, modeFlags});
}

// Data is copied only when count is above 0, so a null pointer with count 0 builds a valid packet.
Packet SpiTransmit(uint8_t channel, const uint8_t* data, uint8_t count) {
    Packet p{kMultiLetter, kSpiTransmit, 0, channel, count};
    if (count > 0) p.insert(p.end(), data, data + count);
    p.push_back(0);  // reserved
    p.push_back(0);  // checksum placeholder
    return p;
}

// Only the message's fields are written: byte 2 is left for the sequence, and bytes past the
// copied data keep their earlier contents. The length byte takes message.length as given, while at
// most kMaxCanData bytes are copied.
void FillCanTransmit(uint8_t (&buffer)[kCanTransmitLength], uint8_t channel, const TCanMessage& message) {
    buffer[0] = kMultiLetter;
    buffer[1] = kCanTransmit;
    buffer[3] = channel;
    for (int i = 0; i < 4; ++i) buffer[4 + i] = ByteOf(message.identifier, i);
    buffer[kCanLengthAt] = static_cast<uint8_t>(message.length);
    const size_t count = std::min<size_t>(message.length, kMaxCanData);
    std::copy(message.data, message.data + count, buffer + kCanDataOffset);
}

qtx80::SupplyReport DecodeSupplyReport(const uint8_t* packet) {
    qtx80::SupplyReport r;
    r.supply = packet[2];
    r.overload = (packet[3] & 2) != 0;
    r.on = (packet[3] & 1) != 0;
    r.currentMa = static_cast<int16_t>(ReadWord(packet + 4));
    return r;
}

// Until the length byte at offset 8 has arrived, only the header and the checksum are required.
// After that, the header plus the data count plus the checksum.
size_t CanFrameLength(const uint8_t* packet, size_t length) {
    if (length <= kCanLengthAt) return kCanFrameHeader + 1;
    return kCanFrameHeader + packet[kCanLengthAt] + 1;  // the data and the checksum behind them
}

size_t SpiDataLength(const uint8_t* packet, size_t length) {
    if (length <= kSpiCountAt) return kSpiDataHeader + 1;
    return kSpiDataHeader + packet[kSpiCountAt] + 1;
}

CanFrame DecodeCanFrame(const uint8_t* packet) {
    return {ReadLong(packet + 4), packet + kCanDataOffset, packet[kCanLengthAt]};
}

// The data pointer points into packet itself, so it is valid only while that buffer is.
SpiData DecodeSpiData(const uint8_t* packet) { return {packet + kSpiDataHeader, packet[kSpiCountAt]}; }

uint32_t DecodeCanStatus(const uint8_t* packet) { return ReadLong(packet + 4); }

const qtx80::TCommandLayout kLayout = {&SupplyConfig, &GroupVoltage, &SerialConfig, &AnalogOutput, &DecodeSupplyReport};

}  // namespace calvex::qtx80e
