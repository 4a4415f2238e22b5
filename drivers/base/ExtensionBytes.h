// The extension bus's bytes as scripts address them: an output byte is a
// digital group with bits 1 to 8, the input bits count on from the board's
// own inputs (bit k is bit k % 8 of input byte k / 8).
#pragma once

#include <cstdint>

#include "base/ResultCodes.h"

namespace calvex {

// Bits first..last of `byte` take the low bits of `value`; kHwBadBit, and
// nothing changes, outside 1 <= first <= last <= 8.
inline ThwError_t SetByteBits(uint8_t& byte, int32_t first, int32_t last, int32_t value) {
    if (first < 1 || last < first || last > 8) return kHwBadBit;
    const uint32_t mask = (1u << (last - first + 1)) - 1u;
    const int shift = first - 1;
    byte = static_cast<uint8_t>((byte & ~(mask << shift)) | ((static_cast<uint32_t>(value) & mask) << shift));
    return kHwOk;
}

inline int32_t InputBit(const uint8_t* bytes, int32_t bit) { return (bytes[bit / 8] >> (bit % 8)) & 1; }

}  // namespace calvex
