// One CAN message as the drivers receive and send it.
#pragma once

#include <cstdint>

namespace calvex {

struct TCanMessage {
    uint32_t identifier = 0;
    uint32_t length = 0;   // data bytes used, at most 8
    uint8_t data[8] = {};
};

static_assert(sizeof(TCanMessage) == 16);

}  // namespace calvex
