/*
 * Sizes and decodes the QTX60 replies whose layout differs from the QTX80's, and passes the length
 * of every other letter it acts on to qtx80::MinReplyLength. The decoders check no length, so a
 * caller must compare the reply with MinReplyLength before decoding it.
 */
#include "qtx60/Qtx60Protocol.h"

#include "qtx80/Qtx80Protocol.h"

namespace calvex::qtx60 {

// If a multi-command reply has not yet delivered its sub-command byte, the answer is 4. Once that
// byte is there, only kBoardInfo yields a length, and any other sub-command gives 0 so the reply
// is ignored.
size_t MinReplyLength(const uint8_t* packet, size_t length) {
    if (packet == nullptr || length == 0) return 0;
    switch (packet[0]) {
    case qtx80::kInputPoll: return kInputReplyLength;
    case qtx80::kMulti:
        if (length < 2) return 4;
        return packet[1] == qtx80::kBoardInfo ? kBoardInfoLength : 0;
    case qtx80::kUartData:
    case qtx80::kStatusPoll:
    case qtx80::kSupplyPoll:
    case qtx80::kExtension:
    case qtx80::kAck: return qtx80::MinReplyLength(packet, length);
    default: return 0;
    }
}

InputReport DecodeInputReport(const uint8_t* packet) {
    InputReport r;
    // The digital bits start at byte 5 here, not byte 1 as on the QTX50, and the analog words from
    // byte 8 are kept unsigned.
    r.digital = packet[5] | (packet[6] << 8) | ((packet[7] & 0x0Fu) << 16);
    for (size_t i = 0; i < r.analogMv.size(); ++i) r.analogMv[i] = ReadWord(packet + 8 + 2 * i);
    return r;
}

BoardInfo DecodeBoardInfo(const uint8_t* packet) {
    BoardInfo r;
    // The serial number and the status value are four-byte reads. Board detect is true when bit 0
    // of byte 16 is set, the opposite sense to the QTX50's byte 2.
    r.status.serialNumber = static_cast<int32_t>(ReadLong(packet + 3));
    r.boardType = static_cast<int16_t>(ReadWord(packet + 7));
    r.status.hardwareVersion = packet[9];
    r.status.firmwareVersion = static_cast<int16_t>(ReadWord(packet + 10));
    r.status.status = static_cast<int32_t>(ReadLong(packet + 12));
    r.status.boardDetect = (packet[16] & 1) != 0;
    r.status.statusBytes = {packet[17], packet[18], packet[19]};
    r.status.value20 = static_cast<int16_t>(ReadWord(packet + 20));
    r.status.value22 = static_cast<int16_t>(ReadWord(packet + 22));
    return r;
}

}  // namespace calvex::qtx60
