// Little-endian fields of the simulated boards' replies, for the models
// outside the QTX80 family.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SimFrame.h"

namespace qtxsim {

inline void StoreWord(Bytes& p, size_t at, uint16_t v) {
    p[at] = static_cast<uint8_t>(v);
    p[at + 1] = static_cast<uint8_t>(v >> 8);
}

inline void StoreLong(Bytes& p, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) p[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace qtxsim
