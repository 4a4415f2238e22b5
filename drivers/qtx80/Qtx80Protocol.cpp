/*
 * Builds the QTX80 command packets as byte vectors and decodes its replies from raw buffers. Every
 * builder leaves the sequence byte and the trailing checksum byte at 0 for the driver to fill, and
 * splits fields little-endian with ByteOf. On receipt, MinReplyLength gives the length a reply
 * must reach before it is decoded, and DescriptionLength refines it for the variable-length
 * description reply. The fixed-layout decoders read at fixed offsets and check no length
 * themselves. kQtx80Layout bundles the builders and the supply decoder that other family members
 * replace with their own layouts.
 */
#include "qtx80/Qtx80Protocol.h"

#include <algorithm>

#include "qtx80/Qtx80ModelTable.h"

namespace calvex::qtx80 {

namespace {

// Letter and sequence placeholder.
Packet Start(uint8_t letter) { return {letter, 0}; }
void Finish(Packet& p) { p.push_back(0); }   // checksum placeholder

// The description text: byte 4 characters from offset 8.
constexpr size_t kDescriptionHeader = 6;
constexpr size_t kDescriptionText = 8;

}  // namespace

// Example: Command('f', {2, 1}), which is SupplySwitch(2, 1), yields the five bytes 'f', 0, 2, 1,
// 0.
Packet Command(uint8_t letter, std::initializer_list<uint8_t> payload) {
    Packet p = Start(letter);
    p.insert(p.end(), payload);
    Finish(p);
    return p;
}

// CanStatusPoll's empty payload gives the four bytes 'm', 7, 0, 0.
Packet MultiCommand(uint8_t sub, std::initializer_list<uint8_t> payload) {
    Packet p{kMulti, sub, 0};
    p.insert(p.end(), payload);
    Finish(p);
    return p;
}

// 5000 mV (0x1388) goes out as 0x88 then 0x13.
Packet SupplyConfig(uint8_t supply, uint16_t mv, uint16_t currentLimitMa) {
    return Command(kSupplyConfig,
                   {supply, ByteOf(mv, 0), ByteOf(mv, 1), ByteOf(currentLimitMa, 0), ByteOf(currentLimitMa, 1)});
}

Packet GroupVoltage(uint8_t group, uint16_t mv) {
    return Command(kGroupVoltage, {group, ByteOf(mv, 0), ByteOf(mv, 1)});
}

// Parity 1 sets only bit 0, parity 2 or 3 sets bits 0 and 1. Any nonzero rx or STX mode adds 4 or
// 8, so parity 2 with rxMode 1 gives 7.
uint8_t SerialFlags(int32_t parity, int32_t rxMode, int32_t stxMode) {
    uint8_t flags = 0;
    if (parity != 0) flags |= 1;
    if (parity & 2) flags |= 2;
    if (rxMode != 0) flags |= 4;
    if (stxMode != 0) flags |= 8;
    return flags;
}

// The top bytes are dropped: 115200 (0x1C200) goes out as 0x00, 0xC2.
Packet SerialConfig(uint32_t baud, uint8_t flags, uint8_t rxThreshold, uint8_t rxTimeout) {
    // Channel 1, the only one.
    return Command(kSerialConfig, {1, ByteOf(baud, 0), ByteOf(baud, 1), flags, rxThreshold, rxTimeout});
}

Packet AnalogOutput(uint8_t channel, uint16_t mv) {
    return Command(kAnalogOutput, {channel, ByteOf(mv, 0), ByteOf(mv, 1)});
}

Packet GroupOutput(uint8_t group, uint16_t word) {
    return Command(kGroupOutput, {group, ByteOf(word, 0), ByteOf(word, 1)});
}

Packet SupplySwitch(uint8_t supply, uint8_t on) { return Command(kSupplySwitch, {supply, on}); }

// Count is not limited here. A null data pointer sends only the channel byte between the header
// and the checksum.
Packet UartData(uint8_t channel, const uint8_t* data, size_t count) {
    Packet p = Start(kUartData);
    p.push_back(channel);
    if (data != nullptr) p.insert(p.end(), data, data + count);
    Finish(p);
    return p;
}

Packet BoardReset() { return Command(kBoardReset); }

Packet StatusPoll() { return Command(kStatusPoll); }

Packet InputPoll() { return Command(kInputPoll); }

Packet SupplyPoll(uint8_t supply) { return Command(kSupplyPoll, {supply}); }

// The output count is cast to one byte, and the outputs follow it byte for byte.
Packet Extension(uint8_t inputCount, const std::vector<uint8_t>& outputs) {
    Packet p = Start(kExtension);
    p.push_back(inputCount);
    p.push_back(static_cast<uint8_t>(outputs.size()));
    p.insert(p.end(), outputs.begin(), outputs.end());
    Finish(p);
    return p;
}

Packet PwmConfig(uint8_t channel, uint32_t hz, uint8_t duty) {
    return MultiCommand(kPwmConfig, {channel, ByteOf(hz, 0), ByteOf(hz, 1), ByteOf(hz, 2), ByteOf(hz, 3), duty});
}

Packet PwmSwitch(uint8_t channel, uint8_t on) { return MultiCommand(kPwmSwitch, {channel, on}); }

Packet CounterConfig(uint8_t counter, uint8_t mode, uint8_t edge) {
    return MultiCommand(kCounterConfig, {counter, mode, edge});
}

Packet CounterReset(uint8_t counter) { return MultiCommand(kCounterReset, {counter}); }

Packet CanStatusPoll() { return MultiCommand(kCanStatus, {}); }

Packet UsbSwitch(uint8_t port, uint8_t on) { return MultiCommand(kUsbSwitch, {port, on, 0, 0, 0, 0, 0, 0, 0}); }

// Example: in a 33-byte string whose bytes 31 and 32 form one two-byte character, the cut at 32
// lands on a continuation byte. It steps back to 31, dropping that character whole, so the count
// byte becomes 32.
Packet DescriptionWrite(const std::string& utf8) {
    size_t length = std::min(utf8.size(), kMaxDescriptionBytes);
    // A cut never leaves half a character: continuation bytes are 10xxxxxx.
    while (length < utf8.size() && length > 0 && (static_cast<uint8_t>(utf8[length]) & 0xC0) == 0x80) --length;
    // Byte 4 counts the text plus its terminating zero. Bytes 5-7 stay zero so that the text
    // starts at offset 8.
    Packet p{kMulti, kWriteDescription, 0, 0, static_cast<uint8_t>(length + 1), 0, 0, 0};
    p.insert(p.end(), utf8.begin(), utf8.begin() + static_cast<std::ptrdiff_t>(length));
    p.push_back(0);
    Finish(p);
    return p;
}

Packet DescriptionRequest() { return MultiCommand(kReadDescription, {0, 0, 0, 0, 0}); }

Packet I2c(uint8_t channel, I2cOperation operation, uint8_t data) {
    // The byte behind the operation tells whether a data byte moves; a
    // write carries it.
    switch (operation) {
        case kI2cWrite: return MultiCommand(kI2c, {channel, operation, 1, data});
        case kI2cRead: return MultiCommand(kI2c, {channel, operation, 1});
        default: return MultiCommand(kI2c, {channel, operation, 0});
    }
}

// ---- Replies ----

size_t MinReplyLength(const uint8_t* packet, size_t length) {
    if (packet == nullptr || length == 0) return 0;
    switch (packet[0]) {
        case kUartData: return 2;             // letter, data..., checksum
        case kStatusPoll: return 13;          // the older status layout: up to bytes 10-11
        case kInputPoll: return kInputReplyLength;
        case kSupplyPoll: return kSupplyReplyLength;
        case kExtension: return kExtReplyHeader + 1;
        case kAck: return 3;
        case kMulti:
            // A lone 'm' cannot name its sub-command yet, so the 4-byte header length is asked
            // for.
            if (length < 2) return 4;
            switch (packet[1]) {
                case kBoardInfo: return kBoardInfoLength;
                case kI2cResult: return 7;
                case kExpansionId: return kExpansionIdLength;
                case kDescription: return kDescriptionHeader;   // its text: DescriptionLength
                default: return 4;
            }
        default: return 0;
    }
}

// Digital bytes sit at 5-7, sixteen analog words at 8-39, five counters at 40-59, and the checksum
// at 60. That makes the 61 bytes of kInputReplyLength.
InputReport DecodeInputReport(const uint8_t* packet) {
    InputReport r;
    for (size_t i = 0; i < r.digital.size(); ++i) r.digital[i] = packet[5 + i];
    for (size_t i = 0; i < r.analogMv.size(); ++i) r.analogMv[i] = ReadWord(packet + 8 + 2 * i);
    for (size_t i = 0; i < r.counters.size(); ++i) r.counters[i] = ReadLong(packet + 40 + 4 * i);
    return r;
}

// Signed: 0xFFFF decodes as -1.
int32_t DecodeExpansionId(const uint8_t* packet) { return static_cast<int16_t>(ReadWord(packet + 4)); }

// Current is a signed word at 3-4. Byte 5 holds bit 0 on and bit 1 overload, and the checksum at 6
// makes the 7 bytes.
SupplyReport DecodeSupplyReport(const uint8_t* packet) {
    SupplyReport r;
    r.supply = packet[2];
    r.currentMa = static_cast<int16_t>(ReadWord(packet + 3));
    r.overload = (packet[5] & 2) != 0;
    r.on = (packet[5] & 1) != 0;
    return r;
}

// Only the identity fields are read here; DecodeStatusBody fills the rest of the status.
TBoardStatus DecodeBoardInfo(const uint8_t* packet) {
    TBoardStatus r;
    r.serialNumber = static_cast<int32_t>(ReadLong(packet + 3));
    r.hardwareVersion = packet[9];
    r.firmwareVersion = ReadWord(packet + 10);
    DecodeStatusBody(packet, r);
    return r;
}

// A count of 0 needs only the 6-byte header. A 255 marker at offset 8 needs 10 bytes, and it is
// read only once the buffer reaches past offset 8. Otherwise the reply needs 8 + count + 1 bytes,
// so a count of 5 needs 14.
size_t DescriptionLength(const uint8_t* packet, size_t length) {
    const size_t count = packet[4];
    if (count == 0) return kDescriptionHeader;
    if (length > kDescriptionText && packet[kDescriptionText] == 255) return kDescriptionText + 2;
    return kDescriptionText + count + 1;   // the text and the checksum behind it
}

// Copies count bytes as they stand. A zero count, the 255 marker or a too-short buffer gives an
// empty string.
std::string DecodeDescription(const uint8_t* packet, size_t length) {
    const size_t count = packet[4];
    if (count == 0 || packet[kDescriptionText] == 255 || kDescriptionText + count + 1 > length) return {};
    return std::string(reinterpret_cast<const char*>(packet + kDescriptionText), count);
}

// The QTX80's own entries; other family members pass their own table.
const TCommandLayout kQtx80Layout = {&SupplyConfig, &GroupVoltage, &SerialConfig, &AnalogOutput,
                                     &DecodeSupplyReport};

}  // namespace calvex::qtx80
