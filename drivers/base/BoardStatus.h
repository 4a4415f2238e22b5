// The board-information part of a status reply, decoded: each board model
// reads it from its own layout, the driver base applies it the same way.
#pragma once

#include <array>
#include <cstdint>

#include "base/CommandPacket.h"

namespace calvex {

struct TBoardStatus {
    int32_t serialNumber = 0;
    uint8_t hardwareVersion = 0;
    int32_t firmwareVersion = 0;
    int32_t status = 0;
    bool boardDetect = false;
    std::array<uint8_t, 3> statusBytes{};  // status bytes 17, 18, 19
    int32_t value20 = 0;                    // the board's supply in mV on the QTX80
    int32_t value22 = 0;
    uint8_t expansionField = 0;
    int32_t cover = 0;                      // meaningful when expansionField is 1
    uint8_t value25 = 0;
};

// Bytes 12 to 25, laid out alike in every model's status reply.
inline void DecodeStatusBody(const uint8_t* packet, TBoardStatus& board) {
    board.status = static_cast<int32_t>(ReadLong(packet + 12));
    board.boardDetect = (packet[16] & 1) != 0;
    board.statusBytes = {packet[17], packet[18], packet[19]};
    board.value20 = static_cast<int16_t>(ReadWord(packet + 20));
    board.value22 = static_cast<int16_t>(ReadWord(packet + 22));
    board.expansionField = static_cast<uint8_t>(packet[24] >> 1);
    board.cover = packet[24] & 1;
    board.value25 = packet[25];
}

}  // namespace calvex
