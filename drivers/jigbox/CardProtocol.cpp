/*
 * Builds the cards' command packets, and sizes and decodes their replies. Fixed-layout commands go
 * through qtx80::Command or MultiCommand with a byte body. RS485 and CAN sends, which carry caller
 * data, are assembled by hand. Multi-byte fields are split with ByteOf, low byte first.
 * MinReplyLength gives the shortest acceptable reply per letter. The decoders read fixed offsets
 * and rely on that length check having passed.
 */
#include "jigbox/CardProtocol.h"

#include <algorithm>
#include <initializer_list>

namespace calvex::card {

using qtx80::ByteOf;
using qtx80::Command;
using qtx80::MultiCommand;

// The channel is followed by a 0 byte on the cards.
Packet SupplyConfig(uint8_t channel, uint16_t mv, uint16_t currentLimitMa) {
    // Example: 5000 mV (0x1388) is sent as 0x88 then 0x13.
    return Command(kSupplyConfig,
                   {channel, 0, ByteOf(mv, 0), ByteOf(mv, 1), ByteOf(currentLimitMa, 0), ByteOf(currentLimitMa, 1)});
}

Packet GroupVoltage(uint8_t channel, uint16_t mv) {
    return Command(kGroupVoltage, {channel, 0, ByteOf(mv, 0), ByteOf(mv, 1)});
}

Packet SerialConfig(uint8_t index, uint8_t flags, uint32_t baud, uint8_t rxThreshold, uint8_t rxTimeout) {
    return Command(kSerialConfig, {index, flags, ByteOf(baud, 0), ByteOf(baud, 1), ByteOf(baud, 2), ByteOf(baud, 3),
                                   rxThreshold, rxTimeout});
}

Packet AnalogOutput(uint8_t channel, uint16_t mv) {
    return Command(kAnalogOutput, {channel, 0, ByteOf(mv, 0), ByteOf(mv, 1)});
}

Packet RunState(uint8_t state) { return Command(kRunState, {1, state}); }

Packet Rs485Config(uint8_t index, int32_t parity, uint8_t rxThreshold, uint32_t baud, uint8_t rxTimeout) {
    // Parity 0 gives flags 0, 1 gives 1, and 2 or 3 give 3 (parity on, parity bit 1).
    const uint8_t flags = static_cast<uint8_t>((parity != 0 ? 1 : 0) | ((parity & 2) != 0 ? 2 : 0));
    return MultiCommand(kRs485Config, {index, flags, rxThreshold, 0, 0, ByteOf(baud, 0), ByteOf(baud, 1),
                                       ByteOf(baud, 2), ByteOf(baud, 3), rxTimeout});
}

Packet Rs485Data(uint8_t channel, const uint8_t* data, size_t count) {
    Packet p{kMulti, kRs485Data, 0, channel};
    // A null data pointer sends only the header and the closing 0, whatever count says.
    if (data != nullptr) p.insert(p.end(), data, data + count);
    p.push_back(0);
    return p;
}

Packet CanConfig(uint8_t index, uint32_t bitRate, bool extended) {
    return MultiCommand(kCanConfig, {index, ByteOf(bitRate, 0), ByteOf(bitRate, 1), ByteOf(bitRate, 2),
                                     ByteOf(bitRate, 3), extended ? uint8_t{1} : uint8_t{0}});
}

Packet CanSend(uint8_t channel, uint32_t identifier, const uint8_t* data, size_t length) {
    Packet p{kMulti,
             kCanSend,
             0,
             channel,
             ByteOf(identifier, 0),
             ByteOf(identifier, 1),
             ByteOf(identifier, 2),
             ByteOf(identifier, 3),
             static_cast<uint8_t>(length)};
    // The data area is always kCanDataBytes long and zero-padded; at most 8 bytes are copied from
    // byte 9 (kCanFrameData). The length byte still carries the given length, e.g. 3 gives three
    // data bytes and five zeros.
    p.resize(p.size() + kCanDataBytes, 0);
    if (data != nullptr) std::copy_n(data, std::min<size_t>(length, kCanDataBytes), p.begin() + kCanFrameData);
    p.push_back(0);
    return p;
}

// ---- Replies ----

size_t MinReplyLength(const uint8_t* packet, size_t length, int analogInputs) {
    // Null or empty input counts as a packet not acted on.
    if (packet == nullptr || length == 0) return 0;
    switch (packet[0]) {
    case kUartData:
    case kStatusPoll:
    case kSupplyPoll:
    case kAck: return qtx80::MinReplyLength(packet, length);
    // Six leading bytes (digital inputs at 5), two per analog input, and the checksum; 4 inputs
    // need 15 bytes.
    case kInputPoll: return 6 + 2 * static_cast<size_t>(analogInputs) + 1;
    case kMulti:
        // A lone 'm' cannot name its sub-command; returning 4 makes it count as short instead of
        // as a foreign packet.
        if (length < 2) return 4;
        switch (packet[1]) {
        case kCardInfo: return 21;
        case kI2cResult: return 7;
        case kRs485Received: return 4;
        case kCanFrame: return kCanFrameData + 1;
        case kCanError: return 9;
        default: return 0;
        }
    default: return 0;
    }
}

SupplyReport DecodeSupplyReport(const uint8_t* packet) {
    // The current is read as signed 16 bits, so a raw 0xFFFF gives -1 mA.
    return {packet[2], packet[3], static_cast<int16_t>(ReadWord(packet + 4))};
}

CardInfo DecodeCardInfo(const uint8_t* packet) {
    CardInfo r;
    r.hardwareVersion = packet[3];
    // Offsets run to byte 19, which the 21-byte minimum for kCardInfo covers.
    r.serialNumber = static_cast<int32_t>(ReadLong(packet + 4));
    r.firmwareVersion = static_cast<int16_t>(ReadWord(packet + 10));
    r.boardDetect = (packet[16] & 1) != 0;
    r.statusByte19 = packet[19];
    return r;
}

}  // namespace calvex::card
