// The board-information part of a status reply, decoded: each board model
// reads it from its own layout, the driver base applies it the same way.
#pragma once

#include <array>
#include <cstdint>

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

}  // namespace calvex
