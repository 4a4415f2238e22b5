#include "qtx80/Qtx80Protocol.h"

namespace calvex::qtx80 {

namespace {

void PutWord(Packet& p, uint16_t v) {
    p.push_back(static_cast<uint8_t>(v));
    p.push_back(static_cast<uint8_t>(v >> 8));
}

void PutLong(Packet& p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t Long(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Letter and sequence placeholder.
Packet Start(uint8_t letter) { return {letter, 0}; }
// 'm', sub-command, sequence placeholder.
Packet StartMulti(uint8_t sub) { return {kMulti, sub, 0}; }
Packet& Finish(Packet& p) {
    p.push_back(0);   // checksum placeholder
    return p;
}

// The description text: byte 4 characters from offset 8.
constexpr size_t kDescriptionHeader = 6;
constexpr size_t kDescriptionText = 8;

}  // namespace

Packet SupplyConfig(uint8_t supply, uint16_t mv, uint16_t currentLimitMa) {
    Packet p = Start(kSupplyConfig);
    p.push_back(supply);
    PutWord(p, mv);
    PutWord(p, currentLimitMa);
    return Finish(p);
}

Packet GroupVoltage(uint8_t group, uint16_t mv) {
    Packet p = Start(kGroupVoltage);
    p.push_back(group);
    PutWord(p, mv);
    return Finish(p);
}

uint8_t SerialFlags(int32_t parity, int32_t rxMode, int32_t stxMode) {
    uint8_t flags = 0;
    if (parity != 0) flags |= 1;
    if (parity & 2) flags |= 2;
    if (rxMode != 0) flags |= 4;
    if (stxMode != 0) flags |= 8;
    return flags;
}

Packet SerialConfig(uint16_t baud, uint8_t flags, uint8_t rxThreshold, uint8_t rxTimeout) {
    Packet p = Start(kSerialConfig);
    p.push_back(1);   // the only channel
    PutWord(p, baud);
    p.push_back(flags);
    p.push_back(rxThreshold);
    p.push_back(rxTimeout);
    return Finish(p);
}

Packet AnalogOutput(uint8_t channel, uint16_t mv) {
    Packet p = Start(kAnalogOutput);
    p.push_back(channel);
    PutWord(p, mv);
    return Finish(p);
}

Packet GroupOutput(uint8_t group, uint16_t word) {
    Packet p = Start(kGroupOutput);
    p.push_back(group);
    PutWord(p, word);
    return Finish(p);
}

Packet SupplySwitch(uint8_t supply, uint8_t on) {
    Packet p = Start(kSupplySwitch);
    p.push_back(supply);
    p.push_back(on);
    return Finish(p);
}

Packet UartData(uint8_t channel, const uint8_t* data, size_t count) {
    Packet p = Start(kUartData);
    p.push_back(channel);
    if (data != nullptr) p.insert(p.end(), data, data + count);
    return Finish(p);
}

Packet BoardReset() {
    Packet p = Start(kBoardReset);
    return Finish(p);
}

Packet StatusPoll() {
    Packet p = Start(kStatusPoll);
    return Finish(p);
}

Packet InputPoll() {
    Packet p = Start(kInputPoll);
    return Finish(p);
}

Packet SupplyPoll(uint8_t supply) {
    Packet p = Start(kSupplyPoll);
    p.push_back(supply);
    return Finish(p);
}

Packet Extension(uint8_t inputCount, const std::vector<uint8_t>& outputs) {
    Packet p = Start(kExtension);
    p.push_back(inputCount);
    p.push_back(static_cast<uint8_t>(outputs.size()));
    p.insert(p.end(), outputs.begin(), outputs.end());
    return Finish(p);
}

Packet PwmConfig(uint8_t channel, uint32_t hz, uint8_t duty) {
    Packet p = StartMulti(kPwmConfig);
    p.push_back(channel);
    PutLong(p, hz);
    p.push_back(duty);
    return Finish(p);
}

Packet PwmSwitch(uint8_t channel, uint8_t on) {
    Packet p = StartMulti(kPwmSwitch);
    p.push_back(channel);
    p.push_back(on);
    return Finish(p);
}

Packet CounterConfig(uint8_t counter, uint8_t mode, uint8_t edge) {
    Packet p = StartMulti(kCounterConfig);
    p.push_back(counter);
    p.push_back(mode);
    p.push_back(edge);
    return Finish(p);
}

Packet CounterReset(uint8_t counter) {
    Packet p = StartMulti(kCounterReset);
    p.push_back(counter);
    return Finish(p);
}

Packet I2c(uint8_t channel, I2cOperation operation, uint8_t data) {
    Packet p = StartMulti(kI2c);
    p.push_back(channel);
    p.push_back(operation);
    const bool transfer = operation == kI2cRead || operation == kI2cWrite;
    p.push_back(transfer ? 1 : 0);
    if (operation == kI2cWrite) p.push_back(data);
    return Finish(p);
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
            if (length < 2) return 4;
            switch (packet[1]) {
                case kBoardInfo: return kBoardInfoLength;
                case kI2cResult: return 7;
                case kDescription: return kDescriptionHeader;   // its text: DescriptionLength
                default: return 0;
            }
        default: return 0;
    }
}

int SequenceOffsetOfReply(const uint8_t* packet) {
    switch (packet[0]) {
        case kStatusPoll:
        case kInputPoll:
        case kSupplyPoll:
        case kExtension:
        case kAck: return 1;
        case kMulti: return 2;
        default: return -1;
    }
}

InputReport DecodeInputReport(const uint8_t* packet) {
    InputReport r;
    for (size_t i = 0; i < r.digital.size(); ++i) r.digital[i] = packet[5 + i];
    for (size_t i = 0; i < r.analogMv.size(); ++i) r.analogMv[i] = Word(packet + 8 + 2 * i);
    for (size_t i = 0; i < r.counters.size(); ++i) r.counters[i] = Long(packet + 40 + 4 * i);
    return r;
}

SupplyReport DecodeSupplyReport(const uint8_t* packet) {
    SupplyReport r;
    r.supply = packet[2];
    r.currentMa = static_cast<int16_t>(Word(packet + 3));
    r.overload = (packet[5] & 2) != 0;
    r.on = (packet[5] & 1) != 0;
    return r;
}

BoardInfo DecodeBoardInfo(const uint8_t* packet) {
    BoardInfo r;
    r.serialNumber = Long(packet + 3);
    r.hardwareVersion = packet[9];
    r.firmwareVersion = Word(packet + 10);
    r.status = static_cast<int32_t>(Long(packet + 12));
    r.boardDetect = (packet[16] & 1) != 0;
    r.statusBytes = {packet[17], packet[18], packet[19]};
    r.boardSupplyMv = static_cast<int16_t>(Word(packet + 20));
    r.value22 = static_cast<int16_t>(Word(packet + 22));
    r.expansionField = static_cast<uint8_t>(packet[24] >> 1);
    r.cover = packet[24] & 1;
    r.byte25 = packet[25];
    return r;
}

size_t DescriptionLength(const uint8_t* packet, size_t length) {
    const size_t count = packet[4];
    if (count == 0) return kDescriptionHeader;
    if (length > kDescriptionText && packet[kDescriptionText] == 255) return kDescriptionText + 2;
    return kDescriptionText + count + 1;   // the text and the checksum behind it
}

std::string DecodeDescription(const uint8_t* packet, size_t length) {
    const size_t count = packet[4];
    if (count == 0 || packet[kDescriptionText] == 255 || kDescriptionText + count + 1 > length) return {};
    return std::string(reinterpret_cast<const char*>(packet + kDescriptionText), count);
}

}  // namespace calvex::qtx80
