/*
 * Builds the QTX50's outgoing packets as byte vectors and decodes its fixed-layout replies. Every
 * builder starts the vector with the command letter and appends fields with PutWord (low byte
 * first) or as single bytes. It then closes with one of two finishers: FinishChecked appends the
 * byte that brings the sum of all bytes to 0 modulo 256, and FinishUnchecked appends 0. UartData
 * adds no trailing byte. The decoders read at fixed offsets and check no length, so the caller
 * must first compare the reply with MinReplyLength.
 */
#include "qtx50/Qtx50Protocol.h"

#include <numeric>

#include "base/CommandPacket.h"

namespace calvex::qtx50 {

namespace {

// Low byte first: 0x1234 goes out as 0x34 then 0x12.
void PutWord(Packet& p, uint16_t v) {
    p.push_back(static_cast<uint8_t>(v));
    p.push_back(static_cast<uint8_t>(v >> 8));
}

// The check byte the board ignores.
void FinishUnchecked(Packet& p) { p.push_back(0); }

// The check byte that brings the packet's sum to 0.
void FinishChecked(Packet& p) { p.push_back(static_cast<uint8_t>(-std::accumulate(p.begin(), p.end(), 0u))); }

}  // namespace

// The packet is just the letter and its check byte: 'V' is 0x56, so the check byte is 0xAA, since
// 0x56 + 0xAA = 0x100.
Packet StatusRequest() {
    Packet p{kStatus};
    FinishChecked(p);
    return p;
}

// The eight analog words (16 bytes) come first, then the five group bytes, so the packet is 1 + 16
// + 5 + 1 = 23 bytes.
Packet OutputPacket(const Outputs& outputs) {
    Packet p{kOutputs};
    for (uint16_t mv : outputs.analogMv) PutWord(p, mv);
    p.insert(p.end(), outputs.groupBytes.begin(), outputs.groupBytes.end());
    FinishUnchecked(p);
    return p;
}

// Each supply's voltage is followed by a word the board keeps at 0.
Packet SupplyConfig(const std::array<uint16_t, kSupplies>& mv) {
    // With two supplies this is 1 + 2 × 4 + 1 = 10 bytes.
    Packet p{kSupplyConfig};
    for (uint16_t v : mv) {
        PutWord(p, v);
        PutWord(p, 0);
    }
    FinishUnchecked(p);
    return p;
}

// The layout is the letter, the baud word, a flag byte (8 with STX/ETX framing, else 0), the
// threshold, the timeout and the check byte, 7 bytes in all.
Packet SerialConfig(uint16_t baud, bool stxEtx, uint8_t rxThreshold, uint8_t rxTimeout) {
    constexpr uint8_t kStxEtxFlag = 8;
    Packet p{kSerialConfig};
    PutWord(p, baud);
    p.push_back(stxEtx ? kStxEtxFlag : 0);
    p.push_back(rxThreshold);
    p.push_back(rxTimeout);
    FinishUnchecked(p);
    return p;
}

Packet SupplySwitches(const std::array<bool, kSupplies>& on) {
    // Supply 1 is bit 0 and supply 2 is bit 1, so both on gives 3.
    Packet p{kSupplySwitches, static_cast<uint8_t>((on[0] ? 1 : 0) | (on[1] ? 2 : 0))};
    FinishUnchecked(p);
    return p;
}

Packet GroupVoltages(const std::array<uint16_t, kVoltageGroups>& mv) {
    Packet p{kGroupVoltages};
    for (uint16_t v : mv) PutWord(p, v);
    FinishUnchecked(p);
    return p;
}

// The layout is the letter, the input count, the output count, the output bytes and a check byte
// over all of them; kExtPacketOverhead is those four bytes besides the outputs.
Packet Extension(uint8_t inputCount, const std::vector<uint8_t>& outputs) {
    Packet p;
    p.reserve(outputs.size() + kExtPacketOverhead);
    p.push_back(kExtension);
    p.push_back(inputCount);
    p.push_back(static_cast<uint8_t>(outputs.size()));
    p.insert(p.end(), outputs.begin(), outputs.end());
    FinishChecked(p);
    return p;
}

// The count bytes are copied after the letter, and unlike the other builders no check byte
// follows.
Packet UartData(const uint8_t* data, size_t count) {
    Packet p{kUartData};
    p.insert(p.end(), data, data + count);
    return p;
}

// ---- Replies ----

size_t MinReplyLength(uint8_t letter) {
    switch (letter) {
    case kOutputs: return kInputReplyLength;
    case kStatus: return kStatusReplyLength;
    case kUartData: return 3;  // letter, at least one byte, last byte
    case kAck: return 1;
    case kExtension: return kExtReplyOverhead;
    default: return 0;
    }
}

// Inputs 1..20 come from bytes 1 and 2 and the low nibble of byte 3. Eight signed analog words
// start at byte 4 and the two supply currents at byte 20, so the last current ends at byte 23 and
// byte 24 is the check byte of the 25.
InputReply DecodeInputReply(const uint8_t* packet) {
    InputReply r;
    r.digital = packet[1] | (packet[2] << 8) | ((packet[3] & 0x0Fu) << 16);
    for (size_t i = 0; i < r.analogMv.size(); ++i) r.analogMv[i] = static_cast<int16_t>(ReadWord(packet + 4 + 2 * i));
    for (size_t i = 0; i < r.currentMa.size(); ++i)
        r.currentMa[i] = static_cast<int16_t>(ReadWord(packet + 20 + 2 * i));
    return r;
}

// Byte 5 is not read, and board detect is true when bit 0 of byte 2 is clear.
StatusReply DecodeStatusReply(const uint8_t* packet) {
    StatusReply r;
    r.status = packet[1];
    r.boardDetect = (packet[2] & 1) == 0;
    // Words are taken as signed 16-bit values, so 0xFFFF becomes -1.
    r.firmwareVersion = static_cast<int16_t>(ReadWord(packet + 3));
    r.txBufferSize = packet[6];
    r.rxBufferSize = packet[7];
    r.flags = packet[8];
    r.boardMv = static_cast<int16_t>(ReadWord(packet + 9));
    return r;
}

}  // namespace calvex::qtx50
