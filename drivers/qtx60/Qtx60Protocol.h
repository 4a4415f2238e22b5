// The QTX60's replies where they differ from the QTX80's: a shorter input
// report and a board-information reply that names the board type. Its
// commands are the QTX80's (qtx80/Qtx80Protocol). Lengths count the
// checksum byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/BoardStatus.h"

namespace calvex::qtx60 {

inline constexpr size_t kInputReplyLength = 25;
inline constexpr size_t kBoardInfoLength = 25;

// The shortest reply that carries what its letter (and sub-command) stands
// for; 0 for a packet this board's driver does not act on.
size_t MinReplyLength(const uint8_t* packet, size_t length);

struct InputReport {
    uint32_t digital = 0;  // bit 0 = input 1, inputs 1..20
    std::array<uint16_t, 8> analogMv{};
};
InputReport DecodeInputReport(const uint8_t* packet);

struct BoardInfo {
    TBoardStatus status;
    int32_t boardType = 0;
};
// 'm' 0: serial number 3-6, board type 7-8, hardware version 9, firmware
// 10-11, status value 12-15, detect 16, buffer sizes 17-18, flags 19,
// board voltage 20-21, a further value 22-23.
BoardInfo DecodeBoardInfo(const uint8_t* packet);

}  // namespace calvex::qtx60
